// The index under the temperature filter, the small neighbour list, the jump input, the viewer's
// pages and the neighbour list with Open, against a real server.

#include <algorithm>
#include <string>
#include <vector>

#include <QListView>
#include <QScrollBar>

#include "tests/client/browse_fixture.h"
#include "toolkit/peers.h"

namespace {

class IndexTest : public BrowseTest {};

TEST_F(IndexTest, ListsTheTopicsThatPassTheTemperatureFilter) {
    connect_to_browse_project();
    ASSERT_EQ(sovel_project.revision, 3u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 4, 5, 7}));
    EXPECT_EQ(rows_of(mainwindow_index_list), abstracts_of({1, 2, 4, 5, 7}));

    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);  // Cold on
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rows_of(mainwindow_index_list), abstracts_of({1, 2, 3, 4, 5, 6, 7}));

    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 0);  // Hot off
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 1);  // Warm off
    EXPECT_EQ(index_list_cache, (std::vector<int>{3, 6}));

    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);  // nothing on
    EXPECT_TRUE(index_list_cache.empty());
    EXPECT_EQ(mainwindow_index_list->getNum(), 0);
}

TEST_F(IndexTest, ChoosingAnIndexRowShowsTheTopicAndItsSmallNeighbours) {
    connect_to_browse_project();
    wstest::click_row(mainwindow_index_list, 0);  // 1 Budget: propositions 2, 3 (Cold), 4

    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(rows_of(mainwindow_small_neighbor_list), abstracts_of({1, 2, 4}));
    EXPECT_EQ(mainwindow_small_neighbor_list->getSelectedPos(), 0);
    EXPECT_EQ(selected_topic, 1);
    EXPECT_EQ(text_of(mainwindow_jump_input), "1");
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(1)->description(1));

    // Row 0 is the chosen topic even when the filter would leave it out.
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);  // Cold on
    wstest::click_row(mainwindow_index_list, 2);                       // 3 Rain (Cold)
    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{3, 1}));
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 0);  // Hot off
    wstest::click_row(mainwindow_index_list, 0);                       // 2 Build a bridge
    EXPECT_EQ(index_list_cache[0], 2);
    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{2}));

    // Choosing a small neighbour row shows that topic and keeps the small list.
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 0);  // Hot on
    wstest::click_row(mainwindow_index_list, 0);                       // 1 Budget
    wstest::click_row(mainwindow_small_neighbor_list, 2);              // 3 Rain
    EXPECT_EQ(selected_topic, 3);
    EXPECT_EQ(text_of(mainwindow_jump_input), "3");
    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(IndexTest, AFilterChangeReselectsByPositionAndClamps) {
    connect_to_browse_project();
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);  // Cold on: 1..7
    wstest::click_row(mainwindow_index_list, 5);                       // 6 scheme
    ASSERT_EQ(selected_topic, 6);

    // Cold off: five rows, so row 4 (topic 7) is selected and shown.
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 4);
    EXPECT_EQ(selected_topic, 7);
    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{7}));

    // Row 1 now (topic 2); with Cold on again row 1 stays, which is still topic 2.
    wstest::click_row(mainwindow_index_list, 1);
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 1);
    EXPECT_EQ(selected_topic, 2);

    // An empty index selects nothing; the small list and the shown topic stay.
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 0);  // Hot off
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 1);  // Warm off
    const std::vector<int> small_rows = small_neighbor_list_cache;
    const int shown = selected_topic;
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);  // Cold off
    EXPECT_EQ(mainwindow_index_list->getNum(), 0);
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), -1);
    EXPECT_EQ(small_neighbor_list_cache, small_rows);
    EXPECT_EQ(mainwindow_small_neighbor_list->getNum(), static_cast<long>(small_rows.size()));
    EXPECT_EQ(selected_topic, shown);
}

TEST_F(IndexTest, WithoutASelectedRowARebuildSelectsNone) {
    connect_to_browse_project();
    wstest::toggle_item(mainwindow_view_temperture_checkboxgroup, 2);
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), -1);
    EXPECT_EQ(mainwindow_small_neighbor_list->getNum(), 0);
    EXPECT_EQ(selected_topic, 0);
}

