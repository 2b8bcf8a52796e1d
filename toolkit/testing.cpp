/*
 * Test helpers that drive the toolkit as a user would and steer its test hooks. Widget actions
 * reach the Qt widget behind an object's peer through clicks, key events or the signals a user's
 * choice would raise, so disabled widgets refuse them. The other helpers set or read fields of
 * wsi::test_hooks(), which finish() resets to defaults after teardown. process_events and
 * process_events_until let queued work run between the steps of a test.
 */
#include "toolkit/testing.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>

#include "toolkit/dialog_peers.h"
#include "toolkit/host_lookup.h"
#include "toolkit/peers.h"

namespace {

// sendEvent delivers synchronously, so the widget has handled both press and release when this
// returns.
void send_key(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

}  // namespace

namespace wstest {

int start(int argc, char** argv) {
    return wsi::start(argc, argv);
}

void finish() {
    // Every hook then goes back to its defaults, so no answer, replacement or count leaks into the
    // next test.
    wsi::teardown();
    wsi::test_hooks() = wsi::TestHooks();
}

void process_events(int milliseconds) {
    // Zero or less handles only what is already queued, in one pass; otherwise a local loop runs
    // until a single-shot timer quits it.
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (loop.exec() < 0) {
        // Qt refuses to run the loop once QCoreApplication::exit was called outside the program's
        // own loop; every later wait would then end without events. Said once, for the test.
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr,
                         "wstest: the event loop no longer runs: QCoreApplication::exit "
                         "was called outside the program's event loop\n");
        }
    }
}

bool process_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    for (;;) {
        // done is checked before the deadline, so a condition already true returns true even with
        // a zero limit.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // Slices last 1 to 10 ms, so the call returns soon after done turns true; with 25 ms left
        // the slice is 10, with 3 ms left it is 3, and never 0, which would take the single-pass
        // branch.
        process_events(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 10)));
    }
}

void click(WSCbase* button_or_toggle) {
    if (auto* button = wsi::widget_of<QAbstractButton>(button_or_toggle)) {
        button->click();  // does nothing while the button is insensitive
    }
}

// Selects the whole text, then types: the first key replaces the selection, every key is one
// user edit. Keys reach the widget as key events, so read-only and insensitive fields refuse them.
void type_text(WSCbase* input_or_text_field, const std::string& utf8) {
    QWidget* widget = input_or_text_field->peer()->widget();
    // Fields that are disabled get no selection, matching their refusal of the keys that follow.
    if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && line->isEnabled()) {
        line->selectAll();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget);
               text != nullptr && text->isEnabled()) {
        text->selectAll();
    }
    QString characters = wsi::to_qstring(utf8);
    if (characters.isEmpty()) {
        // An empty string sends one Backspace, which erases the selection made above.
        send_key(widget, Qt::Key_Backspace, QString());
        return;
    }
    for (qsizetype i = 0; i < characters.size(); ++i) {
        QString character(characters[i]);
        // A surrogate pair travels as one key event, so a character outside the basic plane
        // arrives whole; a lone high surrogate at the end goes alone.
        if (characters[i].isHighSurrogate() && i + 1 < characters.size()) {
            character += characters[++i];
        }
        if (character == QLatin1String("\n")) {
            // A newline becomes the Return key with the text a keyboard sends for it.
            send_key(widget, Qt::Key_Return, QStringLiteral("\r"));
        } else {
            send_key(widget, Qt::Key_unknown, character);
        }
    }
}

void choose_item(WSCoption* option, int index) {
    auto* combo = wsi::widget_of<QComboBox>(option);
    // Indexes out of range and disabled combos are ignored, as a user could not pick them.
    if (combo == nullptr || !combo->isEnabled() || index < 0 || index >= combo->count()) {
        return;
    }
    // What the popup does when the user picks an item.
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not raise activated, which Qt emits only for a user's choice.
    emit combo->activated(index);
}

