#pragma once

#include <string>

#include "toolkit/core/strings.h"

// Whole-text file reading and replacing, and the layer's trace output. Texts are bytes: no
// encoding conversion and no line-end translation happen here.

// The environment variable that switches WSGFtrace on when it is set to a non-empty value.
inline constexpr char WS_TRACE_VARIABLE[] = "SOVEL_TRACE";

// Reads the file at `path`. Returns a new string, owned by the caller, holding the content up to
// its first 0x00 byte, or null when the file cannot be opened or read (a directory included).
// Every `encoding` (-2, the application default, or 16, UTF-8) passes the bytes unchanged.
WSCstring* WSGFreadTextFile(const WSCstring& path, long encoding);

// How a read of a whole text file ended.
enum class WSTextFileRead {
    read,        // the content was read whole
    cut,         // the content was read up to a 0x00 byte that the file holds; the rest is left out
    missing,     // nothing is there: no file of that name, a folder on the way is missing, or the
                 // name is one that no file can have here (too long for the file system)
    unreadable,  // something is there that cannot be read: no permission, a directory, an I/O error
};

// Reads the file at `path` as WSGFreadTextFile does, into `content` (replaced, up to the first 0x00
// byte), and tells a missing file from one that is there but cannot be read, so that a caller
// never mistakes an unreadable file for an empty one, and a file read whole from one cut at a
// 0x00 byte. `content` changes only on `read` and `cut`; on `unreadable`, errno tells why.
WSTextFileRead WSGFreadTextFileInto(const WSCstring& path, std::string& content);

// Reads the start of the file at `path`: what WSGFreadTextFileInto would give, cut to at most
// `limit` bytes, into `content`. `whole` tells whether that is the whole of what it would give.
// Results and errno as for WSGFreadTextFileInto, except that a 0x00 byte gives `read` (the start
// ends there, and `whole` is true); `content` and `whole` change only on `read`.
WSTextFileRead WSGFreadTextFileStart(const WSCstring& path, size_t limit, std::string& content,
                                     bool& whole);

// Makes `text` the content of the file at `path` and keeps the previous content in
// `path` + ".bak". When the file already holds exactly `text`, nothing is written and no backup
// is made. Otherwise the new text is written completely and synced, as an unnamed file where the
// file system allows it, and given a temporary name in the same directory; then the current file
// (if any) gets a second link there (a synced copy where the file system has no links), which
// replaces the older backup in one rename; then the temporary file is renamed over `path` and the
// directory is synced. At every moment the file's name holds either the old or the new content,
// complete, and once there is a backup there is one at every moment. A path whose backup name no
// file can have here (too long for the file system) is refused before anything is written, also
// while the file does not exist yet, so that a file is never created that could not be replaced
// later. Returns 0 on success and -1 on failure, with errno telling why; on failure the file and
// its backup keep their content and no temporary file is left. `flags` is 0, the only mode there
// is.
//
// The temporary files are named "." + the file's name (cut to 100 bytes) + "." + the process id +
// "-" + a sequence number + ".wstmp", in the file's directory.
long WSGFreplaceTextFile(const WSCstring& path, const WSCstring& text, long flags);

// Removes from `directory` the temporary files of WSGFreplaceTextFile that a process left there
// when it ended in the middle of a replace (killed, or the machine stopped): those named with the
// id of a process that no longer runs, and those named with this process's own id (left by an
// earlier process of the same id, since this one leaves none between its replaces). Touches only
// regular files named as those temporary files, never the files they were replacing, their
// backups, or anything else. Call it while this process is not replacing a file in `directory`
// on another thread. Returns the number of files removed.
long WSGFremoveTemporaryFiles(const WSCstring& directory);

// Prints like printf to stderr, only when WS_TRACE_VARIABLE is set in the environment. Leaves
// errno as it was, so that a failure can be traced before errno tells the caller why.
void WSGFtrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
