// The new-topic panel: the OK rule, competitions, plans and factors sent from the panel, the
// items that open the editors, and Cancel.

#include <string>
#include <vector>

#include "tests/client/editors_fixture.h"

using editors::enter_text;
using editors::rows_of;
using editors::sensitive;
using editors::shown;
using editors::text_of;

namespace {

constexpr int item_competition = 0;
constexpr int item_plan = 1;
constexpr int item_factor = 2;
constexpr int item_union = 3;
constexpr int item_statement = 4;
constexpr int item_scheme = 5;

}  // namespace

// Typing a name is what makes OK sensitive on a fresh panel. After OK the panel keeps its texts
// but turns OK off again, so the same name is not sent twice by accident.
TEST_F(EditorsTest, CompetitionFromThePanelReachesTheServerAndTheIndex) {
    EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button));
    enter_text(mainwindow_newtopic_name_input, "Roads");
    EXPECT_TRUE(sensitive(mainwindow_newtopic_ok_button));
    // Temperature positions run hot, warm, cold. Position 1 gives SovelTopic::warm here; file
    // three shows position 2 giving cold and position 0 giving hot.
    wstest::choose_item(mainwindow_newtopic_temperture_option, 1);

    wstest::click(mainwindow_newtopic_ok_button);

    // The last request written is the get, not the change itself. The client asks for the project
    // straight after sending, and that is why the stored revision is already one higher.
    EXPECT_EQ(message_send.code, message_get) << "the get follows the change at once";
    const auto project = stored();
    EXPECT_EQ(project->revision, editors::start_revision + 1);
    const auto* competition = topic_as<SovelCompetition>(*project, editors::first_new_id);
    ASSERT_NE(competition, nullptr);
    EXPECT_EQ(competition->name, "Roads");
    EXPECT_EQ(competition->temperture_value, SovelTopic::warm);
    EXPECT_TRUE(index_shows("#9 Competition <Roads> Warm"));
    // The panel keeps its texts; OK waits for the next change.
    EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button));
    EXPECT_EQ(text_of(mainwindow_newtopic_name_input), "Roads");
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

// Each OK creates the next id, starting at editors::first_new_id, and appends it to the end of the
// index. The competition number comes from the leading digits of the text, so "1 again" gives 1
// and an empty text gives 0. The temperature is never chosen, so every case stays hot.
TEST_F(EditorsTest, PlansAndFactorsFromThePanelWithAndWithoutCompetition) {
    struct Case {
        int item;
        std::string name;
        std::string competition_text;
        int type;
        int competition;
    };
    const std::vector<Case> cases = {
        {item_plan, "Walk", "", SovelTopic::type_plan, 0},
        {item_plan, "Drive", "1", SovelTopic::type_plan, 1},
        {item_factor, "Fog", "1 again", SovelTopic::type_factor, 1},
        {item_factor, "Ice", "", SovelTopic::type_factor, 0},
    };
    int id = editors::first_new_id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop treats the type option's value as the position plus one. It re-chooses the type
        // only when a case switches it, so the second plan and the second factor are sent right
        // after the previous OK with the type left as it was.
        if (mainwindow_newtopic_type_option->getValue() != c.item + 1) {
            choose_type(c.item);
        }
        EXPECT_TRUE(sensitive(mainwindow_newtopic_competition_input));
        enter_text(mainwindow_newtopic_name_input, c.name);
        enter_text(mainwindow_newtopic_competition_input, c.competition_text);
        ASSERT_TRUE(sensitive(mainwindow_newtopic_ok_button));
        wstest::click(mainwindow_newtopic_ok_button);

        const auto project = stored();
        const auto* proposition = topic_as<SovelProposition>(*project, id);
        ASSERT_NE(proposition, nullptr);
        EXPECT_EQ(proposition->get_type(), c.type);
        EXPECT_EQ(proposition->name, c.name);
        EXPECT_EQ(proposition->competition, c.competition);
        EXPECT_EQ(proposition->temperture_value, SovelTopic::hot);
        EXPECT_EQ(index_list_cache.back(), id);
        ++id;
    }
}

