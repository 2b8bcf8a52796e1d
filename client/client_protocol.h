#pragma once

#include <cstddef>
#include <vector>

#include "client/client_state.h"
#include "client/shown_project.h"

class SovelProject;
class SovelTopic;
class WSCvcsocket;

// The most bytes a reply may take. A reply that grows beyond it without ending is read no
// further and counts as garbled, so a server that never ends its reply cannot exhaust memory.
inline constexpr std::size_t max_reply_size = 64u * 1024u * 1024u;

// The longest one request may take, in seconds, from connecting to the end of its reply (the
// client socket's WSNdeadline). Each wait of the socket also ends after 15 s of silence, but a
// server that keeps sending a byte now and then would otherwise hold the window for ever.
inline constexpr long request_deadline_seconds = 30;

// Reads one reply from the open connection of `socket` into `reply` (emptied first): blocks of
// protocol_buffer_size bytes until a block holds a 0x00 anywhere or a read returns fewer bytes.
// Returns whether the reply is whole: its 0x00 came within the blocks read. A reading that ends
// without it (the server closed or reset the connection, fell silent, the request's deadline
// passed, or the reply passed max_reply_size) leaves what was read and returns false: the reply
// is cut.
bool read_reply(WSCvcsocket* socket, std::vector<unsigned char>& reply);

// The reply reader of the get. A project reply (message_project with its text) is decoded into
// `project` (always sovel_project), `source` becomes sovel_project_source and the bookmarks
// become those kept for the project's hash; then it is shown: the note field is refilled unless
// the user is editing it, the index is rebuilt with send_protocol_processing set, the bookmark
// list is rebuilt and the topic viewer refreshed. Every other reply changes nothing and shows
// nothing. A cut reply changes nothing either and sets `cut`, so that the get can tell the user
// that the request failed.
class ClientProtocolGet final : public ClientProtocol {
  public:
    SovelProject* project = nullptr;  // not owned
    ProjectAddress source;            // the address the get asked
    bool cut = false;                 // the reply was cut (read_reply false)

    void operator()(WSCvcsocket* socket) override;
};

// Rebuilds mainwindow_index_list and index_list_cache from `project` (always sovel_project):
// one row per topic that passes the temperature filter, in ascending id. The rows selected
// before in the index and in the small neighbour list are selected again by position (clamped
// to the new row count), running their item-selected procedures.
void expose_index(SovelProject* project);

// Whether the items "Hot", "Warm" and "Cold" of mainwindow_view_temperture_checkboxgroup are on.
void get_temperture_filter_values(bool& hot, bool& warm, bool& cold);

// Whether `topic`'s temperature passes the filter given by the three flags; a temperature
// other than hot, warm and cold never passes.
bool passes_temperture_filter(const SovelTopic& topic, bool hot, bool warm, bool cold);
