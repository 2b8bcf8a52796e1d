// The shared message box and the file selection dialog.

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "toolkit/dialog_peers.h"
#include "toolkit/peers.h"
#include "toolkit/windows.h"

namespace {

using wsi::contains;

// Wraps a QMessageBox that is application-modal, shows plain text and has no icon. Button names
// map to its standard buttons.
class MessageBoxPeer : public wsi::DialogPeer {
  public:
    explicit MessageBoxPeer(WSCbase* owner) : wsi::DialogPeer(owner, new QMessageBox()) {
        box()->setWindowModality(Qt::ApplicationModal);
        box()->setIcon(QMessageBox::NoIcon);
        box()->setTextFormat(Qt::PlainText);
    }
    QMessageBox* box() const { return static_cast<QMessageBox*>(widget()); }

    // Any name other than WSNok or WSNno maps to Cancel. The current button set is read, one flag
    // is changed and the set is written back, so the other buttons are kept.
    void showButton(std::string_view name, bool shown) override {
        QMessageBox::StandardButton which = name == WSNok   ? QMessageBox::Ok
                                            : name == WSNno ? QMessageBox::No
                                                            : QMessageBox::Cancel;
        QMessageBox::StandardButtons buttons = box()->standardButtons();
        buttons.setFlag(which, shown);
        box()->setStandardButtons(buttons);
    }
    // Uses the same name mapping as showButton. The result is null when the box lacks that
    // standard button.
    QPushButton* button(std::string_view name) const override {
        QMessageBox::StandardButton which = name == WSNok   ? QMessageBox::Ok
                                            : name == WSNno ? QMessageBox::No
                                                            : QMessageBox::Cancel;
        return qobject_cast<QPushButton*>(box()->button(which));
    }
};

// Wraps a QFileDialog. It is kept non-native so that exec() blocks and the dialog follows the
// application's palette.
class FileSelectPeer : public wsi::DialogPeer {
  public:
    explicit FileSelectPeer(WSCbase* owner) : wsi::DialogPeer(owner, new QFileDialog()) {
        // Native and portal dialogs may be asynchronous and ignore palettes.
        dialog()->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    QFileDialog* dialog() const { return static_cast<QFileDialog*>(widget()); }
};

// The extra property names each dialog accepts beyond WSCbaseDialog; acceptsProperty checks these
// first.
constexpr std::string_view message_properties[] = {WSNlabelString};
constexpr std::string_view file_properties[] = {WSNdirName, WSNmaskFileName, WSNselectDir};

}  // namespace

// ---- WSCmessageDialog ----

WSCmessageDialog::WSCmessageDialog(WSCbase* parent, const char* instance_name)
    : WSCbaseDialog(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCmessageDialog::createPeer() {
    return std::make_unique<MessageBoxPeer>(this);
}

bool WSCmessageDialog::acceptsProperty(std::string_view name) const {
    return contains(message_properties, name) || WSCbaseDialog::acceptsProperty(name);
}

bool WSCmessageDialog::isKindOf(std::string_view name) const {
    return name == "WSCmessageDialog" || WSCbaseDialog::isKindOf(name);
}

void WSCmessageDialog::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<MessageBoxPeer*>(this->peer());
    if (name == WSNlabelString) {
        peer->box()->setText(wsi::to_qstring(value.getText()));
    } else {
        WSCbaseDialog::propertyChanged(name, value);
    }
}

// Under the test hook, the text is recorded and the dialog reports OK without showing. Otherwise
// the result is 1 only when OK was clicked; No, Cancel or closing the box gives 0.
long WSCmessageDialog::popup() {
    auto* peer = static_cast<MessageBoxPeer*>(this->peer());
    wsi::TestHooks& hooks = wsi::test_hooks();
    if (hooks.answer_message_boxes) {
        hooks.message_box_texts.push_back(storedProperty(WSNlabelString).getText());
        setStatus(1);
        return 1;
    }
    // Qt refuses a recursive exec() anyway; returning at once keeps the bound explicit.
    if (peer->box()->isVisible()) {
        return 0;
    }
    // A WSNdefaultPosition of 1 centres the box on the primary screen's available area. Example:
    // with an area of 1920x1040 at the origin and a hint of 400x200, the top-left goes to
    // (959,519) - (200,100) = (759,419).
    if (storedProperty(WSNdefaultPosition).getLong() == 1) {
        peer->box()->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            QSize size = peer->box()->sizeHint();
            peer->box()->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    peer->box()->exec();
    // exec() runs a nested event loop, and the dialog object may be destroyed during it. If so, no
    // member is touched and the result is 0.
    if (!wsi::is_live(this)) {
        return 0;
    }
    QAbstractButton* clicked = peer->box()->clickedButton();
    long status = clicked != nullptr && clicked == peer->box()->button(QMessageBox::Ok) ? 1 : 0;
    setStatus(status);
    return status;
}

// Creates the shared dialog on first use, and again if the previous one was destroyed. Calling it
// before the toolkit starts is fatal. Each new dialog shows only the OK button.
WSCmessageDialog* WSGIappMessageDialog() {
    static WSCmessageDialog* shared = nullptr;
    if (shared == nullptr || !wsi::is_live(shared)) {
        if (!wsi::started()) {
            wsi::fatal("the message dialog is used before the toolkit has started");
        }
        shared = new WSCmessageDialog(nullptr, "WSGIappMessageDialog");
        shared->initialize();
        shared->setProperty(WSNok, 1);
        shared->setProperty(WSNno, 0);
        shared->setProperty(WSNcancel, 0);
    }
    return shared;
}

// ---- WSCfileSelect ----

WSCfileSelect::WSCfileSelect(WSCbase* parent, const char* instance_name)
    : WSCbaseDialog(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCfileSelect::createPeer() {
    return std::make_unique<FileSelectPeer>(this);
}

bool WSCfileSelect::acceptsProperty(std::string_view name) const {
    return contains(file_properties, name) || WSCbaseDialog::acceptsProperty(name);
}

bool WSCfileSelect::isKindOf(std::string_view name) const {
    return name == "WSCfileSelect" || WSCbaseDialog::isKindOf(name);
}

void WSCfileSelect::propertyChanged(std::string_view name, const WSCvariant& value) {
    QFileDialog* dialog = static_cast<FileSelectPeer*>(peer())->dialog();
    if (name == WSNdirName) {
        dialog->setDirectory(wsi::to_qstring(value.getText()));
    } else if (name == WSNmaskFileName) {
        dialog->setNameFilter(wsi::to_qstring(value.getText()));
    } else if (name == WSNselectDir) {
        bool directories = value.getLong() != 0;
        dialog->setFileMode(directories ? QFileDialog::Directory : QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::ShowDirsOnly, directories);
    } else if (name == WSNok || name == WSNno || name == WSNcancel) {
        // The file dialog has its own buttons.
    } else {
        WSCbaseDialog::propertyChanged(name, value);
    }
}

// The test hook is single-use: it is cleared on use, so the next popup shows the real dialog.
long WSCfileSelect::popup() {
    wsi::TestHooks& hooks = wsi::test_hooks();
    if (hooks.file_select_pending) {
        hooks.file_select_pending = false;
        file_name_ = hooks.file_select_name;
        setStatus(hooks.file_select_status);
        return hooks.file_select_status;
    }
    QFileDialog* dialog = static_cast<FileSelectPeer*>(peer())->dialog();
    if (dialog->isVisible()) {
        return 0;
    }
    int result = dialog->exec();
    if (!wsi::is_live(this)) {
        return 0;
    }
    // value(0) gives an empty string when nothing is selected. The dialog's current directory is
    // then used, so file_name_ always gets a path, even on cancel; the status tells whether the
    // dialog was accepted.
    QString chosen = dialog->selectedFiles().value(0);
    if (chosen.isEmpty()) {
        chosen = dialog->directory().absolutePath();
    }
    file_name_ = wsi::to_bytes(chosen);
    long status = result == QDialog::Accepted ? 1 : 0;
    setStatus(status);
    return status;
}

// Returns the name stored by the last popup, whether that popup was accepted or not.
WSCstring WSCfileSelect::getFileName() const {
    return file_name_;
}
