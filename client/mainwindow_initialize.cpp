/*
 * Reads the configuration into the global configuration object and copies its host, port, project
 * name, user name and colour into the main window's inputs, then applies the colours.
 */
#include <string>

#include "client/colors.h"
#include "client/configuration.h"
#include "client/mainwindow.h"
#include "toolkit/WS.h"

// Empty texts, zero numbers and no projects until mainwindow_initialize reads the file.
class configuration configuration;

void mainwindow_initialize(WSCbase*) {
    configuration.read();
    mainwindow_host_input->setProperty(WSNlabelString, WSCvariant(configuration.host));
    // The port number is shown as its decimal text, so 8080 becomes "8080".
    mainwindow_port_input->setProperty(WSNlabelString,
                                       WSCvariant(std::to_string(configuration.port)));
    mainwindow_project_input->setProperty(WSNlabelString, WSCvariant(configuration.project_name));
    mainwindow_user_input->setProperty(WSNlabelString, WSCvariant(configuration.user_name));
    mainwindow_color_option->setProperty(WSNvalue, WSCvariant(configuration.color));
    change_colors();
}

static WSCfunctionRegister op("mainwindow_initialize", mainwindow_initialize);
