// Kills or holds the process that loads it (LD_PRELOAD) at one chosen step of a file change or of
// the clean-up: just before the Nth call of one of the naming functions that the text file writer
// and its clean-up use, counting only the calls that name a path holding a given text. Chosen
// through the environment:
//   SOVEL_KILL_CALL    rename, renameat, renameat2, link, linkat, unlink or unlinkat
//   SOVEL_KILL_NUMBER  N, counted from 1 (a number below 1 kills never)
//   SOVEL_KILL_PATH    the text that a path of the call must hold for the call to count
//   SOVEL_KILL_ACTION  "stop" holds the process there instead (it stops itself with SIGSTOP, and
//                      makes the call once it is continued)
//   SOVEL_NO_EXCHANGE  when set, renameat2 refuses to swap two names (EINVAL), as on a file system
//                      that cannot, for the paths that hold SOVEL_KILL_PATH
// The call that is killed at is never made: the process ends with SIGKILL, as if killed there.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

namespace {

std::atomic<long> counted{0};

bool names_the_path(const char* path) {
    const char* wanted = std::getenv("SOVEL_KILL_PATH");
    return wanted != nullptr && *wanted != '\0' && path != nullptr &&
           std::strstr(path, wanted) != nullptr;
}

// Ends the process when this call of `function` on `first` or `second` is the chosen one.
void step(const char* function, const char* first, const char* second) {
    const char* call = std::getenv("SOVEL_KILL_CALL");
    const char* number = std::getenv("SOVEL_KILL_NUMBER");
    if (call == nullptr || number == nullptr || std::strcmp(call, function) != 0 ||
        !(names_the_path(first) || names_the_path(second)))
        return;
    if (++counted != std::atol(number))
        return;
    const char* action = std::getenv("SOVEL_KILL_ACTION");
    ::kill(::getpid(), action != nullptr && std::strcmp(action, "stop") == 0 ? SIGSTOP : SIGKILL);
}

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    step("rename", from, to);
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

extern "C" int renameat(int from_directory, const char* from, int to_directory,
                        const char* to) noexcept {
    step("renameat", from, to);
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return next(from_directory, from, to_directory, to);
}

extern "C" int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                         unsigned int flags) noexcept {
    if ((flags & RENAME_EXCHANGE) != 0 && std::getenv("SOVEL_NO_EXCHANGE") != nullptr &&
        (names_the_path(from) || names_the_path(to))) {
        errno = EINVAL;
        return -1;
    }
    step("renameat2", from, to);
    static const auto next =
        real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(from_directory, from, to_directory, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
    step("link", from, to);
    static const auto next = real<int (*)(const char*, const char*)>("link");
    return next(from, to);
}

extern "C" int linkat(int from_directory, const char* from, int to_directory, const char* to,
                      int flags) noexcept {
    step("linkat", from, to);
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return next(from_directory, from, to_directory, to, flags);
}

extern "C" int unlink(const char* path) noexcept {
    step("unlink", path, nullptr);
    static const auto next = real<int (*)(const char*)>("unlink");
    return next(path);
}

extern "C" int unlinkat(int directory, const char* path, int flags) noexcept {
    step("unlinkat", path, nullptr);
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    return next(directory, path, flags);
}
