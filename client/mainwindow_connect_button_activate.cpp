#include <cstdlib>
#include <string>

#include "client/browsing.h"
#include "client/client_state.h"
#include "client/configuration.h"
#include "client/expose_message.h"
#include "client/mainwindow.h"
#include "client/shown_project.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

namespace {

// The port text's leading number, as "%ld" reads it; 0 without one.
long read_port(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

void mainwindow_connect_button_activate(WSCbase*) {
    const long port = read_port(mainwindow_port_input->getString().str());
    if (!valid_port(port)) {
        expose_message("Invalid port number.");
        return;
    }

    client_socket->setProperty(WSNip, mainwindow_host_input->getString().str());
    client_socket->setProperty(WSNport, port);
    // Another server or project: its topics must not be shown, nor its ids sent, under the
    // earlier project's name, also when its first get fails.
    if (request_address() != sovel_project_source) {
        empty_shown_project();
    }

    mainwindow_host_input->setProperty(WSNdet, false);
    mainwindow_port_input->setProperty(WSNdet, false);
    mainwindow_project_input->setProperty(WSNdet, false);
    mainwindow_connect_button->setProperty(WSNdet, false);
    mainwindow_disconnect_button->setProperty(WSNdet, true);

    update_timer->setProperty(WSNrunning, true);
    mainwindow_project_note->setProperty(WSNenableInput, true);
    mainwindow_project_note_protect = false;

    mainwindow_newtopic_type_option->setProperty(WSNdet, true);
    mainwindow_newtopic_type_option->setProperty(WSNvalue, 1);
    mainwindow_newtopic_temperture_option->setProperty(WSNdet, true);
    mainwindow_newtopic_name_input->setProperty(WSNdet, true);
    mainwindow_jump_input->setProperty(WSNdet, true);
    // Disconnect made Cancel insensitive; a new connection gives the panel its
    // Cancel back.
    mainwindow_newtopic_cancel_button->setProperty(WSNdet, true);

    update_timer_activate(update_timer);

    const std::string host = mainwindow_host_input->getString().str();
    const std::string project = mainwindow_project_input->getString().str();
    const std::string user = mainwindow_user_input->getString().str();
    if (!host.empty())
        configuration.host = host;
    if (!project.empty())
        configuration.project_name = project;
    if (!user.empty())
        configuration.user_name = user;
    const long stored_port = read_port(mainwindow_port_input->getString().str());
    if (valid_port(stored_port))
        configuration.port = static_cast<uint32_t>(stored_port);
    configuration.write();

    // Written after the file: a project seen for the first time reaches the file
    // with the next write.
    bookmark_list_cache = configuration.project_configurations[sovel_project.hash].bookmarks;
    update_bookmark_list();
}

static WSCfunctionRegister op("mainwindow_connect_button_activate",
                              mainwindow_connect_button_activate);
