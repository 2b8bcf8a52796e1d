// Rename, temperature change and the project note, each through the server and back, and the
// flags that keep the user's unsent edits.

#include <string>

#include "tests/client/browse_fixture.h"

namespace {

// The cast assumes the topic at id is a named topic. at() throws for an id the project does not
// hold.
const SovelNamedTopic& named(int id) {
    return static_cast<const SovelNamedTopic&>(*sovel_project.topics.at(id));
}

// Every request as client_socket wrote it, recorded by a procedure bound after
// client_socket_activate.
std::vector<Message> requests;

// Called on each activation of client_socket, it copies message_send, so requests keeps every
// request in order.
void record_request(WSCbase*) {
    requests.push_back(message_send);
}

struct Request {
    int code;
    std::vector<uint32_t> numbers;
    std::vector<std::string> strings;
};

// A failed ASSERT here returns only from this helper. The test itself goes on after a count
// mismatch.
void expect_requests(const std::vector<Request>& expected) {
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].code, expected[i].code) << "request " << i;
        EXPECT_EQ(requests[i].numbers, expected[i].numbers) << "request " << i;
        EXPECT_EQ(requests[i].strings, expected[i].strings) << "request " << i;
    }
}

class RenameNoteTest : public BrowseTest {
  protected:
    void SetUp() override {
        BrowseTest::SetUp();
        // The static initializer runs only on the first SetUp in the test program. Later tests
        // reuse that binding instead of adding record_request again.
        static const bool bound = [] {
            client_socket->addProcedureV("record_request", "record_request", record_request,
                                         WSEV_ACTIVATE);
            return true;
        }();
        (void)bound;
    }
    // Connects and forgets the requests made so far.
    void connect() {
        // The requests made while connecting are dropped, so each test checks only its own.
        connect_to_browse_project();
        requests.clear();
    }
    std::string stored_project() { return support::read_file(storage() + "/sandbox.sovel"); }
};

// The rename button stays off until a topic is shown and a non-empty name is typed. Typing sets
// rename_input_protected so replies do not overwrite the text.
TEST_F(RenameNoteTest, RenameSendsTheNewNameAndShowsItWhenItComesBack) {
    connect();
    wstest::type_text(mainwindow_jump_input, "2");
    ASSERT_FALSE(sensitive(mainwindow_rename_button));

    wstest::type_text(mainwindow_rename_input, "");
    EXPECT_FALSE(sensitive(mainwindow_rename_button));
    wstest::type_text(mainwindow_rename_input, "Stone bridge");
    EXPECT_TRUE(sensitive(mainwindow_rename_button));
    EXPECT_TRUE(rename_input_protected);

    requests.clear();
    wstest::click(mainwindow_rename_button);
    // The rename carries the topic id 2 and the project, user and new name. The get that follows
    // carries 3, the revision the client held before the reply raised it to 4.
    expect_requests({{message_rename, {2}, {"sandbox", "anonymous", "Stone bridge"}},
                     {message_get, {3}, {"sandbox"}}});
    EXPECT_EQ(sovel_project.revision, 4u);
    EXPECT_EQ(named(2).name, "Stone bridge");
    // The stored project file now holds the new name in topic 2's line.
    EXPECT_NE(stored_project().find("#2.PW1.Stone bridge\n"), std::string::npos);
    EXPECT_EQ(text_of(mainwindow_rename_input), "Stone bridge");
    EXPECT_FALSE(sensitive(mainwindow_rename_button));
    EXPECT_FALSE(rename_input_protected);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 4, 5, 7}));
    EXPECT_EQ(mainwindow_index_list->getItem(1).str(), sovel_project.topics.at(2)->abstract(2));
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

