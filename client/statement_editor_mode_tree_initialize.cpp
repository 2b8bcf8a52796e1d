#include "client/mainwindow.h"
#include "toolkit/WS.h"

namespace {

// Item values of a tree row.
constexpr long open_item = 0;
constexpr long level_item = 1;

struct mode_row {
    const char* text;
    long level;  // 0: a mode category, 1: a value of the category above it
};

// The functions that read and select modes rely on these row numbers.
constexpr mode_row mode_rows[] = {
    {"Pole", 0},        {"Yes", 1},          {"No", 1},         {"Neutral", 1},
    {"Possibility", 0}, {"Possible", 1},     {"Impossible", 1}, {"Uncertain", 1},
    {"Tense", 0},       {"Hurry up", 1},     {"Calm down", 1},  {"Consistency", 0},
    {"Consistent", 1},  {"Inconsistent", 1},
};

}  // namespace

void statement_editor_mode_tree_initialize(WSCbase*) {
    for (const mode_row& row : mode_rows) {
        statement_editor_mode_tree->addItem(row.text, -1);
        const long position = statement_editor_mode_tree->getNum() - 1;
        statement_editor_mode_tree->setItemValue(position, level_item, row.level);
        if (row.level == 0) {
            statement_editor_mode_tree->setItemValue(position, open_item, 0);
        }
    }
    statement_editor_mode_tree->updateList();
}

static WSCfunctionRegister op("statement_editor_mode_tree_initialize",
                              statement_editor_mode_tree_initialize);
