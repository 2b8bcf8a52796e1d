#include "protocol/sovel_project.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

namespace {

// Appends the note block. The note is written so that it reads back unchanged: a run of three or
// more line feeds would end the note early and a trailing line feed would run into the closing
// ones, so runs are cut to two line feeds and trailing line feeds are left out.
void append_note_block(std::string& out, const std::string& note) {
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
        size_t kept = run_end - line_feed > 2 ? 2 : static_cast<size_t>(run_end - line_feed);
        out.append(position, static_cast<size_t>(line_feed - position) + kept);
        position = run_end;
    }
    out.append("\n\n\n", 3);
}

void decode_counter(const std::string& source, uint32_t& position, uint32_t& field) {
    uint32_t size = sovel_text::readable_size(source);
    if (position >= size) {
        return;
    }
    field = sovel_text::read_number(source.data(), size, position);
    if (position < size) {
        ++position;
    }
}

}  // namespace

SovelProject::SovelProject() : hash(static_cast<uint32_t>(std::rand())) {}

SovelProject::~SovelProject() = default;

void SovelProject::clear() {
    note.clear();
    topics.clear();
}

std::string SovelProject::encode() const {
    std::string out;
    out.reserve(32 + note.size() + 48 * topics.size());
    sovel_text::append_number(out, revision);
    out.push_back('\n');
    sovel_text::append_number(out, hash);
    out.push_back('\n');
    append_note_block(out, note);
    sovel_text::TextWriter writer(out);
    // A large project does not fit the processor's caches. Walking a few map nodes first and
    // asking for their topics lets those loads overlap instead of waiting one after the other.
    constexpr int batch_size = 16;
    int ids[batch_size];
    const SovelTopic* batch[batch_size];
    auto entry = topics.begin();
    while (entry != topics.end()) {
        int count = 0;
        for (; count < batch_size && entry != topics.end(); ++count, ++entry) {
            ids[count] = entry->first;
            batch[count] = entry->second.get();
            __builtin_prefetch(batch[count]);
        }
        for (int i = 0; i < count; ++i) {
            append_entry(writer, ids[i], *batch[i]);
        }
    }
    writer.finish();
    return out;
}

void SovelProject::decode(const std::string& source) {
    // The earlier topics are destroyed as the new ones take their places rather than all at
    // once first: a refreshed project mostly holds the same ids, so its map nodes are reused in
    // place, and each topic's memory is freed just before a topic of the same kind needs it.
    // What is left of the earlier topics when reading ends is destroyed then.
    note.clear();
    uint32_t position = 0;
    decode_revision(source, position);
    decode_hash(source, position);
    decode_note(source, position);

    // Entries before `unread` hold topics of this reading; entries from `unread` on hold earlier
    // topics not yet replaced.
    auto unread = topics.begin();
    const char* data = source.data();
    uint32_t size = sovel_text::readable_size(source);
    while (position < size && data[position] == '#') {
        ++position;
        int id = static_cast<int>(sovel_text::read_number(data, size, position));
        if (position >= size) {
            break;
        }
        std::unique_ptr<SovelTopic> topic = SovelTopic::decode_topic(source, position, this);
        if (topic == nullptr) {
            continue;
        }
        while (unread != topics.end() && unread->first < id) {
            unread = topics.erase(unread);
        }
        if (unread != topics.end() && unread->first == id) {
            unread->second = std::move(topic);
            ++unread;
        } else {
            // An id below `unread`: new, or read before (the later entry wins).
            topics.insert_or_assign(unread, id, std::move(topic));
        }
    }
    topics.erase(unread, topics.end());
}

std::string SovelProject::encode_revision() const {
    std::string text;
    sovel_text::append_number(text, revision);
    text.push_back('\n');
    return text;
}

std::string SovelProject::encode_hash() const {
    std::string text;
    sovel_text::append_number(text, hash);
    text.push_back('\n');
    return text;
}

std::string SovelProject::encode_note() const {
    std::string text;
    append_note_block(text, note);
    return text;
}

void SovelProject::decode_revision(const std::string& source, uint32_t& position) {
    decode_counter(source, position, revision);
}

void SovelProject::decode_hash(const std::string& source, uint32_t& position) {
    decode_counter(source, position, hash);
}

void SovelProject::decode_note(const std::string& source, uint32_t& position) {
    note.clear();
    uint32_t size = sovel_text::readable_size(source);
    if (position >= size) {
        return;
    }
    // The note is the bytes up to the first run of three line feeds, which is consumed, or up to
    // the end without the line feeds that end the text.
    const char* data = source.data();
    const char* first = data + position;
    const char* end = data + size;
    const char* scan = first;
    while (true) {
        auto line_feed =
            static_cast<const char*>(std::memchr(scan, '\n', static_cast<size_t>(end - scan)));
        if (line_feed == nullptr) {
            note.assign(first, static_cast<size_t>(end - first));
            position = size;
            return;
        }
        const char* run_end = line_feed;
        while (run_end != end && run_end - line_feed < 3 && *run_end == '\n') {
            ++run_end;
        }
        if (run_end - line_feed == 3) {
            note.assign(first, static_cast<size_t>(line_feed - first));
            position = static_cast<uint32_t>(run_end - data);
            return;
        }
        if (run_end == end) {
            note.assign(first, static_cast<size_t>(line_feed - first));
            position = size;
            return;
        }
        scan = run_end;
    }
}
