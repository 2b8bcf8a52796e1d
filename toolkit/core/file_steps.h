#pragma once
// Steps of the toolkit's text file writer (internal to toolkit/core): paths taken apart, a
// descriptor written completely, a folder synced.

#include <cstddef>
#include <string>

namespace wsi {

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
std::string directory_of(const std::string& path);
// The last part of `path`, after its last slash.
std::string name_of(const std::string& path);

// Writes all `count` bytes to `fd`, going on after interruptions and short writes. False with
// errno set when the system takes no more.
bool write_all(int fd, const char* bytes, std::size_t count);

// Syncs the entries of `directory`, so that a name just made or renamed there survives a crash.
// A folder that cannot be opened or synced (some file systems refuse) is left as it is, with a
// trace line for the latter: only durability after a power loss depends on it.
void sync_directory(const std::string& directory);

}  // namespace wsi
