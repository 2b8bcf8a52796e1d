/*
 * Test helpers that run the real server and watch it from outside. spawn_server starts it with
 * posix_spawnp, optionally wrapped in prlimit, and ServerProcess loops over free_port,
 * spawn_server and await_listening until the child owns the listening socket. Ownership is found
 * by matching socket inodes from /proc/net/tcp against the links in /proc/PID/fd. server_running
 * and await_end_or_stop peek with WNOWAIT, so that reap, called from kill_server,
 * LockHolder::release and ServerProcess::stop, still collects the child itself. The remaining
 * helpers cover one-shot TCP exchanges, a forked child that holds file locks until a pipe closes,
 * and directory snapshots for before-and-after comparisons.
 */
#include "tests/support/support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

// The parent's environment, which spawn_server merges into the server's own.
extern char** environ;

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// Replies are read in units of this size: whole_reply and the read loop of exchange both depend on
// it.
constexpr int block_size = 1024;
// One deadline covers both the sending and the reading phase of exchange.
constexpr auto exchange_limit = std::chrono::seconds(30);
constexpr auto start_limit = std::chrono::seconds(30);
constexpr auto connect_limit = std::chrono::seconds(10);

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    // Takes ownership of any value; a negative one is never closed, so the result of a failed
    // socket or connect can be wrapped directly.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Binds on every address without listening; the socket closes on return, so the answer holds only
// for that moment.
bool can_listen_on(int port) {
    Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Example: 2048 bytes with a 0 anywhere in bytes 1024..2047 count as whole; 1500 bytes never do,
// because the size is not a multiple of 1024. An empty reply never does either.
bool whole_reply(const std::vector<unsigned char>& bytes) {
    if (bytes.empty() || bytes.size() % block_size != 0)
        return false;
    // Only the last block is checked, which is enough because exchange never reads across a block
    // boundary, so this runs at every boundary.
    auto last_block = bytes.end() - block_size;
    return std::find(last_block, bytes.end(), 0) != bytes.end();
}

}  // namespace

int connect_loopback(int port, int receive_room) {
    // Non-blocking, so that the handshake can be bounded by connect_limit instead of the system's
    // own retries.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before the handshake, which announces the room.
    if (receive_room > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_room, sizeof receive_room);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        // A full listen queue drops the handshake, which the system would try for minutes.
        const auto deadline = Clock::now() + connect_limit;
        // Stays 0 when the deadline has already passed before the first poll, which sends the code
        // to the failure branch.
        int ready = 0;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd wait{fd, POLLOUT, 0};
            ready = ::poll(&wait, 1, static_cast<int>(left.count()));
            // Only an interrupted poll is retried, with the remaining time computed again.
            if (ready >= 0 || errno != EINTR)
                break;
        }
        // POLLOUT is also reported when the connection fails, so SO_ERROR is what tells success
        // from refusal.
        int error = 0;
        socklen_t size = sizeof error;
        if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
            error != 0) {
            ::close(fd);
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Port and address go into network byte order.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::string server_binary() {
    // A macro that must be defined when this file is compiled.
    return SOVEL_SERVER_BINARY;
}

// Uses TMPDIR, or /tmp when TMPDIR is unset or empty. mkdtemp replaces the XXXXXX in place, which
// is why path_ is taken from pattern afterwards.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sovel-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    }
    path_ = pattern;
}

// Every error is ignored, so the destructor never throws.
TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken permissions away; give them back so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A directory gets its permissions back before the iterator's increment descends into it,
        // so its content can be listed and then removed.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

const std::string& TempDir::path() const {
    return path_;
}

