#include "client/splash_screen.h"
#include "toolkit/WS.h"

// The timer ticks once (WSNcont 0), so the splash stays hidden afterwards.
void splash_screen_timer_activate(WSCbase*) {
    splash_screen->setProperty(WSNvis, WSCvariant(0));
}

static WSCfunctionRegister op("splash_screen_timer_activate", splash_screen_timer_activate);