TEST_F(IndexTest, AProjectReplyKeepsTheShownTopicWhenItsRowNowHoldsAnother) {
    connect_to_browse_project();
    wstest::click_row(mainwindow_index_list, 2);  // 4 the union
    ASSERT_EQ(selected_topic, 4);
    wstest::click_row(mainwindow_small_neighbor_list, 1);  // 1 Budget, from the union's list
    ASSERT_EQ(selected_topic, 1);

    // Another client makes 3 Hot: row 2 of the index now holds topic 3.
    change_as_other_client(message_change_temperture, {3, 0}, {"sandbox", "other"});
    change_as_other_client(message_rename, {1}, {"sandbox", "other", "Budget 2025"});
    tick();

    ASSERT_EQ(sovel_project.revision, 5u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 2);
    // The small list was rebuilt for the row's new topic, its row reselected by position...
    EXPECT_EQ(small_neighbor_list_cache, (std::vector<int>{3, 1}));
    EXPECT_EQ(mainwindow_small_neighbor_list->getSelectedPos(), 1);
    // ...but the viewer still shows topic 1, with its new content.
    EXPECT_EQ(selected_topic, 1);
    EXPECT_EQ(text_of(mainwindow_jump_input), "1");
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(1)->description(1));
    EXPECT_NE(text_of(mainwindow_description_textbox).find("Budget 2025"), std::string::npos);
}

// A refresh that brings a few changed topics leaves the index where the user left it: the same
// row selected, the same topic shown, the list scrolled as it was, the changed rows shown anew.
TEST_F(IndexTest, AChangedRefreshKeepsTheSelectedRowAndTheScrollPosition) {
    std::string text = "1.\n9.\n\n\n\n";
    for (int id = 1; id <= 400; ++id)
        text += "#" + std::to_string(id) + ".PW0.Topic number " + std::to_string(id) + "\n";
    port_ = start_server("sandbox", text);
    const bool was_visible = mainwindow->getVisible();
    mainwindow->setVisible(true);
    connect_client(port_);
    auto* view = wsi::widget_of<QListView>(mainwindow_index_list);
    ASSERT_NE(view, nullptr);
    wstest::process_events();

    wstest::click_row(mainwindow_index_list, 200);
    ASSERT_EQ(selected_topic, 201);
    view->scrollTo(view->model()->index(200, 0), QAbstractItemView::PositionAtCenter);
    wstest::process_events();
    const int scrolled = view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // Rows above, at and below the view change, and a topic comes at the end.
    change_as_other_client(message_change_temperture, {100, 0}, {"sandbox", "other"});
    change_as_other_client(message_rename, {201}, {"sandbox", "other", "Renamed"});
    change_as_other_client(message_rename, {390}, {"sandbox", "other", "Renamed too"});
    change_as_other_client(message_replace, {401}, {"sandbox", "other", "PH0.New"});
    tick();
    wstest::process_events();

    ASSERT_EQ(sovel_project.revision, 5u);
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 200);
    EXPECT_EQ(selected_topic, 201);
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    std::vector<int> ids;
    for (int id = 1; id <= 401; ++id)
        ids.push_back(id);
    EXPECT_EQ(rows_of(mainwindow_index_list), abstracts_of(ids));
    ASSERT_EQ(view->model()->rowCount(), 401);
    for (int row : {99, 200, 389, 400}) {
        EXPECT_EQ(view->model()->index(row, 0).data().toString().toStdString(),
                  sovel_project.topics.at(row + 1)->abstract(row + 1));
    }
    EXPECT_NE(text_of(mainwindow_description_textbox).find("Renamed"), std::string::npos);
    mainwindow->setVisible(was_visible);
}

TEST_F(IndexTest, TheJumpInputShowsATypedIdThatNamesATopic) {
    connect_to_browse_project();
    struct Case {
        const char* typed;
        int shown;
    };
    const Case cases[] = {
        {"5", 5}, {"2abc", 2}, {"abc", 2}, {"99", 2}, {"", 2}, {" 6", 6}, {"0", 6}, {"-3", 6},
    };
    for (const Case& c : cases) {
        wstest::type_text(mainwindow_jump_input, c.typed);
        EXPECT_EQ(selected_topic, c.shown) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(text_of(mainwindow_description_textbox),
                  sovel_project.topics.at(c.shown)->description(c.shown))
            << "typed \"" << c.typed << "\"";
    }
}

