#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/core/strings.h"

// Whole-text file reading and replacing, and the layer's trace output. Texts are bytes: no
// encoding conversion and no line-end translation happen here.

// The environment variable that switches WSGFtrace on when it is set to a non-empty value.
inline constexpr char WS_TRACE_VARIABLE[] = "SOVEL_TRACE";

// Only regular files are read: a path that names anything else (a fifo, a device, a socket, a
// folder), also through symbolic links, is never read from, and nothing here waits for a writer
// or reads without bound.

// Reads the file at `path`. Returns a new string, owned by the caller, holding the content up to
// its first 0x00 byte, or null when the file cannot be opened or read (a directory, a fifo or a
// device included). Every `encoding` (-2, the application default, or 16, UTF-8) passes the bytes
// unchanged.
WSCstring* WSGFreadTextFile(const WSCstring& path, long encoding);

// How a read of a whole text file ended.
enum class WSTextFileRead {
    read,        // the content was read whole
    cut,         // the content was read up to a 0x00 byte that the file holds; the rest is left out
    missing,     // nothing is there: no file of that name, a folder on the way is missing, or the
                 // name is one that no file can have here (too long for the file system)
    unreadable,  // a file or folder is there that cannot be read: no permission, a directory
                 // (errno EISDIR), an I/O error
    not_regular,  // something other than a file or folder is there: a fifo, a device, a socket;
                  // it is not read from
    too_large,    // a file larger than the caller's bound is there; it is not read whole
};

// Reads the file at `path` as WSGFreadTextFile does, into `content` (replaced, up to the first 0x00
// byte), and tells a missing file from one that is there but cannot be read, so that a caller
// never mistakes an unreadable file for an empty one, and a file read whole from one cut at a
// 0x00 byte. A file of more than `most` bytes is `too_large`: at most `most` + 1 bytes of it are
// read. `content` changes only on `read` and `cut`; on `unreadable`, errno tells why.
WSTextFileRead WSGFreadTextFileInto(const WSCstring& path, std::string& content,
                                    size_t most = SIZE_MAX);

// Reads the start of the file at `path`: what WSGFreadTextFileInto would give, cut to at most
// `limit` bytes, into `content`. `whole` tells whether that is the whole of what it would give.
// Results and errno as for WSGFreadTextFileInto, except that a 0x00 byte gives `read` (the start
// ends there, and `whole` is true), and that a file is `too_large` when its size says it holds
// more than `most` bytes; `content` and `whole` change only on `read`.
WSTextFileRead WSGFreadTextFileStart(const WSCstring& path, size_t limit, std::string& content,
                                     bool& whole, size_t most = SIZE_MAX);

// Flags of WSGFreplaceTextFile; 0 is the toolkit's own mode: with a backup, a new file made as
// any new file is (0666 less the umask).
inline constexpr long WS_REPLACE_NO_BACKUP = 1;  // no ".bak" is kept or checked
inline constexpr long WS_REPLACE_PRIVATE = 2;    // a new file is made 0600 (less the umask)

