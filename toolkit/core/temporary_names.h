#pragma once
// The names of the text file writer's temporary files (internal to toolkit/core): how they are
// made, and which file a name found in a folder belongs to.

#include <string>
#include <string_view>

namespace wsi {

// The part of a temporary file's name that names the file it belongs to: the file's name itself
// when that has at most 100 bytes; else its first 68 bytes, "~", 16 hexadecimal digits of a hash
// of the whole name and its last 16 bytes, 101 bytes in all, so that it is never the stem of a
// shorter name, long names that begin alike still have stems of their own, and the name's ending
// (".sovel", ".bak") can still be read from it.
std::string temporary_stem(const std::string& file_name);

// The stem that earlier versions gave a name of more than 100 bytes: its first 84 bytes, "~" and
// the same 16 hexadecimal digits; empty for a shorter name. Only for recognising what they left.
std::string earlier_temporary_stem(const std::string& file_name);

// A new name for a temporary file beside `path`: "." + the stem of its name + "." + the process
// id + "-" + a sequence number + ".wstmp", in the same folder. Two processes never pick the same
// name; a forked child may repeat its parent's, which is why every such name is claimed
// exclusively.
std::string temporary_name(const std::string& path);

// Whether `name` is one that temporary_name makes (the process id above 0, the sequence number of
// digits only); then `stem` := its stem.
bool temporary_stem_of(std::string_view name, std::string_view& stem);

}  // namespace wsi
