// The scheme editor dialog and its contents.

#include "client/mainwindow.h"
#include "client/mainwindow_builder.h"
#include "toolkit/WS.h"

// These widget pointers stay null until build_scheme_editor creates them.
WSCsform* maisfor_012 = nullptr;
WSCform* maiform_013 = nullptr;
WSCvlabel* maivlab_016 = nullptr;
WSCoption* scheme_editor_temperture_option = nullptr;
WSClist* scheme_editor_list = nullptr;
WSCvbtn* scheme_editor_delete_button = nullptr;
WSCvifield* scheme_editor_input = nullptr;
WSCvbtn* scheme_editor_add_button = nullptr;
WSCvkslabel* scheme_editor_proposition_preview = nullptr;
WSCform* maiform_014 = nullptr;
WSCtextField* scheme_editor_description_preview = nullptr;

using namespace window_builder;

void build_scheme_editor() {
    create(scheme_editor, mainwindow, "scheme_editor");
    scheme_editor->setPropertyV(WSNvis, false);
    scheme_editor->setPropertyV(WSNtitleString, "Scheme editor");
    // Built hidden at 200, 50 as a 360 by 400 dialog; open_scheme and the panel's Scheme procedure
    // show it.
    place(scheme_editor, 200, 50, 360, 400);
    scheme_editor->setPropertyV(WSNno, false);
    // Visibility changes run scheme_editor_visible, so each showing passes through it.
    bind(scheme_editor, "scheme_editor_visible", WSEV_VISIBLE_CH);
    bind(scheme_editor, "scheme_editor_activate", WSEV_ACTIVATE);

    create(maisfor_012, scheme_editor, "maisfor_012");
    place(maisfor_012, 0, 0, 360, 360);
    anchor(maisfor_012, edge::top);
    anchor(maisfor_012, edge::left);
    anchor(maisfor_012, edge::right);
    // The split form fills the top 360 pixels; the bottom anchor of 40 keeps the last 40 of the
    // 400-pixel dialog free of it.
    anchor(maisfor_012, edge::bottom, 40);
    no_border(maisfor_012);
    maisfor_012->setPropertyV(WSNorientation, 0);
    // Orientation 0 stacks the panes, as their y positions show: the top one runs from 4 to 226
    // and the bottom one from 230 to 356, and the bar starts at 224.
    maisfor_012->setPropertyV(WSNbarValue, "224");

    create(maiform_013, maisfor_012, "maiform_013");
    place(maiform_013, 4, 4, 352, 222);
    no_border(maiform_013);

    set_text(create(maivlab_016, maiform_013, "maivlab_016"), "Temperture");
    place(maivlab_016, 0, 0);

    create(scheme_editor_temperture_option, maiform_013, "scheme_editor_temperture_option");
    place(scheme_editor_temperture_option, 100, 0);
    // The items carry no procedure names; values 0 to 2 are the temperature codes that open_scheme
    // casts to int, starting at Hot.
    set_items(scheme_editor_temperture_option, "Hot:0:,Warm:1:,Cold:2:", 0);
    bind(scheme_editor_temperture_option, "scheme_editor_temperture_option_change", WSEV_VALUE_CH);

    create(scheme_editor_list, maiform_013, "scheme_editor_list");
    place(scheme_editor_list, 0, 40, 252, 142);
    anchor(scheme_editor_list, edge::top, 40);
    anchor(scheme_editor_list, edge::left);
    anchor(scheme_editor_list, edge::bottom, 40);
    // The right anchor of 100 leaves a column for Delete at x 252: 252 plus 100 is the pane's
    // 352-pixel width.
    anchor(scheme_editor_list, edge::right, 100);
    bind(scheme_editor_list, "scheme_editor_list_selected", WSEV_ITEM_SELECTED);

    // Sensitive at creation; every showing of the editor makes it insensitive.
    set_text(create(scheme_editor_delete_button, maiform_013, "scheme_editor_delete_button"),
             "Delete");
    place(scheme_editor_delete_button, 252, 40);
    anchor(scheme_editor_delete_button, edge::right);
    bind(scheme_editor_delete_button, "scheme_editor_delete_button_activate", WSEV_ACTIVATE);

    create(scheme_editor_input, maiform_013, "scheme_editor_input");
    place(scheme_editor_input, 0, 192);
    anchor(scheme_editor_input, edge::bottom);
    bind(scheme_editor_input, "scheme_editor_input_change", WSEV_VALUE_CH);

    set_text(create(scheme_editor_add_button, maiform_013, "scheme_editor_add_button"), "Add");
    place(scheme_editor_add_button, 100, 192);
    anchor(scheme_editor_add_button, edge::bottom);
    insensitive(scheme_editor_add_button);
    bind(scheme_editor_add_button, "scheme_editor_add_button_activate", WSEV_ACTIVATE);

    create(scheme_editor_proposition_preview, maiform_013, "scheme_editor_proposition_preview");
    place(scheme_editor_proposition_preview, 200, 192);
    // From x 200, width 152 ends at 352, the pane's right edge.
    set_width(scheme_editor_proposition_preview, 152);
    anchor(scheme_editor_proposition_preview, edge::bottom);
    anchor(scheme_editor_proposition_preview, edge::left);
    anchor(scheme_editor_proposition_preview, edge::right);

    create(maiform_014, maisfor_012, "maiform_014");
    place(maiform_014, 4, 230, 352, 126);
    no_border(maiform_014);

    create(scheme_editor_description_preview, maiform_014, "scheme_editor_description_preview");
    place(scheme_editor_description_preview, 0, 0, 352, 126);
    anchor_all(scheme_editor_description_preview);
    // Display only, so the user cannot type into the description preview.
    scheme_editor_description_preview->setPropertyV(WSNdisplayOnly, true);
}
