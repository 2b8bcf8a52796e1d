// Start-up of sovel_server: the toolkit is prepared at static initialisation; `main` (main.cpp)
// then hands over to _win_main, which runs the init handlers below in registration order.
#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>

#include "server/main_window.h"
#include "toolkit/WS.h"

namespace {

// Fonts 0 to 7: height, then the logical-font fields, then the face (a Japanese fixed-pitch
// face; the toolkit falls back to the system's fixed-pitch font where it is missing).
const char* const _fon[] = {
    "13,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "15,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "17,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "19,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "22,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "24,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "26,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    "34,0,0,0,400,0,0,0,128,3,2,1,1,ＭＳ ゴシック",
    nullptr,
};

const char* const _mou[] = {
    "0   IDC_ARROW",
    nullptr,
};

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

// Every request builds and drops buffers of the project's size. By default the C library hands
// such memory back to the system after each request and faults it in again for the next, which
// costs more than the request's own work for projects of 100 KiB and up; keep up to 32 MiB.
void keep_request_memory() {
#if defined(__GLIBC__)
    constexpr int kept_bytes = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kept_bytes);
    mallopt(M_TRIM_THRESHOLD, kept_bytes);
#endif
}

// Every open connection takes a descriptor, and the server socket takes as many connections as
// the descriptor limit leaves beside a reserve for the procedures' own files; a soft limit of
// 1024 (a common default) would cap them far below what the socket takes otherwise. The hard
// limit stays as the system set it.
void raise_descriptor_limit() {
    constexpr rlim_t wanted = 8192;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    rlim_t raised = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < raised) {
        limit.rlim_cur = raised;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

struct ServerStartUp {
    ServerStartUp() {
        keep_request_memory();
        raise_descriptor_limit();
        WSGFdeviceInitialize();
        WSGIappDev()->setInitHandler(_policy_init_);
        WSGIappDev()->setInitHandler(_font_init_);
        WSGIappDev()->setInitHandler(_mouse_init_);
        WSGIappLocaleSet()->setDefaultEncoding(16);
        WSGIappDev()->setInstanceName("sovel_server");
        WSGIappDev()->setGuiPolicy(22, 0);
        WSGIappDev()->setExtGuiPolicy("Modern1", 1);
        WSGIappDev()->setInitHandler(_create_win_main_window);
    }
};

const ServerStartUp server_start_up;

}  // namespace
