#pragma once
// The server window: its builder and the widget globals, set once by the builder and never
// changed or deleted by the program.

#include "toolkit/WS.h"

extern WSCmainWindow* main_window;
extern WSCvlabel* maivlab_000;  // "Port"
extern WSCvifield* mainwindow_port_input;
extern WSCvlabel* maivlab_003;                          // "Local storage"
extern WSCvifield* mainwindow_localstorage_input;       // read by LocalStorage
extern WSCvbtn* mainwindow_localstorage_select_button;  // "Select"
extern WSCvbtn* mainwindow_connect_button;              // "Connect"
extern WSCfileSelect* directory_select_window;
extern WSCvssocket* mainwindow_server_socket;  // runs server_socket_activate

// Builds the server window "Sovel server 1.2.0" with its widgets and procedures, shows it and
// returns it. Init handler; runs once.
WSCbase* _create_win_main_window();
