// The topics on screen always belong to the project named with them: a get carries the shown
// revision only to the host, port and project it came from, Connect to another one empties the
// screen before its first get, and no request carries an id read from another project.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/configuration.h"
#include "client/shown_project.h"
#include "tests/client/browse_fixture.h"

namespace {

// Revision 3 like the browse project, hash 99: one competition, a note of its own.
const char* const second_project_text = "3.\n99.\nSecond note\n\n\n#1.CHOnly\n";

class ShownProjectTest : public BrowseTest {
  protected:
    // What the screen shows of a project: nothing at all after Connect to another one.
    static void expect_screen_empty() {
        EXPECT_TRUE(sovel_project.topics.empty());
        EXPECT_EQ(sovel_project.revision, 0u);
        EXPECT_EQ(selected_topic, 0);
        for (const WSClist* list :
             {mainwindow_index_list, mainwindow_small_neighbor_list, mainwindow_neighbor_list,
              mainwindow_bookmark_list, proposition_editor_listbox,
              statement_editor_assumption_list, scheme_editor_list}) {
            EXPECT_EQ(list->getNum(), 0) << list->getInstanceName();
        }
        EXPECT_TRUE(index_list_cache.empty());
        EXPECT_TRUE(small_neighbor_list_cache.empty());
        EXPECT_TRUE(neighbor_list_cache.empty());
        EXPECT_TRUE(bookmark_list_private_cache.empty());
        EXPECT_TRUE(proposition_editor_list_cache.empty());
        for (const WSCtextField* text :
             {mainwindow_description_textbox, mainwindow_project_note, proposition_editor_preview,
              statement_editor_preview, scheme_editor_description_preview}) {
            EXPECT_EQ(text_of(text), "") << text->getInstanceName();
        }
        EXPECT_EQ(text_of(mainwindow_rename_input), "");
        EXPECT_EQ(text_of(mainwindow_jump_input), "");
        EXPECT_EQ(scheme_editor_topic, 0);
        for (const WSCbase* control : std::initializer_list<const WSCbase*>{
                 mainwindow_edit_button, mainwindow_rename_input, mainwindow_rename_button,
                 mainwindow_temperture_option}) {
            EXPECT_FALSE(sensitive(control)) << control->getInstanceName();
        }
    }

    // Shows a topic of the browse project in every place that keeps one: the viewer on its
    // neighbour page, the index and small neighbour lists, and the scheme editor (topic 6).
    static void browse_everywhere() {
        wstest::click_row(mainwindow_index_list, 1);  // 2 Build a bridge
        wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
        wstest::choose_tab(mainwindow_topic_viewer_index_form, 0);
        wstest::type_text(mainwindow_jump_input, "6");
        wstest::click(mainwindow_edit_button);
        ASSERT_TRUE(shown(scheme_editor));
        ASSERT_EQ(scheme_editor_list->getNum(), 3);
        wstest::type_text(mainwindow_jump_input, "2");
        ASSERT_GT(mainwindow_neighbor_list->getNum(), 0);
        ASSERT_FALSE(text_of(mainwindow_description_textbox).empty());
    }