// For a plan, OK needs a name and a competition text that is empty or names a competition topic.
// For example, 2 is a plan and 5 is a union, so both fail, and 99 names no topic.
TEST_F(EditorsTest, OkRuleFollowsTypeNameAndCompetition) {
    struct Case {
        std::string name;
        std::string competition_text;
        bool ok;
    };
    // Text is accepted when its leading number names topic 1, even with trailing junk ("1x") or
    // leading spaces (" 1"). Spaces alone are not treated as empty, and "-1", "x1" and an overlong
    // number keep OK off.
    const std::vector<Case> plan_cases = {
        {"", "", false},
        {"a", "", true},
        {"\xC3\xA9", "", true},
        {"a", "1", true},
        {"a", "1x", true},
        {"a", " 1", true},
        {"a", "2", false},
        {"a", "5", false},
        {"a", "99", false},
        {"a", "x1", false},
        {"a", "   ", false},
        {"a", "-1", false},
        {"a", "99999999999", false},
        {"", "1", false},
    };
    choose_type(item_plan);
    for (const Case& c : plan_cases) {
        SCOPED_TRACE("name '" + c.name + "', competition '" + c.competition_text + "'");
        enter_text(mainwindow_newtopic_name_input, c.name);
        enter_text(mainwindow_newtopic_competition_input, c.competition_text);
        EXPECT_EQ(sensitive(mainwindow_newtopic_ok_button), c.ok);
    }

    // A competition needs only a name; the competition text no longer counts.
    enter_text(mainwindow_newtopic_competition_input, "2");
    // The competition text "2" would block a plan. After switching to competition it is ignored,
    // and only the name decides.
    choose_type(item_competition);
    EXPECT_FALSE(sensitive(mainwindow_newtopic_competition_input));
    enter_text(mainwindow_newtopic_name_input, "");
    EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button));
    enter_text(mainwindow_newtopic_name_input, "a");
    EXPECT_TRUE(sensitive(mainwindow_newtopic_ok_button));

    // Types that an editor composes never make OK sensitive.
    for (const int item : {item_union, item_statement, item_scheme}) {
        choose_type(item);
        EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button)) << item;
        EXPECT_FALSE(sensitive(mainwindow_newtopic_name_input)) << item;
    }
}

// The preview shows any topic whose id leads the text, whatever its type. For example, "7x" shows
// the scheme 7. Text with no leading number, an unknown id, or empty text leaves the preview
// blank.
TEST_F(EditorsTest, CompetitionPreviewShowsAnyTopicWhoseIdIsTyped) {
    choose_type(item_plan);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1", "#1 Competition <Budget> Hot"},
        {"2", "#2 Plan <Budget> {Build a bridge} Warm"},
        {"7x", "#7 Scheme 2 propositions Warm"},
        {"x", ""},
        {"99", ""},
        {"", ""},
    };
    for (const auto& [typed, preview] : cases) {
        enter_text(mainwindow_newtopic_competition_input, typed);
        EXPECT_EQ(text_of(mainwindow_newtopic_competition_preview), preview) << typed;
    }
}

// proposition_editor_topic is set to 5 first, so the check that it becomes 0 shows the editor
// starts a new topic. The panel's name, competition and temperature are copied into the editor.
// Its type is fixed at 2, the editor's union value.
TEST_F(EditorsTest, UnionItemOpensThePropositionEditorWithThePanelsFields) {
    proposition_editor_topic = 5;
    choose_type(item_plan);
    enter_text(mainwindow_newtopic_name_input, "Both");
    enter_text(mainwindow_newtopic_competition_input, "1");
    wstest::choose_item(mainwindow_newtopic_temperture_option, 1);

    choose_type(item_union);

    EXPECT_TRUE(shown(proposition_editor));
    EXPECT_EQ(proposition_editor_topic, 0);
    EXPECT_EQ(proposition_editor_type_option->getValue(), 2);
    EXPECT_FALSE(sensitive(proposition_editor_type_option));
    EXPECT_EQ(text_of(proposition_editor_name_input), "Both");
    EXPECT_EQ(text_of(proposition_editor_competition_input), "1");
    EXPECT_EQ(proposition_editor_temperture_option->getValue(), 1);
    // The list holds the propositions of competition 1, which are 2, 4 and 5. The preview shows
    // the unsaved union as #0 with its parent competition.
    EXPECT_EQ(rows_of(proposition_editor_listbox),
              (std::vector<std::string>{"#2 Plan <Budget> {Build a bridge} Warm",
                                        "#4 Plan <Budget> {Raise taxes} Hot",
                                        "#5 Union <Budget> {Bridge and rain} Hot"}));
    EXPECT_EQ(text_of(proposition_editor_preview),
              "#0 Union <Budget> {Both} Warm\n    parent: #1 Competition <Budget> Hot\nend union");
    // While an editor item is chosen, the panel's own fields and OK are turned off.
    for (WSCbase* widget : std::initializer_list<WSCbase*>{
             mainwindow_newtopic_name_input, mainwindow_newtopic_competition_input,
             mainwindow_newtopic_temperture_option, mainwindow_newtopic_ok_button}) {
        EXPECT_FALSE(sensitive(widget)) << widget->getInstanceName();
    }

    // Going back to a panel type leaves the editor open.
    choose_type(item_competition);
    EXPECT_TRUE(shown(proposition_editor));
    EXPECT_TRUE(sensitive(mainwindow_newtopic_name_input));
}

