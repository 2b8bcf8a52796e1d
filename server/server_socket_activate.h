#pragma once

#include <string>
#include <vector>

#include "protocol/protocol.h"

class WSCbase;
class WSCvssocket;

// Activate procedure of the server socket: reads one request from the accepted connection,
// decodes it and acts on it. A get that names a project is answered with the project text or
// with "unchanged"; a note, a new or replaced topic, a rename or a temperature change is applied
// to the project's file and not answered; anything else is dropped without reply or change, and so
// is every request whose project file is there but cannot be read (a fifo, a device or a file
// larger than the storage takes included). A file with CR LF or CR line ends is read in its
// line-feed form.
void server_socket_activate(WSCbase* object);

// message_replace: stores the request's topic text under its id, or under the smallest free id
// from 1 when it carries none (or one below 1), when the topic is valid.
void replace(Message& request);

// message_rename: gives the topic under the request's id its new name, when it has a name.
void rename(Message& request);

// message_change_temperture: sets the temperature of the topic under the request's id, as sent.
void change_temperture(Message& request);

// Brings a note into the form a project keeps it (protocol/note_text.h), in place: runs of three
// or more line feeds become two and line feeds at the end go.
void delete_triple_and_last_linefeed(std::string& note);

// Writes an encoded message (ending in its 0x00) to the current connection as whole blocks of
// protocol_buffer_size bytes, zero-filled after the message.
void send_message(WSCvssocket* socket, std::vector<unsigned char>& bytes);
