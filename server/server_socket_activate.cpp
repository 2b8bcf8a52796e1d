#include "server/server_socket_activate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "protocol/note_text.h"
#include "protocol/sovel_project.h"
#include "server/local_storage.h"
#include "server/log_name.h"
#include "toolkit/WS.h"

namespace {

// Reads the request's bytes. Reading goes on until a read brings the message's terminating 0x00
// or the socket has no more bytes of the request (0) or fails.
void read_request(WSCvssocket* socket, std::vector<unsigned char>& request_bytes) {
    unsigned char block[protocol_buffer_size];
    for (;;) {
        long received = socket->read(block, protocol_buffer_size);
        if (received <= 0)
            return;
        request_bytes.insert(request_bytes.end(), block, block + received);
        if (std::memchr(block, 0, static_cast<size_t>(received)) != nullptr)
            return;
    }
}

// A topic id travels as the 32 bits of a signed integer.
int topic_id(uint32_t number) {
    return static_cast<int32_t>(number);
}

// The project's name is the request's first string; it must not lead outside the storage.
bool names_a_project(const Message& request) {
    return !request.strings.empty() && LocalStorage::accepts_name(request.strings[0]);
}

// Steps over the number line that starts at `position`, which every writer ends with a full stop
// and a line feed after the digits; `position` is left after the line. `form` := '\r' when the
// line ends in a CR alone after the full stop, '\n' when it ends in CR LF there, and stays as it
// was otherwise.
void number_line_end(const std::string& text, size_t& position, char& form) {
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
        ++position;
    if (position + 1 >= text.size() || text[position] != '.' || text[position + 1] != '\r') {
        position = text.find('\n', position);
        position = position == std::string::npos ? text.size() : position + 1;
        return;
    }
    position += 2;
    bool line_feed = position < text.size() && text[position] == '\n';
    form = line_feed ? '\n' : '\r';
    position += line_feed ? 1 : 0;
}

// A project file that an editor or a copying tool left with CR LF or CR line ends: every writer
// ends the revision and hash lines with a line feed, so a CR there tells such a file. It is read
// in its line-feed form, so that its note does not swallow the topics: each CR LF (or, in a file
// of CRs alone, each CR) becomes a line feed, in place. Other texts stay as they are, CRs that a
// note or a name holds included.
void to_line_feeds(std::string& text) {
    char form = 0;
    size_t position = 0;
    number_line_end(text, position, form);
    number_line_end(text, position, form);
    if (form == 0)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (byte == '\r') {
            if (form == '\r') {
                byte = '\n';
            } else if (i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            }
        }
        text[kept++] = byte;
    }
    text.resize(kept);
}

// Reads the project's file into `project`; a project without a file reads as an empty project
// with revision 0 and the hash drawn when `project` was created. `whole` := whether the file read
// to its end (no 0x00 byte, no line that begins no entry, no entry of an unknown type letter).
// False when the file is there but cannot be read: the request is then dropped, without reply and
// without change.
bool load(LocalStorage& storage, const std::string& name, SovelProject& project, bool& whole) {
    std::string text;
    if (!storage.read(name, text, whole))
        return false;
    to_line_feeds(text);
    whole = project.decode(text) && whole;
    return true;
}

// Reads the project's file for a change, as `load`; false also when the file does not read to its
// end: the change is then dropped with one line on standard error, since the project written back
// would lack the rest of the file.
bool load_for_change(LocalStorage& storage, const std::string& name, SovelProject& project) {
    bool whole;
    if (!load(storage, name, project, whole))
        return false;
    if (whole)
        return true;
    std::fprintf(stderr,
                 "sovel_server: dropped a change to project %s: its file does not read to its "
                 "end, so it stays as it is\n",
                 log_name(name).c_str());
    return false;
}

// Lets go of the project's topics and note, whose memory a great project would otherwise hold
// until the request ends.
void release(SovelProject& project) {
    project.clear();
    project.note.shrink_to_fit();
}

// Stores a change that applied: exactly one more revision, the whole project written back. A
// change that would make the file larger than the storage takes is dropped with one line on
// standard error, and the file stays as it is.
void store(LocalStorage& storage, const std::string& name, SovelProject& project) {
    project.revision += 1;
    std::string text = project.encode();
    release(project);  // the text is all that is left to do
    if (text.size() > LocalStorage::size_limit) {
        std::fprintf(stderr,
                     "sovel_server: dropped a change to project %s: its file would be larger than "
                     "%zu bytes, so it stays as it is\n",
                     log_name(name).c_str(), LocalStorage::size_limit);
        return;
    }
    storage.write(name, text);
}

// The revision line leads the project text; this much of the file holds it in every file that
// a writer made.
constexpr size_t revision_line_limit = 4096;

// Reads from the start of the project's file only the revision that a whole reading would give,
// into `project`. False when the start does not tell it (a revision of more digits than the start
// holds), and when the file is there but cannot be read, which `readable` tells.
bool read_revision(LocalStorage& storage, const std::string& name, SovelProject& project,
                   bool& readable) {
    std::string start;
    bool whole = true;  // a project without a file reads as the empty text
    readable = storage.read_start(name, revision_line_limit, start, whole);
    if (!readable || (!whole && start.find_first_not_of("0123456789") == std::string::npos))
        return false;
    uint32_t position = 0;
    project.decode_revision(start, position);
    return true;
}

