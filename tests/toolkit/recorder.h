#pragma once
// Shared pieces of the toolkit's GUI tests: procedures that record what they saw, and a helper to
// create initialised objects.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/WS.h"

namespace toolkit_test {

// One procedure run: which procedure, for which object, and the value it saw.
struct Call {
    std::string procedure;
    WSCbase* object;
    std::string seen;
    bool operator==(const Call&) const = default;
};

inline void PrintTo(const Call& run, std::ostream* out) {
    *out << "{" << run.procedure << ", "
         << (run.object != nullptr ? run.object->getInstanceName() : "null") << ", \"" << run.seen
         << "\"}";
}

inline std::vector<Call>& runs() {
    static std::vector<Call> recorded;
    return recorded;
}

// Each records its own name and what it reads from the object.
inline void plain_a(WSCbase* object) {
    runs().push_back({"a", object, ""});
}
inline void plain_b(WSCbase* object) {
    runs().push_back({"b", object, ""});
}
inline void seen_value(WSCbase* object) {
    runs().push_back({"value", object, object->getProperty(WSNvalue).getText()});
}
inline void seen_text(WSCbase* object) {
    runs().push_back({"text", object, object->getProperty(WSNlabelString).getText()});
}
inline void seen_visible(WSCbase* object) {
    runs().push_back({"visible", object, object->getProperty(WSNvis).getText()});
}
inline void seen_selection(WSCbase* object) {
    auto* list = static_cast<WSClist*>(object);
    std::string rows;
    for (long row = list->getSelectedPos(); row >= 0; row = list->getSelectedNextPos(row)) {
        if (!rows.empty()) {
            rows += ' ';
        }
        rows += std::to_string(row);
    }
    runs().push_back({"selected", object, rows});
}
inline void seen_status(WSCbase* object) {
    auto* dialog = static_cast<WSCbaseDialog*>(object);
    runs().push_back({"status", object, std::to_string(dialog->getStatus())});
}

template <typename T>
T* make(WSCbase* parent, const char* instance_name) {
    auto* object = new T(parent, instance_name);
    object->initialize();
    return object;
}

// A fresh main window for each test, with the record of procedure runs emptied.
class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        runs().clear();
        window = make<WSCmainWindow>(nullptr, "window");
    }
    void TearDown() override { delete window; }
    WSCmainWindow* window = nullptr;
};

}  // namespace toolkit_test
