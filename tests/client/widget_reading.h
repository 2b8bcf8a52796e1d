#pragma once

// What the client's widgets show, read the way a test checks it.

#include <string>
#include <vector>

#include "toolkit/WS.h"

inline std::vector<std::string> rows_of(const WSClist* list) {
    std::vector<std::string> rows;
    for (long row = 0; row < list->getNum(); ++row)
        rows.push_back(list->getItem(row).str());
    return rows;
}

// The selected rows, in row order.
inline std::vector<long> selected_rows_of(const WSClist* list) {
    std::vector<long> rows;
    for (long row = list->getSelectedPos(); row >= 0; row = list->getSelectedNextPos(row))
        rows.push_back(row);
    return rows;
}

inline std::string text_of(const WSCvifield* field) {
    return field->getString().str();
}

inline std::string text_of(const WSCtextField* field) {
    return field->getString().str();
}

inline bool sensitive(const WSCbase* widget) {
    return widget->getProperty(WSNdet);
}

inline bool shown(const WSCbase* widget) {
    return widget->getVisible();
}