// An unchanged get is answered from the revision line; the project is read whole only to be sent.
void get(WSCvssocket* socket, Message& request) {
    LocalStorage storage;
    SovelProject project;
    const std::string& name = request.strings[0];
    bool asks_unchanged = !request.numbers.empty();
    bool readable = true;
    bool read_whole = !asks_unchanged || !read_revision(storage, name, project, readable) ||
                      request.numbers[0] != project.revision;
    if (!readable)
        return;
    if (read_whole) {
        project.revision = 0;  // as created: the whole reading alone decides
        bool whole;
        if (!load(storage, name, project, whole))
            return;
    }
    Message reply;
    if (asks_unchanged && request.numbers[0] == project.revision) {
        reply.code = message_unchanged;
    } else {
        reply.code = message_project;
        reply.strings.push_back(project.encode());
    }
    // Each copy goes once the next is made, so that a great project is held at most twice.
    release(project);
    std::vector<unsigned char> bytes;
    reply.encode(bytes);
    reply.strings.clear();
    reply.strings.shrink_to_fit();
    send_message(socket, bytes);
}

void note(Message& request) {
    LocalStorage storage;
    SovelProject project;
    if (!load_for_change(storage, request.strings[0], project))
        return;
    project.note = request.strings[2];
    delete_triple_and_last_linefeed(project.note);
    store(storage, request.strings[0], project);
}

// The smallest id from 1 upwards that `topics` does not hold.
int smallest_free_id(const SovelProject& project) {
    int id = 1;
    for (auto it = project.topics.lower_bound(1); it != project.topics.end() && it->first == id;
         ++it) {
        ++id;
    }
    return id;
}

}  // namespace

void server_socket_activate(WSCbase* object) {
    auto* socket = static_cast<WSCvssocket*>(static_cast<WSCbase*>(object->cast("WSCvssocket")));
    std::vector<unsigned char> request_bytes;
    read_request(socket, request_bytes);
    Message request;
    request.decode(request_bytes);

    switch (request.code) {
        case message_get:
            if (names_a_project(request))
                get(socket, request);
            break;
        case message_note:
            if (request.strings.size() >= 3 && names_a_project(request))
                note(request);
            break;
        case message_replace:
            replace(request);
            break;
        case message_rename:
            rename(request);
            break;
        case message_change_temperture:
            change_temperture(request);
            break;
        default:
            break;
    }
}

void replace(Message& request) {
    if (request.strings.size() < 3 || !names_a_project(request))
        return;
    LocalStorage storage;
    SovelProject project;
    if (!load_for_change(storage, request.strings[0], project))
        return;

    int id = request.numbers.empty() ? 0 : topic_id(request.numbers[0]);
    if (id <= 0)
        id = smallest_free_id(project);

    uint32_t position = 0;
    std::unique_ptr<SovelTopic> topic =
        SovelTopic::decode_topic(request.strings[2], position, &project);
    // Validity is judged against the project as stored, before the topic under `id` goes.
    if (topic == nullptr || !topic->valid())
        return;
    project.topics[id] = std::move(topic);
    store(storage, request.strings[0], project);
}

void rename(Message& request) {
    if (request.strings.size() < 3 || request.numbers.empty() || !names_a_project(request))
        return;
    const std::string& name = request.strings[2];
    // A line feed would end the name early in the project text and shift every later field.
    if (name.empty() || name.find('\n') != std::string::npos)
        return;
    LocalStorage storage;
    SovelProject project;
    if (!load_for_change(storage, request.strings[0], project))
        return;

    auto found = project.topics.find(topic_id(request.numbers[0]));
    if (found == project.topics.end() || !found->second->has_a_name())
        return;
    static_cast<SovelNamedTopic&>(*found->second).name = name;
    store(storage, request.strings[0], project);
}

void change_temperture(Message& request) {
    if (request.strings.size() < 2 || request.numbers.size() < 2 || !names_a_project(request))
        return;
    LocalStorage storage;
    SovelProject project;
    if (!load_for_change(storage, request.strings[0], project))
        return;

    auto found = project.topics.find(topic_id(request.numbers[0]));
    if (found == project.topics.end())
        return;
    // Stored as sent: the project text writes every value other than hot and warm as cold.
    found->second->temperture_value =
        static_cast<SovelTopic::temperture>(topic_id(request.numbers[1]));
    store(storage, request.strings[0], project);
}

void delete_triple_and_last_linefeed(std::string& note) {
    std::string kept;
    kept.reserve(note.size());
    append_kept_note(kept, note);
    note = std::move(kept);
}

void send_message(WSCvssocket* socket, std::vector<unsigned char>& bytes) {
    size_t size = bytes.size();
    size_t blocks = (size + protocol_buffer_size - 1) / protocol_buffer_size;
    bytes.resize(blocks * protocol_buffer_size, 0);
    // The blocks go out in one write: the same bytes on the wire as a write per block, without
    // a wait for each block to leave.
    socket->write(bytes.data(), static_cast<long>(bytes.size()));
}
