// Every field that reads a typed topic id (the new-topic panel, the three editors, Jump) refuses a
// number that does not fit an int: it names no topic, whatever a wrapped, clamped or zeroed value
// would name.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/proposition_editor_routines.h"
#include "client/statement_editor_routines.h"
#include "client/typed_id.h"
#include "tests/client/editors_fixture.h"

namespace {

using editors::enter_text;

// The editors' project with a factor under id 0 as well, so that a number read as 0 names a
// proposition. 4294967297 and 4294967298 wrap to the competition 1 and the plan 2.
std::string project_with_topic_zero() {
    SovelProject project;
    project.decode(editors::base_project_text());
    auto zero = std::make_unique<SovelFactor>();
    zero->name = "Zero";
    zero->project = &project;
    project.topics[0] = std::move(zero);
    return project.encode();
}

class TypedIdTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        port_ = start_server("sandbox", project_with_topic_zero());
        connect_client(port_);
        ASSERT_EQ(sovel_project.topics.count(0), 1u);
    }
    // Makes every request fail, as if the server were gone, and brings it back.
    void lose_server() { client_socket->setProperty(WSNport, support::free_port()); }
    void find_server_again() { client_socket->setProperty(WSNport, port_); }

    int port_ = 0;
};

// Shows topic `id` and opens it in its editor with Edit.
void edit_topic(int id) {
    enter_text(mainwindow_jump_input, std::to_string(id));
    wstest::click(mainwindow_edit_button);
}

// One field that reads a typed id: how to bring it up, and whether it took the id now in it
// (pressing the button that would send, where the field has one).
struct Field {
    const char* name;
    WSCvifield* input;
    std::function<void()> open;
    std::function<bool()> takes_the_id;
    const char* fitting_id;  // an id the field takes
};

bool nothing_sent() {
    return message_send.code == message_get;
}

TEST_F(TypedIdTest, ANumberThatDoesNotFitAnIntNamesNoTopicInAnyField) {
    const std::vector<Field> fields = {
        {"new-topic panel, competition", mainwindow_newtopic_competition_input,
         [] {
             wstest::choose_item(mainwindow_newtopic_type_option, 1);  // Plan
             enter_text(mainwindow_newtopic_name_input, "Tunnel");
         },
         [] {
             const bool sensitive_ok = sensitive(mainwindow_newtopic_ok_button);
             // OK itself, reached past its sensitivity, must not send the plan either.
             mainwindow_newtopic_ok_button->execProcedure(WSEV_ACTIVATE);
             return sensitive_ok || !nothing_sent();
         },
         "1"},
        {"proposition editor, competition", proposition_editor_competition_input,
         [] { edit_topic(2); },
         [] {
             const bool built = construct_proposition_from_proposition_editor() != nullptr;
             const bool previewed = !text_of(proposition_editor_preview).empty();
             wstest::press_ok(proposition_editor);
             return built || previewed || !nothing_sent();
         },
         "1"},
        {"statement editor, assumption", statement_editor_assumption_input, [] { edit_topic(6); },
         [] { return sensitive(statement_editor_add_button); }, "2"},
        {"statement editor, conclusion", statement_editor_conclusion_input, [] { edit_topic(6); },
         [] {
             const auto statement = get_statament_form_statement_editor();
             const bool valid = statement != nullptr && statement->valid();
             wstest::press_ok(statement_editor);
             return valid || !nothing_sent();
         },
         "2"},
        {"scheme editor", scheme_editor_input, [] { edit_topic(7); },
         [] { return sensitive(scheme_editor_add_button); }, "2"},
        {"jump", mainwindow_jump_input, [] { enter_text(mainwindow_jump_input, "3"); },
         [] { return selected_topic != 3; }, "2"},
    };
    const char* const unfit_texts[] = {"99999999999",
                                       "4294967297",
                                       "4294967298",
                                       "2147483648",
                                       "-99999999999",
                                       "-4294967294",
                                       "99999999999999999999999"};

    for (const Field& field : fields) {
        for (const char* text : unfit_texts) {
            SCOPED_TRACE(std::string(field.name) + ", text " + text);
            lose_server();  // a request that does go out must not reach the project
            field.open();
            // Set whole (typed key by key, Jump would show the topic of each prefix on the way).
            field.input->setProperty(WSNlabelString, text);
            message_send.code = message_get;
            EXPECT_FALSE(field.takes_the_id());
            find_server_again();
            wstest::clear_message_box_texts();
        }
        SCOPED_TRACE(std::string(field.name) + ", fitting id " + field.fitting_id);
        field.open();
        field.input->setProperty(WSNlabelString, field.fitting_id);
        lose_server();
        message_send.code = message_get;
        EXPECT_TRUE(field.takes_the_id());
        find_server_again();
        wstest::clear_message_box_texts();
    }
    const std::unique_ptr<SovelProject> stored = std::make_unique<SovelProject>();
    stored->decode(support::read_file(storage() + "/sandbox.sovel"));
    EXPECT_EQ(stored->revision, editors::start_revision);
}

TEST(TypedIdReading, ReadsTheLeadingNumberAndRefusesOneThatDoesNotFit) {
    struct Case {
        const char* text;
        bool read;          // read_typed_id
        bool read_or_zero;  // read_typed_id_or_zero
        int id;
    };
    const Case cases[] = {
        {"12", true, true, 12},
        {"  7abc", true, true, 7},
        {"-3", true, true, -3},
        {"+4", true, true, 4},
        {"2147483647", true, true, 2147483647},
        {"-2147483648", true, true, -2147483647 - 1},
        {"", false, true, 0},
        {"abc", false, true, 0},
        {" ", false, true, 0},
        {"2147483648", false, false, -1},
        {"-2147483649", false, false, -1},
        {"4294967298", false, false, -1},
        {"99999999999999999999999", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int id = -1;
        EXPECT_EQ(read_typed_id(c.text, id), c.read);
        EXPECT_EQ(id, c.read ? c.id : -1);
        id = -1;
        EXPECT_EQ(read_typed_id_or_zero(c.text, id), c.read_or_zero);
        EXPECT_EQ(id, c.id);
    }
}

}  // namespace