TEST_F(IndexTest, OpenShowsTheChosenNeighbourOnTheDescriptionPage) {
    connect_to_browse_project();
    wstest::type_text(mainwindow_jump_input, "2");  // plan: 1, and 4, 5, 6 refer to it
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    EXPECT_EQ(neighbor_list_cache, (std::vector<int>{1, 4, 5, 6}));
    EXPECT_EQ(rows_of(mainwindow_neighbor_list), abstracts_of({1, 4, 5, 6}));
    EXPECT_FALSE(sensitive(mainwindow_neighbor_open_button));

    mainwindow_neighbor_open_button->execProcedure(WSEV_ACTIVATE);  // no row chosen: nothing
    EXPECT_EQ(selected_topic, 2);
    EXPECT_EQ(static_cast<long>(mainwindow_topic_viewer_index_form->getProperty(WSNvalue)), 2);

    wstest::click_row(mainwindow_neighbor_list, 2);
    EXPECT_TRUE(sensitive(mainwindow_neighbor_open_button));
    wstest::click(mainwindow_neighbor_open_button);
    EXPECT_EQ(selected_topic, 5);
    EXPECT_EQ(text_of(mainwindow_jump_input), "5");
    EXPECT_EQ(static_cast<long>(mainwindow_topic_viewer_index_form->getProperty(WSNvalue)), 0);
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(5)->description(5));
}

TEST_F(IndexTest, ViewerPagesAreRebuiltOnlyWhenShownAndStale) {
    connect_to_browse_project();
    wstest::type_text(mainwindow_jump_input, "1");
    const std::string budget = sovel_project.topics.at(1)->description(1);
    ASSERT_EQ(text_of(mainwindow_description_textbox), budget);
    EXPECT_FALSE(update_controller_topic_viewer[0]->need_update);
    EXPECT_TRUE(update_controller_topic_viewer[2]->need_update);

    // Neibourgh is built when turned to, once: a chosen row survives turning away and back.
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    EXPECT_EQ(neighbor_list_cache, (std::vector<int>{2, 3, 4}));
    wstest::click_row(mainwindow_neighbor_list, 1);
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 1);
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    EXPECT_EQ(mainwindow_neighbor_list->getSelectedPos(), 1);
    EXPECT_TRUE(sensitive(mainwindow_neighbor_open_button));

    // A reply while Neibourgh shows rebuilds only the neighbour list; Description is stale.
    change_as_other_client(message_replace, {}, {"sandbox", "other", "PH1.Tunnel\n"});
    change_as_other_client(message_rename, {1}, {"sandbox", "other", "Money"});
    tick();
    EXPECT_EQ(neighbor_list_cache, (std::vector<int>{2, 3, 4, 8}));
    EXPECT_FALSE(sensitive(mainwindow_neighbor_open_button));
    EXPECT_EQ(text_of(mainwindow_description_textbox), budget);
    EXPECT_TRUE(update_controller_topic_viewer[0]->need_update);

    wstest::choose_tab(mainwindow_topic_viewer_index_form, 0);
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(1)->description(1));
    EXPECT_NE(text_of(mainwindow_description_textbox), budget);

    // An unchanged reply marks nothing stale.
    tick();
    EXPECT_FALSE(update_controller_topic_viewer[0]->need_update);
    EXPECT_FALSE(update_controller_topic_viewer[2]->need_update);
}

