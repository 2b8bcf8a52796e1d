#include "protocol/sovel_project.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "protocol/note_text.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_prefetch.h"
#include "protocol/topic_references.h"
#include "protocol/topic_text.h"

namespace {

// Appends the note block. The note is written so that it reads back unchanged: a run of three or
// more line feeds would end the note early and a trailing line feed would run into the closing
// ones, so the note is written in the form a project keeps it.
void append_note_block(std::string& out, const std::string& note) {
    append_kept_note(out, note);
    out.append("\n\n\n", 3);
}

template <class Topic>
void append_entry_of(sovel_text::TextWriter& writer, int id, const Topic& topic, auto write) {
    char* out = writer.room(1 + sovel_text::max_number_size + topic_text_bound(topic));
    *out++ = '#';
    out = sovel_text::put_number(out, id);
    writer.commit(write(out, topic));
}

// Appends the entry of one topic: "#", the id as a number and the topic text.
void append_entry(sovel_text::TextWriter& writer, int id, const SovelTopic& topic) {
    // The classes of the model are written directly, the most common first. Another class (a
    // subclass of one of them) writes what its own encode() gives.
    using sovel_prefetch::is_exactly;
    const std::type_info& type = typeid(topic);
    if (is_exactly<SovelPlan>(type) || is_exactly<SovelFactor>(type)) {
        char letter = is_exactly<SovelPlan>(type) ? 'P' : 'F';
        return append_entry_of(writer, id, static_cast<const SovelAtomicProposition&>(topic),
                               [letter](char* out, const SovelAtomicProposition& atomic) {
                                   return write_atomic_text(out, letter, atomic);
                               });
    }
    auto write = [](char* out, const auto& typed) { return write_topic_text(out, typed); };
    if (is_exactly<SovelStatement>(type)) {
        return append_entry_of(writer, id, static_cast<const SovelStatement&>(topic), write);
    }
    if (is_exactly<SovelScheme>(type)) {
        return append_entry_of(writer, id, static_cast<const SovelScheme&>(topic), write);
    }
    if (is_exactly<SovelUnion>(type)) {
        return append_entry_of(writer, id, static_cast<const SovelUnion&>(topic), write);
    }
    if (is_exactly<SovelCompetition>(type)) {
        return append_entry_of(writer, id, static_cast<const SovelCompetition&>(topic), write);
    }
    std::string text = topic.encode();
    char* out = writer.room(1 + sovel_text::max_number_size + text.size());
    *out++ = '#';
    out = sovel_text::put_number(out, id);
    writer.commit(sovel_text::put_bytes(out, text));
}

// Reads the head of an entry: "#", the id and the type letter, leaving `position` after the letter.
// False where the entries end: at a byte other than "#", or where the text ends before the letter.
inline bool read_entry_head(const char* data, uint32_t size, uint32_t& position, int& id,
                            char& letter) {
    if (position >= size || data[position] != '#') {
        return false;
    }
    ++position;
    id = static_cast<int>(sovel_text::read_number(data, size, position));
    if (position >= size) {
        return false;
    }
    letter = data[position++];
    return true;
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

SovelProject::~SovelProject() {
    // The topics tell the project of their end, so they go while it is whole.
    topics.clear();
}

void SovelProject::clear() {
    note.clear();
    topics.clear();
}

const TopicReferences& SovelProject::references() const {
    if (references_ == nullptr) {
        references_ = std::make_unique<TopicReferences>();
    }
    // A topic added alone changes the count without moving the version.
    if (references_built_ != references_version_ || references_->topic_count() != topics.size()) {
        references_->build(topics);
        references_built_ = references_version_;
    }
    return *references_;
}

void SovelProject::look_up(int relation_code, int id, std::set<int>& out) const {
    const auto relation = static_cast<TopicReferences::Relation>(relation_code);
    // After a change the first few look-ups walk the topics: a refresh asks for one or two
    // answers (the chosen topic's neighbours, its description), which costs less than building
    // the index. Look-ups beyond those build it and answer from it until the next change.
    const bool current = references_ != nullptr && references_built_ == references_version_ &&
                         references_->topic_count() == topics.size();
    if (!current) {
        if (walked_version_ != references_version_) {
            walked_version_ = references_version_;
            walked_look_ups_ = 0;
        }
        if (walked_look_ups_ < walked_look_ups_before_building) {
            ++walked_look_ups_;
            TopicReferences::add_walking(topics, relation, id, out);
            return;
        }
    }
    std::set<int> found;
    references().add(relation, id, found);
    // Topics exchanged or moved between ids in `topics` change no field and destroy nothing; the
    // answer then names an id whose topic is not the one the index was built from.
    for (int key : found) {
        const auto held = topics.find(key);
        if (held == topics.end() || held->second.get() != references_->built_at(key)) {
            references_changed();
            found.clear();
            references().add(relation, id, found);
            break;
        }
    }
    out.insert(found.begin(), found.end());
}

void SovelProject::add_children(int id, std::set<int>& out) const {
    look_up(TopicReferences::children, id, out);
}

void SovelProject::add_referrers(int id, std::set<int>& out) const {
    look_up(TopicReferences::referrers, id, out);
}

void SovelProject::topic_changed(const SovelTopic* topic) const {
    if (references_built_ == references_version_ && references_ != nullptr &&
        references_->built_from(topic)) {
        ++references_version_;
    }
}

namespace sovel_references {

void edited(const SovelTopic* owner) {
    if (owner->project != nullptr) {
        owner->project->topic_changed(owner);
    }
}

}  // namespace sovel_references

std::string SovelProject::encode() const {
    std::string out;
    out.reserve(32 + note.size() + 48 * topics.size());
    sovel_text::append_number(out, revision);
    out.push_back('\n');
    sovel_text::append_number(out, hash);
    out.push_back('\n');
    append_note_block(out, note);
    sovel_text::TextWriter writer(out);
    sovel_prefetch::TopicWalk walk(topics);
    int id;
    const SovelTopic* topic;
    while (walk.next(id, topic)) {
        append_entry(writer, id, *topic);
    }
    writer.finish();
    return out;
}

bool SovelProject::decode(const std::string& source) {
    // The client reads every reply into the same project, and a reply mostly holds the topics
    // of the one before. So the earlier topics are not all destroyed first: an earlier topic under
    // an id that is read again, of exactly the class read, is read into in place (its map node,
    // its strings' memory and its sets' nodes stay), one of another class is replaced, and one
    // whose id is not read again is destroyed. The result is what a new project reads.
    references_changed();
    note.clear();
    uint32_t position = 0;
    decode_revision(source, position);
    decode_hash(source, position);
    decode_note(source, position);

    const char* data = source.data();
    uint32_t size = sovel_text::readable_size(source);
    // Set when an entry of an unknown type letter is passed over: its text is not read.
    bool passed_over = false;
    if (topics.empty()) {
        // A project read for the first time: the topics are read first and the map is built
        // after them in one sweep, so that its nodes are allocated one after the other and the
        // walks through the project in id order (writing it, listing it) find them in order
        // in memory rather than scattered between the topics.
        std::vector<std::pair<int, std::unique_ptr<SovelTopic>>> read;
        // Room for a topic per 32 bytes, which realistic texts do not exceed; a text of a great
        // note and few topics does not reserve more than a bounded first guess.
        read.reserve(std::min<size_t>(size / 32 + 1, 65536));
        int id = 0;
        char letter = 0;
        while (read_entry_head(data, size, position, id, letter)) {
            passed_over |= !visit_topic_class(letter, [&]<class Topic>(Topic*) {
                read.emplace_back(id, read_new_topic<Topic>(data, size, position, this));
            });
        }
        // Ids arrive ascending from every writer, so each goes in at the end without a search; a
        // repeated id replaces the earlier entry.
        for (auto& [id, topic] : read) {
            topics.insert_or_assign(topics.end(), id, std::move(topic));
        }
        return !passed_over && position >= source.size();
    }

    // Entries before `unread` hold topics of this reading; entries from `unread` on hold earlier
    // topics not yet read into or replaced.
    auto unread = topics.begin();
    // Every writer writes ascending ids. While they come so, an id is not among those already
    // stored by this reading and is inserted without a search.
    bool ascending = true;
    int64_t last_id = INT64_MIN;
    int id = 0;
    char letter = 0;
    while (read_entry_head(data, size, position, id, letter)) {
        passed_over |= !visit_topic_class(letter, [&]<class Topic>(Topic*) {
            if (id <= last_id) {
                ascending = false;
            }
            last_id = id;
            while (unread != topics.end() && unread->first < id) {
                unread = topics.erase(unread);
            }
            if (unread != topics.end() && unread->first == id) {
                std::unique_ptr<SovelTopic>& held = unread->second;
                if (held != nullptr && typeid(*held) == typeid(Topic)) {
                    auto& topic = static_cast<Topic&>(*held);
                    topic.project = this;
                    read_topic_text(data, size, position, topic, SetFill::replace);
                } else {
                    held = read_new_topic<Topic>(data, size, position, this);
                }
                ++unread;
            } else if (ascending) {
                topics.emplace_hint(unread, id, read_new_topic<Topic>(data, size, position, this));
            } else {
                // Stored before by this reading, or new: the later entry wins.
                topics.insert_or_assign(unread, id,
                                        read_new_topic<Topic>(data, size, position, this));
            }
        });
    }
    topics.erase(unread, topics.end());
    return !passed_over && position >= source.size();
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
