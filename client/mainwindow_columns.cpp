// The three columns under the ribbon: index, bookmarks and jump; the topic viewer; time line and
// note.

#include "client/mainwindow.h"
#include "client/mainwindow_builder.h"
#include "toolkit/WS.h"

// Widgets of the left column; each stays null until build_mainwindow_columns creates it.
WSCform* maiform_005 = nullptr;
WSCindexForm* maiinde_008 = nullptr;
WSCsform* maisfor_016 = nullptr;
WSClist* mainwindow_index_list = nullptr;
WSClist* mainwindow_small_neighbor_list = nullptr;
WSCvbtn* mainwindow_bookmark_add_button = nullptr;
WSCvbtn* mainwindow_bookmark_remove_button = nullptr;
WSClist* mainwindow_bookmark_list = nullptr;
WSCvifield* mainwindow_jump_input = nullptr;

// Widgets of the middle column, the topic viewer.
WSCform* maiform_006 = nullptr;
WSCindexForm* mainwindow_topic_viewer_index_form = nullptr;
WSCtextField* mainwindow_description_textbox = nullptr;
WSCvbtn* mainwindow_edit_button = nullptr;
WSCoption* mainwindow_temperture_option = nullptr;
WSCvifield* mainwindow_rename_input = nullptr;
WSCvbtn* mainwindow_rename_button = nullptr;
WSClist* mainwindow_neighbor_list = nullptr;
WSCvbtn* mainwindow_neighbor_open_button = nullptr;
WSCtextField* maitext_003 = nullptr;
WSCvbtn* maivbtn_004 = nullptr;

// Widgets of the right column.
WSCform* maiform_007 = nullptr;
WSCindexForm* maiinde_001 = nullptr;
WSCform* maiform_004 = nullptr;
WSCvbtn* mainwindow_send_button = nullptr;
WSCvbtn* mainwindow_refresh_button = nullptr;
WSCtextField* mainwindow_project_note = nullptr;

using namespace window_builder;

