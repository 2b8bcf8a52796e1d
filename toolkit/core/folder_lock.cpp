#include "toolkit/core/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_locks.h"

namespace {

// The folder whose lock this process holds: its descriptor (-1 for none) and identity.
int held = -1;
dev_t held_device = 0;
ino_t held_inode = 0;

// The mark of a kept folder: a read lock (an open file description's own record lock, which
// folders take, and which is independent of flock) on the folder's first byte.
struct flock kept_mark(short type) {
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return mark;
}

// Whether another process has marked the folder open as `fd` as kept.
bool kept_by_another(int fd) {
    struct flock probe = kept_mark(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

long WSGFlockFolder(const WSCstring& directory_text, long wait_ms) {
    const std::string directory = directory_text.isEmpty() ? "." : directory_text.str();
    int fd;
    do {
        fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (held >= 0 && status.st_dev == held_device && status.st_ino == held_inode) {
        ::close(fd);
        return 0;
    }
    if (!wsi::lock_file(fd, std::chrono::milliseconds(std::max(wait_ms, 0L)),
                        [fd] { return kept_by_another(fd); })) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    WSGFunlockFolder();
    held = fd;
    held_device = status.st_dev;
    held_inode = status.st_ino;
    return 0;
}

long WSGFkeepFolder() {
    if (held < 0) {
        errno = EBADF;
        return -1;
    }
    struct flock mark = kept_mark(F_RDLCK);
    return ::fcntl(held, F_OFD_SETLK, &mark) == 0 ? 0 : -1;
}

void WSGFunlockFolder() {
    if (held < 0)
        return;
    ::close(held);
    held = -1;
}
