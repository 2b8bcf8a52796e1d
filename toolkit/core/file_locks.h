#pragma once
// Locks on the files that the text file writer changes (internal to toolkit/core). A replace holds
// the lock of the file it replaces, and of its own temporary files, from before it writes until it
// is done; the clean-up after killed replaces touches a file's backup and temporary files only
// while it holds that file's lock, and a temporary file only when nobody holds its lock. The locks
// are flock locks: they end with the process that holds them, however it ends, and they keep out
// every other process (and every other open of the file) on the same kernel.

#include <chrono>
#include <functional>

#include <sys/stat.h>

namespace wsi {

// An open descriptor, closed (and so unlocked) with the object.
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

// How long a replace waits for the lock of the file it replaces, which a clean-up holds for as
// long as it takes to put a backup back and sync the folder.
inline constexpr std::chrono::milliseconds file_lock_wait{10000};

// Takes the exclusive lock of the open file `fd`, waiting at most `limit` (measured on a steady
// clock; zero does not wait), and no longer once `held_for_good`, asked each time the lock is
// found held, says that its holder keeps it. False with errno EWOULDBLOCK when another holder kept
// it, or with errno set when it cannot be taken at all.
bool lock_file(int fd, std::chrono::milliseconds limit,
               const std::function<bool()>& held_for_good = {});

// Opens the entry `name` of the folder `folder` (a descriptor, or AT_FDCWD for a path) for its
// lock, when it is a regular file: without following a link and without waiting on anything that
// took its place meanwhile. Returns the descriptor with `status` := its status, or -1 with errno
// set (ELOOP for a link, EINVAL for anything else but a regular file).
int open_regular(int folder, const char* name, struct stat& status);

// Whether the entry `name` of `folder` is still the file open as `fd`, whose status is `status`.
bool still_names(int folder, const char* name, const struct stat& status);

bool same_file(const struct stat& one, const struct stat& other);

}  // namespace wsi