// The label is set and the procedure run directly, bypassing the insensitive button. With
// selected_topic at 0 nothing is sent, and message_send keeps its earlier code and strings.
TEST_F(RenameNoteTest, RenameWithoutAShownTopicSendsNothing) {
    connect();
    ASSERT_EQ(selected_topic, 0);
    mainwindow_rename_input->setProperty(WSNlabelString, "Nobody");
    const Message before = message_send;
    mainwindow_rename_button->execProcedure(WSEV_ACTIVATE);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(message_send.code, before.code);
    EXPECT_EQ(message_send.strings, before.strings);
    EXPECT_EQ(sovel_project.revision, 3u);
    EXPECT_FALSE(rename_input_protected);
    EXPECT_FALSE(sensitive(mainwindow_rename_button));
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

// The typed name survives replies while it is protected or the Description page is not shown.
// Returning to Description or a reply on it restores the stored name, here "Budget", and turns the
// button off.
TEST_F(RenameNoteTest, AnUnsentNameSurvivesOnlyWhileTheDescriptionPageIsNotRefreshed) {
    connect();
    wstest::click_row(mainwindow_index_list, 0);  // 1 Budget, with an index row selected
    wstest::type_text(mainwindow_rename_input, "Half typed");

    // An unchanged reply keeps it.
    tick();
    EXPECT_EQ(text_of(mainwindow_rename_input), "Half typed");
    EXPECT_TRUE(sensitive(mainwindow_rename_button));

    // With Neibourgh on screen a project reply does not touch the Description page.
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 2);
    change_as_other_client(message_note, {}, {"sandbox", "other", "Changed elsewhere"});
    tick();
    ASSERT_EQ(sovel_project.revision, 4u);
    EXPECT_EQ(text_of(mainwindow_rename_input), "Half typed");

    // On Description, the refresh that ends a reply shows the stored name again.
    wstest::choose_tab(mainwindow_topic_viewer_index_form, 0);
    EXPECT_EQ(text_of(mainwindow_rename_input), "Budget");
    wstest::type_text(mainwindow_rename_input, "Half typed again");
    change_as_other_client(message_note, {}, {"sandbox", "other", "Changed again"});
    tick();
    ASSERT_EQ(sovel_project.revision, 5u);
    EXPECT_EQ(text_of(mainwindow_rename_input), "Budget");
    EXPECT_FALSE(sensitive(mainwindow_rename_button));
}

// Choosing a position sends the topic id and the position, so {1, 1} sets topic 1 to warm. The get
// that follows carries the revision held before the change.
TEST_F(RenameNoteTest, ChoosingAnotherTemperatureSendsItAtOnce) {
    connect();
    wstest::type_text(mainwindow_jump_input, "1");  // Hot
    wstest::choose_item(mainwindow_temperture_option, 1);
    expect_requests({{message_change_temperture, {1, 1}, {"sandbox", "anonymous"}},
                     {message_get, {3}, {"sandbox"}}});
    EXPECT_EQ(sovel_project.revision, 4u);
    EXPECT_EQ(sovel_project.topics.at(1)->temperture_value, SovelTopic::warm);
    EXPECT_NE(stored_project().find("#1.CWBudget\n"), std::string::npos);
    EXPECT_EQ(static_cast<long>(mainwindow_temperture_option->getProperty(WSNvalue)), 1);

    // A cold topic leaves the index list, but selected_topic stays 1, so the topic remains shown.
    wstest::choose_item(mainwindow_temperture_option, 2);  // Cold: leaves the index
    EXPECT_EQ(sovel_project.topics.at(1)->temperture_value, SovelTopic::cold);
    EXPECT_EQ(index_list_cache, (std::vector<int>{2, 4, 5, 7}));
    EXPECT_EQ(selected_topic, 1);

    // The stored temperature, or no such topic: nothing is sent.
    requests.clear();
    // Re-choosing the stored temperature sends nothing, and neither does choosing for an id the
    // project lacks. The revision therefore stays 5 after the two earlier changes.
    mainwindow_temperture_option->setProperty(WSNvalue, 2);
    mainwindow_temperture_option->execProcedure("ep");
    selected_topic = 99;
    mainwindow_temperture_option->setProperty(WSNvalue, 0);
    mainwindow_temperture_option->execProcedure("ep");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(sovel_project.revision, 5u);
}