// Makes `text` the content of the file at `path` and, unless `flags` holds WS_REPLACE_NO_BACKUP,
// keeps the previous content in the file's name + ".bak". A symbolic link at `path` (or a chain
// of them) is followed: the file that it names is replaced, in its own folder, with its backup
// beside it, and the link stays a link; a link naming no file yet creates that file. When the
// file already holds exactly `text`, nothing is written and no backup is made. Otherwise the new
// text is written completely and synced, as an unnamed file where the file system allows it,
// with the permissions, group and (where the process may give it) owner of the file it replaces,
// and given a temporary name in the same folder; then the current file (if any) gets a second
// link there (a synced copy where the file system has no links), which takes the backup's name
// while the old backup keeps a temporary name (the two names are swapped in one step, or, where
// the file system cannot, the old backup gets a second link first, also when it is a symbolic
// link); then the temporary file is renamed over the file, the old backup's temporary name is
// removed, and the folder is synced. At every moment the file's name holds either the old or the
// new content, complete, and once there is a backup there is one at every moment. A process
// killed between the backup step and the last rename leaves the backup as a second link to the
// file, with the old backup (if there was one) under its temporary name: WSGFremoveTemporaryFiles
// puts it back. A replace that meets such a backup (a second link to the file itself) keeps it as
// it is. A path whose backup name no file can have here (too long for the file system) is refused
// before anything is written, also while the file does not exist yet, so that a file is never
// created that could not be replaced later; so is a path that names anything but a regular file.
//
// From before it writes anything until it is done, a replace holds a shared lock (an open file
// description's read lock, on the whole file) on the file it replaces and on its new text, so
// that no clean-up of any process, which takes the exclusive lock, touches what it makes. Read
// locks of other processes, and any flock, do not keep it waiting, so a process that may only
// read the file never holds a replace up. An exclusive lock does (a clean-up putting a backup
// back, or another process that may write the file): it is waited for up to 1 second, and the
// replace fails with EWOULDBLOCK after that; while that lock is held on, later replaces of the
// file do not wait again, until its lock is had once more. A file that the process may not open
// is replaced without its lock. Replaces of one file by two processes at once do not keep out
// each other: each writes what it was given, and the later rename wins.
//
// Returns 0 on success. On failure returns -1 with errno telling why and, when `reason` is not
// null, one line in it saying what failed; the file keeps its content, no temporary file is
// left, and the backup keeps its content too, except on a file system that can neither swap two
// names in one step nor give a file a second link (then a failure of the very last rename leaves
// the backup holding the file's current content, which the file holds as well).
//
// The temporary files are named "." + the stem of the name of the file they stand in for (the
// file's own name, or its backup's for the backup's) + "." + the process id + "-" + a sequence
// number + ".wstmp", in the file's folder. The stem is the name itself when it has at most 100
// bytes; a longer name's is its first 68 bytes, "~", 16 hexadecimal digits of a hash of the whole
// name and its last 16 bytes.
long WSGFreplaceTextFile(const WSCstring& path, const WSCstring& text, long flags,
                         std::string* reason = nullptr);

// Tidies `directory` after replaces that ended before they were done (killed, or the machine
// stopped), whatever process id they carry, for the files there whose names `owned` accepts and
// for nothing else. Each of those files is tidied only while this holds its exclusive lock, taken
// without waiting, which a replace of it keeps out for as long as it runs (see
// WSGFreplaceTextFile), so a replace in progress of any process keeps all it has made; a file
// whose lock cannot be had (a replace runs, another process holds a lock on it, or this process
// may not open it for writing) is left as it is. For each owned file F:
// - When its backup, F + ".bak", is F itself (a second link to it, which only a replace killed
//   between its backup step and its last rename leaves), the backup that replace displaced
//   becomes the backup again: of the regular files and symbolic links named as temporary files
//   of the backup that are not F itself, the one written last (each version is written once, in
//   order, so the previous version is the newest of those older than F). With none (there was no
//   backup before that replace, or the file system could keep it under no second name), the
//   second link is removed. The folder is synced after either.
// - The other temporary files of F and of its backup are removed: the regular files named so,
//   and the symbolic links named as the backup's (a backup that was a link).
// The regular files named as temporary files of an owned name (or of its backup) whose file is
// not there (a first replace, through a link say) are removed when this takes their exclusive
// lock without waiting.
// `owned` is asked about names of the folder and about the stems of temporary files' names, so
// it must accept a long name's stem as the name (its ending is kept in the stem). Nothing else is
// touched: other files, their ".bak" names and their temporary files stay.
// For each symbolic link there whose name `owned` accepts, the same is done for the file that the
// link names once every link is followed (as WSGFreplaceTextFile follows them), in that file's
// folder, for that file alone. A link that names nothing yet is taken all the same (a replace
// through it creates the file there, and may have left temporary files), when that folder
// exists. Passed over: a link that names a folder or anything else but a regular file (nothing is
// ever written there), and one that cannot be followed (a loop, no permission). No folder's lock
// (WSGFlockFolder) is taken, so nothing here keeps another process from locking a folder.
// Returns the number of temporary files removed.
long WSGFremoveTemporaryFiles(const WSCstring& directory,
                              const std::function<bool(const std::string& name)>& owned);

// Prints like printf to stderr, only when WS_TRACE_VARIABLE is set in the environment. Leaves
// errno as it was, so that a failure can be traced before errno tells the caller why.
void WSGFtrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
