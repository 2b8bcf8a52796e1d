#include "toolkit/core/rewrite_textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/core/file_steps.h"

namespace {

// Symbolic links followed at most, as the system does before it gives up with ELOOP.
constexpr int max_links = 40;

std::string failure(const std::string& what, const std::string& path, int error) {
    return "cannot " + what + " " + path + ": " + std::strerror(error);
}

// The contents of the symbolic link at `path`, or false with errno set.
bool read_link(const std::string& path, std::string& contents) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            contents.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The file that `path` names once every symbolic link on it is followed: the path itself when it
// is no link (or names nothing yet).
bool resolve_links(const std::string& path, std::string& target, std::string& reason) {
    target = path;
    for (int links = 0; links <= max_links; ++links) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return true;
            }
            reason = failure("look at", target, errno);
            return false;
        }
        if (!S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string contents;
        if (!read_link(target, contents)) {
            reason = failure("read the link", target, errno);
            return false;
        }
        target = contents.empty() || contents[0] == '/'
                     ? contents
                     : wsi::directory_of(target) + "/" + contents;
    }
    reason = failure("follow the links of", path, ELOOP);
    return false;
}

}  // namespace

long WSGFrewriteTextFile(const WSCstring& path, const WSCstring& text, std::string* reason) {
    std::string why;
    auto fail = [&](std::string message) {
        if (reason != nullptr) {
            *reason = std::move(message);
        }
        return -1L;
    };

    std::string target;
    if (!resolve_links(path.str(), target, why)) {
        return fail(why);
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return fail(failure("replace", target, S_ISDIR(status.st_mode) ? EISDIR : EINVAL));
        }
        mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(failure("look at", target, errno));
    }

    const std::string folder = wsi::directory_of(target);
    std::string temporary = folder + "/." + wsi::name_of(target) + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);  // created 0600
    if (descriptor < 0) {
        return fail(failure("create a new file in", folder, errno));
    }
    const bool written = wsi::write_all(descriptor, text.str().data(), text.str().size()) &&
                         ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
    const int write_error = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) {
        const int error = written ? errno : write_error;
        ::unlink(temporary.c_str());
        return fail(failure("write", temporary, error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(failure("replace", target, error));
    }
    // The content is in place either way; a folder that cannot be synced (some file systems
    // refuse) only leaves the new name less sure to survive a crash.
    wsi::sync_directory(folder);
    return 0;
}