// Entries from options.environment come first. A parent entry is copied only when no entry already
// in the list starts with the same "NAME=". Example: with HOME=/t given, the parent's HOME=/h is
// skipped.
int spawn_server(const std::vector<std::string>& arguments, const ServerOptions& options) {
    std::vector<std::string> environment_texts = options.environment;
    environment_texts.emplace_back("QT_QPA_PLATFORM=offscreen");
    auto given = [&](const char* entry) {
        const char* equals = std::strchr(entry, '=');
        // The length includes the '='. A parent entry without '=' gets length 0, is never treated
        // as given, and so is always copied.
        const size_t length = equals != nullptr ? static_cast<size_t>(equals - entry) + 1 : 0;
        return std::any_of(environment_texts.begin(), environment_texts.end(),
                           [&](const std::string& text) {
                               return length > 0 && text.compare(0, length, entry, length) == 0;
                           });
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!given(*entry))
            environment_texts.emplace_back(*entry);
    }
    // These pointers point into environment_texts, which must not grow or change after this loop.
    std::vector<char*> environment;
    for (auto& text : environment_texts)
        environment.push_back(text.data());
    environment.push_back(nullptr);

    std::string binary = server_binary();
    std::vector<std::string> argument_texts{binary};
    // Example: a limit of 64 gives argv "prlimit --nofile=64:64 <server> DIR PORT", and
    // posix_spawnp looks prlimit up on PATH.
    if (options.descriptor_limit > 0) {
        // prlimit sets the limits and then becomes the server, under the same process id.
        const std::string limit = std::to_string(options.descriptor_limit);
        argument_texts.insert(argument_texts.begin(),
                              {"prlimit", "--nofile=" + limit + ":" + limit});
    }
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.working_dir.empty()) {
        // The child changes directory before it execs, so relative paths among the arguments
        // resolve there.
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    }
    if (!options.stderr_path.empty()) {
        // The opened file replaces descriptor 2 in the child, truncating any earlier content.
        posix_spawn_file_actions_addopen(&actions, 2, options.stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno.
    int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + binary);
    return pid;
}

// The guard matters because kill with pid 0 or -1 would signal the whole process group, or every
// process the caller may signal.
void kill_server(int pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    reap(pid);
}

namespace {

// Takes `lock` on the open descriptor `fd` without waiting; async-signal-safe.
bool take_lock(int fd, HeldLock lock) {
    // LOCK_NB makes the call fail at once instead of waiting. The request is value-initialised, so
    // l_start and l_len are 0, which covers the whole file.
    if (lock == HeldLock::flock_exclusive)
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct flock request {};
    request.l_type =
        lock == HeldLock::ofd_read || lock == HeldLock::record_read ? F_RDLCK : F_WRLCK;
    request.l_whence = SEEK_SET;
    // Classic record locks belong to the process, while OFD locks belong to the open file
    // description; the two kinds conflict with each other differently.
    const bool ofd = lock == HeldLock::ofd_read || lock == HeldLock::ofd_write;
    return ::fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &request) == 0;
}

}  // namespace

LockHolder::LockHolder(const std::vector<std::string>& paths, const std::vector<HeldLock>& locks) {
    // ready carries a single byte from the child, '1' when every lock was taken and '0' otherwise.
    // release is read by the child until end of file.
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only what the locks need is open here: a descriptor inherited from the test (an open
        // file description that holds a lock of its own) would hold that lock too.
        const unsigned low = static_cast<unsigned>(std::min(ready[1], release[0]));
        const unsigned high = static_cast<unsigned>(std::max(ready[1], release[0]));
        ::close_range(3, low - 1, 0);
        ::close_range(low + 1, high - 1, 0);
        ::close_range(high + 1, ~0U, 0);
        char taken = '1';
        for (const std::string& path : paths) {
            for (HeldLock lock : locks) {
                const bool writes = lock == HeldLock::ofd_write || lock == HeldLock::record_write;
                // The descriptors are deliberately left open: each lock lasts as long as its
                // descriptor. A failed open or lock sets '0' but does not stop the remaining
                // attempts.
                const int fd = ::open(path.c_str(), (writes ? O_RDWR : O_RDONLY) | O_NONBLOCK);
                if (fd < 0 || !take_lock(fd, lock))
                    taken = '0';
            }
        }
        // When this write fails the child exits, and the parent's read fails, which leaves
        // holding_ false.
        if (::write(ready[1], &taken, 1) != 1)
            ::_exit(1);
        char ignored;
        // read returns 0 only at end of file, that is, once every write end is closed: by
        // release(), or by the parent's exit.
        while (::read(release[0], &ignored, 1) != 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // Set even when fork failed, so that release() still closes this end.
    release_ = release[1];
    if (pid_ < 0) {
        ::close(ready[0]);
        return;
    }
    pollfd waiting{ready[0], POLLIN, 0};
    char taken = '0';
    // Waits at most 30 s; on a timeout or a failed read, holding_ keeps its false value.
    if (::poll(&waiting, 1, 30000) == 1 && ::read(ready[0], &taken, 1) == 1)
        holding_ = taken == '1';
    ::close(ready[0]);
}

LockHolder::~LockHolder() {
    release();
}

// Closing first lets the child leave its read loop; SIGKILL and reap then make sure it has ended
// before this returns. Setting both fields to -1 makes any later call do nothing.
void LockHolder::release() {
    if (release_ >= 0)
        ::close(release_);
    release_ = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(pid_);
    }
    pid_ = -1;
}

// Polls with WNOHANG every 2 ms. An error other than EINTR, such as ECHILD, counts as done; status
// is written only when the child was actually collected.
bool reap(int pid, std::chrono::milliseconds limit, int* status) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int ended_status = 0;
        const pid_t ended = ::waitpid(pid, &ended_status, WNOHANG);
        if (ended == pid && status != nullptr)
            *status = ended_status;
        if (ended == pid || (ended < 0 && errno != EINTR))
            return true;  // reaped, or no such child to wait for
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "process %d did not end within %lld ms\n", pid,
                         static_cast<long long>(limit.count()));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<std::string> shim_environment(const std::string& shim, const std::string& call,
                                          long number, const std::string& path, bool hold) {
    // Example: call "rename", number 2 and an unset ASAN_OPTIONS give SOVEL_KILL_NUMBER=2 and
    // ASAN_OPTIONS=:verify_asan_link_order=0. Existing ASAN options are kept in front.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    // The sanitizer's runtime would otherwise refuse a library loaded before it.
    std::vector<std::string> environment = {
        "LD_PRELOAD=" + shim, "SOVEL_KILL_CALL=" + call,
        "SOVEL_KILL_NUMBER=" + std::to_string(number), "SOVEL_KILL_PATH=" + path,
        "ASAN_OPTIONS=" + std::string(asan_options != nullptr ? asan_options : "") +
            ":verify_asan_link_order=0"};
    if (hold)
        environment.emplace_back("SOVEL_KILL_ACTION=stop");
    return environment;
}

