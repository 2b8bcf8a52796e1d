#include "toolkit/core/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_locks.h"

namespace {

using wsi::Descriptor;

// The folder whose lock this process holds: its lock file, open and locked (-1 for none), and the
// folder's identity.
Descriptor held;
dev_t held_device = 0;
ino_t held_inode = 0;

// The lock file's bytes: the first is the folder's lock, the second the mark of a kept folder.
constexpr off_t lock_byte = 0;
constexpr off_t kept_byte = 1;

// Opens the lock file `name` of the open folder `folder` for reading and writing, creating it
// with mode 0600 when it is missing. Nothing but a regular file is opened: a link or anything
// else under that name is refused. A lock file of this process's own user that others may open
// is made private again. Returns the descriptor, or -1 with errno set.
int open_lock_file(int folder, const char* name) {
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode)) {
        errno = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    int fd;
    do {
        fd = ::openat(folder, name,
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    Descriptor file(fd);
    if (::fstat(fd, &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
        ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return -1;
    return file.release();
}

}  // namespace

long WSGFlockFolder(const WSCstring& directory_text, const char* lock_name, long wait_ms) {
    const std::string directory = directory_text.isEmpty() ? "." : directory_text.str();
    int folder_fd;
    do {
        folder_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder_fd < 0 && errno == EINTR);
    const Descriptor folder(folder_fd);
    struct stat status;
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0)
        return -1;
    if (held.valid() && status.st_dev == held_device && status.st_ino == held_inode)
        return 0;
    Descriptor lock_file(open_lock_file(folder.get(), lock_name));
    if (!lock_file.valid())
        return -1;
    const int fd = lock_file.get();
    if (!wsi::lock_range(fd, wsi::LockKind::exclusive, lock_byte, 1,
                         std::chrono::milliseconds(std::max(wait_ms, 0L)),
                         [fd] { return wsi::range_locked_by_another(fd, kept_byte, 1); }))
        return -1;
    held = std::move(lock_file);
    held_device = status.st_dev;
    held_inode = status.st_ino;
    return 0;
}

long WSGFkeepFolder() {
    if (!held.valid()) {
        errno = EBADF;
        return -1;
    }
    return wsi::lock_range(held.get(), wsi::LockKind::exclusive, kept_byte, 1,
                           std::chrono::milliseconds(0))
               ? 0
               : -1;
}

void WSGFunlockFolder() {
    held.reset();
}
