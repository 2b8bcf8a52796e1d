// Bookmarks: Add and Remove, the settings file's line under the project's hash, and loading the
// set again at a later Connect.

#include <set>
#include <string>

#include "client/configuration.h"
#include "tests/client/browse_fixture.h"

namespace {

std::string fields_of(int port) {
    return "localhost\n" + std::to_string(port) + "\nsandbox\nanonymous\n1\n";
}

class BookmarksTest : public BrowseTest {};

TEST_F(BookmarksTest, AddAndRemoveStoreTheSetUnderTheProjectHash) {
    const int port = connect_to_browse_project();
    wstest::type_text(mainwindow_jump_input, "5");
    ASSERT_TRUE(sensitive(mainwindow_bookmark_add_button));

    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_FALSE(sensitive(mainwindow_bookmark_add_button));
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{5}));
    EXPECT_EQ(rows_of(mainwindow_bookmark_list), abstracts_of({5}));
    EXPECT_EQ(support::read_file(configuration_path()), fields_of(port) + "P4242.B5.\n");

    // Another topic that is not bookmarked makes Add sensitive again.
    wstest::type_text(mainwindow_jump_input, "2");
    EXPECT_TRUE(sensitive(mainwindow_bookmark_add_button));
    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{2, 5}));
    EXPECT_EQ(support::read_file(configuration_path()), fields_of(port) + "P4242.B2.5.\n");

    // Choosing a bookmark shows it and lets Remove take it off.
    EXPECT_FALSE(sensitive(mainwindow_bookmark_remove_button));
    wstest::click_row(mainwindow_bookmark_list, 1);
    EXPECT_EQ(selected_topic, 5);
    EXPECT_EQ(text_of(mainwindow_jump_input), "5");
    EXPECT_TRUE(sensitive(mainwindow_bookmark_remove_button));
    wstest::click(mainwindow_bookmark_remove_button);
    EXPECT_FALSE(sensitive(mainwindow_bookmark_remove_button));
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{2}));
    EXPECT_EQ(support::read_file(configuration_path()), fields_of(port) + "P4242.B2.\n");
    // The shown topic is no longer bookmarked, but Add follows only the next choice.
    EXPECT_TRUE(sensitive(mainwindow_bookmark_add_button));
}

TEST_F(BookmarksTest, AddAndRemoveWithNothingToDoWriteNothing) {
    connect_to_browse_project();
    const std::string written = support::read_file(configuration_path());

    // No topic chosen: Add is sensitive after Connect but bookmarks nothing.
    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_TRUE(bookmark_list_cache.empty());

    // Already bookmarked: nothing happens.
    wstest::type_text(mainwindow_jump_input, "1");
    wstest::click(mainwindow_bookmark_add_button);
    const std::string with_one = support::read_file(configuration_path());
    mainwindow_bookmark_add_button->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{1}));
    EXPECT_EQ(support::read_file(configuration_path()), with_one);

    // A refresh rebuilds the list without a selected row; Remove then does nothing.
    wstest::click_row(mainwindow_bookmark_list, 0);
    change_as_other_client(message_rename, {7}, {"sandbox", "other", "Lake"});
    tick();
    ASSERT_EQ(mainwindow_bookmark_list->getSelectedPos(), -1);
    EXPECT_TRUE(sensitive(mainwindow_bookmark_remove_button));
    wstest::click(mainwindow_bookmark_remove_button);
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{1}));
    EXPECT_EQ(support::read_file(configuration_path()), with_one);
    EXPECT_NE(written, with_one);
}

TEST_F(BookmarksTest, ALaterStartLoadsTheBookmarksAtConnect) {
    const int port = connect_to_browse_project();
    for (const char* id : {"7", "4"}) {
        wstest::type_text(mainwindow_jump_input, id);
        wstest::click(mainwindow_bookmark_add_button);
    }
    // The client starts again: fresh state, settings read from the file.
    reset_client();
    EXPECT_TRUE(bookmark_list_cache.empty());
    EXPECT_EQ(mainwindow_bookmark_list->getNum(), 0);

    connect_client(port);
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{4, 7}));
    EXPECT_EQ(rows_of(mainwindow_bookmark_list), abstracts_of({4, 7}));
    EXPECT_EQ(support::read_file(configuration_path()), fields_of(port) + "P4242.B4.7.\n");
}

TEST_F(BookmarksTest, BookmarksOfAbsentTopicsAreKeptButNotListed) {
    support::write_file(configuration_path(),
                        "localhost\n6120\nsandbox\nanonymous\n1\nP4242.B3.99.\nP17.B1.\n");
    reset_client();
    const int port = connect_to_browse_project();
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{3, 99}));
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{3}));

    wstest::type_text(mainwindow_jump_input, "6");
    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{3, 6}));
    EXPECT_EQ(support::read_file(configuration_path()),
              fields_of(port) + "P17.B1.\nP4242.B3.6.99.\n");
}

TEST_F(BookmarksTest, AProjectThatGetsItsFileTakesTheBookmarksOfItsNewHash) {
    // A project the server has never stored: the get is answered "unchanged", so the client
    // keeps its start-up project and hash, and the bookmarks are taken under that hash.
    const uint32_t start_up_hash = sovel_project.hash;
    const std::string start_up_line = "P" + std::to_string(start_up_hash) + ".B5.\n";
    support::write_file(configuration_path(), fields_of(6120) + start_up_line);
    reset_client();
    port_ = start_server();
    connect_client(port_);
    EXPECT_EQ(sovel_project.hash, start_up_hash);
    EXPECT_TRUE(sovel_project.topics.empty());
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{5}));

    // The first stored change gives the project a file and a new hash.
    change_as_other_client(message_replace, {}, {"sandbox", "other", "CHFirst\n"});
    tick();
    ASSERT_EQ(sovel_project.revision, 1u);
    ASSERT_NE(sovel_project.hash, start_up_hash);
    // The set of the start-up hash stays there: the new hash has its own.
    EXPECT_TRUE(bookmark_list_cache.empty());
    wstest::type_text(mainwindow_jump_input, "1");
    wstest::click(mainwindow_bookmark_add_button);
    std::string line = "P";
    line += std::to_string(sovel_project.hash);
    line += ".B1.\n";
    const std::string written = support::read_file(configuration_path());
    EXPECT_NE(written.find(line), std::string::npos);
    EXPECT_NE(written.find(start_up_line), std::string::npos);
}

}  // namespace
