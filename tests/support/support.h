#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

// Helpers shared by the tests that run the real programs: temporary folders, a sovel_server on a
// free loopback port, one raw request over TCP, and whole-file reads and writes.
namespace support {

// Path of the built sovel_server binary.
std::string server_binary();

// A fresh, empty directory under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const;

  private:
    std::string path_;
};

// How to start a server beyond its arguments. Empty fields keep the test's own.
struct ServerOptions {
    std::string working_dir;   // the server's working directory
    std::string stderr_path;   // file that receives the server's standard error (replaced)
    int descriptor_limit = 0;  // soft and hard limit on the server's open files (prlimit); 0: none
    std::vector<std::string> environment = {};  // "NAME=value" entries, in place of the test's own
};

// The environment entries that preload the library `shim` (tests/support/kill_shim.cpp) into a
// server so that it is killed, or with `hold` stops itself, just before the `number`th call of
// `call` that names a path holding `path`; with the sanitizers' runtime told to accept it.
std::vector<std::string> shim_environment(const std::string& shim, const std::string& call,
                                          long number, const std::string& path, bool hold);

// One socket of the system's TCP tables.
struct TcpSocket {
    int remote_port;
    bool listening;
    size_t received;  // bytes waiting to be read; for a listening socket, connections in its queue
    long inode;       // 0 when no process holds the socket
};
// The sockets whose local port is `port`, IPv6 and IPv4, from one read of each table: the tables
// list every socket of the system, which makes each read cost in proportion to them.
std::vector<TcpSocket> tcp_sockets_on(int port);

// Starts `sovel_server ARGUMENTS...` with QT_QPA_PLATFORM=offscreen and returns its pid; throws
// std::runtime_error when it cannot be started. End it with kill_server.
int spawn_server(const std::vector<std::string>& arguments, const ServerOptions& options = {});
// Kills a spawned server (SIGKILL) and reaps it (see reap).
void kill_server(int pid);
// True while a spawned server runs (it has not ended by itself); does not reap it.
bool server_running(int pid);
// Waits until the child process `pid` has ended, for at most `limit` on a steady clock, and reaps
// it, with `*status` := its wait status when asked for; false (with a line on standard error)
// when it was still there at the limit.
bool reap(int pid, std::chrono::milliseconds limit = std::chrono::seconds(30),
          int* status = nullptr);
// Waits until the child process `pid` has ended or stopped itself, for at most `limit` on a steady
// clock, and tells how: waitid's code (CLD_EXITED, CLD_KILLED, CLD_DUMPED or CLD_STOPPED), with
// `status` := its exit status or the signal; 0 when it ran on until then, or is no child. Neither
// reaps it nor takes its stop.
int await_end_or_stop(int pid, std::chrono::milliseconds limit, int& status);
// Whether the child process `pid` stops itself (SIGSTOP) within `limit`; see await_end_or_stop.
bool await_stopped(int pid, std::chrono::milliseconds limit = std::chrono::seconds(30));
// Who listens on TCP `port` (IPv4 or IPv6), as the system's tables show it: nobody, the process
// `pid`, or another one. A free port can be taken by another program between the moment it is
// found and the moment a server listens on it; only this tells whose server answers there.
enum class Listener { nobody, process, another };
Listener listener_on(int port, int pid);
// Waits until the process `pid` listens on `port`, for at most `limit` on a steady clock; false
// at once when the process ends or another one listens there (so `pid` cannot).
bool await_listening(int port, int pid, std::chrono::milliseconds limit = std::chrono::seconds(30));

