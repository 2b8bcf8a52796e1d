/*
 * Implements main windows and OK/NO/Cancel dialogs over Qt widgets held in peers. Property writes
 * reach propertyChanged, which applies them to the widget. A main window asks the program to exit
 * when it goes from visible to hidden with WSNexit 1. Dialog buttons, Escape and the close button
 * call pressOk, pressNo or pressCancel, which set the status and run the activate procedures.
 * popup waits in a nested QEventLoop kept in the peer's popup_loop, and propertyChanged quits that
 * loop once the dialog is hidden.
 */
#include "toolkit/windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "toolkit/dialog_peers.h"
#include "toolkit/peers.h"

namespace {

using wsi::contains;

// Properties a main window takes on top of those WSCbase accepts.
constexpr std::string_view window_properties[] = {WSNtitleString, WSNexit, WSNtitleBar,
                                                  WSNbackPixmap, WSNindicatorOn};

// Properties a dialog takes on top of those WSCbase accepts.
constexpr std::string_view dialog_properties[] = {WSNtitleString, WSNok, WSNno, WSNcancel,
                                                  WSNdefaultPosition};

class MainWindowWidget : public QWidget {
  public:
    explicit MainWindowWidget(WSCbase* owner) : owner_(owner) { setAutoFillBackground(true); }
    QPixmap back_pixmap;

  protected:
    // A close from the window manager hides the window through the layer, so the visibility
    // procedures and the exit rule run exactly as for a program's hide.
    void closeEvent(QCloseEvent* event) override {
        // Skipped while the owner is being destroyed, and when the window is already hidden, so a
        // hide made through the layer is not run a second time.
        if (!WSCbaseAccess::destroying(owner_) && WSCbaseAccess::visibleFlag(owner_)) {
            owner_->setProperty(WSNvis, 0);
        }
        event->accept();
    }
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        // Drawn after the default painting and tiled over the whole widget; a null pixmap leaves
        // the back colour.
        if (!back_pixmap.isNull()) {
            QPainter painter(this);
            painter.drawTiledPixmap(rect(), back_pixmap);
        }
    }

  private:
    WSCbase* owner_;
};

// Looked up as given, then in the working directory, then beside the executable.
QPixmap load_pixmap(const std::string& name) {
    QString path = wsi::to_qstring(name);
    // An empty name gives a null pixmap, which paintEvent skips.
    if (path.isEmpty()) {
        return QPixmap();
    }
    QFileInfo info(path);
    if (info.isAbsolute()) {
        return QPixmap(path);
    }
    QString in_working = QDir::current().filePath(path);
    if (QFileInfo::exists(in_working)) {
        return QPixmap(in_working);
    }
    // The last place tried. When the file is missing here too, the result is a null pixmap.
    return QPixmap(QDir(QCoreApplication::applicationDirPath()).filePath(path));
}

// A dialog whose OK / NO / Cancel buttons run the layer's sequences.
class DialogWidget : public QDialog {
  public:
    explicit DialogWidget(WSCbaseDialog* owner) : owner_(owner) {
        // Non-modal by default; popup sets application modality only while it waits.
        setModal(false);
        setAutoFillBackground(true);
        ok = make_button("OK");
        no = make_button("NO");
        cancel = make_button("Cancel");
    }
    QPushButton* ok;
    QPushButton* no;
    QPushButton* cancel;