    static std::unique_ptr<SovelProject> stored(const std::string& path) {
        auto project = std::make_unique<SovelProject>();
        project->decode(support::read_file(path));
        return project;
    }
};

TEST_F(ShownProjectTest, AnotherProjectOfTheSameRevisionWhoseFirstGetFailsIsNeverShownAsTheFirst) {
    support::write_file(configuration_path(),
                        "localhost\n6120\nsandbox\nanonymous\n1\nP99.B1.\nP4242.B2.\n");
    reset_client();
    const int port = start_server("sandbox", browse_project_text);
    support::write_file(storage() + "/second.sovel", second_project_text);
    connect_client(port);
    ASSERT_EQ(sovel_project.hash, browse_project_hash);
    ASSERT_EQ(bookmark_list_private_cache, (std::vector<int>{2}));
    browse_everywhere();

    // The server is down for a moment while the user connects to the second project.
    wstest::click(mainwindow_disconnect_button);
    mainwindow_port_input->setProperty(WSNlabelString, std::to_string(support::free_port()));
    mainwindow_project_input->setProperty(WSNlabelString, "second");
    wstest::click(mainwindow_connect_button);
    EXPECT_EQ(wstest::message_box_texts(), (std::vector<std::string>{"Network error when exec."}));
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{0}));
    expect_screen_empty();
    EXPECT_FALSE(shown(proposition_editor));

    // Back to the real port (the server was there all along): the gets still ask for the whole
    // second project, which then fills the screen with its own bookmarks.
    wstest::click(mainwindow_disconnect_button);
    mainwindow_port_input->setProperty(WSNlabelString, std::to_string(port));
    wstest::click(mainwindow_connect_button);
    ASSERT_EQ(sovel_project.hash, 99u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1}));
    EXPECT_EQ(text_of(mainwindow_project_note), "Second note");
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{1}));

    // A rename changes the second project's own topic 1, and the first project not at all.
    wstest::type_text(mainwindow_jump_input, "1");
    wstest::type_text(mainwindow_rename_input, "Renamed");
    wstest::click(mainwindow_rename_button);
    EXPECT_EQ(stored(storage() + "/second.sovel")->topics.at(1)->abstract(1),
              "#1 Competition <Renamed> Hot");
    EXPECT_EQ(support::read_file(storage() + "/sandbox.sovel"), browse_project_text);

    // Every bookmark stays under its own project's hash.
    wstest::click(mainwindow_bookmark_remove_button);  // nothing chosen in the list: no change
    wstest::click_row(mainwindow_bookmark_list, 0);
    wstest::click(mainwindow_bookmark_remove_button);
    EXPECT_EQ(configuration.project_configurations.at(4242).bookmarks, (std::set<int>{2}));
    EXPECT_TRUE(configuration.project_configurations.at(99).bookmarks.empty());
    EXPECT_NE(support::read_file(configuration_path()).find("P99.B\nP4242.B2.\n"),
              std::string::npos);
}

TEST_F(ShownProjectTest, AFirstGetThatFailsAfterConnectLeavesTheScreenEmptyUntilTheServerIsBack) {
    const int port = start_server("sandbox", browse_project_text);
    support::write_file(storage() + "/second.sovel", second_project_text);
    connect_client(port);
    browse_everywhere();
    wstest::click(mainwindow_disconnect_button);

    // The same storage served on a port where nothing listens yet.
    const int later_port = support::free_port();
    mainwindow_port_input->setProperty(WSNlabelString, std::to_string(later_port));
    mainwindow_project_input->setProperty(WSNlabelString, "second");
    wstest::click(mainwindow_connect_button);
    expect_screen_empty();

    // Each failing tick keeps it empty and asks with revision 0.
    tick();
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{0}));
    expect_screen_empty();

    // A copy of the storage, since one server at a time serves a storage folder.
    const support::TempDir later_storage;
    std::filesystem::copy(storage(), later_storage.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const ServerOnPort later(later_storage.path(), later_port);
    tick();
    EXPECT_EQ(sovel_project.hash, 99u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1}));
    EXPECT_EQ(sovel_project_source.port, later_port);
    tick();
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{3}));
}

TEST_F(ShownProjectTest, ConnectToAnotherPortOrHostNameAsksForTheWholeProject) {
    const int first_port = connect_to_browse_project();
    // A second server whose "sandbox" has the same revision but other topics.
    const support::TempDir other_storage;
    support::write_file(other_storage.path() + "/sandbox.sovel", second_project_text);
    const support::ServerProcess other_server(other_storage.path());
    browse_everywhere();

    struct Case {
        const char* what;
        std::string host;
        int port;
        uint32_t hash;
    };
    const Case cases[] = {
        {"another port", "localhost", other_server.port(), 99},
        {"another host name of the same server", "127.0.0.1", other_server.port(), 99},
        {"back to the first server", "127.0.0.1", first_port, browse_project_hash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wstest::type_text(mainwindow_jump_input, "1");  // a topic id of both projects
        ASSERT_FALSE(text_of(mainwindow_description_textbox).empty());
        wstest::click(mainwindow_disconnect_button);
        mainwindow_host_input->setProperty(WSNlabelString, c.host);
        mainwindow_port_input->setProperty(WSNlabelString, std::to_string(c.port));
        wstest::click(mainwindow_connect_button);
        EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{0}));
        EXPECT_EQ(sovel_project.hash, c.hash);
        EXPECT_EQ(sovel_project_source, (ProjectAddress{c.host, c.port, "sandbox"}));
        EXPECT_EQ(selected_topic, 0);
        EXPECT_EQ(text_of(mainwindow_description_textbox), "");
        EXPECT_EQ(scheme_editor_list->getNum(), 0);
        // The next get to the same place carries the revision.
        tick();
        EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{3}));
    }
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 4, 5, 7}));
    EXPECT_EQ(bookmark_list_cache, std::set<int>{});

    // Connect again to the same place keeps the screen and asks with the revision.
    wstest::type_text(mainwindow_jump_input, "4");
    wstest::click(mainwindow_disconnect_button);
    wstest::click(mainwindow_connect_button);
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{3}));
    EXPECT_EQ(selected_topic, 4);
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(4)->description(4));
}

