#pragma once

#include <string>

#include "toolkit/WS.h"

// The server's store of projects: one text file per project in the storage directory, named
// after the project with ".sovel" appended; the previous version stays beside it with ".bak"
// appended. Lives for one request: construct, read once, write at most once.
class LocalStorage {
  public:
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
    // content as it was and writing one line on standard error, when the file is there but cannot
    // be read (no permission, a folder, an I/O error): the request must then be dropped, since a
    // change stored on an empty project would replace the user's file.
    bool read(const std::string& name, std::string& content, bool& whole);

    // Replaces the file of project `name` with `content`. The new text is complete on disk before
    // it takes the old file's place, and the old file stays as the backup. A failure leaves the
    // stored file as it was and writes one line on standard error; nothing else is told. A name
    // whose file or backup no file can have here (too long for the file system) fails so, also
    // before its file exists.
    void write(const std::string& name, const std::string& content);

    // As read, for at most the first `limit` bytes of what read would give; `whole` tells whether
    // that is all of it. Content and `whole` are left as they were when the project has no file.
    bool read_start(const std::string& name, size_t limit, std::string& content, bool& whole);

    // Removes the temporary files that a server killed in the middle of a change left in the
    // storage directory; projects, backups and other files stay.
    void remove_temporary_files();

  private:
    // Writes one line on standard error: project `name` could not be `action` ("read", "store") in
    // the storage directory, with errno's reason.
    void report_failure(const char* action, const std::string& name) const;
};
