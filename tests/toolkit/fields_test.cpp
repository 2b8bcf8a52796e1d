// Input fields, display fields and multi-line text fields.

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "tests/toolkit/recorder.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

namespace toolkit_test {
namespace {

// Each test builds its fields in the window that WindowTest gives and checks the recorded
// procedure runs, each recorded as a kind, the object and the text it saw.
class FieldsTest : public WindowTest {};

// Setting the same text "7" twice gives two runs with "7", so the field does not compare the new
// text with the old one before running the value-change procedure.
TEST_F(FieldsTest, SettingTheTextRunsValueChangeOnceEvenWhenUnchanged) {
    auto* field = make<WSCvifield>(window, "field");
    field->addProcedureV("new_ep", "seen_text", seen_text, WSEV_VALUE_CH);
    field->setProperty(WSNlabelString, "7");
    field->setProperty(WSNlabelString, "7");
    field->setProperty(WSNlabelString, "12");
    EXPECT_EQ(runs(), (std::vector<Call>{
                          {"text", field, "7"}, {"text", field, "7"}, {"text", field, "12"}}));
}

TEST_F(FieldsTest, EveryUserEditRunsValueChangeOnceSeeingTheNewText) {
    auto* field = make<WSCvifield>(window, "field");
    field->setProperty(WSNlabelString, "6120");
    // The procedure is added after the initial text, so that set of "6120" is not among the
    // recorded runs.
    field->addProcedureV("new_ep", "seen_text", seen_text, WSEV_VALUE_CH);
    wstest::type_text(field, "7\xE6\x97\xA5");  // the first key replaces the whole text
    // Two runs for two keys: "7" replaces "6120", then the bytes after it arrive as one key, and
    // each run already sees the text as it is after that key.
    EXPECT_EQ(runs(), (std::vector<Call>{{"text", field, "7"}, {"text", field, "7\xE6\x97\xA5"}}));
    EXPECT_EQ(field->getString().str(), "7\xE6\x97\xA5");
    runs().clear();
    // Typing empty text still runs the procedure once, with the field emptied.
    wstest::type_text(field, "");
    EXPECT_EQ(runs(), (std::vector<Call>{{"text", field, ""}}));
}

TEST_F(FieldsTest, ProgramTextsComeBackByteForByteUntilTheUserEdits) {
    const std::string texts[] = {
        "a\xC2\xA0"
        "b\r\nc\rd\te",  // NBSP, CR LF, lone CR, tab
        "ok\xFF\xFEz",   // not UTF-8
        "\xC2\xAC"
        "12",  // NOT SIGN prefix
        "",
    };
    auto* field = make<WSCvifield>(window, "field");
    auto* text = make<WSCtextField>(window, "text");
    for (const std::string& bytes : texts) {
        // The same bytes go to a single-line and a multi-line field, and neither changes the line
        // breaks, the tab or the bytes that are not UTF-8 while only the program has set them.
        field->setProperty(WSNlabelString, bytes);
        text->setProperty(WSNlabelString, bytes);
        EXPECT_EQ(field->getString().str(), bytes);
        EXPECT_EQ(text->getString().str(), bytes);
        EXPECT_EQ(text->getProperty(WSNlabelString).getText(), bytes);
    }
    // After a user edit the field gives back what was typed, "x\ny", not the CR LF text set before
    // it.
    text->setProperty(WSNlabelString, "a\r\nb");
    wstest::type_text(text, "x\ny");
    EXPECT_EQ(text->getString().str(), "x\ny");
}

TEST_F(FieldsTest, ATextFieldRunsValueChangeOncePerSetAndPerEdit) {
    auto* text = make<WSCtextField>(window, "text");
    text->addProcedureV("new_ep", "seen_text", seen_text, WSEV_VALUE_CH);
    // As with the single-line field, two equal sets give two runs, and then each typed key gives
    // one more.
    text->setProperty(WSNlabelString, "note");
    text->setProperty(WSNlabelString, "note");
    wstest::type_text(text, "ab");
    EXPECT_EQ(runs(), (std::vector<Call>{{"text", text, "note"},
                                         {"text", text, "note"},
                                         {"text", text, "a"},
                                         {"text", text, "ab"}}));
}

TEST_F(FieldsTest, FieldsThatTakeNoInputRefuseTyping) {
    auto* preview = make<WSCvkslabel>(window, "preview");
    auto* display = make<WSCtextField>(window, "display");
    display->setProperty(WSNdisplayOnly, 1);
    auto* note = make<WSCtextField>(window, "note");
    note->setProperty(WSNenableInput, 0);
    auto* insensitive = make<WSCvifield>(window, "insensitive");
    insensitive->setProperty(WSNdet, 0);
    // The four fields refuse input in four ways: a display label, WSNdisplayOnly, WSNenableInput 0
    // and WSNdet 0. None of them takes the typed text, and none runs the procedure.
    for (WSCbase* field : std::vector<WSCbase*>{preview, display, note, insensitive}) {
        field->addProcedureV("new_ep", "seen_text", seen_text, WSEV_VALUE_CH);
        wstest::type_text(field, "typed");
        EXPECT_EQ(field->getProperty(WSNlabelString).getText(), "") << field->getInstanceName();
    }
    EXPECT_TRUE(runs().empty());
    // Turning input back on lets the same field take typing again.
    note->setProperty(WSNenableInput, 1);
    wstest::type_text(note, "x");
    EXPECT_EQ(note->getProperty(WSNlabelString).getText(), "x");
}

TEST_F(FieldsTest, ADisplayFieldIsAnInputFieldShowingTheStartOfItsText) {
    auto* preview = make<WSCvkslabel>(window, "preview");
    preview->addProcedureV("new_ep", "seen_text", seen_text, WSEV_VALUE_CH);
    std::string long_text = "#12 " + std::string(300, 'x');
    preview->setProperty(WSNlabelString, long_text);
    // A cursor at 0 keeps the start of the 304-character text, "#12 ", in view rather than its
    // end.
    EXPECT_EQ(wsi::widget_of<QLineEdit>(preview)->cursorPosition(), 0);
    EXPECT_EQ(runs(), (std::vector<Call>{{"text", preview, long_text}}));
}

TEST_F(FieldsTest, MaximumLengthAndInputMethod) {
    auto* port = make<WSCvifield>(window, "port");
    // WSNenableFep 0 clears the Qt input-method attribute checked below, and WSNmaxLength becomes
    // the line edit's maxLength.
    port->setProperty(WSNenableFep, 0);
    port->setProperty(WSNmaxLength, 5);
    auto* edit = wsi::widget_of<QLineEdit>(port);
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(edit->maxLength(), 5);
    wstest::type_text(port, "1234567");
    // Typing stops at five characters, so "1234567" becomes "12345".
    EXPECT_EQ(port->getString().str(), "12345");
    // A longer text set by the program is shown whole, and is what the field gives back.
    for (const std::string text : {"0016200", "123456", "12", "1234567\xE6\x97\xA5"}) {
        SCOPED_TRACE(text);
        port->setProperty(WSNlabelString, text);
        EXPECT_EQ(edit->text().toStdString(), text);
        EXPECT_EQ(port->getString().str(), text);
        EXPECT_EQ(port->getProperty(WSNmaxLength).getLong(), 5);
    }
    // Setting the limit again leaves the text shown whole; the user still types no more.
    port->setProperty(WSNmaxLength, 5);
    EXPECT_EQ(edit->text().toStdString(), "1234567\xE6\x97\xA5");
    wstest::type_text(port, "1234567");
    EXPECT_EQ(port->getString().str(), "12345");
    // A field whose WSNenableFep is never set keeps the input method on.
    auto* user = make<WSCvifield>(window, "user");
    EXPECT_TRUE(wsi::widget_of<QLineEdit>(user)->testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace
}  // namespace toolkit_test