int await_end_or_stop(int pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Zeroed on each pass: with WNOHANG and nothing to report, waitid leaves si_pid at 0, and
        // that is how the code tells "no change yet".
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                     WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0 &&
            errno != EINTR)
            return 0;
        if (info.si_pid == pid) {
            status = info.si_status;
            // si_code distinguishes exit, kill, core dump and stop. WNOWAIT leaves that state in
            // place for a later wait.
            return info.si_code;
        }
        if (Clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool await_stopped(int pid, std::chrono::milliseconds limit) {
    int signal = 0;
    // An end of the process gives a code other than CLD_STOPPED, so it counts as false.
    return await_end_or_stop(pid, limit, signal) == CLD_STOPPED;
}

std::vector<TcpSocket> tcp_sockets_on(int port) {
    std::vector<TcpSocket> found;
    // Addresses are "HEX:PORT" with the port in hexadecimal. Example: "0100007F:4E20" gives 0x4E20
    // = 20000.
    auto port_of = [](const std::string& address) {
        return std::stoi(address.substr(address.rfind(':') + 1), nullptr, 16);
    };
    // A table that cannot be opened yields no lines and adds nothing.
    for (const char* table : {"/proc/net/tcp6", "/proc/net/tcp"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            long inode = -1;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (port_of(local) != port)
                continue;
            // State 0A is a listening socket. The queues field is "tx:rx" in hexadecimal, and only
            // the rx part after ':' is kept.
            found.push_back({port_of(remote), state == "0A",
                             std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16), inode});
        }
    }
    return found;
}

Listener listener_on(int port, int pid) {
    // The listening sockets first, then the process's descriptors: a socket that listens was
    // opened before, so it is among them when it is the process's own.
    std::vector<std::string> listening;
    for (const TcpSocket& socket : tcp_sockets_on(port)) {
        if (socket.listening)
            listening.push_back("socket:[" + std::to_string(socket.inode) + "]");
    }
    // When no socket listens, the process's descriptors are not looked at.
    if (listening.empty())
        return Listener::nobody;
    std::error_code ignored;
    // When /proc/PID/fd cannot be read, the iteration yields nothing, and the result is another.
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (std::find(listening.begin(), listening.end(), target) != listening.end())
            return Listener::process;
    }
    return Listener::another;
}

