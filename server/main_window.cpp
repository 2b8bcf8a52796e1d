/*
 * Builds the server window and every widget on it, storing each in its global so that the
 * procedures in other files can reach it. Each widget is created as a child of main_window,
 * initialized, given its properties and, for the window, the two buttons and the socket, a
 * procedure bound to an event by name. The window is shown only after all its children exist, and
 * the builder returns it to the toolkit.
 */
#include "server/main_window.h"

#include "server/procedures.h"
#include "server/server_socket_activate.h"

// Null until the builder runs; each then holds the widget of the same name.
WSCmainWindow* main_window = nullptr;
WSCvlabel* maivlab_000 = nullptr;
WSCvifield* mainwindow_port_input = nullptr;
WSCvlabel* maivlab_003 = nullptr;
WSCvifield* mainwindow_localstorage_input = nullptr;
WSCvbtn* mainwindow_localstorage_select_button = nullptr;
WSCvbtn* mainwindow_connect_button = nullptr;
WSCfileSelect* directory_select_window = nullptr;
WSCvssocket* mainwindow_server_socket = nullptr;

WSCbase* _create_win_main_window() {
    // Created with no parent; every other widget below names it as its parent.
    main_window = new WSCmainWindow(nullptr, "main_window");
    main_window->initialize();
    main_window->setPropertyV(WSNname, "main_window");
    main_window->setPropertyV(WSNtitleString, "Sovel server 1.2.0");
    main_window->setPropertyV(WSNvis, 1);
    main_window->setPropertyV(WSNx, 100);
    main_window->setPropertyV(WSNy, 100);
    main_window->setPropertyV(WSNwidth, 500);
    main_window->setPropertyV(WSNheight, 110);
    // mainwindow_initialize fills the port and storage fields from the command line and may press
    // Connect, so it needs those globals set by the time this event fires.
    main_window->addProcedureV("new_ep", "mainwindow_initialize", mainwindow_initialize,
                               WSEV_INITIALIZE);

    maivlab_000 = new WSCvlabel(main_window, "maivlab_000");
    maivlab_000->initialize();
    maivlab_000->setPropertyV(WSNname, "maivlab_000");
    maivlab_000->setPropertyV(WSNlabelString, "Port");
    maivlab_000->setPropertyV(WSNvis, 1);
    maivlab_000->setPropertyV(WSNanchorLeftFlag, 1);

    mainwindow_port_input = new WSCvifield(main_window, "mainwindow_port_input");
    mainwindow_port_input->initialize();
    mainwindow_port_input->setPropertyV(WSNname, "mainwindow_port_input");
    mainwindow_port_input->setPropertyV(WSNenableFep, 0);
    // Five characters hold every port up to 65535 but also values such as 99999, which Connect
    // turns away when listening fails; 6120 stays unless the command line or the user replaces it.
    mainwindow_port_input->setPropertyV(WSNmaxLength, 5);
    mainwindow_port_input->setPropertyV(WSNlabelString, "6120");
    mainwindow_port_input->setPropertyV(WSNvis, 1);
    mainwindow_port_input->setPropertyV(WSNx, 100);

    maivlab_003 = new WSCvlabel(main_window, "maivlab_003");
    maivlab_003->initialize();
    maivlab_003->setPropertyV(WSNname, "maivlab_003");
    maivlab_003->setPropertyV(WSNlabelString, "Local storage");
    maivlab_003->setPropertyV(WSNvis, 1);
    maivlab_003->setPropertyV(WSNanchorLeftFlag, 1);
    maivlab_003->setPropertyV(WSNy, 40);

    mainwindow_localstorage_input = new WSCvifield(main_window, "mainwindow_localstorage_input");
    mainwindow_localstorage_input->initialize();
    mainwindow_localstorage_input->setPropertyV(WSNname, "mainwindow_localstorage_input");
    // Room for a path of up to 1024 characters; the directory dialog or the first command-line
    // argument also fill it.
    mainwindow_localstorage_input->setPropertyV(WSNmaxLength, 1024);
    mainwindow_localstorage_input->setPropertyV(WSNvis, 1);
    // In the 500-pixel window, x 100 and width 300 put the field from 100 to 400, so the 100-pixel
    // anchors keep it there and widen it with the window while Select, anchored right at 400,
    // moves along.
    mainwindow_localstorage_input->setPropertyV(WSNanchorLeft, 100);
    mainwindow_localstorage_input->setPropertyV(WSNanchorRight, 100);
    mainwindow_localstorage_input->setPropertyV(WSNanchorLeftFlag, 1);
    mainwindow_localstorage_input->setPropertyV(WSNanchorRightFlag, 1);
    mainwindow_localstorage_input->setPropertyV(WSNx, 100);
    mainwindow_localstorage_input->setPropertyV(WSNy, 40);
    mainwindow_localstorage_input->setPropertyV(WSNwidth, 300);

    mainwindow_localstorage_select_button =
        new WSCvbtn(main_window, "mainwindow_localstorage_select_button");
    mainwindow_localstorage_select_button->initialize();
    mainwindow_localstorage_select_button->setPropertyV(WSNname,
                                                        "mainwindow_localstorage_select_button");
    mainwindow_localstorage_select_button->setPropertyV(WSNlabelString, "Select");
    mainwindow_localstorage_select_button->setPropertyV(WSNvis, 1);
    mainwindow_localstorage_select_button->setPropertyV(WSNanchorRightFlag, 1);
    mainwindow_localstorage_select_button->setPropertyV(WSNx, 400);
    mainwindow_localstorage_select_button->setPropertyV(WSNy, 40);
    // Select opens directory_select_window and copies an accepted choice into the field above.
    mainwindow_localstorage_select_button->addProcedureV(
        "mainwindow_localstorage_select_button_activate",
        "mainwindow_localstorage_select_button_activate",
        mainwindow_localstorage_select_button_activate, WSEV_ACTIVATE);

    mainwindow_connect_button = new WSCvbtn(main_window, "mainwindow_connect_button");
    mainwindow_connect_button->initialize();
    mainwindow_connect_button->setPropertyV(WSNname, "mainwindow_connect_button");
    mainwindow_connect_button->setPropertyV(WSNlabelString, "Connect");
    mainwindow_connect_button->setPropertyV(WSNvis, 1);
    mainwindow_connect_button->setPropertyV(WSNy, 80);
    // Connect reads the port field and starts the socket below listening.
    mainwindow_connect_button->addProcedureV("connect_button_activate", "connect_button_activate",
                                             connect_button_activate, WSEV_ACTIVATE);

    // Not made visible here: the Select procedure shows it modally with popup.
    directory_select_window = new WSCfileSelect(main_window, "directory_select_window");
    directory_select_window->initialize();
    directory_select_window->setPropertyV(WSNname, "directory_select_window");
    directory_select_window->setPropertyV(WSNdirName, "/");
    directory_select_window->setPropertyV(WSNmaskFileName, "*.sovel");
    // The dialog picks a directory, the storage folder, starting from the root.
    directory_select_window->setPropertyV(WSNselectDir, 1);
    directory_select_window->setPropertyV(WSNtitleString, "Select directory for local storage");
    directory_select_window->setPropertyV(WSNx, 268);
    directory_select_window->setPropertyV(WSNy, 82);
    directory_select_window->setPropertyV(WSNwidth, 476);
    directory_select_window->setPropertyV(WSNheight, 549);

    mainwindow_server_socket = new WSCvssocket(main_window, "mainwindow_server_socket");
    mainwindow_server_socket->initialize();
    mainwindow_server_socket->setPropertyV(WSNname, "mainwindow_server_socket");
    mainwindow_server_socket->setPropertyV(WSNport, 8000);  // replaced at Connect
    // The socket's own deadlines: a request is read ahead whole before it is served.
    mainwindow_server_socket->setPropertyV(WSNtimeout, 0);
    mainwindow_server_socket->setPropertyV(WSNvis, 1);
    mainwindow_server_socket->setPropertyV(WSNx, 220);
    mainwindow_server_socket->setPropertyV(WSNy, 79);
    // Each accepted connection runs server_socket_activate, which reads and serves one request.
    mainwindow_server_socket->addProcedureV("server_socket_activate", "server_socket_activate",
                                            server_socket_activate, WSEV_ACTIVATE);

    // Shown only now, once every child exists.
    main_window->setVisible(1);
    return main_window;
}
