#include "toolkit/core/file_locks.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wsi {

void Descriptor::reset(int fd) {
    if (fd_ >= 0) {
        // What failed before the close is what the caller reports.
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
    fd_ = fd;
}

namespace {

struct flock lock_request(short type, off_t start, off_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    return request;
}

// The files whose last lock wait ran out, the latest last; a few, since each one is a holder
// that keeps a lock on a file this process replaces.
struct HeldOn {
    std::mutex mutex;
    std::vector<std::pair<dev_t, ino_t>> files;
};

HeldOn& held_on() {
    static HeldOn* const files = new HeldOn;  // never destroyed: threads may ask until the end
    return *files;
}

constexpr size_t held_on_kept = 64;

}  // namespace

bool lock_range(int fd, LockKind kind, off_t start, off_t length, std::chrono::milliseconds limit,
                const std::function<bool()>& held_for_good) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        struct flock request =
            lock_request(kind == LockKind::shared ? F_RDLCK : F_WRLCK, start, length);
        if (::fcntl(fd, F_OFD_SETLK, &request) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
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

bool lock_file(int fd, LockKind kind, std::chrono::milliseconds limit,
               const std::function<bool()>& held_for_good) {
    return lock_range(fd, kind, 0, 0, limit, held_for_good);
}

bool lock_for_replace(int fd, const struct stat& status, std::chrono::milliseconds limit) {
    HeldOn& held = held_on();
    const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
    bool held_on_before;
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held_on_before = std::find(held.files.begin(), held.files.end(), file) != held.files.end();
    }
    const bool had =
        lock_file(fd, LockKind::shared, held_on_before ? std::chrono::milliseconds(0) : limit);
    if (!had && errno != EWOULDBLOCK)
        return false;
    const int error = errno;
    std::lock_guard<std::mutex> lock(held.mutex);
    std::erase(held.files, file);
    if (!had) {
        if (held.files.size() >= held_on_kept)
            held.files.erase(held.files.begin());
        held.files.push_back(file);
    }
    errno = error;
    return had;
}

bool range_locked_by_another(int fd, off_t start, off_t length) {
    struct flock probe = lock_request(F_WRLCK, start, length);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

int open_regular(int folder, const char* name, struct stat& status, bool writable) {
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
        fd = ::openat(
            folder, name,
            (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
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
