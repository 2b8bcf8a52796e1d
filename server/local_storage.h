#pragma once

#include <cstddef>
#include <string>

#include "toolkit/WS.h"

// The server's store of projects: one text file per project in the storage directory, named
// after the project with ".sovel" appended; the previous version stays beside it with ".bak"
// appended. Lives for one request: construct, read once, write at most once.
class LocalStorage {
  public:
    // The most bytes that a project file may hold: a larger file is refused without being read
    // whole, and a change that would make one is dropped. The client reads replies of up to
    // 64 MiB; the bound keeps the server's memory while it serves or changes a project of any
    // shape (a great note, or a great many small topics) well below 300 MB.
    static constexpr size_t size_limit = size_t{8} << 20;

    WSCstring directory;  // copied from the window's storage field at construction

    LocalStorage();

    // Whether `name` may reach a file path: a name holding a path separator ('/' or '\') could
    // point outside the storage directory, so requests for it are dropped before any file is
    // touched.
    static bool accepts_name(const std::string& name);

    // directory + "/" + name + ".sovel"; with an empty directory, name + ".sovel" in the working
    // directory.
    WSCstring filename(std::string name);

    // content := the whole file of project `name`, up to a 0x00 byte it may hold; left exactly as
    // it was when the project has no file, or a name that no file can have here. `whole` := false
    // when the file holds a 0x00 byte, where its content as read ends. Returns false, leaving
    // content as it was and writing one line on standard error, when something is there that
    // cannot be read (no permission, a folder, an I/O error; a fifo, a device or a socket, which
    // are not read from; a file larger than size_limit, which is not read whole): the request
    // must then be dropped, since a change stored on an empty project would replace the user's
    // file.
    bool read(const std::string& name, std::string& content, bool& whole);

    // Replaces the file of project `name` with `content` (a symbolic link is followed, and the
    // file it names is replaced, keeping its permissions and group). The new text is complete on
    // disk before it takes the old file's place, and the old file stays as the backup. A failure
    // leaves the stored file as it was and writes one line on standard error; nothing else is
    // told. A name whose file or backup no file can have here (too long for the file system)
    // fails so, also before its file exists.
    void write(const std::string& name, const std::string& content);

    // As read, for at most the first `limit` bytes of what read would give; `whole` tells whether
    // that is all of it. Content and `whole` are left as they were when the project has no file.
    bool read_start(const std::string& name, size_t limit, std::string& content, bool& whole);

    // How long lock_directory waits for a lock that another server holds while it starts (and
    // tidies up), before it listens or gives up.
    static constexpr long lock_wait_ms = 10000;

    // The file in the storage directory whose lock is the directory's: created with mode 0600,
    // so that only the server's own user can take its lock, and never removed.
    static constexpr char lock_file_name[] = ".sovel_server.lock";

    // Takes this process's lock of the storage directory, which one server at a time may hold;
    // false, with one line on standard error naming the directory, when another server holds it
    // or the directory cannot be locked (it does not exist, for one). A server that holds it while
    // it starts is waited for, up to lock_wait_ms; one that listens is not.
    bool lock_directory();

    // Marks the storage directory, whose lock this process holds, as kept by a listening server,
    // so that other servers asking for it are refused at once.
    static void keep_directory();

    // Tidies up after a server killed in the middle of a change: puts back a project's backup
    // that such a change left under a temporary name, and removes the temporary files that it
    // left of a project and its backup, in the storage directory and beside the file that each
    // project's symbolic link there names. Only the projects' own names are touched (files named
    // "<project>.sovel" for a name that accepts_name takes, their ".bak" and the temporary files of
    // those two); a change in progress, of this or any other process, keeps all it has made.
    void remove_temporary_files();

  private:
    // Writes one line on standard error: project `name` could not be `action` ("read", "store") in
    // the storage directory, because of `why`.
    void report_failure(const char* action, const std::string& name, const std::string& why) const;
    // Reports a reading that ended with `result`; true when it leaves the request usable.
    bool usable(WSTextFileRead result, const std::string& name) const;
    // The directory as lines on standard error show it.
    std::string shown_directory() const;
};