  protected:
    // Escape and the window's close button arrive here.
    void reject() override {
        // QDialog::reject is not called, so the dialog is hidden only by pressCancel's
        // setVisible(false). A dying owner is not touched.
        if (!WSCbaseAccess::destroying(owner_)) {
            owner_->pressCancel();
        }
    }
    // Return presses no button.
    void keyPressEvent(QKeyEvent* event) override {
        // Swallowed so that QDialog's default-button handling cannot click anything.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

  private:
    QPushButton* make_button(const char* label) {
        auto* button = new QPushButton(QString::fromLatin1(label), this);
        // With no default or auto-default button, Return has nothing to press.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    WSCbaseDialog* owner_;
};

class ButtonDialogPeer : public wsi::DialogPeer {
  public:
    explicit ButtonDialogPeer(WSCbaseDialog* owner)
        : wsi::DialogPeer(owner, new DialogWidget(owner)) {
        QObject::connect(dialog()->ok, &QPushButton::clicked, context(),
                         [owner] { owner->pressOk(); });
        QObject::connect(dialog()->no, &QPushButton::clicked, context(),
                         [owner] { owner->pressNo(); });
        QObject::connect(dialog()->cancel, &QPushButton::clicked, context(),
                         [owner] { owner->pressCancel(); });
    }
    DialogWidget* dialog() const { return static_cast<DialogWidget*>(widget()); }

    void showButton(std::string_view name, bool shown) override {
        QPushButton* button = name == WSNok   ? dialog()->ok
                              : name == WSNno ? dialog()->no
                                              : dialog()->cancel;
        button->setVisible(shown);
        // Re-lays out the row so that the remaining buttons stay centred.
        resized(dialog()->width(), dialog()->height());
    }
    QPushButton* button(std::string_view name) const override {
        return name == WSNok ? dialog()->ok : name == WSNno ? dialog()->no : dialog()->cancel;
    }
    // The buttons share the bottom 40 pixels, centred, above the content.
    void resized(int width, int height) override {
        QPushButton* buttons[] = {dialog()->ok, dialog()->no, dialog()->cancel};
        int shown = 0;
        for (QPushButton* button : buttons) {
            shown += button->isVisibleTo(dialog()) ? 1 : 0;
        }
        // Each button is 80 wide with a 10 pixel gap. With three shown at width 400 the row is
        // 3*90-10 = 260 wide, so x starts at (400-260)/2 = 70 and the buttons sit at 70, 160 and
        // 250.
        int x = (width - (shown * 90 - 10)) / 2;
        for (QPushButton* button : buttons) {
            if (button->isVisibleTo(dialog())) {
                // Placed 34 pixels above the bottom edge. raise keeps the buttons above content
                // widgets that overlap them.
                button->setGeometry(x, height - 34, 80, 28);
                button->raise();
                x += 90;
            }
        }
    }
};

}  // namespace

namespace wsi {

DialogPeer::DialogPeer(WSCbase* owner, QDialog* dialog) : WidgetPeer(owner, dialog) {}

QPushButton* DialogPeer::button(std::string_view name) const {
    (void)name;
    // Default for dialog peers without buttons; ButtonDialogPeer returns its own.
    return nullptr;
}

}  // namespace wsi

// ---- WSCmainWindow ----

WSCmainWindow::WSCmainWindow(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCmainWindow::createPeer() {
    return std::make_unique<wsi::WidgetPeer>(this, new MainWindowWidget(this));
}

bool WSCmainWindow::acceptsProperty(std::string_view name) const {
    return contains(window_properties, name) || WSCbase::acceptsProperty(name);
}

bool WSCmainWindow::isKindOf(std::string_view name) const {
    return name == "WSCmainWindow" || WSCbase::isKindOf(name);
}

void WSCmainWindow::initializeDefaults() {
    storeProperty(WSNexit, 1);
    storeProperty(WSNwidth, 800);
    storeProperty(WSNheight, 600);
}

void WSCmainWindow::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* window = wsi::widget_of<MainWindowWidget>(this);
    if (name == WSNvis) {
        bool was_visible = getVisible();
        WSCbase::propertyChanged(name, value);
        // Only a change from visible to hidden counts, so setting WSNvis 0 on a window that is
        // already hidden requests no exit.
        if (was_visible && !getVisible() && storedProperty(WSNexit).getLong() == 1) {
            wsi::request_exit();
        }
    } else if (name == WSNtitleString) {
        window->setWindowTitle(wsi::to_qstring(value.getText()));
    } else if (name == WSNtitleBar) {
        // Only 6 gives a frameless window; any other value restores a normal framed one.
        bool bare = value.getLong() == 6;
        window->setWindowFlags(bare ? Qt::SplashScreen | Qt::FramelessWindowHint : Qt::Window);
        // Re-applies the visibility the layer holds.
        window->setVisible(getVisible());  // changing the flags hides a window
    } else if (name == WSNbackPixmap) {
        window->back_pixmap = load_pixmap(value.getText());
        window->update();
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

// ---- WSCbaseDialog ----

WSCbaseDialog::WSCbaseDialog(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCbaseDialog::createPeer() {
    return std::make_unique<ButtonDialogPeer>(this);
}

bool WSCbaseDialog::acceptsProperty(std::string_view name) const {
    return contains(dialog_properties, name) || WSCbase::acceptsProperty(name);
}

bool WSCbaseDialog::isKindOf(std::string_view name) const {
    return name == "WSCbaseDialog" || WSCbase::isKindOf(name);
}

void WSCbaseDialog::initializeDefaults() {
    storeProperty(WSNok, 1);
    storeProperty(WSNno, 1);
    storeProperty(WSNcancel, 1);
    storeProperty(WSNwidth, 400);
    storeProperty(WSNheight, 300);
}

void WSCbaseDialog::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<wsi::DialogPeer*>(this->peer());
    if (name == WSNok || name == WSNno || name == WSNcancel) {
        peer->showButton(name, value.getLong() != 0);
    } else if (name == WSNtitleString) {
        peer->widget()->setWindowTitle(wsi::to_qstring(value.getText()));
    } else if (name == WSNvis) {
        WSCbase::propertyChanged(name, value);
        // Ends a waiting popup however the dialog was hidden: Cancel, OK inside popup, or a
        // program's hide.
        if (!getVisible() && peer->popup_loop != nullptr) {
            peer->popup_loop->quit();
        }
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

void WSCbaseDialog::pressOk() {
    auto* peer = static_cast<wsi::DialogPeer*>(this->peer());
    // Set before the procedures run, so they can read it through getStatus.
    status_ = 1;
    execProcedure(WSEV_ACTIVATE);
    if (peer->popup_loop != nullptr) {
        // Hiding quits popup's loop, so popup returns 1. Outside popup the dialog stays open and
        // the status goes back to 0, unless the procedures hid it, in which case it stays 1.
        setVisible(false);  // a modal popup ends with its OK
    } else if (getVisible()) {
        status_ = 0;
    }
}

void WSCbaseDialog::pressNo() {
    status_ = 2;
    execProcedure(WSEV_ACTIVATE);
}

void WSCbaseDialog::pressCancel() {
    status_ = 0;
    execProcedure(WSEV_ACTIVATE);
    // Hides after the procedures, so inside popup this quits the loop and popup returns 0.
    setVisible(false);
}

long WSCbaseDialog::popup() {
    auto* peer = static_cast<wsi::DialogPeer*>(this->peer());
    if (peer->popup_loop != nullptr) {
        // A second popup on an open dialog returns 0 at once instead of starting another loop.
        return 0;  // already open: waits never nest
    }
    QEventLoop loop;
    // propertyChanged reads this to find the loop to quit.
    peer->popup_loop = &loop;
    peer->widget()->setWindowModality(Qt::ApplicationModal);
    setVisible(true);
    // When the dialog did not become visible, there is no hide to end a loop, so the current
    // status is returned at once.
    if (getVisible()) {
        loop.exec();
    }
    // Cleared before returning, so a later popup can wait again.
    peer->popup_loop = nullptr;
    // The procedures may have destroyed the dialog during the loop; its widget is touched only
    // while it is still live.
    if (wsi::is_live(this) && peer->widget() != nullptr) {
        peer->widget()->setWindowModality(Qt::NonModal);
    }
    return status_;
}

// ---- WSCdialog ----

WSCdialog::WSCdialog(WSCbase* parent, const char* instance_name)
    : WSCbaseDialog(parent, instance_name) {}

bool WSCdialog::isKindOf(std::string_view name) const {
    return name == "WSCdialog" || WSCbaseDialog::isKindOf(name);
}
