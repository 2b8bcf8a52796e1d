#include "toolkit/core/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_steps.h"

namespace {

// Whether a failed look or open means that nothing is there: no file of that name, a folder on
// the way missing, or a name that no file can have here.
bool means_missing(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// What `status` says about reading the file, with errno set for `unreadable`; `read` when it is a
// regular file of at most `most` bytes.
WSTextFileRead judge(const struct stat& status, size_t most) {
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return WSTextFileRead::unreadable;
    }
    if (!S_ISREG(status.st_mode))
        return WSTextFileRead::not_regular;
    if (status.st_size < 0 || static_cast<uintmax_t>(status.st_size) > most)
        return WSTextFileRead::too_large;
    return WSTextFileRead::read;
}

// Opens the regular file at `path` for reading and returns its descriptor, with its status in
// `status`; -1 when it cannot, with `failure` telling why (and errno, for `unreadable`). What is
// not a regular file is never opened when a look tells it first, and is opened without waiting
// when it takes the file's place in between (a fifo waits for a writer otherwise).
int open_regular(const std::string& path, size_t most, struct stat& status,
                 WSTextFileRead& failure) {
    auto failed = [&](int error) {
        failure = means_missing(error) ? WSTextFileRead::missing : WSTextFileRead::unreadable;
        errno = error;
        return -1;
    };
    if (::stat(path.c_str(), &status) != 0)
        return failed(errno);
    failure = judge(status, most);
    if (failure != WSTextFileRead::read)
        return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return failed(error);
    }
    failure = judge(status, most);
    if (failure != WSTextFileRead::read) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Reads from `fd` into `content`, which holds nothing yet, up to the end of the file or `most`
// bytes, whichever comes first; false on a read error, with errno set. `size`, the file's size
// when it was opened, tells how much room to make, so its bytes land in place in one read;
// reading still goes on to the end of the file, in case it grew.
bool read_up_to(int fd, off_t size, std::string& content, size_t most) {
    size_t room = size > 0 ? static_cast<size_t>(size) + 1 : 65536;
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

// One more than `most`, so that a read of that many bytes tells whether a file goes beyond it.
size_t one_more(size_t most) {
    return most == SIZE_MAX ? most : most + 1;
}

// The result of a reading that failed with `result`, with one trace line naming the file; errno
// stays as the failure left it.
WSTextFileRead failed_reading(const WSCstring& path, WSTextFileRead result) {
    const int error = errno;
    if (result == WSTextFileRead::unreadable)
        WSGFtrace("textfile: cannot read %s: %s\n", path.getString(), std::strerror(error));
    else if (result == WSTextFileRead::not_regular)
        WSGFtrace("textfile: %s is not a regular file\n", path.getString());
    else if (result == WSTextFileRead::too_large)
        WSGFtrace("textfile: %s is larger than allowed\n", path.getString());
    errno = error;
    return result;
}

}  // namespace

namespace wsi {

// Reads the regular file at `path` into `content`, which holds nothing yet: all of it, or its
// first `count` bytes, refusing a file whose size is above `most`. `read`, or why not.
WSTextFileRead read_regular_file(const std::string& path, std::string& content, size_t count,
                                 size_t most) {
    struct stat status;
    WSTextFileRead failure;
    int fd = open_regular(path, most, status, failure);
    if (fd < 0)
        return failure;
    bool ok = read_up_to(fd, status.st_size, content, count);
    int error = errno;
    ::close(fd);
    if (ok)
        return WSTextFileRead::read;
    errno = error;
    return WSTextFileRead::unreadable;
}

}  // namespace wsi

using wsi::read_regular_file;

WSTextFileRead WSGFreadTextFileInto(const WSCstring& path, std::string& content, size_t most) {
    std::string read_content;
    WSTextFileRead result = read_regular_file(path.str(), read_content, one_more(most), most);
    if (result == WSTextFileRead::read && read_content.size() > most)
        result = WSTextFileRead::too_large;  // it grew after its size was looked at
    if (result != WSTextFileRead::read)
        return failed_reading(path, result);
    size_t end = read_content.find('\0');
    if (end != std::string::npos) {
        read_content.resize(end);
        result = WSTextFileRead::cut;
    }
    content = std::move(read_content);
    return result;
}

WSTextFileRead WSGFreadTextFileStart(const WSCstring& path, size_t limit, std::string& content,
                                     bool& whole, size_t most) {
    // One byte beyond the limit tells whether the file goes on.
    std::string start;
    WSTextFileRead result = read_regular_file(path.str(), start, one_more(limit), most);
    if (result != WSTextFileRead::read)
        return failed_reading(path, result);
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
