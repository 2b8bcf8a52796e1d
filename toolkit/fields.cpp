// Input fields, display fields and multi-line text fields.
//
// Texts set by the program are remembered as bytes together with what the widget showed for
// them: QString cannot carry every byte sequence (invalid UTF-8, and a text field turns CR and
// CR LF into LF), and callers compare texts byte for byte.

#include <algorithm>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "toolkit/controls.h"
#include "toolkit/peers.h"

namespace {

using wsi::contains;

struct ProgramText {
    bool set = false;
    std::string bytes;
    QString shown;
};

class LineEditPeer : public wsi::WidgetPeer {
  public:
    explicit LineEditPeer(WSCbase* owner) : wsi::WidgetPeer(owner, new QLineEdit()) {
        // Only user edits emit textEdited; program sets run their procedures themselves.
        QObject::connect(edit(), &QLineEdit::textEdited, context(), [this, owner] {
            applyMaxLength();
            owner->execProcedure(WSEV_VALUE_CH);
        });
    }
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

    void setText(const std::string& bytes) {
        QString text = wsi::to_qstring(bytes);
        // The field shows a program's text whole, even one longer than the field takes from the
        // user: what is shown is then what getString gives (a port given on the command line).
        edit()->setMaxLength(std::max(max_length, static_cast<int>(text.size())));
        edit()->setText(text);
        program.set = true;
        program.bytes = bytes;
        program.shown = edit()->text();
    }
    std::string text() const {
        QString shown = edit()->text();
        if (program.set && shown == program.shown) {
            return program.bytes;
        }
        return wsi::to_bytes(shown);
    }
    // The user types up to max_length characters; a longer text shown stays whole, and the room
    // above max_length shrinks as the user shortens it.
    void applyMaxLength() {
        edit()->setMaxLength(std::max(max_length, static_cast<int>(edit()->text().size())));
    }
    // The read-only state recomputes the input-method attribute, so both are applied together.
    void applyInputState() {
        edit()->setReadOnly(read_only);
        edit()->setAttribute(Qt::WA_InputMethodEnabled, input_method && !read_only);
    }

    ProgramText program;
    bool read_only = false;
    bool input_method = true;
    int max_length = 32767;  // WSNmaxLength: the most characters the user can type
};

class TextEditPeer : public wsi::WidgetPeer {
  public:
    explicit TextEditPeer(WSCbase* owner) : wsi::WidgetPeer(owner, new QPlainTextEdit()) {
        QObject::connect(edit(), &QPlainTextEdit::textChanged, context(), [this, owner] {
            if (!setting_) {
                owner->execProcedure(WSEV_VALUE_CH);
            }
        });
    }
    QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }

    void setText(const std::string& bytes) {
        setting_ = true;
        edit()->setPlainText(wsi::to_qstring(bytes));
        setting_ = false;
        program.set = true;
        program.bytes = bytes;
        program.shown = edit()->document()->toRawText();
    }
    std::string text() const {
        QString shown = edit()->document()->toRawText();
        if (program.set && shown == program.shown) {
            return program.bytes;
        }
        shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return wsi::to_bytes(shown);
    }

    ProgramText program;
    bool display_only = false;
    bool enable_input = true;

  private:
    bool setting_ = false;
};

constexpr std::string_view input_properties[] = {WSNlabelString, WSNmaxLength, WSNenableFep};
constexpr std::string_view text_properties[] = {WSNlabelString, WSNdisplayOnly, WSNenableInput};

}  // namespace

// ---- WSCvifield ----

WSCvifield::WSCvifield(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvifield::createPeer() {
    return std::make_unique<LineEditPeer>(this);
}

bool WSCvifield::acceptsProperty(std::string_view name) const {
    return contains(input_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCvifield::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<LineEditPeer*>(this->peer());
    if (name == WSNlabelString) {
        peer->setText(value.getText());
        if (peer->read_only) {
            peer->edit()->setCursorPosition(0);  // a long text shows its start
        }
        // Runs also when the text is unchanged: callers rely on the procedure running.
        execProcedure(WSEV_VALUE_CH);
    } else if (name == WSNmaxLength) {
        long length = value.getLong();
        peer->max_length = length > 0 ? static_cast<int>(std::min(length, 32767L)) : 32767;
        peer->applyMaxLength();
    } else if (name == WSNenableFep) {
        peer->input_method = value.getLong() != 0;
        peer->applyInputState();
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCvifield::currentProperty(std::string_view name, WSCvariant& value) const {
    if (name == WSNlabelString) {
        value = getString();
        return true;
    }
    return WSCbase::currentProperty(name, value);
}

bool WSCvifield::isKindOf(std::string_view name) const {
    return name == "WSCvifield" || WSCbase::isKindOf(name);
}

WSCstring WSCvifield::getString() const {
    auto* peer = static_cast<const LineEditPeer*>(this->peer());
    return peer != nullptr ? WSCstring(peer->text()) : WSCstring();
}

// ---- WSCvkslabel ----

WSCvkslabel::WSCvkslabel(WSCbase* parent, const char* instance_name)
    : WSCvifield(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCvkslabel::createPeer() {
    auto peer = std::make_unique<LineEditPeer>(this);
    peer->read_only = true;
    peer->applyInputState();
    peer->edit()->setFrame(false);
    return peer;
}

bool WSCvkslabel::isKindOf(std::string_view name) const {
    return name == "WSCvkslabel" || WSCvifield::isKindOf(name);
}

// ---- WSCtextField ----

WSCtextField::WSCtextField(WSCbase* parent, const char* instance_name)
    : WSCbase(parent, instance_name) {}

std::unique_ptr<wsi::Peer> WSCtextField::createPeer() {
    return std::make_unique<TextEditPeer>(this);
}

bool WSCtextField::acceptsProperty(std::string_view name) const {
    return contains(text_properties, name) || WSCbase::acceptsProperty(name);
}

void WSCtextField::propertyChanged(std::string_view name, const WSCvariant& value) {
    auto* peer = static_cast<TextEditPeer*>(this->peer());
    if (name == WSNlabelString) {
        peer->setText(value.getText());
        execProcedure(WSEV_VALUE_CH);
    } else if (name == WSNdisplayOnly || name == WSNenableInput) {
        (name == WSNdisplayOnly ? peer->display_only : peer->enable_input) = value.getLong() != 0;
        peer->edit()->setReadOnly(peer->display_only || !peer->enable_input);
    } else {
        WSCbase::propertyChanged(name, value);
    }
}

bool WSCtextField::currentProperty(std::string_view name, WSCvariant& value) const {
    if (name == WSNlabelString) {
        value = getString();
        return true;
    }
    return WSCbase::currentProperty(name, value);
}

bool WSCtextField::isKindOf(std::string_view name) const {
    return name == "WSCtextField" || WSCbase::isKindOf(name);
}

WSCstring WSCtextField::getString() const {
    auto* peer = static_cast<const TextEditPeer*>(this->peer());
    return peer != nullptr ? WSCstring(peer->text()) : WSCstring();
}
