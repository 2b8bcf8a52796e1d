/*
 * Builds the main window's ribbon with its three pages and defines the widget globals that the
 * rest of the client reaches through mainwindow.h. _create_win_mainwindow creates the window and
 * binds its initialise procedure. It then builds the ribbon, the columns and the three editors, in
 * that order. Each widget is made with window_builder's create, put on a ribbon page with on_page,
 * positioned and anchored. Its event procedure is bound by name, so the toolkit finds the
 * procedure through its function registry at run time. The fixed start texts of the connection
 * fields are later replaced from the configuration by mainwindow_initialize.
 */
#include "client/mainwindow.h"

#include "client/client_protocol.h"
#include "client/mainwindow_builder.h"
#include "toolkit/WS.h"

WSCmainWindow* mainwindow = nullptr;
WSCindexForm* mainwindow_ribbon = nullptr;
WSCsform* mainwindow_lower_form = nullptr;
WSCdialog* proposition_editor = nullptr;
WSCdialog* statement_editor = nullptr;
WSCdialog* scheme_editor = nullptr;

WSCvlabel* maivlab_001 = nullptr;
WSCvifield* mainwindow_host_input = nullptr;
WSCvlabel* maivlab_003 = nullptr;
WSCvifield* mainwindow_port_input = nullptr;
WSCvlabel* maivlab_005 = nullptr;
WSCvifield* mainwindow_project_input = nullptr;
WSCvlabel* maivlab_007 = nullptr;
WSCvifield* mainwindow_user_input = nullptr;
WSCvbtn* mainwindow_connect_button = nullptr;
WSCvbtn* mainwindow_disconnect_button = nullptr;
WSCvcsocket* client_socket = nullptr;
WSCvtimer* update_timer = nullptr;

WSCform* maiform_008 = nullptr;
WSCvlabel* maivlab_011 = nullptr;
WSCoption* mainwindow_newtopic_type_option = nullptr;
WSCvlabel* maivlab_012 = nullptr;
WSCvifield* mainwindow_newtopic_name_input = nullptr;
WSCvlabel* maivlab_013 = nullptr;
WSCvifield* mainwindow_newtopic_competition_input = nullptr;
WSCvkslabel* mainwindow_newtopic_competition_preview = nullptr;
WSCvbtn* mainwindow_newtopic_ok_button = nullptr;
WSCvbtn* mainwindow_newtopic_cancel_button = nullptr;
WSCvlabel* maivlab_000 = nullptr;
WSCoption* mainwindow_newtopic_temperture_option = nullptr;

WSCform* maiform_010 = nullptr;
WSCvlabel* maivlab_014 = nullptr;
WSCoption* mainwindow_color_option = nullptr;
WSCcheckGroup* mainwindow_view_temperture_checkboxgroup = nullptr;

using namespace window_builder;

WSCmainWindow* _create_win_mainwindow() {
    // mainwindow must exist first, because every later widget is created under it or under one of
    // its descendants.
    create(mainwindow, nullptr, "mainwindow");
    mainwindow->setPropertyV(WSNtitleString, "Sovel client 1.2.0");
    place(mainwindow, 100, 100, 800, 600);
    // mainwindow_initialize is bound to the window's initialise event, so the configuration loads
    // into the fields built below.
    bind(mainwindow, "mainwindow_initialize", WSEV_INITIALIZE);

    // Each builder fills its own set of globals. The ribbon builder creates mainwindow_ribbon, the
    // parent of the three ribbon pages.
    build_mainwindow_ribbon();
    build_mainwindow_columns();
    build_proposition_editor();
    build_statement_editor();
    build_scheme_editor();

    // The window is made visible only after every builder has run, so it appears with all its
    // widgets.
    mainwindow->setVisible(true);
    return mainwindow;
}

