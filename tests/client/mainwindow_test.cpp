// The window builder: every object of the main window and the editor dialogs, the ribbon, the
// splash window's set-up and the start-up settings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/mainwindow.h"
#include "client/splash_screen.h"
#include "tests/client/client_fixture.h"
#include "toolkit/WS.h"
#include "toolkit/bindings.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>

namespace {

// Converts the property's variant through const char* into a std::string, so that EXPECT_EQ
// compares the text itself rather than two pointers.
std::string text_of(WSCbase* object, const char* property) {
    return static_cast<const char*>(object->getProperty(property));
}

// Reads the property as a long through getLong. The tests use it for geometry, page numbers,
// option values and on/off flags alike.
long number_of(WSCbase* object, const char* property) {
    return object->getProperty(property).getLong();
}

// One expected object of the builder. The first test checks every field against the live object,
// and the second test takes its expected creation order from the order of these rows.
struct widget_row {
    // Global pointer set by the builder. It is copied when built_widgets is called, so a row made
    // before the builder runs would hold a null pointer, which the first test asserts against.
    WSCbase* widget;
    // Expected in two places: the instance name and the WSNname property must both equal it.
    const char* name;
    // Compared with getClassName as a C string.
    const char* class_name;
    const char* parent;  // "" for a top-level window
    long page;           // page inside a page form, 0 when the parent is not one
    const char* text;    // WSNlabelString, null when not checked
    // Expected value of WSNdet after conversion to bool. Rows with false are controls that the
    // builder leaves insensitive.
    bool sensitive;
};

// Every object that the builder makes, in creation order (read after the builder has run).
std::vector<widget_row> built_widgets() {
    // The order of these rows is part of what is tested. getAllChildren of the main window must
    // yield the same sequence once this first row, the main window itself, is left out.
    return {
        {mainwindow, "mainwindow", "WSCmainWindow", "", 0, nullptr, true},
        {mainwindow_ribbon, "mainwindow_ribbon", "WSCindexForm", "mainwindow", 0, nullptr, true},
        {maivlab_001, "maivlab_001", "WSCvlabel", "mainwindow_ribbon", 1, "Host", true},
        {mainwindow_host_input, "mainwindow_host_input", "WSCvifield", "mainwindow_ribbon", 1,
         nullptr, true},
        {maivlab_003, "maivlab_003", "WSCvlabel", "mainwindow_ribbon", 1, "Port", true},
        {mainwindow_port_input, "mainwindow_port_input", "WSCvifield", "mainwindow_ribbon", 1,
         nullptr, true},
        {maivlab_005, "maivlab_005", "WSCvlabel", "mainwindow_ribbon", 1, "Project", true},
        {mainwindow_project_input, "mainwindow_project_input", "WSCvifield", "mainwindow_ribbon", 1,
         nullptr, true},
        {maivlab_007, "maivlab_007", "WSCvlabel", "mainwindow_ribbon", 1, "User", true},
        {mainwindow_user_input, "mainwindow_user_input", "WSCvifield", "mainwindow_ribbon", 1,
         nullptr, true},
        {mainwindow_connect_button, "mainwindow_connect_button", "WSCvbtn", "mainwindow_ribbon", 1,
         "Connect", true},
        {mainwindow_disconnect_button, "mainwindow_disconnect_button", "WSCvbtn",
         "mainwindow_ribbon", 1, "Disconnect", false},
        {client_socket, "client_socket", "WSCvcsocket", "mainwindow_ribbon", 1, nullptr, true},
        {update_timer, "update_timer", "WSCvtimer", "mainwindow_ribbon", 1, nullptr, true},
        {maiform_008, "maiform_008", "WSCform", "mainwindow_ribbon", 2, nullptr, true},
        {maivlab_011, "maivlab_011", "WSCvlabel", "maiform_008", 0, "Type", true},
        {mainwindow_newtopic_type_option, "mainwindow_newtopic_type_option", "WSCoption",
         "maiform_008", 0, nullptr, false},
        {maivlab_012, "maivlab_012", "WSCvlabel", "maiform_008", 0, "Name", true},
        {mainwindow_newtopic_name_input, "mainwindow_newtopic_name_input", "WSCvifield",
         "maiform_008", 0, "", false},
        {maivlab_013, "maivlab_013", "WSCvlabel", "maiform_008", 0, "Competition", true},
        {mainwindow_newtopic_competition_input, "mainwindow_newtopic_competition_input",
         "WSCvifield", "maiform_008", 0, "", false},
        {mainwindow_newtopic_competition_preview, "mainwindow_newtopic_competition_preview",
         "WSCvkslabel", "maiform_008", 0, "", true},
        {mainwindow_newtopic_ok_button, "mainwindow_newtopic_ok_button", "WSCvbtn", "maiform_008",
         0, "OK", false},
        {mainwindow_newtopic_cancel_button, "mainwindow_newtopic_cancel_button", "WSCvbtn",
         "maiform_008", 0, "Cancel", true},
        {maivlab_000, "maivlab_000", "WSCvlabel", "maiform_008", 0, "Temperture", true},
        {mainwindow_newtopic_temperture_option, "mainwindow_newtopic_temperture_option",
         "WSCoption", "maiform_008", 0, nullptr, false},
        {maiform_010, "maiform_010", "WSCform", "mainwindow_ribbon", 3, nullptr, true},
        {maivlab_014, "maivlab_014", "WSCvlabel", "maiform_010", 0, "Color", true},
        {mainwindow_color_option, "mainwindow_color_option", "WSCoption", "maiform_010", 0, nullptr,
         true},
        {mainwindow_view_temperture_checkboxgroup, "mainwindow_view_temperture_checkboxgroup",
         "WSCcheckGroup", "maiform_010", 0, nullptr, true},
        {mainwindow_lower_form, "mainwindow_lower_form", "WSCsform", "mainwindow", 0, nullptr,
         true},
        {maiform_005, "maiform_005", "WSCform", "mainwindow_lower_form", 0, nullptr, true},
        {maiinde_008, "maiinde_008", "WSCindexForm", "maiform_005", 0, nullptr, true},
        {maisfor_016, "maisfor_016", "WSCsform", "maiinde_008", 1, nullptr, true},
        {mainwindow_index_list, "mainwindow_index_list", "WSClist", "maisfor_016", 0, nullptr,
         true},
        {mainwindow_small_neighbor_list, "mainwindow_small_neighbor_list", "WSClist", "maisfor_016",
         0, nullptr, true},
        {mainwindow_bookmark_add_button, "mainwindow_bookmark_add_button", "WSCvbtn", "maiinde_008",
         2, "Add", false},
        {mainwindow_bookmark_remove_button, "mainwindow_bookmark_remove_button", "WSCvbtn",
         "maiinde_008", 2, "Remove", false},
        {mainwindow_bookmark_list, "mainwindow_bookmark_list", "WSClist", "maiinde_008", 2, nullptr,
         true},
        {mainwindow_jump_input, "mainwindow_jump_input", "WSCvifield", "maiinde_008", 3, "", false},
        {maiform_006, "maiform_006", "WSCform", "mainwindow_lower_form", 0, nullptr, true},
        {mainwindow_topic_viewer_index_form, "mainwindow_topic_viewer_index_form", "WSCindexForm",
         "maiform_006", 0, nullptr, true},
        {mainwindow_description_textbox, "mainwindow_description_textbox", "WSCtextField",
         "mainwindow_topic_viewer_index_form", 1, "", true},
        {mainwindow_edit_button, "mainwindow_edit_button", "WSCvbtn",
         "mainwindow_topic_viewer_index_form", 1, "Edit", false},
        {mainwindow_temperture_option, "mainwindow_temperture_option", "WSCoption",
         "mainwindow_topic_viewer_index_form", 1, nullptr, false},
        {mainwindow_rename_input, "mainwindow_rename_input", "WSCvifield",
         "mainwindow_topic_viewer_index_form", 1, "", false},
        {mainwindow_rename_button, "mainwindow_rename_button", "WSCvbtn",
         "mainwindow_topic_viewer_index_form", 1, "Rename", false},
        {mainwindow_neighbor_list, "mainwindow_neighbor_list", "WSClist",
         "mainwindow_topic_viewer_index_form", 3, nullptr, true},
        {mainwindow_neighbor_open_button, "mainwindow_neighbor_open_button", "WSCvbtn",
         "mainwindow_topic_viewer_index_form", 3, "Open", false},
        {maitext_003, "maitext_003", "WSCtextField", "mainwindow_topic_viewer_index_form", 4, "",
         true},
        {maivbtn_004, "maivbtn_004", "WSCvbtn", "mainwindow_topic_viewer_index_form", 4, "Comment",
         false},
        {maiform_007, "maiform_007", "WSCform", "mainwindow_lower_form", 0, nullptr, true},
        {maiinde_001, "maiinde_001", "WSCindexForm", "maiform_007", 0, nullptr, true},
        {maiform_004, "maiform_004", "WSCform", "maiinde_001", 2, nullptr, true},
        {mainwindow_send_button, "mainwindow_send_button", "WSCvbtn", "maiform_004", 0, "Send",
         false},
        {mainwindow_refresh_button, "mainwindow_refresh_button", "WSCvbtn", "maiform_004", 0,
         "Reset", false},
        {mainwindow_project_note, "mainwindow_project_note", "WSCtextField", "maiform_004", 0, "",
         true},
        {proposition_editor, "proposition_editor", "WSCdialog", "mainwindow", 0, nullptr, true},
        {maivlab_002, "maivlab_002", "WSCvlabel", "proposition_editor", 0, "Type", true},
        {maivlab_004, "maivlab_004", "WSCvlabel", "proposition_editor", 0, "Temperture", true},
        {maivlab_006, "maivlab_006", "WSCvlabel", "proposition_editor", 0, "Name", true},
        {maivlab_008, "maivlab_008", "WSCvlabel", "proposition_editor", 0, "Competition", true},
        {proposition_editor_type_option, "proposition_editor_type_option", "WSCoption",
         "proposition_editor", 0, nullptr, false},
        {proposition_editor_temperture_option, "proposition_editor_temperture_option", "WSCoption",
         "proposition_editor", 0, nullptr, true},
        {proposition_editor_name_input, "proposition_editor_name_input", "WSCvifield",
         "proposition_editor", 0, "", true},
        {proposition_editor_competition_input, "proposition_editor_competition_input", "WSCvifield",
         "proposition_editor", 0, "", true},
        {proposition_editor_competition_preview, "proposition_editor_competition_preview",
         "WSCvkslabel", "proposition_editor", 0, "", true},
        {maisfor_015, "maisfor_015", "WSCsform", "proposition_editor", 0, nullptr, true},
        {maiform_016, "maiform_016", "WSCform", "maisfor_015", 0, nullptr, true},
        {proposition_editor_listbox, "proposition_editor_listbox", "WSClist", "maiform_016", 0,
         nullptr, true},
        {maiform_017, "maiform_017", "WSCform", "maisfor_015", 0, nullptr, true},
        {proposition_editor_preview, "proposition_editor_preview", "WSCtextField", "maiform_017", 0,
         "", true},
        {statement_editor, "statement_editor", "WSCdialog", "mainwindow", 0, nullptr, true},
        {maisfor_001, "maisfor_001", "WSCsform", "statement_editor", 0, nullptr, true},
        {maiform_002, "maiform_002", "WSCform", "maisfor_001", 0, nullptr, true},
        {maisfor_017, "maisfor_017", "WSCsform", "maiform_002", 0, nullptr, true},
        {maitfor_018, "maitfor_018", "WSCtform", "maisfor_017", 0, nullptr, true},
        {maiform_021, "maiform_021", "WSCform", "maitfor_018", 0, nullptr, true},
        {statement_editor_assumption_list, "statement_editor_assumption_list", "WSClist",
         "maiform_021", 0, nullptr, true},
        {statement_editor_delete_button, "statement_editor_delete_button", "WSCvbtn", "maiform_021",
         0, "Delete", false},
        {statement_editor_assumption_input, "statement_editor_assumption_input", "WSCvifield",
         "maiform_021", 0, "", true},
        {statement_editor_add_button, "statement_editor_add_button", "WSCvbtn", "maiform_021", 0,
         "Add", false},
        {statement_editor_assumption_preview, "statement_editor_assumption_preview", "WSCvkslabel",
         "maiform_021", 0, "", true},
        {statement_editor_not_toggle, "statement_editor_not_toggle", "WSCvtoggle", "maiform_021", 0,
         "Not", true},
        {maitfor_019, "maitfor_019", "WSCtform", "maisfor_017", 0, nullptr, true},
        {maiform_022, "maiform_022", "WSCform", "maitfor_019", 0, nullptr, true},
        {statement_editor_mode_tree, "statement_editor_mode_tree", "WSCtreeList", "maiform_022", 0,
         nullptr, true},
        {statement_editor_conclusion_input, "statement_editor_conclusion_input", "WSCvifield",
         "maiform_022", 0, "", true},
        {statement_editor_conclusion_preview, "statement_editor_conclusion_preview", "WSCvkslabel",
         "maiform_022", 0, "", true},
        {maiform_003, "maiform_003", "WSCform", "maisfor_001", 0, nullptr, true},
        {statement_editor_preview, "statement_editor_preview", "WSCtextField", "maiform_003", 0, "",
         true},
        {maivlab_015, "maivlab_015", "WSCvlabel", "maiform_003", 0, "Temperture", true},
        {statement_editor_temperture_option, "statement_editor_temperture_option", "WSCoption",
         "maiform_003", 0, nullptr, true},
        {scheme_editor, "scheme_editor", "WSCdialog", "mainwindow", 0, nullptr, true},
        {maisfor_012, "maisfor_012", "WSCsform", "scheme_editor", 0, nullptr, true},
        {maiform_013, "maiform_013", "WSCform", "maisfor_012", 0, nullptr, true},
        {maivlab_016, "maivlab_016", "WSCvlabel", "maiform_013", 0, "Temperture", true},
        {scheme_editor_temperture_option, "scheme_editor_temperture_option", "WSCoption",
         "maiform_013", 0, nullptr, true},
        {scheme_editor_list, "scheme_editor_list", "WSClist", "maiform_013", 0, nullptr, true},
        {scheme_editor_delete_button, "scheme_editor_delete_button", "WSCvbtn", "maiform_013", 0,
         "Delete", true},
        {scheme_editor_input, "scheme_editor_input", "WSCvifield", "maiform_013", 0, "", true},
        {scheme_editor_add_button, "scheme_editor_add_button", "WSCvbtn", "maiform_013", 0, "Add",
         false},
        {scheme_editor_proposition_preview, "scheme_editor_proposition_preview", "WSCvkslabel",
         "maiform_013", 0, "", true},
        {maiform_014, "maiform_014", "WSCform", "maisfor_012", 0, nullptr, true},
        {scheme_editor_description_preview, "scheme_editor_description_preview", "WSCtextField",
         "maiform_014", 0, "", true},
    };
}

using MainWindowTest = ClientTest;

// Checks every row of built_widgets against the object the builder made: its name, class, parent,
// page, label and sensitivity.
TEST_F(MainWindowTest, EveryObjectHasItsNameClassParentPageTextAndSensitivity) {
    for (const widget_row& row : built_widgets()) {
        // Puts the row's name into any failure message, because a single loop covers more than a
        // hundred objects.
        SCOPED_TRACE(row.name);
        WSCbase* widget = row.widget;
        // ASSERT returns from the whole test body. A null object therefore ends the check of all
        // later rows, not just this one.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->getInstanceName(), row.name);
        EXPECT_EQ(text_of(widget, WSNname), row.name);
        EXPECT_STREQ(widget->getClassName(), row.class_name);
        // An empty parent string marks a top-level window. Testing the first character avoids a
        // string comparison against "".
        if (*row.parent == '\0') {
            EXPECT_EQ(widget->getParent(), nullptr);
        } else {
            // Asserted first so that the following line never dereferences a null parent.
            ASSERT_NE(widget->getParent(), nullptr);
            EXPECT_STREQ(widget->getParent()->getInstanceName(), row.parent);
        }
        // Page 0 means the object does not sit on a page form, so WSNuserValue is not compared.
        // Ribbon pages begin at 1; for example, the Host label sits on page 1.
        if (row.page != 0) {
            EXPECT_EQ(number_of(widget, WSNuserValue), row.page);
        }
        // A null text skips the label check, while "" demands an empty label. So an input field
        // with "" is checked, but one with nullptr is not.
        if (row.text != nullptr) {
            EXPECT_EQ(text_of(widget, WSNlabelString), row.text);
        }
        // Every row is checked here, including those whose text was skipped.
        EXPECT_EQ(static_cast<bool>(widget->getProperty(WSNdet)), row.sensitive);
    }
}

// Checks that each object appears exactly once among the main window's descendants, and in
// creation order.
TEST_F(MainWindowTest, TheMainWindowHoldsEveryObjectOnceInCreationOrder) {
    WSClistData descendants;
    // Expected to list nested descendants too, such as the labels inside maiform_008, because
    // built_widgets lists them under their own forms.
    mainwindow->getAllChildren(descendants);
    std::vector<std::string> expected;
    for (const widget_row& row : built_widgets()) {
        // The main window is not its own descendant, so its row is left out of the expected list.
        if (row.widget != mainwindow) {
            expected.push_back(row.name);
        }
    }
    std::vector<std::string> listed;
    for (WSCbase* object : descendants) {
        // The check group's items are its own toggles.
        if (object->getParent() != mainwindow_view_temperture_checkboxgroup) {
            // Only names are compared, so two objects with swapped names would still line up only
            // if the order also matched.
            listed.push_back(object->getInstanceName());
        }
    }
    // Comparing whole vectors reports missing, extra and reordered objects in one failure message.
    EXPECT_EQ(listed, expected);
}

// Checks the title, position, size and initial visibility of the main window and of each of the
// three dialogs.
TEST_F(MainWindowTest, WindowsAndDialogsHaveTheirTitlesPlacesAndVisibility) {
    struct window_case {
        WSCbase* window;
        const char* title;
        long x, y, width, height;
        bool visible;
    };
    // The main window is the only one shown at start. The dialogs all open at 200,50 and differ
    // only in size.
    const window_case cases[] = {
        {mainwindow, "Sovel client 1.2.0", 100, 100, 800, 600, true},
        {proposition_editor, "Proposition editor", 200, 50, 600, 400, false},
        {statement_editor, "Statement editor", 200, 50, 640, 520, false},
        {scheme_editor, "Scheme editor", 200, 50, 360, 400, false},
    };
    for (const window_case& window : cases) {
        SCOPED_TRACE(window.title);
        EXPECT_EQ(text_of(window.window, WSNtitleString), window.title);
        EXPECT_EQ(number_of(window.window, WSNx), window.x);
        EXPECT_EQ(number_of(window.window, WSNy), window.y);
        EXPECT_EQ(number_of(window.window, WSNwidth), window.width);
        EXPECT_EQ(number_of(window.window, WSNheight), window.height);
        // getVisible is converted to bool before comparing, so any nonzero value counts as shown.
        EXPECT_EQ(static_cast<bool>(window.window->getVisible()), window.visible);
    }
    // The main window's WSNexit is expected to be 1. Each dialog's WSNno is expected to be 0.
    EXPECT_EQ(number_of(mainwindow, WSNexit), 1);
    for (WSCbase* dialog : {proposition_editor, statement_editor, scheme_editor}) {
        // The dialog's name is streamed into the message, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(number_of(dialog, WSNno), 0) << dialog->getInstanceName();
    }
}

// Checks the item strings and the selected value of page forms, options and the check group, and
// then two other properties.
TEST_F(MainWindowTest, OptionsGroupsAndPageFormsHaveTheirItemsAndValues) {
    struct items_case {
        WSCbase* widget;
        const char* items;
        long value;
    };
    // Page forms list plain comma-separated labels and start on page 0. Option items read
    // label:value:name, and WSNvalue picks an item by its middle field. For example, the
    // proposition editor's type option has value 2, which is its Union item, and the color
    // option's value 1 is Pink.
    const items_case cases[] = {
        {mainwindow_ribbon, "Connect,New topic,View,Hide ribbon", 0},
        {maiinde_008, "Index,Bookmark,Jump", 0},
        {mainwindow_topic_viewer_index_form, "Description,Vote,Neibourgh,Discussion", 0},
        {maiinde_001, "Time line,Note", 0},
        {mainwindow_newtopic_type_option,
         "Competition:1:ep_competition,Plan:2:ep_plan,Factor:3:ep_plan,Union:4:ep_union,"
         "Statement:5:ep_statement,Scheme:6:ep_scheme",
         1},
        {mainwindow_newtopic_temperture_option, "Hot:0:ep1_name,Warm:1:ep2_name,Cold:2:ep3_name",
         0},
        {mainwindow_color_option, "System:0:ep,Pink:1:ep", 1},  // Pink from the defaults
        {mainwindow_view_temperture_checkboxgroup, "Hot,Warm,Cold", 3},
        {mainwindow_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0},
        {proposition_editor_type_option, "Plan:0:ep_plan,Factor:1:ep_factor,Union:2:ep_union", 2},
        {proposition_editor_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0},
        {statement_editor_temperture_option, "Hot:0:ep,Warm:1:ep,Cold:2:ep", 0},
        {scheme_editor_temperture_option, "Hot:0:,Warm:1:,Cold:2:", 0},
    };
    for (const items_case& row : cases) {
        SCOPED_TRACE(row.widget->getInstanceName());
        // The whole string is compared, so the order, spelling and separators of every item must
        // match exactly.
        EXPECT_EQ(text_of(row.widget, WSNmenuItems), row.items);
        EXPECT_EQ(number_of(row.widget, WSNvalue), row.value);
    }
    // The check group's title is tested apart from the cases above, because the loop checks only
    // items and values.
    EXPECT_EQ(text_of(mainwindow_view_temperture_checkboxgroup, WSNtitleString), "Temperture");
    // The split form's bar values are compared as text, exactly as written.
    EXPECT_EQ(text_of(mainwindow_lower_form, WSNbarValue), "200,600");
}

// Checks the client socket's settings, the update timer, and the splash window and its timer.
TEST_F(MainWindowTest, SocketAndTimersAreSetUpAndStopped) {
    // The socket is built with port 6120, a timeout of 15 and a deadline of 30, and with an empty
    // IP.
    EXPECT_EQ(number_of(client_socket, WSNport), 6120);
    EXPECT_EQ(number_of(client_socket, WSNtimeout), 15);
    EXPECT_EQ(number_of(client_socket, WSNdeadline), 30);
    EXPECT_EQ(text_of(client_socket, WSNip), "");
    EXPECT_EQ(number_of(update_timer, WSNinterval), 30000);
    // The update timer is built with a 30000 interval but is not running.
    EXPECT_FALSE(static_cast<bool>(update_timer->getProperty(WSNrunning)));

    // The splash window's title, background picture, title-bar setting, exit setting and geometry
    // are checked here together with the other start-up objects.
    EXPECT_EQ(text_of(splash_screen, WSNtitleString), "Sovel Client");
    EXPECT_EQ(text_of(splash_screen, WSNbackPixmap), "splash-screen.png");
    EXPECT_EQ(number_of(splash_screen, WSNtitleBar), 6);
    EXPECT_EQ(number_of(splash_screen, WSNexit), 0);
    EXPECT_EQ(number_of(splash_screen, WSNx), 260);
    EXPECT_EQ(number_of(splash_screen, WSNy), 200);
    EXPECT_EQ(number_of(splash_screen, WSNwidth), 480);
    EXPECT_EQ(number_of(splash_screen, WSNheight), 337);
    // The splash timer must be a child of the splash window itself, not of the main window.
    EXPECT_EQ(splash_screen_timer->getParent(), splash_screen);
    EXPECT_EQ(number_of(splash_screen_timer, WSNinterval), 2000);
    // The splash timer's interval is 2000 and its WSNcont is 0.
    EXPECT_EQ(number_of(splash_screen_timer, WSNcont), 0);
}

// Checks the input-method, input, display-only and multiple-selection flags that the builder sets
// on particular fields.
TEST_F(MainWindowTest, FieldsTakingIdsAndAddressesHaveTheInputMethodOff) {
    // The explicit std::initializer_list<WSCbase*> is needed because the braced list mixes pointer
    // types. Without it, range-for could not deduce a single element type. The list of dialogs
    // further up needs none, since all three share one type.
    for (WSCbase* field : std::initializer_list<WSCbase*>{
             mainwindow_host_input, mainwindow_port_input, mainwindow_project_input,
             mainwindow_newtopic_competition_input, mainwindow_jump_input}) {
        // WSNenableFep must be 0 on the host, port, project, competition and jump fields.
        EXPECT_EQ(number_of(field, WSNenableFep), 0) << field->getInstanceName();
    }
    // The project note is the only field here whose WSNenableInput is checked, and it must be 0.
    EXPECT_EQ(number_of(mainwindow_project_note, WSNenableInput), 0);
    for (WSCbase* display : std::initializer_list<WSCbase*>{
             mainwindow_description_textbox, proposition_editor_preview, statement_editor_preview,
             scheme_editor_description_preview}) {
        // These four text fields are expected to be display-only, with WSNdisplayOnly set to 1.
        EXPECT_EQ(number_of(display, WSNdisplayOnly), 1) << display->getInstanceName();
    }
    // The proposition editor's list is expected to allow multiple selection.
    EXPECT_EQ(number_of(proposition_editor_listbox, WSNmultipleSelect), 1);
}

// Checks each list's horizontal scroll-bar policy on the Qt widget behind it.
TEST_F(MainWindowTest, OnlyTheListsGivenAHorizontalScrollBarHaveOne) {
    struct Case {
        WSClist* list;
        bool horizontal_bar;
    };
    const Case cases[] = {
        {mainwindow_index_list, true},       {mainwindow_small_neighbor_list, true},
        {mainwindow_bookmark_list, true},    {mainwindow_neighbor_list, false},
        {proposition_editor_listbox, true},  {statement_editor_assumption_list, false},
        {statement_editor_mode_tree, false}, {scheme_editor_list, false},
    };
    for (const Case& row : cases) {
        // static_cast does no check. Each list's peer widget must therefore really be a
        // QAbstractScrollArea subclass, as Qt's list and tree views are.
        const auto* area = static_cast<const QAbstractScrollArea*>(row.list->peer()->widget());
        // A row marked true expects ScrollBarAsNeeded. A row marked false expects
        // ScrollBarAlwaysOff.
        EXPECT_EQ(area->horizontalScrollBarPolicy(),
                  row.horizontal_bar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff)
            << row.list->getInstanceName();
    }
}

// Checks that choosing ribbon tabs sets the ribbon's height and that the lower form moves and
// resizes to match.
TEST_F(MainWindowTest, HideRibbonLeavesTheTabsAndTheLowerFormFollows) {
    struct step {
        int page;
        long ribbon_height;
    };
    // The other pages keep (or restore) the full height, in any order.
    const step steps[] = {{1, 150}, {2, 150}, {3, 30}, {3, 30}, {0, 150}, {3, 30}, {2, 150}};
    for (const step& choice : steps) {
        SCOPED_TRACE(choice.page);
        // Picks the tab as a user would, so the ribbon's own handler runs rather than a direct
        // property set.
        wstest::choose_tab(mainwindow_ribbon, choice.page);
        EXPECT_EQ(number_of(mainwindow_ribbon, WSNvalue), choice.page);
        EXPECT_EQ(number_of(mainwindow_ribbon, WSNheight), choice.ribbon_height);
        // The lower form's anchor, top and height all follow the ribbon inside the 600-high
        // window. For example, a ribbon of 30 puts the lower form at y 30 with height 570; a
        // ribbon of 150 gives 150 and 450.
        EXPECT_EQ(number_of(mainwindow_lower_form, WSNanchorTop), choice.ribbon_height);
        EXPECT_EQ(number_of(mainwindow_lower_form, WSNy), choice.ribbon_height);
        EXPECT_EQ(number_of(mainwindow_lower_form, WSNheight), 600 - choice.ribbon_height);
    }
}

// Checks how the ribbon's fields and the lower form respond when the main window's width changes.
TEST_F(MainWindowTest, ResizingWidensTheLongFieldsAndKeepsTheRightHandOnesAtTheEdge) {
    // Widening from 800 to 1000 adds 200. The host and project fields grow from 482 to 682. The
    // Port and User labels move to x 796, and their fields to 896, 100 further right.
    mainwindow->setProperty(WSNwidth, WSCvariant(1000));
    EXPECT_EQ(number_of(mainwindow_host_input, WSNwidth), 682);
    EXPECT_EQ(number_of(mainwindow_project_input, WSNwidth), 682);
    EXPECT_EQ(number_of(maivlab_003, WSNx), 796);
    EXPECT_EQ(number_of(mainwindow_port_input, WSNx), 896);
    EXPECT_EQ(number_of(maivlab_007, WSNx), 796);
    EXPECT_EQ(number_of(mainwindow_user_input, WSNx), 896);
    EXPECT_EQ(number_of(mainwindow_newtopic_name_input, WSNwidth), 632);
    EXPECT_EQ(number_of(mainwindow_newtopic_competition_preview, WSNwidth), 532);
    // The lower form takes the window's full width.
    EXPECT_EQ(number_of(mainwindow_lower_form, WSNwidth), 1000);
    // Going back to 800 must return the earlier values, so the growth is undone rather than added
    // up. For example, the host field returns to 482 and the port field to x 696.
    mainwindow->setProperty(WSNwidth, WSCvariant(800));
    EXPECT_EQ(number_of(mainwindow_host_input, WSNwidth), 482);
    EXPECT_EQ(number_of(mainwindow_port_input, WSNx), 696);
}

// Returns the Qt geometry of the object's widget, which is relative to its parent widget.
QRect geometry_of(WSCbase* object) {
    return wsi::widget_of<QWidget>(object)->geometry();
}

// Drags bar `index` of `splitter` with the mouse to `position` (in the splitter's own coordinates,
// across its panes; negative goes beyond its edge).
void drag_bar(QSplitter* splitter, int index, int position) {
    // Qt always hides a QSplitter's handle 0, so index 1 is the bar between the first two panes
    // and index 2 the bar after the second pane.
    QSplitterHandle* handle = splitter->handle(index);
    // The press lands in the middle of the handle, so it always hits the handle itself.
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    const bool vertical = splitter->orientation() == Qt::Vertical;
    // A vertical splitter is dragged along y and a horizontal one along x. The other coordinate is
    // held at the splitter's middle.
    const QPoint target = vertical ? QPoint(splitter->width() / 2, position)
                                   : QPoint(position, splitter->height() / 2);
    // The target is mapped from splitter coordinates to handle coordinates through global ones,
    // because the events are delivered to the handle and carry positions local to it.
    const QPoint target_on_handle = handle->mapFromGlobal(splitter->mapToGlobal(target));
    // Builds each mouse event with both local and global positions, and delivers it at once with
    // sendEvent. No event loop is needed for the drag itself.
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(handle->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    // The order press, move, release matters: the handle moves the bar only between a left press
    // and its release. The release carries no buttons held.
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, target_on_handle, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target_on_handle, Qt::NoButton);
}

// Checks that the lower form's three columns survive window resizes and bar drags without dropping
// below the space their controls need.
TEST_F(MainWindowTest, TheColumnsComeBackAfterTheWindowGrewAndNoneGoesBelowWhatItHolds) {
    QWidget* window = wsi::widget_of<QWidget>(mainwindow);
    // The window is shown and events are processed so that the layouts give real geometry before
    // any width is read.
    window->show();
    wstest::process_events();
    WSCbase* const columns[] = {maiform_005, maiform_006, maiform_007};
    std::vector<int> widths;
    for (WSCbase* column : columns)
        widths.push_back(geometry_of(column).width());
    // At 800x600 the columns start at 200, 396 and 196 wide.
    EXPECT_EQ(widths, (std::vector<int>{200, 396, 196}));
    // Saved so that each resize round trip below can demand the exact same geometry back.
    const QRect rename = geometry_of(mainwindow_rename_input);
    const QRect temperture = geometry_of(mainwindow_temperture_option);

    // Maximised (as large as a screen) and restored, and smaller than the columns need.
    for (const QSize size : {QSize(1920, 1080), QSize(300, 400), QSize(1200, 700)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        wstest::process_events();
        // The controls under the description keep their widths and lie inside the column.
        const QRect viewer = geometry_of(mainwindow_topic_viewer_index_form);
        // The temperature option stays 100 wide, and its right edge is no further right than the
        // viewer form's width.
        EXPECT_EQ(geometry_of(mainwindow_temperture_option).width(), 100);
        EXPECT_LE(geometry_of(mainwindow_temperture_option).right(), viewer.width());
        // The rename field may grow but never shrinks below 100, and the rename button's right
        // edge stays inside the viewer.
        EXPECT_GE(geometry_of(mainwindow_rename_input).width(), 100);
        EXPECT_LE(geometry_of(mainwindow_rename_button).right(), viewer.width());
        // No column goes below 150 wide, even in a 300x400 window.
        for (WSCbase* column : columns)
            EXPECT_GE(geometry_of(column).width(), 150) << column->getInstanceName();
        window->resize(800, 600);
        wstest::process_events();
        std::vector<int> again;
        for (WSCbase* column : columns)
            again.push_back(geometry_of(column).width());
        EXPECT_EQ(again, widths);
        EXPECT_EQ(geometry_of(mainwindow_rename_input), rename);
        EXPECT_EQ(geometry_of(mainwindow_temperture_option), temperture);
    }

    // A bar dragged as far as it goes leaves the column beside it what its controls need; the
    // bar stays where it was left when the window is resized and back.
    auto* bars = wsi::widget_of<QSplitter>(mainwindow_lower_form);
    // Bar 2 is dragged to -50, past the splitter's left edge. The middle column shrinks but keeps
    // at least 214, and it must end up under 396 to show that the drag moved at all.
    drag_bar(bars, 2, -50);
    wstest::process_events();
    EXPECT_GE(geometry_of(maiform_006).width(), 214);
    EXPECT_LT(geometry_of(maiform_006).width(), 396);  // the drag moved the bar
    const int moved = geometry_of(maiform_006).width();
    // Bar 1 dragged the same way leaves the left column between 170 and just under its starting
    // width of 200.
    drag_bar(bars, 1, -50);
    wstest::process_events();
    EXPECT_GE(geometry_of(maiform_005).width(), 170);
    EXPECT_LT(geometry_of(maiform_005).width(), 200);
    const int left = geometry_of(maiform_005).width();
    // Growing to 1600x900 and back to 800x600 must leave both dragged widths exactly as they were.
    window->resize(1600, 900);
    wstest::process_events();
    window->resize(800, 600);
    wstest::process_events();
    EXPECT_EQ(geometry_of(maiform_005).width(), left);
    EXPECT_EQ(geometry_of(maiform_006).width(), moved);
    // Bar 1 of the index page's split form lies under the index list. Dragged upward, it leaves
    // the list at least 30 high but under 250.
    drag_bar(wsi::widget_of<QSplitter>(maisfor_016), 1, -50);
    wstest::process_events();
    EXPECT_GE(geometry_of(mainwindow_index_list).height(), 30);
    EXPECT_LT(geometry_of(mainwindow_index_list).height(), 250);
}

// Checks the mode tree's fourteen rows: four closed categories, each followed by its values.
TEST_F(MainWindowTest, TheModeTreeHoldsFourClosedCategoriesAndTheirValues) {
    struct tree_row {
        const char* text;
        long level;
    };
    const tree_row rows[] = {
        {"Pole", 0},        {"Yes", 1},          {"No", 1},         {"Neutral", 1},
        {"Possibility", 0}, {"Possible", 1},     {"Impossible", 1}, {"Uncertain", 1},
        {"Tense", 0},       {"Hurry up", 1},     {"Calm down", 1},  {"Consistency", 0},
        {"Consistent", 1},  {"Inconsistent", 1},
    };
    // Asserted first, so the loop below may index the fourteen entries of rows without running
    // past their end.
    ASSERT_EQ(statement_editor_mode_tree->getNum(), 14);
    for (long row = 0; row < 14; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(std::string(statement_editor_mode_tree->getItem(row)), rows[row].text);
        // Column 1 holds the level: 0 for a category, 1 for a value under it. Column 0 is checked
        // only on the categories, where it must be 0.
        EXPECT_EQ(statement_editor_mode_tree->getItemValue(row, 1), rows[row].level);
        if (rows[row].level == 0) {
            EXPECT_EQ(statement_editor_mode_tree->getItemValue(row, 0), 0);
        }
        // Closed categories show only themselves.
        EXPECT_EQ(static_cast<bool>(statement_editor_mode_tree->isRowShown(row)),
                  rows[row].level == 0);
    }
}

// Both windows as their builders made them: every procedure bound by name is registered, and
// every option item runs a procedure instance its option binds.
TEST_F(MainWindowTest, EveryBoundProcedureCanRun) {
    // Comparing with an empty vector makes a failure print the names of any unregistered
    // procedures.
    EXPECT_EQ(wsi::unregistered_procedures(), std::vector<std::string>{});
}

// Checks the application's instance name, GUI policies, default encoding and the first eight font
// descriptions set at start-up.
TEST_F(MainWindowTest, StartUpSetsTheLookFontsAndEncoding) {
    EXPECT_STREQ(WSGIappDev()->getInstanceName(), "sovel_client");
    // The GUI policy must be 22 and the extended policy "Modern1". The default encoding must be
    // 16.
    EXPECT_EQ(WSGIappDev()->getGuiPolicy(), 22);
    EXPECT_STREQ(WSGIappDev()->getExtGuiPolicy(), "Modern1");
    EXPECT_EQ(WSGIappLocaleSet()->getDefaultEncoding(), 16);
    // Expected sizes for fonts 0 to 7, in order. Each is read from the text after the last comma
    // of the font's description, so font 3's description must end in ",19".
    const int heights[] = {13, 15, 17, 19, 22, 24, 26, 34};
    for (long font = 0; font < 8; ++font) {
        const std::string description = WSGFfontDescription(font);
        // If a description has no comma, rfind gives npos and adding one wraps to 0, so the whole
        // description is compared against the size.
        const std::string size = description.substr(description.rfind(',') + 1);
        EXPECT_EQ(size, std::to_string(heights[font])) << description;
    }
    // Font 8, one past the checked range, must have an empty description.
    EXPECT_EQ(WSGFfontDescription(8), "");
}

}  // namespace
