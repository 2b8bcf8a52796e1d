#include "client/mainwindow.h"
#include "client/update_controller.h"
#include "toolkit/WS.h"

// The user turned the viewer to another page: a stale page is rebuilt now.
void mainwindow_topic_viewer_index_form_change(WSCbase*) {
    update_topic_viewer_page(mainwindow_topic_viewer_index_form->getProperty(WSNvalue));
}

static WSCfunctionRegister op("mainwindow_topic_viewer_index_form_change",
                              mainwindow_topic_viewer_index_form_change);
