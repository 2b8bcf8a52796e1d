#pragma once

#include <set>
#include <vector>

// The state that the client's event procedures share. Everything here is touched on the GUI
// thread only.

struct Message;
class SovelProject;
class WSCvcsocket;
class WSCvifield;
class WSCvkslabel;

// The reader of the reply to the request just written on an open connection. Readers are never
// destroyed through this type (its destructor is protected and not virtual); declare an
// implementation `final` so that the compiler sees no deletion through a base.
class ClientProtocol {
  public:
    // Reads the reply on the open connection of `socket` and applies it.
    virtual void operator()(WSCvcsocket* socket) = 0;

  protected:
    ClientProtocol() = default;
    ~ClientProtocol() = default;
    ClientProtocol(const ClientProtocol&) = default;
    ClientProtocol& operator=(const ClientProtocol&) = default;
};

// The current project: built at program start (revision 0, a hash drawn from the unseeded random
// generator, no note, no topics) and replaced by every project reply.
extern SovelProject sovel_project;

// The one outgoing request; each request overwrites it.
extern Message message_send;

// The reply reader of the request in flight; null for change requests and between requests.
extern ClientProtocol* client_protocol;

// True only while a project reply rebuilds the index.
extern bool send_protocol_processing;

// Id of the topic that the viewer shows; 0 for none.
extern int selected_topic;

// Row-to-id caches: element i is the topic id shown in row i of the named list. A list and its
// cache are always cleared and filled together.
extern std::vector<int> index_list_cache;               // mainwindow_index_list
extern std::vector<int> small_neighbor_list_cache;      // mainwindow_small_neighbor_list
extern std::vector<int> neighbor_list_cache;            // mainwindow_neighbor_list
extern std::vector<int> bookmark_list_private_cache;    // mainwindow_bookmark_list
extern std::vector<int> proposition_editor_list_cache;  // proposition_editor_listbox

// Bookmarked topic ids of the current project, as loaded from and stored into the
// configuration; may hold ids that the project does not hold.
extern std::set<int> bookmark_list_cache;

// True after any change of the rename input's text; false after Rename.
extern bool rename_input_protected;

// True while the note field differs from the project's note by the user's editing; cleared by
// Send, Reset and Connect.
extern bool mainwindow_project_note_protect;

// Ids of the topics the three editors hold; 0 while an editor holds a new topic.
extern int proposition_editor_topic;
extern int statement_editor_topic;
extern int scheme_editor_topic;

// Prefix that marks an assumption row as "if not": the NOT SIGN in UTF-8 (bytes C2 AC).
extern const char* const negation_symbol;

// Shows in `label` the abstract of the topic of `project` whose id is the leading decimal
// number of `input`'s text, whatever the topic's type; empties `label` when the text has no
// leading number or the project holds no such topic.
void update_competition_preview(SovelProject* project, WSCvifield* input, WSCvkslabel* label);
