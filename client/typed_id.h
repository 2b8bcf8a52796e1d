#pragma once

#include <string>

class SovelProject;

// Typed topic ids: the inputs of the new-topic panel, of the editors and of Jump hold an id as
// text, read the way "%d" reads it: optional blanks, an optional sign, then decimal digits;
// whatever follows is ignored ("12abc" is 12). A number that does not fit an int names no topic
// (a wrapped or clamped value could name an existing one): every reader below refuses it.

// Reads the leading number of `text` into `id` and returns true; returns false, leaving `id`
// alone, when the text does not begin with a number or the number does not fit an int.
bool read_typed_id(const std::string& text, int& id);

// For the fields where a text without a leading number stands for 0, "no topic": sets `id` to
// the leading number of `text`, or to 0 when there is none, and returns true. Returns false,
// leaving `id` alone, when the leading number does not fit an int: such a text names no topic,
// so nothing may be built from it.
bool read_typed_id_or_zero(const std::string& text, int& id);

// Whether `project` holds a competition under `id`.
bool names_a_competition(const SovelProject& project, int id);

// Whether `project` holds a proposition (a plan, factor or union) under `id`.
bool names_a_proposition(const SovelProject& project, int id);