TEST_F(ShownProjectTest, ARefusedProjectNameLeavesTheScreenEmpty) {
    connect_to_browse_project();
    browse_everywhere();
    wstest::click(mainwindow_disconnect_button);
    mainwindow_project_input->setProperty(WSNlabelString, "../escape");
    wstest::click(mainwindow_connect_button);
    // The server drops it without a reply: the get has failed.
    EXPECT_EQ(wstest::message_box_texts(), std::vector<std::string>{"Network error when exec."});
    expect_screen_empty();
    EXPECT_EQ(sovel_project_source, ProjectAddress{});
}

TEST_F(ShownProjectTest, AnEmptyNewProjectAfterAFullOneShowsNothingOfTheFullOne) {
    support::write_file(configuration_path(),
                        "localhost\n6120\nsandbox\nanonymous\n1\nP4242.B2.\n");
    reset_client();
    connect_to_browse_project();
    browse_everywhere();
    wstest::click(mainwindow_disconnect_button);
    mainwindow_project_input->setProperty(WSNlabelString, "fresh");
    wstest::click(mainwindow_connect_button);
    // Revision 0 is the revision of a project the server has never stored: "unchanged".
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{0}));
    expect_screen_empty();
    EXPECT_TRUE(shown(scheme_editor));  // open, but emptied

    wstest::type_text(mainwindow_newtopic_name_input, "First of its kind");
    wstest::click(mainwindow_newtopic_ok_button);
    ASSERT_EQ(index_list_cache, (std::vector<int>{1}));
    wstest::type_text(mainwindow_jump_input, "1");
    wstest::click(mainwindow_bookmark_add_button);
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{1}));

    const auto fresh = stored(storage() + "/fresh.sovel");
    EXPECT_EQ(fresh->topics.size(), 1u);
    EXPECT_EQ(support::read_file(storage() + "/sandbox.sovel"), browse_project_text);
    EXPECT_EQ(configuration.project_configurations.at(4242).bookmarks, (std::set<int>{2}));
    EXPECT_EQ(configuration.project_configurations.at(fresh->hash).bookmarks, (std::set<int>{1}));
}

TEST_F(ShownProjectTest, AfterDisconnectNoChangeTakesTheShownIdsToAnotherProject) {
    connect_to_browse_project();
    support::write_file(storage() + "/second.sovel", second_project_text);
    wstest::type_text(mainwindow_jump_input, "1");
    wstest::click(mainwindow_disconnect_button);
    mainwindow_project_input->setProperty(WSNlabelString, "second");

    // The rename input still takes a name, but the rename is not sent to "second".
    wstest::type_text(mainwindow_rename_input, "Stolen");
    wstest::click(mainwindow_rename_button);
    EXPECT_EQ(message_send.code, message_get);
    EXPECT_TRUE(wstest::message_box_texts().empty());
    EXPECT_EQ(support::read_file(storage() + "/second.sovel"), second_project_text);

    // Named again, the project on screen takes its changes.
    mainwindow_project_input->setProperty(WSNlabelString, "sandbox");
    wstest::type_text(mainwindow_rename_input, "Stolen");
    wstest::click(mainwindow_rename_button);
    wait_for_server();  // disconnected, the client runs no get after its change
    EXPECT_EQ(stored(storage() + "/sandbox.sovel")->topics.at(1)->abstract(1),
              "#1 Competition <Stolen> Hot");
}

}  // namespace