namespace {

// Page 1 holds the connection fields and buttons. The non-visual client_socket and update_timer
// are also created here as ribbon children on page 1.
void build_connect_page() {
    set_text(create(maivlab_001, mainwindow_ribbon, "maivlab_001"), "Host");
    on_page(maivlab_001, 1);
    place(maivlab_001, 4, 30);

    create(mainwindow_host_input, mainwindow_ribbon, "mainwindow_host_input");
    on_page(mainwindow_host_input, 1);
    place(mainwindow_host_input, 104, 30);
    set_width(mainwindow_host_input, 482);
    // Anchoring both edges makes the field stretch with the window. At the start width of 800 it
    // runs from x 104 to 800 - 214 = 586, which gives the set width of 482. The gap on the right
    // leaves room for the Port label and field.
    anchor(mainwindow_host_input, edge::left, 104);
    anchor(mainwindow_host_input, edge::right, 214);
    // These start texts match configuration::get_default's host and port.
    set_text(mainwindow_host_input, "localhost");
    input_method_off(mainwindow_host_input);

    set_text(create(maivlab_003, mainwindow_ribbon, "maivlab_003"), "Port");
    on_page(maivlab_003, 1);
    place(maivlab_003, 596, 30);
    // The Port label and field are anchored to the right edge only, so they keep their width and
    // move when the window is resized.
    anchor(maivlab_003, edge::right, 104);

    create(mainwindow_port_input, mainwindow_ribbon, "mainwindow_port_input");
    on_page(mainwindow_port_input, 1);
    place(mainwindow_port_input, 696, 30);
    anchor(mainwindow_port_input, edge::right, 4);
    set_text(mainwindow_port_input, "6120");
    input_method_off(mainwindow_port_input);

    set_text(create(maivlab_005, mainwindow_ribbon, "maivlab_005"), "Project");
    on_page(maivlab_005, 1);
    place(maivlab_005, 4, 70);

    create(mainwindow_project_input, mainwindow_ribbon, "mainwindow_project_input");
    on_page(mainwindow_project_input, 1);
    place(mainwindow_project_input, 104, 70);
    set_width(mainwindow_project_input, 482);
    anchor(mainwindow_project_input, edge::left, 104);
    anchor(mainwindow_project_input, edge::right, 214);
    set_text(mainwindow_project_input, "sandbox");
    input_method_off(mainwindow_project_input);

    set_text(create(maivlab_007, mainwindow_ribbon, "maivlab_007"), "User");
    on_page(maivlab_007, 1);
    place(maivlab_007, 596, 70);
    anchor(maivlab_007, edge::right, 104);

    create(mainwindow_user_input, mainwindow_ribbon, "mainwindow_user_input");
    on_page(mainwindow_user_input, 1);
    place(mainwindow_user_input, 696, 70);
    anchor(mainwindow_user_input, edge::right, 4);
    set_text(mainwindow_user_input, "Anonymous");

    set_text(create(mainwindow_connect_button, mainwindow_ribbon, "mainwindow_connect_button"),
             "Connect");
    on_page(mainwindow_connect_button, 1);
    place(mainwindow_connect_button, 4, 110);
    bind(mainwindow_connect_button, "mainwindow_connect_button_activate", WSEV_ACTIVATE,
         "mainwindow_connect_button_activate");

    set_text(
        create(mainwindow_disconnect_button, mainwindow_ribbon, "mainwindow_disconnect_button"),
        "Disconnect");
    on_page(mainwindow_disconnect_button, 1);
    place(mainwindow_disconnect_button, 114, 110);
    // Disconnect starts insensitive, so Connect is the only connection button that can be pressed
    // at start.
    insensitive(mainwindow_disconnect_button);
    bind(mainwindow_disconnect_button, "mainwindow_disconnect_button_activate", WSEV_ACTIVATE,
         "mainwindow_disconnect_button_activate");

    create(client_socket, mainwindow_ribbon, "client_socket");
    on_page(client_socket, 1);
    // The port 6120 matches the configuration default. The timeout and request_deadline_seconds
    // limit how long a synchronous exec waits on the GUI thread.
    client_socket->setPropertyV(WSNport, 6120);
    client_socket->setPropertyV(WSNtimeout, 15);
    client_socket->setPropertyV(WSNdeadline, request_deadline_seconds);
    // client_socket_activate writes message_send during exec, then runs client_protocol when one
    // is set.
    bind(client_socket, "client_socket_activate", WSEV_ACTIVATE, "client_socket_activate");

    create(update_timer, mainwindow_ribbon, "update_timer");
    on_page(update_timer, 1);
    // The timer's activate procedure is the get. The interval sets how often it repeats, and
    // change requests also fire it directly.
    update_timer->setPropertyV(WSNinterval, 30000);
    bind(update_timer, "update_timer_activate", WSEV_ACTIVATE, "update_timer_activate");
}

void build_new_topic_page() {
    // Page 2's widgets sit in the borderless form maiform_008. The form is anchored on all four
    // sides, so it fills the page 30 pixels below the tabs.
    create(maiform_008, mainwindow_ribbon, "maiform_008");
    on_page(maiform_008, 2);
    place(maiform_008, 4, 30, 792, 110);
    anchor(maiform_008, edge::top, 30);
    anchor(maiform_008, edge::bottom, 10);
    anchor(maiform_008, edge::left, 4);
    anchor(maiform_008, edge::right, 4);
    no_border(maiform_008);

    set_text(create(maivlab_011, maiform_008, "maivlab_011"), "Type");
    place(maivlab_011, 0, 0);

    create(mainwindow_newtopic_type_option, maiform_008, "mainwindow_newtopic_type_option");
    place(mainwindow_newtopic_type_option, 100, 0);
    set_width(mainwindow_newtopic_type_option, 150);
    // Each item's third part is the event name that a bind below refers to, and the last argument
    // 1 is the start value, Competition. Plan and Factor both use ep_plan, so they run the same
    // procedure.
    set_items(mainwindow_newtopic_type_option,
              "Competition:1:ep_competition,Plan:2:ep_plan,Factor:3:ep_plan,Union:4:ep_union,"
              "Statement:5:ep_statement,Scheme:6:ep_scheme",
              1);
    // The type option, name, competition input, OK button and temperature option all start
    // insensitive; among this page's controls only Cancel is usable at start.
    insensitive(mainwindow_newtopic_type_option);
    // The option's procedures are bound with WSEV_NONE to item event names. The registered
    // procedure names are looked up by exact string, so they must be used as spelled here.
    bind(mainwindow_newtopic_type_option, "mainwindow_newtopic_type_ep_plan", WSEV_NONE, "ep_plan");
    bind(mainwindow_newtopic_type_option, "mainwindow_newtopic_type_option_ep_competition",
         WSEV_NONE, "ep_competition");
    bind(mainwindow_newtopic_type_option, "mainwindow_newtopic_type_ep_union", WSEV_NONE,
         "ep_union");
    bind(mainwindow_newtopic_type_option, "mainwindow_newtopic_type_ep_schene", WSEV_NONE,
         "ep_scheme");
    bind(mainwindow_newtopic_type_option, "mainwindow_newtopic_type_option_ep_statement", WSEV_NONE,
         "ep_statement");

    set_text(create(maivlab_012, maiform_008, "maivlab_012"), "Name");
    place(maivlab_012, 260, 0);

    create(mainwindow_newtopic_name_input, maiform_008, "mainwindow_newtopic_name_input");
    place(mainwindow_newtopic_name_input, 360, 0);
    set_width(mainwindow_newtopic_name_input, 432);
    anchor(mainwindow_newtopic_name_input, edge::left, 360);
    anchor(mainwindow_newtopic_name_input, edge::right);
    insensitive(mainwindow_newtopic_name_input);
    // Every edit of the name runs mainwindow_newtopic_name_input_change.
    bind(mainwindow_newtopic_name_input, "mainwindow_newtopic_name_input_change", WSEV_VALUE_CH);

    set_text(create(maivlab_013, maiform_008, "maivlab_013"), "Competition");
    place(maivlab_013, 260, 40);

    create(mainwindow_newtopic_competition_input, maiform_008,
           "mainwindow_newtopic_competition_input");
    place(mainwindow_newtopic_competition_input, 360, 40);
    input_method_off(mainwindow_newtopic_competition_input);
    insensitive(mainwindow_newtopic_competition_input);
    // Every edit of the competition id runs its change procedure; the preview label beside the
    // input is at x 460.
    bind(mainwindow_newtopic_competition_input, "mainwindow_newtopic_competition_input_change",
         WSEV_VALUE_CH);

    create(mainwindow_newtopic_competition_preview, maiform_008,
           "mainwindow_newtopic_competition_preview");
    place(mainwindow_newtopic_competition_preview, 460, 40);
    set_width(mainwindow_newtopic_competition_preview, 332);
    anchor(mainwindow_newtopic_competition_preview, edge::left, 460);
    // The preview keeps 460 pixels from the left and stretches to the form's right edge. With the
    // form's width of 792, that gives the set width of 332.
    anchor(mainwindow_newtopic_competition_preview, edge::right);

    set_text(create(mainwindow_newtopic_ok_button, maiform_008, "mainwindow_newtopic_ok_button"),
             "OK");
    place(mainwindow_newtopic_ok_button, 0, 80);
    insensitive(mainwindow_newtopic_ok_button);
    bind(mainwindow_newtopic_ok_button, "mainwindow_newtopic_ok_button_activate", WSEV_ACTIVATE);

    set_text(
        create(mainwindow_newtopic_cancel_button, maiform_008, "mainwindow_newtopic_cancel_button"),
        "Cancel");
    place(mainwindow_newtopic_cancel_button, 110, 80);
    bind(mainwindow_newtopic_cancel_button, "mainwindow_newtopic_cancel_button_activate",
         WSEV_ACTIVATE);

    set_text(create(maivlab_000, maiform_008, "maivlab_000"), "Temperture");
    place(maivlab_000, 0, 40);

    // No procedure is bound under "ep1_name", "ep2_name" or "ep3_name": choosing a temperature
    // here runs nothing; the panel reads the value when it sends.
    create(mainwindow_newtopic_temperture_option, maiform_008,
           "mainwindow_newtopic_temperture_option");
    place(mainwindow_newtopic_temperture_option, 101, 40);
    set_width(mainwindow_newtopic_temperture_option, 150);
    set_items(mainwindow_newtopic_temperture_option,
              "Hot:0:ep1_name,Warm:1:ep2_name,Cold:2:ep3_name", 0);
    insensitive(mainwindow_newtopic_temperture_option);
}

void build_view_page() {
    // Page 3 uses its own borderless form maiform_010, anchored like the New topic form but 4
    // pixels from the bottom instead of 10.
    create(maiform_010, mainwindow_ribbon, "maiform_010");
    on_page(maiform_010, 3);
    place(maiform_010, 4, 30, 792, 116);
    anchor(maiform_010, edge::top, 30);
    anchor(maiform_010, edge::bottom, 4);
    anchor(maiform_010, edge::left, 4);
    anchor(maiform_010, edge::right, 4);
    no_border(maiform_010);

    set_text(create(maivlab_014, maiform_010, "maivlab_014"), "Color");
    place(maivlab_014, 0, 0);

    // The configuration sets the value at start; nothing is bound under "ep".
    create(mainwindow_color_option, maiform_010, "mainwindow_color_option");
    place(mainwindow_color_option, 100, 0);
    // The values 0 and 1 are the theme numbers that the colour code applies. The start value 0 is
    // a placeholder until the configuration's colour is set.
    set_items(mainwindow_color_option, "System:0:ep,Pink:1:ep", 0);
    bind(mainwindow_color_option, "mainwindow_color_option_change", WSEV_VALUE_CH);

    create(mainwindow_view_temperture_checkboxgroup, maiform_010,
           "mainwindow_view_temperture_checkboxgroup");
    place(mainwindow_view_temperture_checkboxgroup, 200, 0, 150, 110);
    mainwindow_view_temperture_checkboxgroup->setPropertyV(WSNtitleString, "Temperture");
    // The group offers Hot, Warm and Cold, and every change runs the bound value-change procedure.
    set_items(mainwindow_view_temperture_checkboxgroup, "Hot,Warm,Cold", 3);
    bind(mainwindow_view_temperture_checkboxgroup,
         "mainwindow_view_temperture_checkboxgroup_change", WSEV_VALUE_CH);
}

}  // namespace

void build_mainwindow_ribbon() {
    // The ribbon starts 150 pixels high and spans the full 800-pixel width, anchored left and
    // right so it widens with the window.
    create(mainwindow_ribbon, mainwindow, "mainwindow_ribbon");
    place(mainwindow_ribbon, 0, 0, 800, 150);
    anchor(mainwindow_ribbon, edge::left);
    anchor(mainwindow_ribbon, edge::right);
    // The tabs are listed in page order, so pages 1 to 3 are Connect, New topic and View, matching
    // the on_page numbers used by the page builders. The fourth tab, Hide ribbon, has no page
    // content.
    mainwindow_ribbon->setPropertyV(WSNmenuItems, "Connect,New topic,View,Hide ribbon");
    // A tab change runs mainwindow_ribbon_value_change, which resizes the ribbon when Hide ribbon
    // is chosen.
    bind(mainwindow_ribbon, "mainwindow_ribbon_value_change", WSEV_VALUE_CH);

    // The pages are filled only after the ribbon exists, because every page widget's parent is
    // mainwindow_ribbon or a form on it.
    build_connect_page();
    build_new_topic_page();
    build_view_page();
    // The page "Hide ribbon" has no widgets.
}
