// The proposition editor: what its fields build, its list of a competition's propositions, its
// preview, and what OK sends.

#include <memory>
#include <string>
#include <vector>

#include "client/proposition_editor_routines.h"
#include "tests/client/editors_fixture.h"

using editors::enter_text;
using editors::rows_of;
using editors::sensitive;
using editors::shown;
using editors::text_of;

namespace {

// These are values of the editor's type option. They are also compared with get_type() below, so
// each value equals the type code of the proposition it builds.
constexpr long editor_plan = 0;
constexpr long editor_factor = 1;
constexpr long editor_union = 2;

// Opens the editor for a new union from the panel, as a user does.
void open_for_new_union() {
    // Position 3 of the panel's type option is the union item, which opens this editor.
    wstest::choose_item(mainwindow_newtopic_type_option, 3);
}

}  // namespace

// proposition_editor_list_cache holds the id behind each list row, so rows 0 and 1 select topics 2
// and 4. Inside the union's preview, members are shown without their competition name.
TEST_F(EditorsTest, UnionWithSelectedMembersReachesTheServerAndTheIndex) {
    open_for_new_union();
    ASSERT_TRUE(shown(proposition_editor));
    enter_text(proposition_editor_name_input, "Bridge or taxes");
    enter_text(proposition_editor_competition_input, "1");
    EXPECT_EQ(text_of(proposition_editor_competition_preview), "#1 Competition <Budget> Hot");
    ASSERT_EQ(proposition_editor_list_cache, (std::vector<int>{2, 4, 5}));
    wstest::click_row(proposition_editor_listbox, 0);
    wstest::click_row(proposition_editor_listbox, 1);

    EXPECT_EQ(text_of(proposition_editor_preview),
              "#0 Union <Budget> {Bridge or taxes} Hot\n"
              "    parent: #1 Competition <Budget> Hot\n"
              "    #2 Plan {Build a bridge} Warm\n"
              "    #4 Plan {Raise taxes} Hot\n"
              "end union");

    wstest::press_ok(proposition_editor);

    EXPECT_FALSE(shown(proposition_editor));
    const auto project = stored();
    const auto* created = topic_as<SovelUnion>(*project, editors::first_new_id);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, "Bridge or taxes");
    EXPECT_EQ(created->competition, 1);
    EXPECT_EQ(created->members, (std::set<int>{2, 4}));
    EXPECT_TRUE(index_shows("#9 Union <Budget> {Bridge or taxes} Hot"));
}

// Plans and factors accept any competition text unless its leading number names a topic that is
// not a competition. For example, "-3" and "abc" give 0, and "1abc" gives 1. A union needs
// competition 1 itself. The preview is empty exactly when nothing is built.
TEST_F(EditorsTest, FieldsMakeAPropositionOnlyWithANameAndAnAcceptableCompetition) {
    struct Case {
        long type;
        std::string name;
        std::string competition_text;
        bool built;
        int competition;
    };
    const std::vector<Case> cases = {
        {editor_plan, "p", "", true, 0},
        {editor_plan, "p", "-3", true, 0},
        {editor_plan, "p", "abc", true, 0},
        {editor_plan, "p", "1", true, 1},
        {editor_factor, "f", "1abc", true, 1},
        {editor_factor, "f", "2", false, 0},   // a plan, not a competition
        {editor_factor, "f", "99", false, 0},  // no such topic
        {editor_plan, "", "", false, 0},
        {editor_union, "u", "1", true, 1},
        {editor_union, "u", "", false, 0},
        {editor_union, "u", "-1", false, 0},
        {editor_union, "u", "2", false, 0},
        {editor_union, "", "1", false, 0},
    };
    // Position 2 is cold. It is set once before the loop, so every built proposition must be cold.
    proposition_editor_temperture_option->setProperty(WSNvalue, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", name '" + c.name + "', competition '" +
                     c.competition_text + "'");
        // Setting WSNvalue directly changes the type without the choose_item path.
        // construct_proposition_from_proposition_editor is called explicitly, so the result
        // reflects the fields as set.
        proposition_editor_type_option->setProperty(WSNvalue, c.type);
        enter_text(proposition_editor_name_input, c.name);
        enter_text(proposition_editor_competition_input, c.competition_text);
        const std::unique_ptr<SovelProposition> built =
            construct_proposition_from_proposition_editor();
        ASSERT_EQ(built != nullptr, c.built);
        EXPECT_EQ(text_of(proposition_editor_preview).empty(), !c.built);
        if (built != nullptr) {
            EXPECT_EQ(built->get_type(), c.type);
            EXPECT_EQ(built->name, c.name);
            EXPECT_EQ(built->competition, c.competition);
            EXPECT_EQ(built->temperture_value, SovelTopic::cold);
            EXPECT_EQ(built->project, &sovel_project);
        }
    }
}

