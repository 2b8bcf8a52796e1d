// Lists and tree lists.

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/toolkit/recorder.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

namespace toolkit_test {
namespace {

class ListTest : public testing::Test {
  protected:
    void SetUp() override {
        runs().clear();
        window = make<WSCmainWindow>(nullptr, "window");
        window->setProperty(WSNexit, 0);
        list = make<WSClist>(window, "list");
        list->setProperty(WSNwidth, 300);
        list->setProperty(WSNheight, 300);
        for (const char* row : {"#1 a", "#2 b", "#3 c", "#4 d", "#5 e"}) {
            list->addItem(row, -1);
        }
        list->addProcedureV("new_ep", "seen_selection", seen_selection, WSEV_ITEM_SELECTED);
    }
    void TearDown() override { delete window; }
    WSCmainWindow* window = nullptr;
    WSClist* list = nullptr;
};

TEST_F(ListTest, AddsInsertsAndReadsRows) {
    list->addItem("#0 first", 0);
    list->addItem("#9 last", 99);
    list->addItem(
        "\xC2\xAC"
        "3\xFF",
        -1);
    EXPECT_EQ(list->getNum(), 8);
    EXPECT_EQ(list->getItem(0).str(), "#0 first");
    EXPECT_EQ(list->getItem(1).str(), "#1 a");
    EXPECT_EQ(list->getItem(6).str(), "#9 last");
    EXPECT_EQ(list->getItem(7).str(),
              "\xC2\xAC"
              "3\xFF");
    EXPECT_EQ(list->getItem(8).str(), "");
    EXPECT_EQ(list->getSelectedPos(), -1);
}

TEST_F(ListTest, SelectingWithNotifyRunsItemSelectedBeforeReturningWithTheRowSelected) {
    list->setSelectPos(2, 1);
    EXPECT_EQ(runs(), (std::vector<Call>{{"selected", list, "2"}}));
    list->setSelectPos(4, 1);
    EXPECT_EQ(runs().back(), (Call{"selected", list, "4"}));
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(ListTest, TheProgramsOtherChangesRunNothing) {
    list->setSelectPos(1, 0);
    EXPECT_EQ(list->getSelectedPos(), 1);
    list->delPos(1);  // the selected row: no row stays selected
    EXPECT_EQ(list->getSelectedPos(), -1);
    EXPECT_EQ(list->getItem(1).str(), "#3 c");
    list->setSelectPos(0, 0);
    list->addItem("#6 f", 0);
    list->delPos(99);
    list->delAll();
    EXPECT_EQ(list->getNum(), 0);
    EXPECT_EQ(list->getSelectedPos(), -1);
    list->setSelectPos(0, 1);  // no such row
    list->updateList();
    EXPECT_TRUE(runs().empty());
}

TEST_F(ListTest, AUserClickRunsItemSelectedOnceAlsoOnTheSelectedRow) {
    wstest::click_row(list, 3);
    wstest::click_row(list, 3);
    wstest::click_row(list, 1);
    EXPECT_EQ(runs(),
              (std::vector<Call>{
                  {"selected", list, "3"}, {"selected", list, "3"}, {"selected", list, "1"}}));
    runs().clear();
    list->setProperty(WSNdet, 0);
    wstest::click_row(list, 2);
    EXPECT_TRUE(runs().empty());
}

TEST_F(ListTest, AMouseClickOnTheSelectedRowIsAChoice) {
    window->setProperty(WSNwidth, 300);
    window->setProperty(WSNheight, 300);
    window->setVisible(true);
    auto* widget = wsi::widget_of<QListWidget>(list);
    QRect row = widget->visualItemRect(widget->item(2));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(runs(), (std::vector<Call>{{"selected", list, "2"}, {"selected", list, "2"}}));
    window->setVisible(false);
}

TEST_F(ListTest, MultipleSelectionAddsRowsAndListsThemInRowOrder) {
    list->setProperty(WSNmultipleSelect, 1);
    wstest::click_row(list, 3);
    wstest::click_row(list, 0);
    list->setSelectPos(4, 0);
    EXPECT_EQ(list->getSelectedPos(), 0);
    EXPECT_EQ(list->getSelectedNextPos(0), 3);
    EXPECT_EQ(list->getSelectedNextPos(3), 4);
    EXPECT_EQ(list->getSelectedNextPos(4), -1);
    wstest::click_row(list, 3);  // a second click takes the row out again
    EXPECT_EQ(runs(),
              (std::vector<Call>{
                  {"selected", list, "3"}, {"selected", list, "0 3"}, {"selected", list, "0 4"}}));
}

TEST(TreeList, CategoriesShowTheirRowsOnlyWhileOpenAndRowsKeepTheirNumbers) {
    auto* window = make<WSCmainWindow>(nullptr, "window");
    auto* tree = make<WSCtreeList>(window, "tree");
    tree->setProperty(WSNiconVisible, 0);
    const std::pair<const char*, long> rows[] = {{"Pole", 0},  {"Yes", 1},      {"No", 1},
                                                 {"Tense", 0}, {"Hurry up", 1}, {"Calm down", 1}};
    for (const auto& [text, level] : rows) {
        tree->addItem(text, -1);
        long row = tree->getNum() - 1;
        tree->setItemValue(row, 1, level);
        if (level == 0) {
            tree->setItemValue(row, 0, 0);
        }
    }
    std::vector<bool> shown;
    for (long row = 0; row < tree->getNum(); ++row) {
        shown.push_back(tree->isRowShown(row));
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, false, false}));
    tree->setItemValue(3, 0, 1);
    EXPECT_TRUE(tree->isRowShown(5));
    EXPECT_FALSE(tree->isRowShown(1));
    EXPECT_EQ(tree->getItemValue(3, 0), 1);
    EXPECT_EQ(tree->getItemValue(5, 1), 1);
    // A hidden row keeps its number and can be selected by the program.
    tree->setSelectPos(2, 0);
    EXPECT_EQ(tree->getSelectedPos(), 2);
    EXPECT_EQ(tree->getItem(5).str(), "Calm down");
    delete window;
}

}  // namespace
}  // namespace toolkit_test