namespace {

// A column: a form filling one pane of the lower form, holding a page form of the same size.
template <typename PageForm>
void build_column(WSCform*& column, const char* column_name, PageForm*& pages,
                  const char* pages_name, long x, long width, const char* titles) {
    // The column sits 4 pixels below the lower form's top and is 442 high. With the lower form 450
    // high, anchor_all keeps a bottom distance of 450 - 4 - 442 = 4.
    create(column, mainwindow_lower_form, column_name);
    place(column, x, 4, width, 442);
    anchor_all(column);
    no_border(column);
    // The page form sits at 0,0 with the column's own size, so all four of its design distances
    // are 0 and it fills the column.
    create(pages, column, pages_name);
    place(pages, 0, 0, width, 442);
    anchor_all(pages);
    // Comma-separated page titles; their order gives the page numbers that on_page uses.
    pages->setPropertyV(WSNmenuItems, titles);
}

// Every list here has WSNreverseSelect off; only the middle column's neighbour list gets no
// horizontal bar.
void configure_list(WSClist* list, bool horizontal_bar) {
    list->setPropertyV(WSNreverseSelect, false);
    if (horizontal_bar) {
        list->setPropertyV(WSNhbarVisible, true);
    }
}

void build_left_column() {
    build_column(maiform_005, "maiform_005", maiinde_008, "maiinde_008", 4, 198,
                 "Index,Bookmark,Jump");

    // A split form on page 1 holds the index list above the small neighbour list.
    create(maisfor_016, maiinde_008, "maisfor_016");
    on_page(maisfor_016, 1);
    place(maisfor_016, 2, 30, 194, 410);
    // These match the design distances inside the 198 x 442 page form: bottom 442 - 30 - 410 = 2
    // and right 198 - 2 - 194 = 2.
    anchor(maisfor_016, edge::top, 30);
    anchor(maisfor_016, edge::bottom, 2);
    anchor(maisfor_016, edge::left, 2);
    anchor(maisfor_016, edge::right, 2);
    no_border(maisfor_016);
    maisfor_016->setPropertyV(WSNorientation, 0);
    // The bar value "300" lies between the index list, which ends at 4 + 298 = 302, and the small
    // neighbour list, which starts at 306.
    maisfor_016->setPropertyV(WSNbarValue, "300");

    create(mainwindow_index_list, maisfor_016, "mainwindow_index_list");
    place(mainwindow_index_list, 4, 4, 186, 298);
    // Comes after place so that the record exists. Inside the 194 x 410 split form this gives top
    // 4, left 4, right 194 - 4 - 186 = 4 and bottom 410 - 4 - 298 = 108.
    anchor_all(mainwindow_index_list);
    configure_list(mainwindow_index_list, true);
    // The procedure instance is named after the procedure instead of the default "new_ep".
    bind(mainwindow_index_list, "mainwindow_index_selected", WSEV_ITEM_SELECTED,
         "mainwindow_index_selected");

    create(mainwindow_small_neighbor_list, maisfor_016, "mainwindow_small_neighbor_list");
    place(mainwindow_small_neighbor_list, 4, 306, 186, 100);
    // Bottom distance 410 - 306 - 100 = 4 and top distance 306.
    anchor_all(mainwindow_small_neighbor_list);
    configure_list(mainwindow_small_neighbor_list, true);
    bind(mainwindow_small_neighbor_list, "mainwindow_small_neighbor_list_selected",
         WSEV_ITEM_SELECTED);

    // create returns the widget, so the label is set in the same statement. update_bookmark_list
    // later makes the button sensitive while the shown topic is not bookmarked.
    set_text(create(mainwindow_bookmark_add_button, maiinde_008, "mainwindow_bookmark_add_button"),
             "Add");
    on_page(mainwindow_bookmark_add_button, 2);
    // Width and height stay at the 100 x 30 defaults, so Remove at x 104 starts just past Add's
    // right edge.
    place(mainwindow_bookmark_add_button, 4, 30);
    insensitive(mainwindow_bookmark_add_button);
    bind(mainwindow_bookmark_add_button, "mainwindow_bookmark_add_button_activate", WSEV_ACTIVATE);

    set_text(
        create(mainwindow_bookmark_remove_button, maiinde_008, "mainwindow_bookmark_remove_button"),
        "Remove");
    on_page(mainwindow_bookmark_remove_button, 2);
    place(mainwindow_bookmark_remove_button, 104, 30);
    set_width(mainwindow_bookmark_remove_button, 66);
    // Choosing a bookmark row makes Remove sensitive; a removal makes it insensitive again.
    insensitive(mainwindow_bookmark_remove_button);
    bind(mainwindow_bookmark_remove_button, "mainwindow_bookmark_remove_button_activate",
         WSEV_ACTIVATE);

    create(mainwindow_bookmark_list, maiinde_008, "mainwindow_bookmark_list");
    on_page(mainwindow_bookmark_list, 2);
    place(mainwindow_bookmark_list, 4, 60, 190, 378);
    // The explicit distances equal the design ones, for example bottom 442 - 60 - 378 = 4.
    anchor(mainwindow_bookmark_list, edge::top, 60);
    anchor(mainwindow_bookmark_list, edge::bottom, 4);
    anchor(mainwindow_bookmark_list, edge::left, 4);
    anchor(mainwindow_bookmark_list, edge::right, 4);
    configure_list(mainwindow_bookmark_list, true);
    bind(mainwindow_bookmark_list, "mainwindow_bookmark_list_selected", WSEV_ITEM_SELECTED);

    // Page 3, "Jump". Only the left and right sides are anchored, so the field widens with the
    // column and keeps its top. Connecting makes it sensitive.
    create(mainwindow_jump_input, maiinde_008, "mainwindow_jump_input");
    on_page(mainwindow_jump_input, 3);
    place(mainwindow_jump_input, 4, 30);
    set_width(mainwindow_jump_input, 190);
    anchor(mainwindow_jump_input, edge::left, 4);
    anchor(mainwindow_jump_input, edge::right, 4);
    input_method_off(mainwindow_jump_input);
    insensitive(mainwindow_jump_input);
    bind(mainwindow_jump_input, "mainwindow_jump_input_change", WSEV_VALUE_CH);
}

void build_description_page() {
    // The design distances match the explicit ones: bottom 442 - 30 - 328 = 84 and right 396 - 4 -
    // 388 = 4. The 84 pixels leave room for the two rows of controls below.
    create(mainwindow_description_textbox, mainwindow_topic_viewer_index_form,
           "mainwindow_description_textbox");
    on_page(mainwindow_description_textbox, 1);
    place(mainwindow_description_textbox, 4, 30, 388, 328);
    anchor(mainwindow_description_textbox, edge::top, 30);
    anchor(mainwindow_description_textbox, edge::bottom, 84);
    anchor(mainwindow_description_textbox, edge::left, 4);
    anchor(mainwindow_description_textbox, edge::right, 4);
    mainwindow_description_textbox->setPropertyV(WSNdisplayOnly, true);
    mainwindow_description_textbox->setPropertyV(WSNshadowType, 3);

    set_text(create(mainwindow_edit_button, mainwindow_topic_viewer_index_form,
                    "mainwindow_edit_button"),
             "Edit");
    on_page(mainwindow_edit_button, 1);
    // Bottom distance 442 - 368 - 30 = 44 keeps Edit one row above the rename field.
    place(mainwindow_edit_button, 4, 368);
    anchor(mainwindow_edit_button, edge::bottom, 44);
    anchor(mainwindow_edit_button, edge::left, 4);
    insensitive(mainwindow_edit_button);
    bind(mainwindow_edit_button, "mainwindow_edit_button_activate", WSEV_ACTIVATE);

    // Its procedure runs (by the item's instance name "ep") only when the user chooses a
    // temperature other than the current one.
    create(mainwindow_temperture_option, mainwindow_topic_viewer_index_form,
           "mainwindow_temperture_option");
    on_page(mainwindow_temperture_option, 1);
    place(mainwindow_temperture_option, 114, 368);
    anchor(mainwindow_temperture_option, edge::bottom, 44);
    anchor(mainwindow_temperture_option, edge::left, 114);
    // Each item ends in "ep", the instance name that the bind below uses with WSEV_NONE instead of
    // an event.
    set_items(mainwindow_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0);
    insensitive(mainwindow_temperture_option);
    bind(mainwindow_temperture_option, "mainwindow_temperture_option_ep", WSEV_NONE, "ep");

    create(mainwindow_rename_input, mainwindow_topic_viewer_index_form, "mainwindow_rename_input");
    on_page(mainwindow_rename_input, 1);
    place(mainwindow_rename_input, 4, 408);
    set_width(mainwindow_rename_input, 308);
    anchor(mainwindow_rename_input, edge::bottom, 4);
    anchor(mainwindow_rename_input, edge::left, 4);
    // Right distance 396 - 4 - 308 = 84, so the field stretches and leaves room for the 80-wide
    // Rename button.
    anchor(mainwindow_rename_input, edge::right, 84);
    insensitive(mainwindow_rename_input);
    bind(mainwindow_rename_input, "mainwindow_rename_input_change", WSEV_VALUE_CH);

    set_text(create(mainwindow_rename_button, mainwindow_topic_viewer_index_form,
                    "mainwindow_rename_button"),
             "Rename");
    on_page(mainwindow_rename_button, 1);
    // At x 312 with width 80, the button's right edge is 396 - 312 - 80 = 4 from the page form's
    // right edge, so it stays in the corner.
    place(mainwindow_rename_button, 312, 408);
    set_width(mainwindow_rename_button, 80);
    anchor(mainwindow_rename_button, edge::bottom, 4);
    anchor(mainwindow_rename_button, edge::right, 4);
    insensitive(mainwindow_rename_button);
    bind(mainwindow_rename_button, "mainwindow_rename_button_activate", WSEV_ACTIVATE);
}

void build_middle_column() {
    // x 206 is 4 past the left column's right edge at 4 + 198 = 202. The right column at 606
    // likewise follows 206 + 396 = 602.
    build_column(maiform_006, "maiform_006", mainwindow_topic_viewer_index_form,
                 "mainwindow_topic_viewer_index_form", 206, 396,
                 "Description,Vote,Neibourgh,Discussion");
    // Runs whenever the shown page of the topic viewer changes.
    bind(mainwindow_topic_viewer_index_form, "mainwindow_topic_viewer_index_form_change",
         WSEV_VALUE_CH);

    build_description_page();
    // The page "Vote" has no widgets.

    create(mainwindow_neighbor_list, mainwindow_topic_viewer_index_form,
           "mainwindow_neighbor_list");
    on_page(mainwindow_neighbor_list, 3);
    place(mainwindow_neighbor_list, 4, 30, 388, 378);
    anchor(mainwindow_neighbor_list, edge::top, 30);
    // The bottom distance 442 - 30 - 378 = 34 leaves a row for Open.
    anchor(mainwindow_neighbor_list, edge::bottom, 34);
    anchor(mainwindow_neighbor_list, edge::left, 4);
    anchor(mainwindow_neighbor_list, edge::right, 4);
    configure_list(mainwindow_neighbor_list, false);
    bind(mainwindow_neighbor_list, "mainwindow_neighbor_list_selected", WSEV_ITEM_SELECTED);

    set_text(create(mainwindow_neighbor_open_button, mainwindow_topic_viewer_index_form,
                    "mainwindow_neighbor_open_button"),
             "Open");
    on_page(mainwindow_neighbor_open_button, 3);
    place(mainwindow_neighbor_open_button, 4, 408);
    anchor(mainwindow_neighbor_open_button, edge::bottom, 4);
    insensitive(mainwindow_neighbor_open_button);
    bind(mainwindow_neighbor_open_button, "mainwindow_neighbor_open_button_activate",
         WSEV_ACTIVATE);

    // Text field of page 4, "Discussion", sized like the neighbour list.
    create(maitext_003, mainwindow_topic_viewer_index_form, "maitext_003");
    on_page(maitext_003, 4);
    place(maitext_003, 4, 30, 388, 378);
    anchor(maitext_003, edge::top, 30);
    anchor(maitext_003, edge::bottom, 34);
    anchor(maitext_003, edge::left, 4);
    anchor(maitext_003, edge::right, 4);

    // Nothing ever makes "Comment" sensitive.
    set_text(create(maivbtn_004, mainwindow_topic_viewer_index_form, "maivbtn_004"), "Comment");
    on_page(maivbtn_004, 4);
    place(maivbtn_004, 4, 408);
    anchor(maivbtn_004, edge::bottom, 4);
    insensitive(maivbtn_004);
}

void build_right_column() {
    // 606 + 190 = 796, which leaves 4 pixels to the lower form's 800-pixel width.
    build_column(maiform_007, "maiform_007", maiinde_001, "maiinde_001", 606, 190,
                 "Time line,Note");
    // The page "Time line" has no widgets.

    create(maiform_004, maiinde_001, "maiform_004");
    on_page(maiform_004, 2);
    // Inside the 190 x 442 page form this gives bottom 442 - 30 - 408 = 4 and right 190 - 4 - 182
    // = 4.
    place(maiform_004, 4, 30, 182, 408);
    anchor(maiform_004, edge::top, 30);
    anchor(maiform_004, edge::bottom, 4);
    anchor(maiform_004, edge::left, 4);
    anchor(maiform_004, edge::right, 4);
    no_border(maiform_004);

    set_text(create(mainwindow_send_button, maiform_004, "mainwindow_send_button"), "Send");
    place(mainwindow_send_button, 0, 378);
    // No distance is given, so the design distance 408 - 378 - 30 = 0 keeps the button on the
    // form's bottom edge.
    anchor(mainwindow_send_button, edge::bottom);
    insensitive(mainwindow_send_button);
    bind(mainwindow_send_button, "mainwindow_send_button_activate", WSEV_ACTIVATE,
         "mainwindow_send_button_activate");

    set_text(create(mainwindow_refresh_button, maiform_004, "mainwindow_refresh_button"), "Reset");
    // 60 wide at x 100, just right of Send's default 100-pixel width.
    place(mainwindow_refresh_button, 100, 378);
    set_width(mainwindow_refresh_button, 60);
    anchor(mainwindow_refresh_button, edge::bottom);
    insensitive(mainwindow_refresh_button);
    bind(mainwindow_refresh_button, "mainwindow_refresh_button_activate", WSEV_ACTIVATE,
         "mainwindow_refresh_button_activate");

    // Connecting enables typing in the note.
    create(mainwindow_project_note, maiform_004, "mainwindow_project_note");
    place(mainwindow_project_note, 0, 0, 182, 378);
    // The design distances inside maiform_004 are all 0 except bottom, which is 408 - 0 - 378 =
    // 30, equal to the explicit value.
    anchor(mainwindow_project_note, edge::top);
    anchor(mainwindow_project_note, edge::bottom, 30);
    anchor(mainwindow_project_note, edge::left);
    anchor(mainwindow_project_note, edge::right);
    // The connect handler turns input on and clears mainwindow_project_note_protect.
    mainwindow_project_note->setPropertyV(WSNenableInput, false);
    bind(mainwindow_project_note, "mainwindow_project_note_change", WSEV_VALUE_CH,
         "mainwindow_project_note_change");
}

}  // namespace

void build_mainwindow_columns() {
    // Everything below is created under this form, so it must exist before the columns are built.
    // Its bottom, left and right distances come from mainwindow's recorded place; for example, the
    // bottom distance is mainwindow's recorded height - 150 - 450.
    create(mainwindow_lower_form, mainwindow, "mainwindow_lower_form");
    place(mainwindow_lower_form, 0, 150, 800, 450);
    anchor(mainwindow_lower_form, edge::top, 150);
    anchor(mainwindow_lower_form, edge::bottom);
    anchor(mainwindow_lower_form, edge::left);
    anchor(mainwindow_lower_form, edge::right);
    no_border(mainwindow_lower_form);
    // The bar values 200 and 600 fall in the gaps between columns: the left column ends at 202 and
    // the middle column spans 206 to 602.
    mainwindow_lower_form->setPropertyV(WSNbarValue, "200,600");

    build_left_column();
    build_middle_column();
    build_right_column();
}
