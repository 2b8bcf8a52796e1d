#include "toolkit/core/textfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens `path` for reading; -1 with errno set when it cannot.
int open_for_reading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads everything from `fd` into `content`; false on a read error (a directory included).
bool read_all(int fd, std::string& content) {
    char block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        content.append(block, static_cast<size_t>(got));
    }
}

bool read_whole_file(const std::string& path, std::string& content) {
    int fd = open_for_reading(path);
    if (fd < 0)
        return false;
    bool ok = read_all(fd, content);
    ::close(fd);
    return ok;
}

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The directory that holds `path`, for the temporary file and the directory fsync.
std::string directory_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new name for a temporary file beside `path`: hidden, and short enough for long file names.
std::string temporary_name(const std::string& path) {
    static unsigned long sequence = 0;
    return directory_of(path) + "/." + name_of(path).substr(0, 100) + "." +
           std::to_string(::getpid()) + "-" + std::to_string(++sequence) + ".tmp";
}

// A temporary file beside `path`: created exclusively so that it never takes over another file,
// with `mode` filtered by the umask as any new file is. Returns its descriptor, or -1.
int create_temporary(const std::string& path, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(path);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    return -1;
}

// Writes `count` bytes completely into a new temporary file beside `target` and makes them
// durable. On failure nothing is left behind.
bool write_temporary(const std::string& target, const char* bytes, size_t count, mode_t mode,
                     bool keep_mode, std::string& temporary) {
    int fd = create_temporary(target, keep_mode ? mode : 0666, temporary);
    if (fd < 0) {
        WSGFtrace("textfile: cannot create a temporary file beside %s: %s\n", target.c_str(),
                  std::strerror(errno));
        return false;
    }
    bool ok = write_all(fd, bytes, count);
    // An existing file keeps its permissions; the umask applies only to new files.
    if (ok && keep_mode)
        ok = ::fchmod(fd, mode) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    int saved_errno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok) {
        WSGFtrace("textfile: cannot write %s: %s\n", temporary.c_str(), std::strerror(saved_errno));
        ::unlink(temporary.c_str());
    }
    return ok;
}

bool link_is_unsupported(int error) {
    return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK || error == ENOSYS;
}

// Gives the file at `path` a second, temporary name beside `backup`; errno tells why not.
bool link_temporary(const std::string& path, const std::string& backup, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(backup);
        if (::link(path.c_str(), temporary.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A durable copy of `path` under a temporary name beside `backup`, where links are impossible.
bool copy_temporary(const std::string& path, const std::string& backup, mode_t mode,
                    std::string& temporary) {
    std::string content;
    return read_whole_file(path, content) &&
           write_temporary(backup, content.data(), content.size(), mode, true, temporary);
}

// Makes the current file at `path` the backup, replacing an older one. The new backup is complete
// under a temporary name before the old one goes, so a failure leaves the old backup in place.
bool make_backup(const std::string& path, const std::string& backup, mode_t mode) {
    std::string temporary;
    if (!link_temporary(path, backup, temporary)) {
        int error = errno;
        if (!link_is_unsupported(error) || !copy_temporary(path, backup, mode, temporary)) {
            WSGFtrace("textfile: cannot back up %s: %s\n", path.c_str(), std::strerror(error));
            return false;
        }
    }
    // Removing the old backup before the rename is much cheaper on ext4 than renaming over it.
    if ((::unlink(backup.c_str()) != 0 && errno != ENOENT) ||
        ::rename(temporary.c_str(), backup.c_str()) != 0) {
        WSGFtrace("textfile: cannot replace %s: %s\n", backup.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void sync_directory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Only durability after a power loss depends on this; the names are already in place.
    if (::fsync(fd) != 0)
        WSGFtrace("textfile: cannot sync %s: %s\n", directory.c_str(), std::strerror(errno));
    ::close(fd);
}

}  // namespace

WSCstring* WSGFreadTextFile(const WSCstring& path, long /*encoding*/) {
    std::string content;
    if (!read_whole_file(std::string(path), content))
        return nullptr;
    size_t end = content.find('\0');
    if (end != std::string::npos)
        content.resize(end);
    return new WSCstring(content);
}

long WSGFreplaceTextFile(const WSCstring& path_text, const WSCstring& text_value, long /*flags*/) {
    const std::string path(path_text);
    const std::string text(text_value);

    struct stat status;
    bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        WSGFtrace("textfile: %s is not a regular file\n", path.c_str());
        return -1;
    }
    if (exists) {
        std::string current;
        if (read_whole_file(path, current) && current == text)
            return 0;
    }

    // The new text is complete and durable before anything else changes, so a crash or a full
    // disk leaves the old version, never a missing or cut file, under the file's name.
    std::string temporary;
    mode_t mode = exists ? (status.st_mode & 07777) : 0666;
    if (!write_temporary(path, text.data(), text.size(), mode, exists, temporary))
        return -1;

    if (exists && !make_backup(path, path + ".bak", mode)) {
        ::unlink(temporary.c_str());
        return -1;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        WSGFtrace("textfile: cannot move %s to %s: %s\n", temporary.c_str(), path.c_str(),
                  std::strerror(errno));
        ::unlink(temporary.c_str());
        return -1;
    }
    sync_directory(directory_of(path));
    return 0;
}

void WSGFtrace(const char* format, ...) {
    const char* setting = std::getenv(WS_TRACE_VARIABLE);
    if (setting == nullptr || *setting == '\0')
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}
