#include "toolkit/core/file_locks.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wsi {

void Descriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

bool lock_file(int fd, std::chrono::milliseconds limit,
               const std::function<bool()>& held_for_good) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (held_for_good && held_for_good())) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

int open_regular(int folder, const char* name, struct stat& status) {
    // Looked at first, so that nothing but a regular file is ever opened (opening a device can
    // act on it); what takes its place before the open is seen by the status of what was opened.
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    int fd;
    do {
        fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat opened {};
    const bool looked = ::fstat(fd, &opened) == 0;
    if (!looked || !S_ISREG(opened.st_mode)) {
        const int error = looked ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    status = opened;
    return fd;
}

bool still_names(int folder, const char* name, const struct stat& status) {
    struct stat now;
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, status);
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace wsi
