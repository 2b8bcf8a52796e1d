// Takes a picture of the client, offscreen, for the README (scripts/screenshot.sh runs it):
//   screenshot_program SCENE OUTPUT.png [PORT]
// With a port, the client first connects to the server there (the host and project fields keep
// their defaults, localhost and sandbox), shows the first topic of the index and the note.
// Scenes: "main" (the main window) and "statement-editor" (the main window with the statement
// editor open over it: the project's topic 5 when it is a statement, else a new statement).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/mainwindow.h"
#include "toolkit/WS.h"
#include "toolkit/testing.h"

namespace {

void connect_and_browse(const std::string& port) {
    mainwindow_port_input->setProperty(WSNlabelString, WSCvariant(port));
    wstest::click(mainwindow_connect_button);
    if (mainwindow_index_list->getNum() > 0) {
        wstest::click_row(mainwindow_index_list, 0);
    }
    wstest::choose_tab(maiinde_001, 1);  // the project's note
}

void open_statement_editor() {
    mainwindow_jump_input->setProperty(WSNlabelString, WSCvariant("5"));
    if (mainwindow_edit_button->getProperty(WSNdet)) {
        wstest::click(mainwindow_edit_button);
    }
    if (!statement_editor->getVisible()) {
        wstest::choose_tab(mainwindow_ribbon, 1);
        wstest::choose_item(mainwindow_newtopic_type_option, 4);  // "Statement"
    }
    // Within the main window's picture, so that the whole editor shows over it.
    const long x = mainwindow->getProperty(WSNx);
    const long y = mainwindow->getProperty(WSNy);
    statement_editor->setProperty(WSNx, WSCvariant(x + 140));
    statement_editor->setProperty(WSNy, WSCvariant(y + 70));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s main|statement-editor OUTPUT.png [PORT]\n", argv[0]);
        return 2;
    }
    const std::string scene = argv[1];
    const std::string output = argv[2];
    wstest::answer_message_boxes(true);
    wstest::start(1, argv);
    if (argc > 3) {
        connect_and_browse(argv[3]);
    }
    if (scene == "statement-editor") {
        open_statement_editor();
    } else if (scene != "main") {
        std::fprintf(stderr, "unknown scene %s\n", scene.c_str());
        return 2;
    }
    wstest::process_events(200);
    for (const std::string& text : wstest::message_box_texts()) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    const bool saved = wstest::save_screenshot(mainwindow, output, true);
    wstest::finish();
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
