/*
 * Builds and recognises the names of temporary files that are written beside a target file.
 * temporary_name puts together the folder, a stem of the file's name, the cached process id, a
 * per-process sequence number and the ".wstmp" suffix. temporary_stem_of parses such a name back
 * into its stem, so a folder scan can match leftovers to their files. Long names are shortened
 * with a hash, so that every stem stays at most 101 bytes.
 */
#include "toolkit/core/temporary_names.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "toolkit/core/file_steps.h"

namespace wsi {
namespace {

constexpr std::string_view temporary_suffix = ".wstmp";
// 68 head bytes + "~" + 16 hash digits + 16 tail bytes = 101 bytes, one more than any whole name
// that is kept as it is.
constexpr size_t whole_stem = 100;
constexpr size_t stem_start = 68;
constexpr size_t stem_end = 16;
// 84 + "~" + 16 digits is also 101 bytes.
constexpr size_t earlier_stem_start = 84;

// 16 hexadecimal digits of a hash of `name`. FNV-1a: no secret is needed, only names that differ
// getting digits that differ.
std::string hash_digits(const std::string& name) {
    // These are the 64-bit FNV-1a offset basis and prime. The multiplication wraps modulo 2^64.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char digits[17];
    // The zero padding keeps the digits at exactly 16, whatever the hash's value.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace

std::string temporary_stem(const std::string& file_name) {
    if (file_name.size() <= whole_stem)
        return file_name;
    return file_name.substr(0, stem_start) + "~" + hash_digits(file_name) +
           file_name.substr(file_name.size() - stem_end);
}

std::string earlier_temporary_stem(const std::string& file_name) {
    if (file_name.size() <= whole_stem)
        return {};
    return file_name.substr(0, earlier_stem_start) + "~" + hash_digits(file_name);
}

std::string temporary_name(const std::string& path) {
    // The process id is read once and cached. The sequence number starts at 1 and grows with every
    // call.
    static const std::string process = std::to_string(::getpid());
    static unsigned long sequence = 0;
    return directory_of(path) + "/." + temporary_stem(name_of(path)) + "." + process + "-" +
           std::to_string(++sequence) + std::string(temporary_suffix);
}

// Tracing ".notes.1234-7.wstmp": the suffix is removed, the last non-digit is the '-' before "7",
// and the last non-digit before it is the '.' before "1234", which has at most 9 digits and is
// above 0. The stem is then "notes".
bool temporary_stem_of(std::string_view name, std::string_view& stem) {
    if (name.size() <= temporary_suffix.size() + 1 || name.front() != '.' ||
        name.substr(name.size() - temporary_suffix.size()) != temporary_suffix)
        return false;
    name.remove_suffix(temporary_suffix.size());
    size_t dash = name.find_last_not_of("0123456789");
    if (dash == std::string_view::npos || name[dash] != '-' || dash + 1 == name.size())
        return false;
    size_t dot = name.find_last_not_of("0123456789", dash - 1);
    // dot == 0 rejects a name with an empty stem, such as ".1234-7.wstmp".
    if (dot == std::string_view::npos || dot == 0 || name[dot] != '.' || dot + 1 == dash ||
        dash - dot - 1 > 9)
        return false;
    if (std::strtol(std::string(name.substr(dot + 1, dash - dot - 1)).c_str(), nullptr, 10) <= 0)
        return false;
    stem = name.substr(1, dot - 1);
    return true;
}

}  // namespace wsi