void choose_tab(WSCindexForm* form, int page) {
    // The form's first QTabBar child is taken; without one there is nothing to choose.
    QTabBar* bar = form->peer()->widget()->findChild<QTabBar*>();
    if (bar == nullptr || !bar->isEnabled() || page < 0 || page >= bar->count()) {
        return;
    }
    // A click emits tabBarClicked while the old tab is current, then currentChanged.
    emit bar->tabBarClicked(page);
    bar->setCurrentIndex(page);
}

void click_row(WSClist* list, int row) {
    list->clickRow(row);
}

void toggle_item(WSCradioGroup* group, int item) {
    // Goes through click, so an insensitive item stays as it is.
    click(group->getItem(item));
}

void press_ok(WSCbase* dialog) {
    // dynamic_cast makes objects whose peer is not a dialog peer do nothing.
    auto* peer = dynamic_cast<wsi::DialogPeer*>(dialog->peer());
    if (peer != nullptr && peer->button(WSNok) != nullptr) {
        peer->button(WSNok)->click();
    }
}

void press_cancel(WSCbase* dialog) {
    auto* peer = dynamic_cast<wsi::DialogPeer*>(dialog->peer());
    if (peer != nullptr && peer->button(WSNcancel) != nullptr) {
        peer->button(WSNcancel)->click();
    }
}

void answer_message_boxes(bool on) {
    wsi::test_hooks().answer_message_boxes = on;
}

std::vector<std::string> message_box_texts() {
    // Returns a copy, so a later clear does not empty a vector already returned.
    return wsi::test_hooks().message_box_texts;
}

void clear_message_box_texts() {
    wsi::test_hooks().message_box_texts.clear();
}

void pause_client_connects(std::function<void(int descriptor)> pause) {
    // connect_once runs this with the descriptor right after the non-blocking connect starts,
    // before the handshake's outcome is polled.
    wsi::test_hooks().connect_pending = std::move(pause);
}

void replace_name_resolver(
    std::function<std::vector<std::string>(const std::string& name)> resolve) {
    wsi::test_hooks().resolve_name = std::move(resolve);
}

int name_lookups() {
    // A count kept in the hooks, reset to its default by finish; the running count below comes
    // from wsi and is not reset there.
    return wsi::test_hooks().name_lookups;
}

int name_lookups_running() {
    return wsi::name_lookups_running();
}

void answer_file_select(int status, const std::string& name) {
    // Arms an answer for a file selection: the pending flag together with the status and name to
    // give.
    wsi::TestHooks& hooks = wsi::test_hooks();
    hooks.file_select_pending = true;
    hooks.file_select_status = status;
    hooks.file_select_name = name;
}

int exit_requests() {
    return wsi::test_hooks().exit_requests;
}

bool save_screenshot(WSCbase* window, const std::string& png_path, bool with_dialogs) {
    QWidget* widget =
        window != nullptr && window->peer() != nullptr ? window->peer()->widget() : nullptr;
    // False without a window, peer or widget; otherwise the result of writing the PNG.
    if (widget == nullptr) {
        return false;
    }
    QPixmap picture = widget->grab();
    if (with_dialogs) {
        // Each visible dialog of the window is painted where it stands on the screen, with a thin
        // frame in place of the window manager's.
        QPainter painter(&picture);
        // Dialogs are placed relative to the window's global origin: a window at (100,50) and a
        // dialog at (160,90) draw it at (60,40).
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        // Only direct child dialogs are painted, and hidden ones are skipped.
        for (QDialog* dialog : widget->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
            if (!dialog->isVisible()) {
                continue;
            }
            const QPoint place = dialog->mapToGlobal(QPoint(0, 0)) - origin;
            painter.drawPixmap(place, dialog->grab());
            painter.setPen(dialog->palette().color(QPalette::Dark));
            // Moving the top-left corner out by one pixel makes the outline fall one pixel outside
            // the dialog's picture on every side.
            painter.drawRect(QRect(place, dialog->size()).adjusted(-1, -1, 0, 0));
        }
    }
    return picture.save(wsi::to_qstring(png_path), "PNG");
}

}  // namespace wstest
