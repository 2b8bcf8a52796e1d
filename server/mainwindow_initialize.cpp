/*
 * Registers and implements the main window's initialise procedure, which also uses the blue colour
 * helper on the window and on every child it finds.
 */
#include <cstdlib>
#include <ctime>

#include "server/main_window.h"
#include "server/procedures.h"

namespace {
// Makes the procedure known by the name that main_window.cpp binds to the window's initialise
// event.
WSCfunctionRegister registration("mainwindow_initialize", mainwindow_initialize);
}  // namespace

void blue(WSCbase* widget) {
    widget->setProperty(WSNforeColor, "#000000");
    widget->setProperty(WSNtopShadowColor, "#CBDDff");
    widget->setProperty(WSNbottomShadowColor, "#0B1D3A");
    widget->setProperty(WSNselectColor, "#244344");
    widget->setProperty(WSNselectForeColor, "#ffffff");
    widget->setProperty(WSNworkBackColor, "#CADBCF");
    widget->setProperty(WSNbarShadowColor, "#0B1D3A");
    // A WSCvkslabel is also a WSCvifield, so it is tested first.
    if (widget->isA("WSCvkslabel")) {
        widget->setProperty(WSNbackColor, "#ABBDDA");
    } else if (widget->isA("WSCvifield")) {
        widget->setProperty(WSNbackColor, "#80AA9F");
    } else {
        widget->setProperty(WSNbackColor, "#ABBDDA");
    }
}

void mainwindow_initialize(WSCbase* window) {
    long argc = WSGIappDev()->getArgc();
    char** argv = WSGIappDev()->getArgv();
    if (argc > 1)
        mainwindow_localstorage_input->setProperty(WSNlabelString, argv[1]);
    // Both fields are set before Connect runs, since it reads them: for example, the arguments
    // /data 6120 set storage /data and port 6120 and start listening at once, while a single
    // argument sets only the storage.
    if (argc > 2) {
        mainwindow_port_input->setProperty(WSNlabelString, argv[2]);
        mainwindow_connect_button->execProcedure(WSEV_ACTIVATE);
    }

    blue(window);
    WSClistData children;
    window->getAllChildren(children);
    for (WSCbase* child : children)
        blue(child);

    // The only seeding: every project hash the server draws comes from this sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}