// The statement editor is left with an assumption, temperature position 2 and topic 6. The checks
// that follow show that choosing the statement item resets all three.
TEST_F(EditorsTest, StatementItemOpensAnEmptyStatementEditor) {
    statement_editor_assumption_list->addItem("2", -1);
    statement_editor_temperture_option->setProperty(WSNvalue, 2);
    statement_editor_topic = 6;

    choose_type(item_statement);

    EXPECT_TRUE(shown(statement_editor));
    EXPECT_EQ(statement_editor_topic, 0);
    EXPECT_EQ(statement_editor_assumption_list->getNum(), 0);
    EXPECT_EQ(text_of(statement_editor_conclusion_input), "");
    EXPECT_EQ(statement_editor_mode_tree->getSelectedPos(), 1);  // Pole: Yes
    EXPECT_EQ(statement_editor_mode_tree->getItemValue(0, 0), 1);
    // Temperature position 0 is hot, as the preview text confirms.
    EXPECT_EQ(statement_editor_temperture_option->getValue(), 0);
    EXPECT_EQ(text_of(statement_editor_preview),
              "#0 Statement Hot\n    Pole: Yes\nend statement\n");
}

// edit_topic(7) loads scheme 7 with members 2 and 3. The scheme item then empties the list and
// sets the topic to 0, so the following OK creates a new scheme and leaves scheme 7 unchanged.
TEST_F(EditorsTest, SchemeItemAfterEditStartsANewSchemeAndLeavesTheEditedOne) {
    edit_topic(7);
    ASSERT_EQ(scheme_editor_topic, 7);
    ASSERT_EQ(rows_of(scheme_editor_list), (std::vector<std::string>{"2", "3"}));

    choose_type(item_scheme);
    EXPECT_TRUE(shown(scheme_editor));
    EXPECT_EQ(scheme_editor_topic, 0);
    EXPECT_EQ(scheme_editor_list->getNum(), 0);
    // The temperature option keeps the value it had: the edited scheme's.
    EXPECT_EQ(scheme_editor_temperture_option->getValue(), 1);

    enter_text(scheme_editor_input, "4");
    wstest::click(scheme_editor_add_button);
    wstest::press_ok(scheme_editor);

    const auto project = stored();
    const auto* created = topic_as<SovelScheme>(*project, editors::first_new_id);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->propositions, (std::set<int>{4}));
    const auto* edited = topic_as<SovelScheme>(*project, 7);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->propositions, (std::set<int>{2, 3}));
}

// All three editors are opened and the panel is filled. scheme_editor_topic is set to 7 to show
// that Cancel leaves the scheme editor's state alone.
TEST_F(EditorsTest, CancelHidesThePropositionAndStatementEditorsButNotTheSchemeEditor) {
    choose_type(item_union);
    choose_type(item_statement);
    choose_type(item_scheme);
    ASSERT_TRUE(shown(proposition_editor) && shown(statement_editor) && shown(scheme_editor));
    choose_type(item_plan);
    enter_text(mainwindow_newtopic_name_input, "Half done");
    enter_text(mainwindow_newtopic_competition_input, "1");
    wstest::choose_item(mainwindow_newtopic_temperture_option, 2);
    scheme_editor_topic = 7;

    wstest::click(mainwindow_newtopic_cancel_button);

    EXPECT_FALSE(shown(proposition_editor));
    EXPECT_FALSE(shown(statement_editor));
    EXPECT_TRUE(shown(scheme_editor));
    EXPECT_EQ(scheme_editor_topic, 7);
    // Cancel puts the type back to competition, which is value 1 or position 0. That is why the
    // competition input becomes insensitive again.
    EXPECT_EQ(mainwindow_newtopic_type_option->getValue(), 1);
    EXPECT_EQ(text_of(mainwindow_newtopic_name_input), "");
    EXPECT_EQ(text_of(mainwindow_newtopic_competition_input), "");
    EXPECT_EQ(text_of(mainwindow_newtopic_competition_preview), "");
    EXPECT_EQ(mainwindow_newtopic_temperture_option->getValue(), 0);
    EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button));
    EXPECT_TRUE(sensitive(mainwindow_newtopic_name_input));
    EXPECT_FALSE(sensitive(mainwindow_newtopic_competition_input));
    EXPECT_TRUE(sensitive(mainwindow_newtopic_temperture_option));
}

// A failed send reports once, leaves the revision as it was and keeps both the name and OK. A
// second click after the server returns therefore goes through without retyping.
TEST_F(EditorsTest, FailedOkKeepsThePanelReadyToSendAgain) {
    enter_text(mainwindow_newtopic_name_input, "Roads");
    lose_server();
    wstest::click(mainwindow_newtopic_ok_button);

    EXPECT_EQ(wstest::message_box_texts(), (std::vector<std::string>{"Network error when exec."}));
    EXPECT_TRUE(sensitive(mainwindow_newtopic_ok_button));
    EXPECT_EQ(text_of(mainwindow_newtopic_name_input), "Roads");
    EXPECT_EQ(stored()->revision, editors::start_revision);

    find_server_again();
    wstest::click(mainwindow_newtopic_ok_button);
    EXPECT_NE(topic_as<SovelCompetition>(*stored(), editors::first_new_id), nullptr);
    EXPECT_FALSE(sensitive(mainwindow_newtopic_ok_button));
}