// Checks every 20 ms. It stops early when another process holds the port or the server has ended.
bool await_listening(int port, int pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const Listener listener = listener_on(port, pid);
        if (listener != Listener::nobody)
            return listener == Listener::process;
        if (!server_running(pid) || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool server_running(int pid) {
    // Looks without reaping, so that kill_server can still reap it and never hits a reused pid.
    siginfo_t info{};
    // Also false when pid is not a child of this process, since waitid then fails.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    // si_pid stays 0 while the child has not ended.
    return info.si_pid == 0;
}

ServerProcess::ServerProcess(const std::string& storage_dir) : ServerProcess(storage_dir, {}) {}

// Up to three ports are tried. Each failed try kills and reaps the server before the next one.
ServerProcess::ServerProcess(const std::string& storage_dir, const ServerOptions& options) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_port();
        pid_ = spawn_server({storage_dir, std::to_string(port_)}, options);
        if (await_listening(port_, pid_, start_limit))
            return;
        // A server that ended by itself is a real failure, so no further port is tried.
        if (!server_running(pid_)) {
            stop();
            throw std::runtime_error("sovel_server ended before it accepted a connection");
        }
        stop();  // most likely another program took the port in the meantime
    }
    throw std::runtime_error("sovel_server never accepted a connection");
}

ServerProcess::~ServerProcess() {
    stop();
}

int ServerProcess::port() const {
    return port_;
}

int ServerProcess::pid() const {
    return pid_;
}

void ServerProcess::stop() {
    if (pid_ < 0)
        return;
    // kill_server also reaps the server, so pid_ can be reset without leaving a zombie.
    kill_server(pid_);
    pid_ = -1;
}

std::vector<unsigned char> exchange(int port, const std::vector<unsigned char>& request) {
    std::vector<unsigned char> reply;
    // connect_loopback returns a blocking descriptor, so the loops below use poll and MSG_DONTWAIT
    // to stay within the deadline.
    Descriptor fd(connect_loopback(port));
    if (fd.get() < 0)
        return reply;
    auto deadline = Clock::now() + exchange_limit;
    size_t sent = 0;
    while (sent < request.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return reply;
        pollfd wait{fd.get(), POLLOUT, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return reply;
        ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return reply;
        sent += static_cast<size_t>(n);
    }
    unsigned char buffer[block_size];
    while (!whole_reply(reply)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{fd.get(), POLLIN, 0};
        int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Never read past a whole block, so that a reply followed by further bytes shows.
        size_t want = block_size - reply.size() % block_size;
        ssize_t n = ::recv(fd.get(), buffer, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 means the peer closed; whatever has arrived is returned as it is.
        if (n <= 0)
            break;
        reply.insert(reply.end(), buffer, buffer + n);
    }
    return reply;
}

// Missing, unreadable and empty files all give "".
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing first makes a failed flush show up in the stream state that is checked next.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    // symlink_status does not follow the link, so a dangling link still counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// A std::set sorts the entries, so two snapshots compare directly. Directories and other files
// appear as their bare path. Errors throw, since no error_code is passed.
std::set<std::string> snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Matches the name at any depth, not just directly below root.
        if (entry.path().filename() == server_lock_file)
            continue;
        std::string line = entry.path().string();
        if (entry.is_symlink()) {
            line += "->";
            line += fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            line += '=';
            line += read_file(entry.path().string());
        }
        entries.insert(line);
    }
    return entries;
}

std::string first_server_line(const std::string& errors, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // The whole file is read again on every pass, once every 20 ms.
        const std::vector<std::string> lines = server_lines(read_file(errors));
        if (!lines.empty())
            return lines[0];
        if (Clock::now() >= deadline)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::set<std::string> temporary_files_below(const std::string& root) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // The size check excludes a file named exactly ".wstmp", which has nothing before the
        // suffix.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".wstmp") == 0)
            names.insert(entry.path().string());
    }
    return names;
}

std::vector<std::string> server_lines(const std::string& text) {
    std::vector<std::string> lines;
    // Only lines that end in '\n' are scanned: a last line still missing its newline is not
    // returned until the newline arrives.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        if (text.compare(start, 13, "sovel_server:") == 0)
            lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

int free_port() {
    // Seeded once per thread, so repeated calls keep drawing new ports.
    thread_local std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32000);
    // Makes 200 random attempts in 20000–32000 before giving up.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int port = pick(generator);
        if (can_listen_on(port))
            return port;
    }
    throw std::runtime_error("no free loopback port found");
}

bool port_accepts(int port) {
    Descriptor fd(connect_loopback(port));
    return fd.get() >= 0;
}

// The port from free_port can be taken before bind, in which case the constructor throws instead
// of trying another port.
TakenPort::TakenPort()
    : port_(free_port()), socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 1) != 0) {
        if (socket_ >= 0)
            ::close(socket_);
        throw std::runtime_error("cannot hold port " + std::to_string(port_));
    }
}

// A throwing constructor never reaches here; a TakenPort that exists always has a valid socket.
TakenPort::~TakenPort() {
    ::close(socket_);
}

}  // namespace support