// Typing a note sets mainwindow_project_note_protect and turns on Send and Reset. Later replies
// leave the draft in place until one of those two buttons is used.
TEST_F(RenameNoteTest, AnEditedNoteStaysUntilSendOrReset) {
    connect();
    const std::string received = "First line of the note\nsecond line";
    ASSERT_EQ(text_of(mainwindow_project_note), received);
    ASSERT_FALSE(sensitive(mainwindow_send_button));

    wstest::type_text(mainwindow_project_note, "My draft");
    EXPECT_TRUE(mainwindow_project_note_protect);
    EXPECT_TRUE(sensitive(mainwindow_send_button));
    EXPECT_TRUE(sensitive(mainwindow_refresh_button));

    // A project reply meanwhile rebuilds the lists but leaves the draft.
    change_as_other_client(message_rename, {7}, {"sandbox", "other", "Seaside"});
    tick();
    ASSERT_EQ(sovel_project.revision, 4u);
    EXPECT_EQ(text_of(mainwindow_project_note), "My draft");
    EXPECT_EQ(mainwindow_index_list->getItem(4).str(), sovel_project.topics.at(7)->abstract(7));

    // Reset puts the last received note back without asking the server.
    requests.clear();
    // Reset restores the last received note locally, clears the flag and turns both buttons off,
    // without sending any request.
    wstest::click(mainwindow_refresh_button);
    EXPECT_EQ(text_of(mainwindow_project_note), received);
    EXPECT_FALSE(mainwindow_project_note_protect);
    EXPECT_FALSE(sensitive(mainwindow_send_button));
    EXPECT_FALSE(sensitive(mainwindow_refresh_button));
    EXPECT_TRUE(requests.empty());

    // Editing back to the stored note keeps the flag and the buttons.
    wstest::type_text(mainwindow_project_note, "x");
    wstest::type_text(mainwindow_project_note, received);
    EXPECT_TRUE(mainwindow_project_note_protect);
    EXPECT_TRUE(sensitive(mainwindow_send_button));
}

// The note as the server keeps it differs from what was sent. Here four newlines became two and
// the two trailing ones were dropped, and the text area shows the server's version.
TEST_F(RenameNoteTest, SendStoresTheNoteAndShowsItAsTheServerKeepsIt) {
    connect();
    wstest::type_text(mainwindow_project_note, "Plan\n\n\n\nfor spring\n\n");
    wstest::click(mainwindow_send_button);
    expect_requests({{message_note, {}, {"sandbox", "anonymous", "Plan\n\n\n\nfor spring\n\n"}},
                     {message_get, {3}, {"sandbox"}}});
    EXPECT_EQ(sovel_project.revision, 4u);
    EXPECT_EQ(sovel_project.note, "Plan\n\nfor spring");
    EXPECT_EQ(text_of(mainwindow_project_note), "Plan\n\nfor spring");
    EXPECT_FALSE(mainwindow_project_note_protect);
    EXPECT_FALSE(sensitive(mainwindow_send_button));
    EXPECT_FALSE(sensitive(mainwindow_refresh_button));
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

// The user name is read at each send, so the rename carries alice and the temperature change
// carries bob. Position 0 sets hot, and each get carries the revision held at that moment: 3, then
// 4.
TEST_F(RenameNoteTest, EachRequestCarriesTheUserNameOfTheMoment) {
    connect();
    EXPECT_TRUE(sensitive(mainwindow_user_input));
    wstest::type_text(mainwindow_jump_input, "3");
    mainwindow_user_input->setProperty(WSNlabelString, "alice");
    wstest::type_text(mainwindow_rename_input, "Heavy rain");
    wstest::click(mainwindow_rename_button);
    mainwindow_user_input->setProperty(WSNlabelString, "bob");
    wstest::choose_item(mainwindow_temperture_option, 0);
    expect_requests({{message_rename, {3}, {"sandbox", "alice", "Heavy rain"}},
                     {message_get, {3}, {"sandbox"}},
                     {message_change_temperture, {3, 0}, {"sandbox", "bob"}},
                     {message_get, {4}, {"sandbox"}}});
    EXPECT_EQ(named(3).name, "Heavy rain");
    EXPECT_EQ(sovel_project.topics.at(3)->temperture_value, SovelTopic::hot);
}

}  // namespace
