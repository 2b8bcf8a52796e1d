#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes of a name that a line on standard error shows.
constexpr size_t log_name_limit = 80;

// A name that came from the network, made fit for one line on standard error: in double quotes,
// every byte that could act on a terminal or break the line written as \xHH (control bytes, the
// C1 controls in their UTF-8 form, bytes that are not UTF-8), a backslash and a double quote
// escaped with a backslash, and a name longer than log_name_limit bytes cut at a whole character
// before the limit and followed by its length: "abc..." (100000 bytes). Valid UTF-8 characters
// other than controls stay as they are.
std::string log_name(std::string_view name);
