#pragma once

// The splash window that covers the client's start for two seconds.

class WSCbase;
class WSCmainWindow;
class WSCvtimer;

// Null until _create_win_splash_screen runs; then the window and its one-shot timer.
extern WSCmainWindow* splash_screen;
extern WSCvtimer* splash_screen_timer;

// Builds the frameless 480 x 337 splash window "Sovel Client" with its picture
// "splash-screen.png" and its 2000 ms one-shot timer (not yet running), shows it and returns it.
// Hiding the splash window never ends the program. Run once, as a toolkit init handler, after
// _create_win_mainwindow, so the splash lies over the main window.
WSCmainWindow* _create_win_splash_screen();

// Initialise procedure of splash_screen: starts splash_screen_timer.
void splash_screen_initialize(WSCbase* object);

// Activate procedure of splash_screen_timer, run at its one tick: hides the splash window.
void splash_screen_timer_activate(WSCbase* object);
