#pragma once
// The form in which a project keeps its note. The project text ends the note with three line
// feeds, so a kept note holds no run of three line feeds and does not end in a line feed; the
// project writer writes every note in this form and the server stores every note in it.

#include <string>
#include <string_view>

// Appends `note` in that form: every run of three or more line feeds cut to two, and the line
// feeds at its end left out. A note already in that form is appended unchanged.
void append_kept_note(std::string& out, std::string_view note);
