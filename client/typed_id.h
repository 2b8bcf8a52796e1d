#pragma once

#include <string>

// Typed topic ids: the inputs of the new-topic panel and of the editors hold an id as text, read
// the way "%d" reads it: optional blanks, an optional sign, then decimal digits; whatever follows
// is ignored ("12abc" is 12).

// Reads the leading number of `text` into `id` and returns true; returns false, leaving `id`
// alone, when the text does not begin with a number or the number does not fit an int (a
// wrapped or clamped value could name an existing topic).
bool read_typed_id(const std::string& text, int& id);

// The leading number of `text`, or 0 when it has none.
int typed_id_or_zero(const std::string& text);
