#include "toolkit/core/textfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/core/file_locks.h"
#include "toolkit/core/file_steps.h"
#include "toolkit/core/temporary_names.h"

namespace {

using wsi::directory_of;
using wsi::read_regular_file;
using wsi::sync_directory;
using wsi::temporary_name;
using wsi::write_all;

// ---- Temporary files -----------------------------------------------------------------------

// Gives `temporary` a new temporary name beside `path` and makes something of that name with
// `claim`, which fails with EEXIST when the name is taken; the next name is tried then, up to
// 100 of them. False with errno set when nothing could be made.
template <class Claim>
bool claim_temporary(const std::string& path, std::string& temporary, Claim claim) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(path);
        if (claim(temporary))
            return true;
        if (errno != EEXIST && errno != EINTR)
            return false;
    }
    errno = EEXIST;
    return false;
}

// ---- Replacing -----------------------------------------------------------------------------

// Records why a replace failed: one line on the trace and in `*reason` (when asked for), and
// errno := `error`. Returns false.
bool failed(std::string* reason, const std::string& what, const std::string& path, int error,
            const char* why = nullptr) {
    std::string line = "cannot " + what + " " + path + ": " + (why ? why : std::strerror(error));
    WSGFtrace("textfile: %s\n", line.c_str());
    if (reason != nullptr)
        *reason = std::move(line);
    errno = error;
    return false;
}

// Whether the open regular file `fd`, already known to hold `text.size()` bytes, holds exactly
// `text`. Reads block by block from its start and stops at the first difference.
bool holds_exactly(int fd, const std::string& text) {
    char block[65536];
    size_t compared = 0;
    for (;;) {
        // One byte more than is left, so that a file that grew is seen at once.
        size_t wanted = std::min(sizeof block, text.size() - compared + 1);
        ssize_t got = ::pread(fd, block, wanted, static_cast<off_t>(compared));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return compared == text.size();
        size_t count = static_cast<size_t>(got);
        if (count > text.size() - compared ||
            std::memcmp(block, text.data() + compared, count) != 0)
            return false;
        compared += count;
    }
}

// The file that a replace of `path` changes, locked for the length of the change: `target` := the
// file that `path` names once every link is followed, `status` := its status and `exists`
// whether it is there, and `held` := it, open and holding its shared lock, when it is a regular
// file. Only an exclusive lock keeps the replace waiting, and only for a short time, once per
// holder (see lock_for_replace); a file that took the target's place meanwhile is looked up anew. A
// file that this process may not open is replaced unlocked. False with the failure recorded.
bool lock_target(const std::string& path, std::string& target, struct stat& status, bool& exists,
                 wsi::Descriptor& held, std::string* reason) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wsi::file_lock_wait;
    for (int attempt = 0; attempt < 20; ++attempt) {
        wsi::LinkFailure link_failure;
        if (!wsi::resolve_links(path, target, status, exists, link_failure))
            return failed(reason, link_failure.what, link_failure.path, errno);
        if (!exists || !S_ISREG(status.st_mode))
            return true;
        struct stat opened;
        wsi::Descriptor file(wsi::open_regular(AT_FDCWD, target.c_str(), opened));
        if (!file.valid()) {
            if (errno == EACCES || errno == EPERM) {
                WSGFtrace("textfile: %s cannot be opened to be locked; replaced unlocked\n",
                          target.c_str());
                return true;
            }
            if (errno == ENOENT || errno == ELOOP || errno == EINVAL)
                continue;  // something took its place: looked up anew
            return failed(reason, "open", target, errno);
        }
        const auto left =
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                     std::chrono::milliseconds(0));
        if (!wsi::lock_for_replace(file.get(), opened, left))
            return failed(reason, "lock", target, errno);
        if (wsi::still_names(AT_FDCWD, target.c_str(), opened)) {
            // Its status as it is now that no clean-up changes it.
            if (::fstat(file.get(), &status) != 0)
                return failed(reason, "look at", target, errno);
            held = std::move(file);
            return true;
        }
    }
    return failed(reason, "lock", target, EAGAIN, "it is replaced again and again meanwhile");
}

// Gives the new file `fd` the group, the permissions and, where the process may, the owner of the
// file `old` that it replaces. The owner and group go first, since a change of them clears the
// set-id bits. A group that the process cannot give (one it is not in) is left to the system.
bool keep_attributes(int fd, const std::string& target, const struct stat& old) {
    // Always asked for: a new file in a folder that passes on its group has that group, not the
    // process's.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        WSGFtrace("textfile: cannot keep the group of %s: %s\n", target.c_str(),
                  std::strerror(errno));
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// What a new file is made: with `old`, the attributes of the file it replaces; else `new_mode`.
struct NewFile {
    const struct stat* old;  // null for a file that does not exist yet
    mode_t new_mode;
};

