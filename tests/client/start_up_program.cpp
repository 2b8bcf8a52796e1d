// Runs the whole client, with its real start-up and event loop, and watches it from a timer of
// its own. Prints what it sees as "key=value" lines; start_up_test.cpp runs it.
//   start_up_program splash       waits until the splash window has hidden itself, checks that
//                                 the main window is still there, then closes the main window
//   start_up_program close-early  closes the main window while the splash is still shown
// Further arguments are handed to the client, which ignores them: the program also reports
// whether the window is laid out right to left, as Qt's "-reverse" would make it.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/splash_screen.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

#include <QGuiApplication>

namespace {

std::string scenario;
WSCvtimer* observer = nullptr;
WSCvtimer* deadline = nullptr;
int polls = 0;
bool splash_seen_hidden = false;

void report(const char* key, long value) {
    std::printf("%s=%ld\n", key, value);
    std::fflush(stdout);
}

// Hiding the main window takes the same way as closing it: the program ends.
void close_main_window() {
    report("closing", 1);
    mainwindow->setVisible(false);
}

void observe(WSCbase*) {
    ++polls;
    if (scenario == "close-early") {
        observer->setProperty(WSNrunning, WSCvariant(false));
        report("splash_visible", splash_screen->getVisible());
        report("splash_timer_running", splash_screen_timer->getProperty(WSNrunning));
        close_main_window();
        return;
    }
    if (!splash_seen_hidden) {
        if (!splash_screen->getVisible()) {
            splash_seen_hidden = true;  // look once more, a poll later
        }
        return;
    }
    observer->setProperty(WSNrunning, WSCvariant(false));
    report("splash_visible", splash_screen->getVisible());
    report("splash_timer_running", splash_screen_timer->getProperty(WSNrunning));
    report("main_visible", mainwindow->getVisible());
    close_main_window();
}

// Only reached when the program goes on running after the main window was closed, or when the
// splash never hides.
void too_late(WSCbase*) {
    report("still_running", 1);
    std::exit(2);
}

void add_observers() {
    report("splash_visible_at_build", splash_screen->getVisible());
    report("main_visible_at_build", mainwindow->getVisible());
    report("project_hash", static_cast<long>(sovel_project.hash));
    report("right_to_left", QGuiApplication::isRightToLeft());

    observer = new WSCvtimer(mainwindow, "start_up_observer");
    observer->initialize();
    observer->setPropertyV(WSNinterval, scenario == "close-early" ? 100 : 250);
    observer->addProcedureV("new_ep", "observe", observe, WSEV_ACTIVATE);
    observer->setPropertyV(WSNrunning, true);

    deadline = new WSCvtimer(mainwindow, "start_up_deadline");
    deadline->initialize();
    deadline->setPropertyV(WSNinterval, scenario == "close-early" ? 3000 : 30000);
    deadline->setPropertyV(WSNcont, false);
    deadline->addProcedureV("new_ep", "too_late", too_late, WSEV_ACTIVATE);
    deadline->setPropertyV(WSNrunning, true);
}

}  // namespace

int main(int argc, char** argv) {
    scenario = argc > 1 ? argv[1] : "splash";
    // Runs after the client's own init handlers, which its start-up queued before main.
    WSGIappDev()->setInitHandler(add_observers);
    const int exit_code = _win_main(argc, argv);
    report("exit", exit_code);
    return 0;
}