TEST_F(EditorsTest, ListHoldsTheCompetitionsPropositionsOnlyForAUnion) {
    // With the plan type the list stays empty even for competition 1. Only the union type fills
    // it.
    proposition_editor_type_option->setProperty(WSNdet, true);
    proposition_editor_type_option->setProperty(WSNvalue, editor_plan);
    enter_text(proposition_editor_name_input, "Mixed");
    enter_text(proposition_editor_competition_input, "1");
    EXPECT_EQ(proposition_editor_listbox->getNum(), 0);
    EXPECT_TRUE(proposition_editor_list_cache.empty());

    // A competition id that names a plan: previewed, but no list and no proposition.
    enter_text(proposition_editor_competition_input, "2");
    EXPECT_EQ(text_of(proposition_editor_competition_preview),
              "#2 Plan <Budget> {Build a bridge} Warm");
    EXPECT_EQ(text_of(proposition_editor_preview), "");

    enter_text(proposition_editor_competition_input, "1");
    // Choosing the union fills the list with the three propositions of competition 1, with none
    // selected.
    wstest::choose_item(proposition_editor_type_option, 2);
    EXPECT_EQ(rows_of(proposition_editor_listbox).size(), 3u);
    EXPECT_EQ(proposition_editor_listbox->getSelectedPos(), -1);
    EXPECT_EQ(text_of(proposition_editor_preview),
              "#0 Union <Budget> {Mixed} Hot\n    parent: #1 Competition <Budget> Hot\nend union");
}

// A union without a name builds nothing. OK then sends nothing, raises no message box and keeps
// the editor open; the last request is still the earlier get.
TEST_F(EditorsTest, OkWithoutAPropositionSendsNothingAndKeepsTheEditorOpen) {
    open_for_new_union();
    enter_text(proposition_editor_competition_input, "1");  // a union without a name
    wstest::press_ok(proposition_editor);

    EXPECT_TRUE(shown(proposition_editor));
    EXPECT_EQ(message_send.code, message_get);
    EXPECT_EQ(stored()->revision, editors::start_revision);
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

// Unlike the panel, the editor closes even when the send fails. It shows the network error exactly
// once.
TEST_F(EditorsTest, PropositionOkWhileTheServerIsGoneShowsTheMessageOnceAndCloses) {
    open_for_new_union();
    enter_text(proposition_editor_name_input, "Lost");
    enter_text(proposition_editor_competition_input, "1");
    lose_server();
    wstest::press_ok(proposition_editor);

    EXPECT_EQ(wstest::message_box_texts(), (std::vector<std::string>{"Network error when exec."}));
    EXPECT_FALSE(shown(proposition_editor));
    EXPECT_EQ(stored()->revision, editors::start_revision);
}

TEST_F(EditorsTest, PropositionCancelClosesWithoutSending) {
    open_for_new_union();
    enter_text(proposition_editor_name_input, "Never");
    enter_text(proposition_editor_competition_input, "1");
    wstest::press_cancel(proposition_editor);

    EXPECT_FALSE(shown(proposition_editor));
    EXPECT_EQ(stored()->revision, editors::start_revision);
    EXPECT_EQ(text_of(proposition_editor_name_input), "Never");  // hiding clears nothing
}