// Writes `count` bytes completely into the new file `fd`, gives it its attributes and makes them
// durable; with `unnamed`, then locks it and gives it a temporary name beside `target` (a named
// one is locked already). On success `held` := `fd`, which keeps the file locked; on failure `fd`
// is closed and nothing is left behind.
bool fill_temporary(int fd, bool unnamed, const std::string& target, const char* bytes,
                    size_t count, const NewFile& file, std::string& temporary,
                    wsi::Descriptor& held, std::string* reason) {
    bool ok = write_all(fd, bytes, count);
    if (ok && file.old != nullptr)
        ok = keep_attributes(fd, target, *file.old);
    if (ok)
        ok = ::fsync(fd) == 0;
    bool named = !unnamed;
    if (ok && unnamed) {
        // Nobody else has the file yet: the lock is there before its name.
        ok = wsi::lock_file(fd, wsi::LockKind::shared, std::chrono::milliseconds(0));
        const std::string handle = "/proc/self/fd/" + std::to_string(fd);
        ok = ok && (named = claim_temporary(target, temporary, [&](const std::string& name) {
                        return ::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, name.c_str(),
                                        AT_SYMLINK_FOLLOW) == 0;
                    }));
    }
    if (ok) {
        held.reset(fd);
        return true;
    }
    int error = errno;
    if (named)
        ::unlink(temporary.c_str());
    ::close(fd);
    return failed(reason, "write a new file beside", target, error);
}

// Writes `count` bytes completely into a new temporary file beside `target` and makes them
// durable; `held` := the file, open and locked until the caller is done with it, so that no
// clean-up takes it for a leftover. The file is written unnamed and named once its content is on
// disk, so that a process killed while writing leaves nothing behind, and so that syncing it does
// not sync the folder as well (which a new name does on some file systems); where there are no
// unnamed files, or no /proc to name one through, it is written under its temporary name from the
// start. On failure nothing is left behind.
bool write_temporary(const std::string& target, const char* bytes, size_t count,
                     const NewFile& file, std::string& temporary, wsi::Descriptor& held,
                     std::string* reason) {
    // A file that takes another's place is private until it has that file's permissions.
    const mode_t create_mode = file.old != nullptr ? S_IRUSR | S_IWUSR : file.new_mode;
    int unnamed;
    do {
        unnamed = ::open(directory_of(target).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, create_mode);
    } while (unnamed < 0 && errno == EINTR);
    if (unnamed >= 0) {
        std::string unnamed_reason;
        if (fill_temporary(unnamed, true, target, bytes, count, file, temporary, held,
                           &unnamed_reason))
            return true;
        // Naming needs /proc; anything else failed for good.
        if (errno != ENOENT) {
            if (reason != nullptr)
                *reason = std::move(unnamed_reason);
            return false;
        }
    }
    // Named from the start, the file is locked as soon as it is made; a clean-up that took it for
    // a leftover in that moment removed the name, and the next name is taken.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = -1;
        if (!claim_temporary(target, temporary, [&](const std::string& name) {
                fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
                return fd >= 0;
            }))
            return failed(reason, "create a new file beside", target, errno);
        struct stat made;
        if (::fstat(fd, &made) == 0 &&
            wsi::lock_file(fd, wsi::LockKind::shared, wsi::file_lock_wait) &&
            wsi::still_names(AT_FDCWD, temporary.c_str(), made))
            return fill_temporary(fd, false, target, bytes, count, file, temporary, held, reason);
        ::close(fd);
    }
    return failed(reason, "create a new file beside", target, EAGAIN,
                  "its new files are taken away as they are made");
}

bool link_is_unsupported(int error) {
    return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK || error == ENOSYS;
}

// The current file at `path` under a new temporary name beside `backup`: a second link to it, or
// a synced copy where links are impossible.
bool second_name(const std::string& path, const struct stat& status, const std::string& backup,
                 std::string& temporary, std::string* reason) {
    if (claim_temporary(backup, temporary, [&](const std::string& name) {
            return ::link(path.c_str(), name.c_str()) == 0;
        }))
        return true;
    if (!link_is_unsupported(errno))
        return failed(reason, "back up", path, errno);
    std::string content;
    if (read_regular_file(path, content, SIZE_MAX, SIZE_MAX) != WSTextFileRead::read)
        return failed(reason, "back up", path, errno);
    // The copy needs no lock of its own: it belongs to the file, whose lock the replace holds.
    wsi::Descriptor copy;
    return write_temporary(backup, content.data(), content.size(), NewFile{&status, 0}, temporary,
                           copy, reason);
}

// How the backup was renewed, so that a failure of the step after it can undo it.
struct Renewal {
    bool created = false;    // there was no backup before
    std::string old_backup;  // the previous backup, kept under a temporary name until the end
};

