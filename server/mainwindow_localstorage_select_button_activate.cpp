/*
 * Handles the Select button: popup blocks until the dialog closes, the name is traced whatever the
 * outcome, and only status 1 copies it into the storage field.
 */
#include "server/main_window.h"
#include "server/procedures.h"

namespace {
WSCfunctionRegister registration("mainwindow_localstorage_select_button_activate",
                                 mainwindow_localstorage_select_button_activate);
}  // namespace

void mainwindow_localstorage_select_button_activate(WSCbase*) {
    long status = directory_select_window->popup();
    WSCstring name = directory_select_window->getFileName();
    WSGFtrace("%s\n", name.getString());
    if (status == 1)
        mainwindow_localstorage_input->setProperty(WSNlabelString, name);
}
