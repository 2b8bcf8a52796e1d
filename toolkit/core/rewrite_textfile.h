#pragma once

#include <string>

#include "toolkit/core/strings.h"

// Replaces the whole content of a small file that a program keeps for its user (settings), safely
// and without a backup. Texts are bytes: no encoding conversion and no line-end translation.

// Makes `text` the content of the file at `path`:
//   - a symbolic link at `path` (or a chain of them) is followed, and the file it names is
//     replaced, so the link stays a link; a link naming no file yet creates that file;
//   - the new file keeps the permission bits of the one it replaces; a new file gets 0600;
//   - the text is written completely under a temporary name beside the file, synced, and
//     renamed over it; then the folder is synced (where the file system allows), so that the new
//     name survives a crash.
// At every moment the file holds either its old or its new content, complete. Returns 0 on
// success. On failure returns -1, leaves the file as it was and no temporary file behind, and
// sets `*reason` (when not null) to one line saying what failed and why.
long WSGFrewriteTextFile(const WSCstring& path, const WSCstring& text, std::string* reason);
