#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// The client's settings, kept between runs in the file ".sovel_client" of the user's profile
// or home directory.

// The settings of one project, keyed in `configuration` by the project's hash.
class project_configuration {
  public:
    std::set<int32_t> bookmarks;

    // The entry's file line for `hash`: "P", the hash, ".", "B", each bookmark followed by ".",
    // in ascending order, and a line feed.
    std::string encode(uint32_t hash) const;

    // Takes the bookmarks from one file line (without its line feed). A line that does not begin
    // with "P", or has no "B" after the hash, leaves the bookmarks as they were; otherwise they
    // are replaced by the ids after the "B" (an id with no digits reads as 0).
    void decode(const std::string& line);
};

// The client's one settings record. Plain fields, no constructor: the global starts with empty
// texts, zero numbers and no projects until `read` runs.
class configuration {
  public:
    std::string host;
    uint32_t port;
    std::string project_name;
    std::string user_name;
    int32_t color;
    std::map<uint32_t, project_configuration> project_configurations;

    // host "localhost", port 6120, project "sandbox", user "anonymous", colour 1 (Pink);
    // project_configurations is not touched.
    void get_default();

    // The defaults, then whatever the file holds. Never reports a problem: lines that are
    // missing or cannot be read leave the defaults. Adds to project_configurations without
    // emptying it first.
    void read();

    // Writes the whole file from the record. The new content is written completely and synced
    // under a temporary name beside the file and then renamed over it, so the file is always
    // either the old or the new one, never a cut one. The file keeps its permission bits (a new
    // one is 0600: it holds the user's name and bookmarks), and a symbolic link in its place
    // stays, its target being replaced. A file that cannot be written stays as it was, and one
    // line on standard error says why.
    void write() const;
};

// The client's settings record, read at start by mainwindow_initialize and written whole by
// Connect, the colour option and the bookmark buttons.
extern class configuration configuration;

// The path of the settings file: $USERPROFILE "\" ".sovel_client" when USERPROFILE is set, else
// $HOME "/" ".sovel_client" when HOME is set, else "" (no settings file). The environment is read
// at every call.
std::string configuration_file_name();

// The complete lines of an open file without their line feeds, up to the first empty line or
// the end of the file; bytes after the last line feed are dropped.
std::vector<std::string> split_by_line_break(FILE* file);
