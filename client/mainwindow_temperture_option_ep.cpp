#include "client/client_request.h"
#include "client/client_state.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

// The user chose a temperature for the shown topic: sent at once when it differs from the stored
// one. After a failed send the option keeps the chosen item until the viewer shows the topic
// again.
void mainwindow_temperture_option_ep(WSCbase* option) {
    const long value = option->getProperty(WSNvalue);
    auto found = sovel_project.topics.find(selected_topic);
    if (found == sovel_project.topics.end())
        return;
    if (found->second->temperture_value == value)
        return;
    send_change_request(message_change_temperture,
                        {static_cast<uint32_t>(selected_topic), static_cast<uint32_t>(value)},
                        nullptr);
}

static WSCfunctionRegister op("mainwindow_temperture_option_ep", mainwindow_temperture_option_ep);
