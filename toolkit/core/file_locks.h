#pragma once
// Locks on the files that the text file writer changes (internal to toolkit/core). A replace holds
// a shared lock on the file it replaces, and on its own temporary files, from before it writes
// until it is done; the clean-up after killed replaces takes a file's exclusive lock, without
// waiting, and touches the file's backup and temporary files only while it holds it, and a
// temporary file only when it can take that file's own exclusive lock.
//
// The locks are open file description locks (fcntl F_OFD_SETLK) on the whole file: they end with
// the descriptor, however the process ends, and they keep out every other open of the file on the
// same kernel. They are chosen for who else can take them: a shared lock needs the file open for
// reading and an exclusive one for writing, so a process that may only read a file can keep a
// clean-up off it but never a replace; a process that may write it can hold off both. flock
// locks, which any reader can take exclusively, play no part, nor do they conflict with these.

#include <chrono>
#include <functional>

#include <sys/stat.h>

namespace wsi {

// An open descriptor, closed (and so unlocked) with the object. Closing leaves errno as it was.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// How long a replace waits for the lock of the file it replaces. Only an exclusive lock keeps it
// waiting: a clean-up holds one for as long as it takes to put a backup back and sync the folder,
// or another process that may write the file holds one for as long as it likes.
inline constexpr std::chrono::milliseconds file_lock_wait{1000};

enum class LockKind { shared, exclusive };

// Takes the lock of kind `kind` on the whole open file `fd`, waiting at most `limit` (measured on
// a steady clock; zero does not wait), and no longer once `held_for_good`, asked each time the
// lock is found held, says that its holder keeps it. False with errno EWOULDBLOCK when another
// holder kept it, or with errno set when it cannot be taken at all (EBADF for a shared lock on a
// file not open for reading, or an exclusive one on a file not open for writing).
bool lock_file(int fd, LockKind kind, std::chrono::milliseconds limit,
               const std::function<bool()>& held_for_good = {});

// Takes the shared lock of the open file `fd`, whose status is `status`, for a replace of it:
// waits at most `limit`, and not at all while the last such wait for that file ran out. So a
// holder that keeps a file's lock costs the process one wait, not one per replace queued behind
// it; the file's next replace waits again once its lock was had. Results and errno as for
// lock_file. Safe to call from any thread.
bool lock_for_replace(int fd, const struct stat& status, std::chrono::milliseconds limit);

// Takes the lock of kind `kind` on `length` bytes of the open file `fd` from `start`, as
// lock_file does.
bool lock_range(int fd, LockKind kind, off_t start, off_t length, std::chrono::milliseconds limit,
                const std::function<bool()>& held_for_good = {});

// Whether an open file description other than `fd`'s, or a process, holds a lock on `length`
// bytes of the open file `fd` from `start` that keeps out an exclusive lock.
bool range_locked_by_another(int fd, off_t start, off_t length);

// Opens the entry `name` of the folder `folder` (a descriptor, or AT_FDCWD for a path) for its
// lock, when it is a regular file: without following a link and without waiting on anything that
// took its place meanwhile; read-only, or for reading and writing with `writable` (which an
// exclusive lock needs). Returns the descriptor with `status` := its status, or -1 with errno set
// (ELOOP for a link, EINVAL for anything else but a regular file, EACCES when it may not be
// opened so).
int open_regular(int folder, const char* name, struct stat& status, bool writable = false);

// Whether the entry `name` of `folder` is still the file open as `fd`, whose status is `status`.
bool still_names(int folder, const char* name, const struct stat& status);

bool same_file(const struct stat& one, const struct stat& other);

}  // namespace wsi
