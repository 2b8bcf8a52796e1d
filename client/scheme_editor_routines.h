#pragma once

#include <memory>

class SovelScheme;

// Routines of the scheme editor.

// The scheme that the editor's widgets describe, with `project` = &sovel_project: the leading
// id of every row of scheme_editor_list (0 for a row without one), each once, and the
// temperature. Null when a row holds a number that does not fit an int (it names no topic).
std::unique_ptr<SovelScheme> get_scheme_from_scheme_editor();

// Shows in scheme_editor_description_preview the description of the scheme that the editor
// describes, rendered with scheme_editor_topic as its id, or nothing when there is none.
void update_scheme_editor_description_preview();
