#pragma once

#include <string>

// Which server and project the topics on screen came from. A revision, and every topic id, only
// means something for the project it was received from: a get carries the shown revision only to
// that same host, port and project, and Connect to another one empties the screen first.

// A host (as typed: "localhost" and "127.0.0.1" count as two), a port and a project name.
struct ProjectAddress {
    std::string host;
    long port = 0;
    std::string project_name;

    friend bool operator==(const ProjectAddress&, const ProjectAddress&) = default;
};

// Where the topics and revision of sovel_project came from: the address of the get whose
// project reply was last decoded into it. Empty (port 0) while sovel_project holds no project
// reply: at start, and after empty_shown_project.
extern ProjectAddress sovel_project_source;

// The address that a request made now asks: client_socket's host and port, and the text of
// mainwindow_project_input.
ProjectAddress request_address();

// Whether a change request made now may carry ids read from sovel_project: the project field
// names the project they came from, or the shown project holds no topic to take them from. (The
// socket's host and port change only with Connect, which empties the screen for another target.)
bool shown_project_is_requested();

// Empties the shown project, as if no project reply had come: sovel_project loses its topics
// and note and its revision becomes 0 (its hash stays), sovel_project_source is emptied and
// selected_topic becomes 0; the index, small neighbour, neighbour and bookmark lists with their
// caches, the jump input, the description, the rename input, the note field, the editors' lists and
// previews and the new-topic panel's preview are emptied, the editors' topic ids become 0 (an open
// editor then sends a new topic), and the buttons that act on a shown topic become insensitive.
// Nothing is sent and the settings are not touched.
void empty_shown_project();
