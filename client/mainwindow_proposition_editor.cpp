// The proposition editor dialog and its contents.

#include "client/mainwindow.h"
#include "client/mainwindow_builder.h"
#include "toolkit/WS.h"

// These widget pointers stay null until build_proposition_editor creates them, so no handler may
// use them before it runs.
WSCvlabel* maivlab_002 = nullptr;
WSCvlabel* maivlab_004 = nullptr;
WSCvlabel* maivlab_006 = nullptr;
WSCvlabel* maivlab_008 = nullptr;
WSCoption* proposition_editor_type_option = nullptr;
WSCoption* proposition_editor_temperture_option = nullptr;
WSCvifield* proposition_editor_name_input = nullptr;
WSCvifield* proposition_editor_competition_input = nullptr;
WSCvkslabel* proposition_editor_competition_preview = nullptr;
WSCsform* maisfor_015 = nullptr;
WSCform* maiform_016 = nullptr;
WSClist* proposition_editor_listbox = nullptr;
WSCform* maiform_017 = nullptr;
WSCtextField* proposition_editor_preview = nullptr;

using namespace window_builder;

void build_proposition_editor() {
    create(proposition_editor, mainwindow, "proposition_editor");
    // Built hidden; the edit button and the panel's Union procedure show it with setVisible(true).
    proposition_editor->setPropertyV(WSNvis, false);
    proposition_editor->setPropertyV(WSNtitleString, "Proposition editor");
    place(proposition_editor, 200, 50, 600, 400);
    proposition_editor->setPropertyV(WSNno, false);
    bind(proposition_editor, "proposition_editor_activate", WSEV_ACTIVATE);

    set_text(create(maivlab_002, proposition_editor, "maivlab_002"), "Type");
    place(maivlab_002, 2, 2);
    set_text(create(maivlab_004, proposition_editor, "maivlab_004"), "Temperture");
    place(maivlab_004, 212, 2);
    set_text(create(maivlab_006, proposition_editor, "maivlab_006"), "Name");
    place(maivlab_006, 2, 42);
    set_text(create(maivlab_008, proposition_editor, "maivlab_008"), "Competition");
    place(maivlab_008, 2, 82);

    // The values are the model's type codes; the items' instance names name no procedure.
    create(proposition_editor_type_option, proposition_editor, "proposition_editor_type_option");
    place(proposition_editor_type_option, 102, 2);
    // Starts on value 2, Union, the same value that the panel's Union procedure sets.
    set_items(proposition_editor_type_option, "Plan:0:ep_plan,Factor:1:ep_factor,Union:2:ep_union",
              2);
    // Insensitive at build and on the new-union path; open_proposition makes it sensitive when an
    // existing proposition is edited.
    insensitive(proposition_editor_type_option);
    bind(proposition_editor_type_option, "proposition_editor_type_option_change", WSEV_VALUE_CH);

    create(proposition_editor_temperture_option, proposition_editor,
           "proposition_editor_temperture_option");
    place(proposition_editor_temperture_option, 312, 2);
    // Values 0 to 2 match the temperature codes that open_proposition casts to int; Hot is the
    // initial choice.
    set_items(proposition_editor_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0);
    bind(proposition_editor_temperture_option, "proposition_editor_temperture_option_change",
         WSEV_VALUE_CH);

    create(proposition_editor_name_input, proposition_editor, "proposition_editor_name_input");
    place(proposition_editor_name_input, 102, 42);
    // Width 496 from x 102 ends at 598, 2 pixels inside the 600-pixel dialog, and anchoring both
    // sides keeps that margin as the dialog resizes.
    set_width(proposition_editor_name_input, 496);
    anchor(proposition_editor_name_input, edge::left);
    anchor(proposition_editor_name_input, edge::right);
    bind(proposition_editor_name_input, "proposition_editor_name_input_change", WSEV_VALUE_CH);

    create(proposition_editor_competition_input, proposition_editor,
           "proposition_editor_competition_input");
    place(proposition_editor_competition_input, 102, 82);
    bind(proposition_editor_competition_input, "proposition_editor_competition_input_change",
         WSEV_VALUE_CH);

    create(proposition_editor_competition_preview, proposition_editor,
           "proposition_editor_competition_preview");
    place(proposition_editor_competition_preview, 202, 82);
    // From x 202, width 396 also ends at 598, lining the preview up with the name input.
    set_width(proposition_editor_competition_preview, 396);
    anchor(proposition_editor_competition_preview, edge::left);
    anchor(proposition_editor_competition_preview, edge::right);

    create(maisfor_015, proposition_editor, "maisfor_015");
    // The split form spans y 122 to 358; with the bottom anchor of 42 this adds up to the dialog's
    // 400 pixels, and the anchors keep those offsets on resize.
    place(maisfor_015, 2, 122, 596, 236);
    anchor(maisfor_015, edge::top, 122);
    anchor(maisfor_015, edge::bottom, 42);
    anchor(maisfor_015, edge::left, 2);
    anchor(maisfor_015, edge::right, 2);
    no_border(maisfor_015);
    // The bar at 250 sits between the left pane, 0 to 248, and the right pane, 252 to 596.
    maisfor_015->setPropertyV(WSNbarValue, "250");
    maisfor_015->setPropertyV(WSNmargin, 0);

    create(maiform_016, maisfor_015, "maiform_016");
    place(maiform_016, 0, 0, 248, 236);
    no_border(maiform_016);

    create(proposition_editor_listbox, maiform_016, "proposition_editor_listbox");
    place(proposition_editor_listbox, 0, 0, 248, 236);
    anchor_all(proposition_editor_listbox);
    // Several rows may be selected, which open_proposition uses to mark every member of a union.
    proposition_editor_listbox->setPropertyV(WSNmultipleSelect, true);
    proposition_editor_listbox->setPropertyV(WSNhbarVisible, true);
    bind(proposition_editor_listbox, "proposition_editor_list_selected", WSEV_ITEM_SELECTED);

    create(maiform_017, maisfor_015, "maiform_017");
    place(maiform_017, 252, 0, 344, 236);
    no_border(maiform_017);

    create(proposition_editor_preview, maiform_017, "proposition_editor_preview");
    place(proposition_editor_preview, 0, 0, 344, 236);
    anchor_all(proposition_editor_preview);
    // Display only, so the user cannot type into the preview.
    proposition_editor_preview->setPropertyV(WSNdisplayOnly, true);
}