TEST_F(IndexTest, TheDescriptionPageFollowsTheKindOfTopic) {
    connect_to_browse_project();
    struct Case {
        const char* id;
        bool edit;
        bool rename;
        const char* rename_text;  // what the rename input shows afterwards
    };
    // A statement or scheme keeps the last name shown in the rename input.
    const Case cases[] = {
        {"1", false, true, "Budget"},         {"2", true, true, "Build a bridge"},
        {"5", true, false, "Build a bridge"}, {"3", true, true, "Rain"},
        {"6", true, false, "Rain"},           {"4", true, true, "Bridge and weather"},
    };
    for (const Case& c : cases) {
        wstest::type_text(mainwindow_jump_input, c.id);
        EXPECT_EQ(sensitive(mainwindow_edit_button), c.edit) << "topic " << c.id;
        EXPECT_EQ(sensitive(mainwindow_rename_input), c.rename) << "topic " << c.id;
        EXPECT_EQ(text_of(mainwindow_rename_input), c.rename_text) << "topic " << c.id;
        EXPECT_FALSE(sensitive(mainwindow_rename_button)) << "topic " << c.id;
        EXPECT_TRUE(sensitive(mainwindow_temperture_option)) << "topic " << c.id;
        const int id = std::stoi(c.id);
        EXPECT_EQ(static_cast<long>(mainwindow_temperture_option->getProperty(WSNvalue)),
                  static_cast<long>(sovel_project.topics.at(id)->temperture_value))
            << "topic " << c.id;
    }

    // Disconnected, the next rebuild makes them insensitive but still shows the topic.
    wstest::click(mainwindow_disconnect_button);
    EXPECT_TRUE(sensitive(mainwindow_edit_button));
    wstest::type_text(mainwindow_jump_input, "2");
    EXPECT_FALSE(sensitive(mainwindow_edit_button));
    EXPECT_FALSE(sensitive(mainwindow_rename_input));
    EXPECT_FALSE(sensitive(mainwindow_temperture_option));
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(2)->description(2));
}

TEST_F(IndexTest, WithNoTopicChosenTheViewerDisablesItsControls) {
    connect_to_browse_project();
    // The reply's refresh ran for selected_topic 0.
    EXPECT_EQ(selected_topic, 0);
    EXPECT_FALSE(sensitive(mainwindow_edit_button));
    EXPECT_FALSE(sensitive(mainwindow_rename_input));
    EXPECT_FALSE(sensitive(mainwindow_temperture_option));

    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    EXPECT_EQ(mainwindow_neighbor_list->getNum(), 0);
    EXPECT_FALSE(sensitive(mainwindow_neighbor_open_button));

    // Another project: the earlier topic's texts go with it, and its controls go insensitive.
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 0);
    wstest::type_text(mainwindow_jump_input, "7");
    ASSERT_TRUE(sensitive(mainwindow_rename_input));
    support::write_file(storage() + "/other.sovel", "9.\n77.\n\n\n\n#1.CHSolo\n");
    wstest::click(mainwindow_disconnect_button);
    mainwindow_project_input->setProperty(WSNlabelString, "other");
    wstest::click(mainwindow_connect_button);
    ASSERT_EQ(sovel_project.hash, 77u);
    EXPECT_EQ(selected_topic, 0);
    EXPECT_EQ(text_of(mainwindow_description_textbox), "");
    EXPECT_EQ(text_of(mainwindow_rename_input), "");
    EXPECT_FALSE(sensitive(mainwindow_rename_input));
    EXPECT_FALSE(sensitive(mainwindow_temperture_option));
    // Connect leaves Add sensitive (the topic is not bookmarked); it bookmarks nothing absent.
    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_TRUE(bookmark_list_cache.empty());
}

}  // namespace

namespace {

// A project file whose statements conclude each other in one chain of 20,000 (the last one
// concludes a plan), as replaces can leave it, opens like any other: every row and description
// is short.
TEST_F(IndexTest, AProjectWithALongChainOfStatementsOpens) {
    const int count = 20000;
    std::string text = "5.\n77.\nChained\n\n\n#1.CHBudget\n#2.PH1.Bridge\n";
    for (int id = 3; id < 3 + count; ++id) {
        const int conclusion = id + 1 < 3 + count ? id + 1 : 2;
        text += "#" + std::to_string(id) + ".SHPossibility\nPossible\n" +
                std::to_string(conclusion) + ".1.2.\n";
    }
    port_ = start_server("sandbox", text);
    connect_client(port_);
    EXPECT_TRUE(wstest::message_box_texts().empty());
    ASSERT_EQ(mainwindow_index_list->getNum(), count + 2);
    std::size_t longest = 0;
    for (const std::string& row : rows_of(mainwindow_index_list))
        longest = std::max(longest, row.size());
    EXPECT_LE(longest, 500u);
    wstest::click_row(mainwindow_index_list, 2);
    EXPECT_EQ(selected_topic, 3);
    EXPECT_LE(text_of(mainwindow_description_textbox).size(), 1000u);
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(3)->description(3));
}

}  // namespace
