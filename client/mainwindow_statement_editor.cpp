// The statement editor dialog and its contents.

#include "client/mainwindow.h"
#include "client/mainwindow_builder.h"
#include "toolkit/WS.h"

// All of these pointers stay null until build_statement_editor runs. It fills them parent before
// child, so any procedure that uses one must run after it.
WSCsform* maisfor_001 = nullptr;
WSCform* maiform_002 = nullptr;
WSCsform* maisfor_017 = nullptr;
WSCtform* maitfor_018 = nullptr;
WSCform* maiform_021 = nullptr;
WSClist* statement_editor_assumption_list = nullptr;
WSCvbtn* statement_editor_delete_button = nullptr;
WSCvifield* statement_editor_assumption_input = nullptr;
WSCvbtn* statement_editor_add_button = nullptr;
WSCvkslabel* statement_editor_assumption_preview = nullptr;
WSCvtoggle* statement_editor_not_toggle = nullptr;
WSCtform* maitfor_019 = nullptr;
WSCform* maiform_022 = nullptr;
WSCtreeList* statement_editor_mode_tree = nullptr;
WSCvifield* statement_editor_conclusion_input = nullptr;
WSCvkslabel* statement_editor_conclusion_preview = nullptr;
WSCform* maiform_003 = nullptr;
WSCtextField* statement_editor_preview = nullptr;
WSCvlabel* maivlab_015 = nullptr;
WSCoption* statement_editor_temperture_option = nullptr;

using namespace window_builder;

namespace {

// The inner form of a titled group: kept 20 from the top, 10 from the bottom, 16 from the left
// and 10 from the right.
void inside_title_form(WSCform* form, long width, long height) {
    // The inner sizes the callers pass follow from the 356-wide groups: 356 − 16 − 10 = 330 wide.
    // In height, 247 − 20 − 10 = 217 for Assumptions and 227 − 20 − 10 = 197 for Conclusion.
    place(form, 16, 20, width, height);
    anchor(form, edge::top, 20);
    anchor(form, edge::bottom, 10);
    anchor(form, edge::left, 16);
    anchor(form, edge::right, 10);
    no_border(form);
}

// Fills the upper pane of maisfor_017, so maisfor_017 must already exist.
void build_assumptions() {
    create(maitfor_018, maisfor_017, "maitfor_018");
    // 247 high: with the 6-wide bar below it, the Conclusion group starts at 247 + 6 = 253.
    place(maitfor_018, 0, 0, 356, 247);
    maitfor_018->setPropertyV(WSNtitleString, "Assumptions");

    create(maiform_021, maitfor_018, "maiform_021");
    inside_title_form(maiform_021, 330, 217);

    create(statement_editor_assumption_list, maiform_021, "statement_editor_assumption_list");
    // The offsets match the size: 217 − 137 = 80 stays below for the input row and the preview,
    // and 330 − 230 = 100 stays to the right for Delete at x 230.
    place(statement_editor_assumption_list, 0, 0, 230, 137);
    anchor(statement_editor_assumption_list, edge::top);
    anchor(statement_editor_assumption_list, edge::left);
    anchor(statement_editor_assumption_list, edge::bottom, 80);
    anchor(statement_editor_assumption_list, edge::right, 100);
    bind(statement_editor_assumption_list, "statement_editor_assumption_list_selected",
         WSEV_ITEM_SELECTED);

    set_text(create(statement_editor_delete_button, maiform_021, "statement_editor_delete_button"),
             "Delete");
    place(statement_editor_delete_button, 230, 0);
    anchor(statement_editor_delete_button, edge::right);
    // Delete starts insensitive; empty_shown_project also makes it insensitive again.
    insensitive(statement_editor_delete_button);
    bind(statement_editor_delete_button, "statement_editor_delete_button_activate", WSEV_ACTIVATE);

    create(statement_editor_assumption_input, maiform_021, "statement_editor_assumption_input");
    // The input row sits at y 147, 10 under the list's bottom edge at 137, and keeps 40 from the
    // bottom as the list keeps 80. Not at x 110 and Add at x 220 share the row.
    place(statement_editor_assumption_input, 0, 147);
    anchor(statement_editor_assumption_input, edge::bottom, 40);
    bind(statement_editor_assumption_input, "statement_editor_assumption_input_change",
         WSEV_VALUE_CH);

    set_text(create(statement_editor_add_button, maiform_021, "statement_editor_add_button"),
             "Add");
    place(statement_editor_add_button, 220, 147);
    anchor(statement_editor_add_button, edge::bottom, 40);
    insensitive(statement_editor_add_button);
    bind(statement_editor_add_button, "statement_editor_add_button_activate", WSEV_ACTIVATE);

    create(statement_editor_assumption_preview, maiform_021, "statement_editor_assumption_preview");
    // The preview row at y 187 spans the inner form's full 330 width and follows it on both sides.
    place(statement_editor_assumption_preview, 0, 187);
    set_width(statement_editor_assumption_preview, 330);
    anchor(statement_editor_assumption_preview, edge::left);
    anchor(statement_editor_assumption_preview, edge::right);

    set_text(create(statement_editor_not_toggle, maiform_021, "statement_editor_not_toggle"),
             "Not");
    place(statement_editor_not_toggle, 110, 147);
    anchor(statement_editor_not_toggle, edge::bottom, 40);
}

void build_conclusion() {
    create(maitfor_019, maisfor_017, "maitfor_019");
    // 253 + 227 = 480, the full height of maisfor_017.
    place(maitfor_019, 0, 253, 356, 227);
    maitfor_019->setPropertyV(WSNtitleString, "Conclusion");

    create(maiform_022, maitfor_019, "maiform_022");
    inside_title_form(maiform_022, 330, 197);

    create(statement_editor_mode_tree, maiform_022, "statement_editor_mode_tree");
    // The offsets match the size: 197 − 157 = 40 stays below for the preview, and 330 − 220 = 110
    // stays to the right for the conclusion input at x 230.
    place(statement_editor_mode_tree, 0, 0, 220, 157);
    anchor(statement_editor_mode_tree, edge::top);
    anchor(statement_editor_mode_tree, edge::left);
    anchor(statement_editor_mode_tree, edge::bottom, 40);
    anchor(statement_editor_mode_tree, edge::right, 110);
    statement_editor_mode_tree->setPropertyV(WSNiconVisible, false);
    bind(statement_editor_mode_tree, "statement_editor_mode_tree_initialize", WSEV_INITIALIZE);
    bind(statement_editor_mode_tree, "statement_editor_mode_tree_selected", WSEV_ITEM_SELECTED);

    create(statement_editor_conclusion_input, maiform_022, "statement_editor_conclusion_input");
    place(statement_editor_conclusion_input, 230, 0);
    anchor(statement_editor_conclusion_input, edge::right);
    bind(statement_editor_conclusion_input, "statement_editor_conclusion_input_change",
         WSEV_VALUE_CH);

    create(statement_editor_conclusion_preview, maiform_022, "statement_editor_conclusion_preview");
    // 167 is 10 under the tree's bottom edge at 157.
    place(statement_editor_conclusion_preview, 0, 167);
    set_width(statement_editor_conclusion_preview, 330);
    anchor(statement_editor_conclusion_preview, edge::left);
    anchor(statement_editor_conclusion_preview, edge::right);
}

void build_preview_pane() {
    create(maiform_003, maisfor_001, "maiform_003");
    // x 364 is the left pane's 356 plus the 8-wide bar of maisfor_001, and 364 + 276 = 640, the
    // dialog's width.
    place(maiform_003, 364, 0, 276, 480);
    no_border(maiform_003);

    create(statement_editor_preview, maiform_003, "statement_editor_preview");
    // Starts at y 50, below the label and option at y 10; 50 + 430 = 480 fills the pane.
    // Display-only, so the user cannot type into it.
    place(statement_editor_preview, 0, 50, 276, 430);
    anchor(statement_editor_preview, edge::top, 50);
    anchor(statement_editor_preview, edge::bottom);
    anchor(statement_editor_preview, edge::left);
    anchor(statement_editor_preview, edge::right);
    statement_editor_preview->setPropertyV(WSNdisplayOnly, true);

    set_text(create(maivlab_015, maiform_003, "maivlab_015"), "Temperture");
    place(maivlab_015, 0, 10);

    create(statement_editor_temperture_option, maiform_003, "statement_editor_temperture_option");
    place(statement_editor_temperture_option, 100, 10);
    // The three items Hot, Warm and Cold carry the values 0, 1 and 2.
    set_items(statement_editor_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0);
    bind(statement_editor_temperture_option, "statement_editor_temperture_option_change",
         WSEV_VALUE_CH);
}

}  // namespace

