#include "toolkit/core/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_steps.h"

namespace {

using wsi::directory_of;
using wsi::name_of;
using wsi::sync_directory;
using wsi::write_all;

// Opens `path` for reading; -1 with errno set when it cannot.
int open_for_reading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads from `fd` into `content`, which holds nothing yet, up to the end of the file or `most`
// bytes, whichever comes first; false on a read error (a directory included), with errno set. A
// regular file's size tells how much room to make, so its bytes land in place in one read;
// reading still goes on to the end of the file, in case it grew.
bool read_up_to(int fd, std::string& content, size_t most) {
    struct stat status;
    size_t room = 65536;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0)
        room = static_cast<size_t>(status.st_size) + 1;
    size_t used = 0;
    bool ok = true;
    while (used < most) {
        if (used == content.size())
            content.resize(std::min(most, std::max(room, used + used / 2 + 1)));
        ssize_t got = ::read(fd, content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        used += static_cast<size_t>(got);
    }
    content.resize(used);
    return ok;
}

// Reads the file at `path` into `content`, which holds nothing yet: all of it, or its first
// `most` bytes. 0, or the errno of the failure.
int read_file(const std::string& path, std::string& content, size_t most = SIZE_MAX) {
    int fd = open_for_reading(path);
    if (fd < 0)
        return errno;
    bool ok = read_up_to(fd, content, most);
    int error = ok ? 0 : errno;
    ::close(fd);
    return error;
}

// Whether the file at `path`, already known to be `text.size()` bytes long, holds exactly `text`.
// Reads block by block and stops at the first difference.
bool holds_exactly(const std::string& path, const std::string& text) {
    int fd = open_for_reading(path);
    if (fd < 0)
        return false;
    char block[65536];
    size_t compared = 0;
    bool same = true;
    for (;;) {
        // One byte more than is left, so that a file that grew is seen at once.
        size_t wanted = std::min(sizeof block, text.size() - compared + 1);
        ssize_t got = ::read(fd, block, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            same = false;
            break;
        }
        if (got == 0) {
            same = compared == text.size();
            break;
        }
        size_t count = static_cast<size_t>(got);
        if (count > text.size() - compared ||
            std::memcmp(block, text.data() + compared, count) != 0) {
            same = false;
            break;
        }
        compared += count;
    }
    ::close(fd);
    return same;
}

constexpr char temporary_suffix[] = ".wstmp";

// A new name for a temporary file beside `path`: hidden, short enough for long file names, and
// carrying the process id, by which WSGFremoveTemporaryFiles tells the files of a process that
// ended. The id is taken once: a forked child that repeats its parent's names only meets a name
// that is taken, and every temporary name is claimed exclusively, so it moves on to the next one.
std::string temporary_name(const std::string& path) {
    static const std::string process = std::to_string(::getpid());
    static unsigned long sequence = 0;
    return directory_of(path) + "/." + name_of(path).substr(0, 100) + "." + process + "-" +
           std::to_string(++sequence) + temporary_suffix;
}

// The process id in a name that temporary_name made, or 0 when `name` is not such a name.
pid_t temporary_owner(std::string_view name) {
    constexpr std::string_view suffix = temporary_suffix;
    if (name.size() <= suffix.size() + 1 || name.front() != '.' ||
        name.substr(name.size() - suffix.size()) != suffix)
        return 0;
    name.remove_suffix(suffix.size());
    // "." + process + "-" + sequence, each of digits only.
    size_t dash = name.find_last_not_of("0123456789");
    if (dash == std::string_view::npos || name[dash] != '-' || dash + 1 == name.size())
        return 0;
    size_t dot = name.find_last_not_of("0123456789", dash - 1);
    if (dot == std::string_view::npos || dot == 0 || name[dot] != '.' || dot + 1 == dash ||
        dash - dot - 1 > 9)
        return 0;
    long id = std::strtol(std::string(name.substr(dot + 1, dash - dot - 1)).c_str(), nullptr, 10);
    return id > 0 ? static_cast<pid_t>(id) : 0;
}

// Whether the process `id` still runs (or may: one of another user answers EPERM).
bool process_runs(pid_t id) {
    return ::kill(id, 0) == 0 || errno != ESRCH;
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

// An unnamed new file in the directory of `path` (O_TMPFILE), with `mode` filtered by the umask;
// -1 where the file system makes none.
int create_unnamed(const std::string& path, mode_t mode) {
    int fd;
    do {
        fd = ::open(directory_of(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Gives the unnamed file `fd` a temporary name beside `path`; errno tells why not.
bool name_unnamed(int fd, const std::string& path, std::string& temporary) {
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(path);
        if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes `count` bytes completely into the new file `fd` and makes them durable; with `unnamed`,
// then gives it a temporary name beside `target`. Closes `fd`. On failure nothing is left behind
// and errno tells why.
bool fill_temporary(int fd, bool unnamed, const std::string& target, const char* bytes,
                    size_t count, mode_t mode, bool keep_mode, std::string& temporary) {
    bool ok = write_all(fd, bytes, count);
    // An existing file keeps its permissions; the umask applies only to new files.
    if (ok && keep_mode)
        ok = ::fchmod(fd, mode) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    bool named = !unnamed;
    if (ok && unnamed)
        ok = named = name_unnamed(fd, target, temporary);
    int saved_errno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    if (!ok) {
        WSGFtrace("textfile: cannot write a temporary file beside %s: %s\n", target.c_str(),
                  std::strerror(saved_errno));
        if (named)
            ::unlink(temporary.c_str());
        errno = saved_errno;
    }
    return ok;
}

// Writes `count` bytes completely into a new temporary file beside `target` and makes them
// durable. The file is written unnamed and named once its content is on disk, so that a process
// killed while writing leaves nothing behind, and so that syncing it does not sync the directory
// as well (which a new name does on some file systems); where there are no unnamed files, or no
// /proc to name one through, it is written under its temporary name from the start. On failure
// nothing is left behind and errno tells why.
bool write_temporary(const std::string& target, const char* bytes, size_t count, mode_t mode,
                     bool keep_mode, std::string& temporary) {
    const mode_t create_mode = keep_mode ? mode : 0666;
    int unnamed = create_unnamed(target, create_mode);
    if (unnamed >= 0) {
        if (fill_temporary(unnamed, true, target, bytes, count, mode, keep_mode, temporary))
            return true;
        // Naming needs /proc; anything else failed for good.
        if (errno != ENOENT)
            return false;
    }
    int fd = create_temporary(target, create_mode, temporary);
    if (fd < 0) {
        WSGFtrace("textfile: cannot create a temporary file beside %s: %s\n", target.c_str(),
                  std::strerror(errno));
        return false;
    }
    return fill_temporary(fd, false, target, bytes, count, mode, keep_mode, temporary);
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
    return read_file(path, content) == 0 &&
           write_temporary(backup, content.data(), content.size(), mode, true, temporary);
}

// Makes the current file at `path` the backup, replacing an older one. The new backup is complete
// under a temporary name, then takes the backup's name in one rename, so there is a backup at
// every moment and a failure leaves the old one in place. (The renamed file is the current file,
// whose content is already on disk, so the rename over an existing name starts no writeback.)
bool make_backup(const std::string& path, const std::string& backup, mode_t mode) {
    std::string temporary;
    if (!link_temporary(path, backup, temporary) &&
        (!link_is_unsupported(errno) || !copy_temporary(path, backup, mode, temporary))) {
        WSGFtrace("textfile: cannot back up %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (::rename(temporary.c_str(), backup.c_str()) != 0) {
        int error = errno;
        WSGFtrace("textfile: cannot replace %s: %s\n", backup.c_str(), std::strerror(error));
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

// Whether a failed open or read means that nothing is there: no file of that name, a folder on the
// way missing, or a name that no file can have here.
bool means_missing(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// The result of a reading that failed with `error` (not 0): missing, or unreadable with one trace
// line naming the file and errno set to `error`.
WSTextFileRead failed_reading(const WSCstring& path, int error) {
    if (means_missing(error))
        return WSTextFileRead::missing;
    WSGFtrace("textfile: cannot read %s: %s\n", path.getString(), std::strerror(error));
    errno = error;
    return WSTextFileRead::unreadable;
}

}  // namespace

WSTextFileRead WSGFreadTextFileInto(const WSCstring& path, std::string& content) {
    std::string read_content;
    int error = read_file(path.str(), read_content);
    if (error != 0)
        return failed_reading(path, error);
    size_t end = read_content.find('\0');
    WSTextFileRead result = WSTextFileRead::read;
    if (end != std::string::npos) {
        read_content.resize(end);
        result = WSTextFileRead::cut;
    }
    content = std::move(read_content);
    return result;
}

WSTextFileRead WSGFreadTextFileStart(const WSCstring& path, size_t limit, std::string& content,
                                     bool& whole) {
    // One byte beyond the limit tells whether the file goes on.
    std::string start;
    int error = read_file(path.str(), start, limit + 1);
    if (error != 0)
        return failed_reading(path, error);
    size_t end = start.find('\0');
    bool ends = end != std::string::npos || start.size() <= limit;
    if (end != std::string::npos)
        start.resize(end);
    if (start.size() > limit)
        start.resize(limit);
    content = std::move(start);
    whole = ends;
    return WSTextFileRead::read;
}

WSCstring* WSGFreadTextFile(const WSCstring& path, long /*encoding*/) {
    std::string content;
    WSTextFileRead result = WSGFreadTextFileInto(path, content);
    if (result != WSTextFileRead::read && result != WSTextFileRead::cut)
        return nullptr;
    return new WSCstring(content);
}

long WSGFreplaceTextFile(const WSCstring& path_text, const WSCstring& text_value, long /*flags*/) {
    const std::string path(path_text);
    const std::string& text = text_value.str();

    struct stat status;
    bool exists = ::stat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        WSGFtrace("textfile: cannot reach %s: %s\n", path.c_str(), std::strerror(errno));
        return -1;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        WSGFtrace("textfile: %s is not a regular file\n", path.c_str());
        errno = EISDIR;
        return -1;
    }
    // A file whose backup cannot have its name could be created now but never replaced. (Where the
    // file exists, the backup step meets the same error before anything changes.)
    struct stat backup_status;
    if (!exists && ::lstat((path + ".bak").c_str(), &backup_status) != 0 && errno != ENOENT) {
        WSGFtrace("textfile: cannot keep a backup of %s: %s\n", path.c_str(), std::strerror(errno));
        return -1;
    }
    // Only a file of the same size can hold the same text; only then is it read.
    if (exists && static_cast<size_t>(status.st_size) == text.size() && holds_exactly(path, text))
        return 0;

    // The new text is complete and durable before anything else changes, so a crash or a full
    // disk leaves the old version, never a missing or cut file, under the file's name.
    std::string temporary;
    mode_t mode = exists ? (status.st_mode & 07777) : 0666;
    if (!write_temporary(path, text.data(), text.size(), mode, exists, temporary))
        return -1;

    if (exists && !make_backup(path, path + ".bak", mode)) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        WSGFtrace("textfile: cannot move %s to %s: %s\n", temporary.c_str(), path.c_str(),
                  std::strerror(error));
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    sync_directory(directory_of(path));
    return 0;
}

long WSGFremoveTemporaryFiles(const WSCstring& directory_text) {
    const std::string directory(directory_text);
    DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) {
        WSGFtrace("textfile: cannot list %s: %s\n", directory.c_str(), std::strerror(errno));
        return 0;
    }
    const pid_t self = ::getpid();
    long removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        pid_t owner = temporary_owner(entry->d_name);
        if (owner == 0 || (owner != self && process_runs(owner)))
            continue;
        struct stat status;
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(::dirfd(folder), entry->d_name, 0) == 0)
            ++removed;
        else
            WSGFtrace("textfile: cannot remove %s/%s: %s\n", directory.c_str(), entry->d_name,
                      std::strerror(errno));
    }
    ::closedir(folder);
    return removed;
}

void WSGFtrace(const char* format, ...) {
    const char* setting = std::getenv(WS_TRACE_VARIABLE);
    if (setting == nullptr || *setting == '\0')
        return;
    const int error = errno;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    errno = error;
}
