#include <cstdio>
#include <cstdlib>

#include "server/local_storage.h"
#include "server/main_window.h"
#include "server/procedures.h"

namespace {
WSCfunctionRegister registration("connect_button_activate", connect_button_activate);
}  // namespace

void connect_button_activate(WSCbase* button) {
    // The leading decimal number of the text; a text without one gives 0.
    long port = std::strtol(mainwindow_port_input->getString(), nullptr, 10);
    if (port <= 0)
        return;

    // One server per storage folder: two would each write back what they read and lose each
    // other's changes. The lock is held while this server listens, which it does until it ends.
    LocalStorage storage;
    if (!storage.lock_directory())
        return;
    // What servers killed in the middle of a change left, here and beside the projects' links.
    storage.remove_temporary_files();
    // A port above 65535 is not listened on, and the line below says so.
    mainwindow_server_socket->setProperty(WSNport, port);
    mainwindow_server_socket->setProperty(WSNrunning, 1);
    // The controls stay sensitive when nothing listens, so the window claims no server.
    if (!static_cast<bool>(mainwindow_server_socket->getProperty(WSNrunning))) {
        std::fprintf(stderr, "sovel_server: cannot listen on port %ld: %s\n", port,
                     mainwindow_server_socket->getErrorString());
        WSGFunlockFolder();
        return;
    }
    LocalStorage::keep_directory();

    button->setProperty(WSNdet, 0);
    mainwindow_port_input->setProperty(WSNdet, 0);
    mainwindow_localstorage_input->setProperty(WSNdet, 0);
    mainwindow_localstorage_select_button->setProperty(WSNdet, 0);
}
