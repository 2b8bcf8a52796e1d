#pragma once
// Test support for GUI tests of every area: starting the toolkit without its event loop, user
// actions through the same Qt signals a person's input produces, and answers for modal boxes.
// In the library toolkit_testing, which only tests link.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/WS.h"

namespace wstest {
// Starts the toolkit like _win_main (copies argv, creates the QApplication, runs the init handlers,
// checks the procedure bindings and runs the initialise procedures) but does not enter the event
// loop. Returns 0.
int start(int argc, char** argv);
// Deletes the windows, then the QApplication.
void finish();
// Runs the event loop for that long (0: pending events only).
void process_events(int milliseconds = 0);
// Runs the event loop until `done` holds or `limit` has passed on a steady clock, whichever comes
// first, however often the loop wakes; returns whether `done` held. `done` is checked at least
// every 10 ms of the loop. The default limit is far beyond what a loaded machine needs for what
// takes milliseconds, so a test that runs into it shows a fault, not a slow machine.
bool process_events_until(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

// User actions, through the same Qt signals a person's input produces. An insensitive widget
// (WSNdet 0, itself or an ancestor) refuses them, as it refuses a person; they work whether or not
// the widget is on screen (a hidden page, a window never shown).
void click(WSCbase* button_or_toggle);
void type_text(WSCbase* input_or_text_field, const std::string& utf8);  // a user edit
void choose_item(WSCoption* option, int index);
void choose_tab(WSCindexForm* form, int page);
void click_row(WSClist* list, int row);
void toggle_item(WSCradioGroup* group, int item);  // user toggles item (counted from 0)
void press_ok(WSCbase* dialog);
void press_cancel(WSCbase* dialog);

// The shared message box: while answering is on, popup() records its text and returns 1 at once.
void answer_message_boxes(bool on);
std::vector<std::string> message_box_texts();
void clear_message_box_texts();

// While set, `pause(descriptor)` runs in every WSCvcsocket::exec() once its connect has been
// issued, before its outcome is waited for and taken: a test's peer can act in between. An empty
// function removes it; finish() removes it too.
void pause_client_connects(std::function<void(int descriptor)> pause);

// While set, `resolve(name)` stands in for the system's resolver whenever WSCvcsocket::exec() looks
// up a host name (not an address, "localhost" or an empty host). It runs on the look-up's own
// thread and may block, and gives the name's addresses as numeric texts ("127.0.0.1", "::1"),
// none for a name without any. A look-up that exec() leaves behind runs on with its own copy, so
// whatever `resolve` refers to must outlive it (hold it by a shared pointer). A request for a name
// whose look-up still runs waits for that look-up, with the resolver it started with. An empty
// function brings the system's resolver back; finish() does too.
void replace_name_resolver(
    std::function<std::vector<std::string>(const std::string& name)> resolve);
// How many look-ups of host names WSCvcsocket::exec() has started since the start (or finish()),
// by either resolver; a request that waits for a look-up of its name already running starts none.
int name_lookups();
// How many look-ups of host names are running now, those that exec() left behind included.
int name_lookups_running();

// The next WSCfileSelect::popup() returns `status` at once and getFileName() gives `name`.
void answer_file_select(int status, const std::string& name);

// How often a window whose WSNexit is 1 was hidden or closed, which ends the program's event
// loop (without a loop, as in tests, it is only counted).
int exit_requests();

// Renders a window (and its visible child dialogs if asked) into a PNG file; for screenshots.
bool save_screenshot(WSCbase* window, const std::string& png_path, bool with_dialogs = false);
}  // namespace wstest
