#pragma once
// Peers shared by the dialog classes. Internal.

#include <string_view>

#include <QDialog>
#include <QEventLoop>
#include <QPushButton>

#include "toolkit/peers.h"

namespace wsi {

class DialogPeer : public WidgetPeer {
  public:
    DialogPeer(WSCbase* owner, QDialog* dialog);
    // Shows or hides the OK (WSNok), NO (WSNno) or Cancel (WSNcancel) button.
    virtual void showButton(std::string_view name, bool shown) {
        (void)name;
        (void)shown;
    }
    // The OK / NO / Cancel push button, or null when the dialog has none of its own.
    virtual QPushButton* button(std::string_view name) const;
    // The loop of a running popup(), or null.
    QEventLoop* popup_loop = nullptr;
};

}  // namespace wsi