// The real sovel_server, started as `sovel_server DIR PORT` on a free loopback port with
// QT_QPA_PLATFORM=offscreen. The constructor returns once this server listens there (on another
// free port when another program took the first one meanwhile); it throws std::runtime_error
// when the server never does (a failing test, not a hang).
class ServerProcess {
  public:
    explicit ServerProcess(const std::string& storage_dir);
    ServerProcess(const std::string& storage_dir, const ServerOptions& options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    int port() const;
    // The server's process id, for signals; -1 once stopped.
    int pid() const;
    // Kills the server at once (SIGKILL) and reaps it; does nothing the second time.
    void stop();

  private:
    int pid_ = -1;
    int port_ = 0;
};

// One request as a client sends it: connects to 127.0.0.1:port, writes the bytes, and reads until
// the peer closes or a whole reply has arrived (a 1024-byte block holding a 0 byte). Gives up
// after 30 seconds and returns what arrived. An empty result means no reply.
std::vector<unsigned char> exchange(int port, const std::vector<unsigned char>& request);

// Whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);
// Replaces the content of a file (creating it); throws std::runtime_error when it cannot.
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// A lock that a process takes on a file or a folder. Those of a reader need only a read-only
// descriptor; those of a writer need the file open for writing.
enum class HeldLock {
    flock_exclusive,  // flock(LOCK_EX), which any reader can take
    ofd_read,         // an open file description's read lock on the whole file (F_OFD_SETLK)
    record_read,      // a classic record read lock on the whole file (F_SETLK)
    ofd_write,        // an open file description's write lock on the whole file
    record_write,     // a classic record write lock on the whole file
};

// Another process holding locks: a child that opens each of `paths` once for each of `locks`,
// read-only unless the lock is a write lock, and takes that lock on that descriptor without
// waiting, then holds them all until the object goes (or the child is killed). The constructor
// returns once the child has taken them, or failed to (at most 30 seconds on a steady clock).
class LockHolder {
  public:
    LockHolder(const std::vector<std::string>& paths, const std::vector<HeldLock>& locks);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Whether the child holds every lock it was asked for.
    bool holding() const { return holding_; }
    // Ends the child, and so its locks; does nothing the second time.
    void release();

  private:
    int pid_ = -1;
    int release_ = -1;  // the child holds on until this is closed
    bool holding_ = false;
};

// The name of the lock file that a server keeps in its storage folder from its start on.
inline constexpr char server_lock_file[] = ".sovel_server.lock";

// Every file, folder and link below `root`, one entry each: its path, with "=" and the content of
// a file or "->" and the target of a link; for comparing a folder before and after. Servers' lock
// files are left out: a server makes one in its storage folder when it starts, and it holds no
// data.
std::set<std::string> snapshot(const std::string& root);

// The writer's temporary files below `root` (names ending in ".wstmp"), in every folder, by their
// paths.
std::set<std::string> temporary_files_below(const std::string& root);

// The first line that a server wrote itself (see server_lines) into the file `errors`, its standard
// error, waiting up to `limit` on a steady clock for one; "" when none came.
std::string first_server_line(const std::string& errors,
                              std::chrono::milliseconds limit = std::chrono::seconds(30));

// The lines of `text` (a server's standard error) that the server wrote itself, those beginning
// with "sovel_server:"; Qt may add warnings of its own.
std::vector<std::string> server_lines(const std::string& text);

// A loopback port on which nothing listens at the moment of the call, outside the range the
// system hands out to outgoing connections.
int free_port();
// The IPv4 loopback address with `port`.
sockaddr_in loopback(int port);
// True when something accepts a TCP connection on 127.0.0.1:port right now (within 10 s).
bool port_accepts(int port);
// A TCP connection to 127.0.0.1:port, made within 10 s, or -1. The descriptor is blocking.
// `receive_room` (bytes, 0: the system's choice) bounds what the system takes in for this end
// before it reads.
int connect_loopback(int port, int receive_room = 0);

// A free port that another program holds: a socket of this process listens on it, on every
// address, for the holder's life. Throws when no port can be taken.
class TakenPort {
  public:
    TakenPort();
    ~TakenPort();
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    int port() const { return port_; }

  private:
    int port_ = 0;
    int socket_ = -1;
};

}  // namespace support
