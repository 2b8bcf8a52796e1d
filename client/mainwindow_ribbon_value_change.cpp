/*
 * When the ribbon's page changes, page 3 shrinks the ribbon to its tab row, 30 pixels high, and
 * any other page sets it to 150; the lower form's top anchor follows so the form starts right
 * below.
 */
#include "client/mainwindow.h"
#include "toolkit/WS.h"

namespace {
constexpr long hide_ribbon_page = 3;
constexpr long hidden_height = 30;  // the row of page tabs only
constexpr long shown_height = 150;
}  // namespace

void mainwindow_ribbon_value_change(WSCbase* ribbon) {
    const long page = ribbon->getProperty(WSNvalue);
    const long height = page == hide_ribbon_page ? hidden_height : shown_height;
    ribbon->setProperty(WSNheight, WSCvariant(height));
    mainwindow_lower_form->setProperty(WSNanchorTop, WSCvariant(height));
}

static WSCfunctionRegister op("mainwindow_ribbon_value_change", mainwindow_ribbon_value_change);
