/*
 * Builds the splash window and its timer, and wires them to two procedures: the window's
 * initialise procedure, splash_screen_initialize, starts the timer, and the timer's activate
 * procedure, splash_screen_timer_activate, hides the window. Both procedures reach the widgets
 * only through the globals splash_screen and splash_screen_timer that this function sets, so these
 * must be assigned before either procedure runs.
 */
#include "client/splash_screen.h"

#include "toolkit/WS.h"

WSCmainWindow* splash_screen = nullptr;
WSCvtimer* splash_screen_timer = nullptr;

WSCmainWindow* _create_win_splash_screen() {
    splash_screen = new WSCmainWindow(nullptr, "splash_screen");
    splash_screen->initialize();
    splash_screen->setPropertyV(WSNname, "splash_screen");
    splash_screen->setPropertyV(WSNtitleString, "Sovel Client");
    splash_screen->setPropertyV(WSNx, 260);
    splash_screen->setPropertyV(WSNy, 200);
    splash_screen->setPropertyV(WSNwidth, 480);
    splash_screen->setPropertyV(WSNheight, 337);
    // Looked up in the working directory, then beside the program; without the file the window
    // keeps its back colour.
    splash_screen->setPropertyV(WSNbackPixmap, "splash-screen.png");
    splash_screen->setPropertyV(WSNtitleBar, 6);
    splash_screen->setPropertyV(WSNvis, true);
    // Hiding the splash must not end the program.
    splash_screen->setPropertyV(WSNexit, false);
    splash_screen->setPropertyV(WSNindicatorOn, false);
    splash_screen->addProcedureV("new_ep", "splash_screen_initialize", splash_screen_initialize,
                                 WSEV_INITIALIZE);

    // Created as a child of the splash window; the interval and WSNcont false below make it fire
    // once, 2000 ms after splash_screen_initialize starts it.
    splash_screen_timer = new WSCvtimer(splash_screen, "splash_screen_timer");
    splash_screen_timer->initialize();
    splash_screen_timer->setPropertyV(WSNinterval, 2000);
    splash_screen_timer->setPropertyV(WSNcont, false);
    splash_screen_timer->setPropertyV(WSNname, "splash_screen_timer");
    splash_screen_timer->setPropertyV(WSNvis, true);
    splash_screen_timer->addProcedureV("new_ep", "splash_screen_timer_activate",
                                       splash_screen_timer_activate, WSEV_ACTIVATE);

    splash_screen->setVisible(true);
    return splash_screen;
}
