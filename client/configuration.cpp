/*
 * Reads and writes the client's settings file. The file has five fixed lines (host, port, project,
 * user, colour), followed by one "P" line per project holding its bookmarks in SovelCode number
 * encoding. read starts from the defaults and overwrites only the fields whose lines exist. read
 * keys each project line by the hash it decodes, then hands the whole line to
 * project_configuration::decode. write rebuilds the whole content from the record with
 * file_content and replaces the file in one toolkit call.
 */
#include "client/configuration.h"

#include <cstdio>
#include <cstdlib>

#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

namespace {

// The leading decimal number of `text` as the conversion "%u" reads it (blanks, an optional sign,
// digits; a negative number wraps), stored into `value` only when there are digits.
void scan_unsigned(const std::string& text, uint32_t& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    const unsigned long number = std::strtoul(start, &end, 10);
    // strtoul leaves end equal to start when it reads no digits. Text such as "abc" therefore
    // keeps the previous value, for example the default port 6120.
    if (end != start) {
        value = static_cast<uint32_t>(number);
    }
}

// The same for "%d".
void scan_signed(const std::string& text, int32_t& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    const long number = std::strtol(start, &end, 10);
    if (end != start) {
        value = static_cast<int32_t>(number);
    }
}

std::string file_content(const class configuration& record) {
    std::string content;
    content += record.host + '\n';
    content += std::to_string(record.port) + '\n';
    content += record.project_name + '\n';
    content += record.user_name + '\n';
    content += std::to_string(record.color) + '\n';
    // A std::map iterates in ascending key order, so project lines are written in ascending hash
    // order. Each encode call ends its own line with a line feed.
    for (const auto& [hash, entry] : record.project_configurations) {
        content += entry.encode(hash);
    }
    return content;
}

}  // namespace

std::string project_configuration::encode(uint32_t hash) const {
    std::string line = "P";
    line += SovelCode::encode_number(hash);
    line += 'B';
    for (const int32_t id : bookmarks) {
        line += SovelCode::encode_number(static_cast<uint32_t>(id));
    }
    line += '\n';
    return line;
}

void project_configuration::decode(const std::string& line) {
    if (line.empty() || line[0] != 'P') {
        return;
    }
    uint32_t position = 1;
    // The hash is decoded only to move position past it; the caller has already used it as the map
    // key.
    SovelCode::decode_number(line, position);
    if (position >= line.size() || line[position] != 'B') {
        return;
    }
    ++position;
    // The bookmarks are cleared only after the line has passed both checks, so a malformed line
    // keeps the old bookmarks.
    bookmarks.clear();
    // decode_number always steps over at least one byte, so this ends.
    while (position < line.size() && line[position] != '\n') {
        bookmarks.insert(static_cast<int32_t>(SovelCode::decode_number(line, position)));
    }
}

void configuration::get_default() {
    host = "localhost";
    port = 6120;
    project_name = "sandbox";
    user_name = "anonymous";
    color = 1;
}

void configuration::read() {
    // The defaults go in first, so a missing or short file still leaves every field set. For
    // example, a file of three lines keeps user "anonymous" and colour 1.
    get_default();
    std::vector<std::string> lines;
    const std::string path = configuration_file_name();
    if (!path.empty()) {
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            lines = split_by_line_break(file);
            std::fclose(file);
        }
    }
    if (lines.size() >= 1) {
        host = lines[0];
    }
    if (lines.size() >= 2) {
        scan_unsigned(lines[1], port);
    }
    if (lines.size() >= 3) {
        project_name = lines[2];
    }
    if (lines.size() >= 4) {
        user_name = lines[3];
    }
    if (lines.size() >= 5) {
        scan_signed(lines[4], color);
    }
    // Lines from index 5 on are project lines, and lines not starting with "P" are skipped.
    // operator[] creates the entry on first sight of a hash. A repeated hash decodes into the same
    // entry, so a later well-formed line replaces the earlier bookmarks.
    for (size_t i = 5; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != 'P') {
            continue;
        }
        uint32_t position = 1;
        const uint32_t hash = SovelCode::decode_number(line, position);
        project_configurations[hash].decode(line);
    }
}

void configuration::write() const {
    const std::string path = configuration_file_name();
    // With no profile or home directory there is no path, so the settings stay in memory only and
    // nothing is reported.
    if (path.empty()) {
        return;
    }
    std::string reason;
    // The settings keep no backup, and a new settings file is the user's own.
    if (WSGFreplaceTextFile(path, file_content(*this), WS_REPLACE_NO_BACKUP | WS_REPLACE_PRIVATE,
                            &reason) != 0) {
        std::fprintf(stderr, "sovel_client: the settings were not saved: %s\n", reason.c_str());
    }
}

std::string configuration_file_name() {
    // USERPROFILE is checked before HOME, so when both are set the backslash path is used.
    if (const char* profile = std::getenv("USERPROFILE")) {
        return std::string(profile) + "\\.sovel_client";
    }
    if (const char* home = std::getenv("HOME")) {
        return std::string(home) + "/.sovel_client";
    }
    return "";
}

std::vector<std::string> split_by_line_break(FILE* file) {
    std::vector<std::string> lines;
    std::string line;
    bool at_line_start = true;
    for (int byte = std::getc(file); byte != EOF; byte = std::getc(file)) {
        if (byte == '\n') {
            // An empty line ends reading, including one at the very start. Nothing after it is
            // returned, so a file that begins with a blank line gives no lines and read keeps
            // every default.
            if (at_line_start) {
                break;  // an empty line ends the data
            }
            lines.push_back(line);
            line.clear();
            at_line_start = true;
        } else {
            // Bytes after the final line feed build up in line but are never pushed.
            line += static_cast<char>(byte);
            at_line_start = false;
        }
    }
    return lines;
}