// Parents come first: the dialog, then maisfor_001, maiform_002 and maisfor_017. build_assumptions
// and build_conclusion hang their groups on maisfor_017, and build_preview_pane uses maisfor_001.
void build_statement_editor() {
    create(statement_editor, mainwindow, "statement_editor");
    // The dialog is created hidden.
    statement_editor->setPropertyV(WSNvis, false);
    statement_editor->setPropertyV(WSNtitleString, "Statement editor");
    place(statement_editor, 200, 50, 640, 520);
    statement_editor->setPropertyV(WSNno, false);
    bind(statement_editor, "statement_editor_activate", WSEV_ACTIVATE);
    bind(statement_editor, "statement_editor_vidible", WSEV_VISIBLE_CH);

    create(maisfor_001, statement_editor, "maisfor_001");
    // The dialog's 520 height leaves 520 − 480 = 40 under maisfor_001, which keeps that 40 from
    // the bottom edge.
    place(maisfor_001, 0, 0, 640, 480);
    anchor(maisfor_001, edge::top);
    anchor(maisfor_001, edge::left);
    anchor(maisfor_001, edge::right);
    anchor(maisfor_001, edge::bottom, 40);
    no_border(maisfor_001);
    // 360 lies midway between the left pane's right edge at 356 and the right pane's left edge at
    // 364, the 8-wide bar between them.
    maisfor_001->setPropertyV(WSNbarValue, "360");
    maisfor_001->setPropertyV(WSNbarWidth, 8);
    maisfor_001->setPropertyV(WSNmargin, 0);

    create(maiform_002, maisfor_001, "maiform_002");
    // 356 wide, as are maisfor_017 and both groups inside it.
    place(maiform_002, 0, 0, 356, 480);
    no_border(maiform_002);

    create(maisfor_017, maiform_002, "maisfor_017");
    place(maisfor_017, 0, 0, 356, 480);
    anchor_all(maisfor_017);
    no_border(maisfor_017);
    // The groups are stacked, Assumptions at y 0 to 247 and Conclusion at y 253 to 480; the bar
    // value 250 lies midway in the 6-wide gap.
    maisfor_017->setPropertyV(WSNorientation, 0);
    maisfor_017->setPropertyV(WSNbarValue, "250");
    maisfor_017->setPropertyV(WSNbarWidth, 6);
    maisfor_017->setPropertyV(WSNmargin, 0);

    build_assumptions();
    build_conclusion();
    build_preview_pane();
}
