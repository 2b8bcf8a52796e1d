#include "client/client_protocol.h"
#include "client/client_state.h"
#include "toolkit/WS.h"

// The temperature filter changed: the index is rebuilt under it. send_protocol_processing is
// false here, so the reselection may move selected_topic to the topic at the remembered row.
void mainwindow_view_temperture_checkboxgroup_change(WSCbase*) {
    expose_index(&sovel_project);
}

static WSCfunctionRegister op("mainwindow_view_temperture_checkboxgroup_change",
                              mainwindow_view_temperture_checkboxgroup_change);
