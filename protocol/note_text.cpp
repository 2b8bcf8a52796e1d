/*
 * Copies the note line by line, first trimming its trailing line feeds, then cutting each run of
 * line feeds to at most two. For example, "a\n\n\n\nb\n" appends "a\n\nb".
 */
#include "protocol/note_text.h"

#include <cstring>

void append_kept_note(std::string& out, std::string_view note) {
    const char* first = note.data();
    const char* end = first + note.size();
    while (end != first && end[-1] == '\n') {
        --end;
    }
    const char* position = first;
    while (position != end) {
        auto line_feed = static_cast<const char*>(
            std::memchr(position, '\n', static_cast<size_t>(end - position)));
        if (line_feed == nullptr) {
            out.append(position, static_cast<size_t>(end - position));
            break;
        }
        const char* run_end = line_feed;
        while (run_end != end && *run_end == '\n') {
            ++run_end;
        }
        // kept is 1 or 2, so a single line feed passes unchanged.
        size_t kept = run_end - line_feed > 2 ? 2 : static_cast<size_t>(run_end - line_feed);
        out.append(position, static_cast<size_t>(line_feed - position) + kept);
        position = run_end;
    }
}
