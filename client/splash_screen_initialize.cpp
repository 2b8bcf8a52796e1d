/*
 * Starts the splash's one-shot timer when the splash window runs its initialise procedure.
 */
#include "client/splash_screen.h"
#include "toolkit/WS.h"

void splash_screen_initialize(WSCbase*) {
    splash_screen_timer->setProperty(WSNrunning, WSCvariant(1));
}

static WSCfunctionRegister op("splash_screen_initialize", splash_screen_initialize);
