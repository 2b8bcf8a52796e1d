// Start-up of sovel_client: prepares the toolkit at static initialisation and queues the init
// handlers that set the look, the fonts and the cursor and then build the two windows. Everything
// else happens inside _win_main (main.cpp).

#include "client/mainwindow.h"
#include "client/splash_screen.h"
#include "toolkit/WS.h"

namespace {

// Fonts 0 to 7: pixel height, the eleven record fields of the platform's font description (normal
// weight, fixed pitch), then the face: a fixed-pitch face with Japanese glyphs.
const char* const _fon[] = {
    "13,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "15,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "17,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "19,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "22,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "24,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "26,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    "34,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    nullptr,
};

// Cursor 0 is the system's arrow.
const char* const _mou[] = {
    "0   IDC_ARROW",
    nullptr,
};

// Applied again as the first handler, so that no look read by the toolkit's own start-up stays.
void _policy_init_() {
    WSGIappDev()->setGuiPolicy(22, 0);
    WSGIappDev()->setExtGuiPolicy("Modern1", 1);
}

void _font_init_() {
    WSGFloadFontData(_fon);
}

void _mouse_init_() {
    WSGFloadMouseCursorData(_mou);
}

struct sovel_client_start_up {
    sovel_client_start_up() {
        WSGFdeviceInitialize();
        WSGIappDev()->setInitHandler(_policy_init_);
        WSGIappDev()->setInitHandler(_font_init_);
        WSGIappDev()->setInitHandler(_mouse_init_);
        WSGIappLocaleSet()->setDefaultEncoding(16);
        WSGIappDev()->setInstanceName("sovel_client");
        WSGIappDev()->setGuiPolicy(22, 0);
        WSGIappDev()->setExtGuiPolicy("Modern1", 1);
        WSGIappDev()->setInitHandler(_create_win_mainwindow);
        WSGIappDev()->setInitHandler(_create_win_splash_screen);
    }
};

const sovel_client_start_up start_up;

}  // namespace
