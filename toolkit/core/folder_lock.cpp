#include "toolkit/core/folder_lock.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder whose lock this process holds: its descriptor (-1 for none) and identity.
int held = -1;
dev_t held_device = 0;
ino_t held_inode = 0;

}  // namespace

long WSGFlockFolder(const WSCstring& directory_text) {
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
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        int error = errno;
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

void WSGFunlockFolder() {
    if (held < 0)
        return;
    ::close(held);
    held = -1;
}