// Makes the current file at `path` the backup, in place of an older one. The new backup is
// complete under a temporary name, then takes the backup's name in one step, so there is a
// backup at every moment and a failure leaves the old one in place. The old backup keeps a
// temporary name of its own until the end, so that a failure of the last step can put it back,
// and a process killed before the end leaves it for WSGFremoveTemporaryFiles to put back: where
// the file system can, the step swaps the two names; elsewhere the old backup gets a second link
// first (where there are no links, it is lost with the step). (The renamed file is the current
// file, whose content is already on disk, so the rename starts no writeback.)
bool renew_backup(const std::string& path, const struct stat& status, const std::string& backup,
                  Renewal& renewal, std::string* reason) {
    struct stat old;
    bool had_backup = ::lstat(backup.c_str(), &old) == 0;
    if (!had_backup && errno != ENOENT)
        return failed(reason, "look at", backup, errno);
    if (had_backup && S_ISREG(old.st_mode) && wsi::same_file(old, status))
        return true;
    std::string temporary;
    if (!second_name(path, status, backup, temporary, reason))
        return false;
    // Gives up: the new backup goes, and the old one's second name if it has one.
    auto give_up = [&](const char* what, int error) {
        ::unlink(temporary.c_str());
        if (!renewal.old_backup.empty())
            ::unlink(renewal.old_backup.c_str());
        renewal.old_backup.clear();
        return failed(reason, what, backup, error);
    };
    if (had_backup && (S_ISREG(old.st_mode) || S_ISLNK(old.st_mode))) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, backup.c_str(), RENAME_EXCHANGE) ==
            0) {
            renewal.old_backup = std::move(temporary);
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return give_up("replace", errno);
        // A backup that is a symbolic link gets a second link of the link itself (link() does not
        // follow it here), so that it can be that link again.
        std::string old_name;
        if (claim_temporary(backup, old_name, [&](const std::string& name) {
                return ::link(backup.c_str(), name.c_str()) == 0;
            }))
            renewal.old_backup = std::move(old_name);
        else if (!link_is_unsupported(errno))
            return give_up("keep", errno);
    }
    if (::rename(temporary.c_str(), backup.c_str()) != 0)
        return give_up("replace", errno);
    renewal.created = !had_backup;
    return true;
}

// Puts back the backup as it was before renew_backup.
void undo(const Renewal& renewal, const std::string& backup) {
    if (!renewal.old_backup.empty())
        ::rename(renewal.old_backup.c_str(), backup.c_str());
    else if (renewal.created)
        ::unlink(backup.c_str());
}

}  // namespace

long WSGFreplaceTextFile(const WSCstring& path_text, const WSCstring& text_value, long flags,
                         std::string* reason) {
    const std::string& text = text_value.str();
    std::string target;
    struct stat status;
    bool exists = false;
    // Held until the change is done, with the new text's own lock: what a clean-up sees of this
    // change meanwhile is left as it is.
    wsi::Descriptor held;
    wsi::Descriptor new_text;
    if (!lock_target(path_text.str(), target, status, exists, held, reason))
        return -1;
    if (exists && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode))
            failed(reason, "replace", target, EISDIR);
        else
            failed(reason, "replace", target, EINVAL, "not a regular file");
        return -1;
    }
    const bool keep_backup = (flags & WS_REPLACE_NO_BACKUP) == 0;
    const std::string backup = target + ".bak";
    // A file whose backup cannot have its name could be created now but never replaced. (Where the
    // file exists, the backup step meets the same error before anything changes.)
    struct stat backup_status;
    if (keep_backup && !exists && ::lstat(backup.c_str(), &backup_status) != 0 && errno != ENOENT) {
        failed(reason, "keep a backup of", target, errno);
        return -1;
    }
    // Only a file of the same size can hold the same text; only then is it read.
    if (exists && static_cast<size_t>(status.st_size) == text.size() && held.valid() &&
        holds_exactly(held.get(), text))
        return 0;

    // The new text is complete and durable before anything else changes, so a crash or a full
    // disk leaves the old version, never a missing or cut file, under the file's name.
    const NewFile file{exists ? &status : nullptr,
                       (flags & WS_REPLACE_PRIVATE) != 0 ? mode_t{0600} : mode_t{0666}};
    std::string temporary;
    if (!write_temporary(target, text.data(), text.size(), file, temporary, new_text, reason))
        return -1;

    Renewal renewal;
    if (exists && keep_backup && !renew_backup(target, status, backup, renewal, reason)) {
        int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        undo(renewal, backup);
        ::unlink(temporary.c_str());
        failed(reason, "replace", target, error);
        return -1;
    }
    if (!renewal.old_backup.empty())
        ::unlink(renewal.old_backup.c_str());
    sync_directory(directory_of(target));
    return 0;
}
