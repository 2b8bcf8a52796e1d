#pragma once
// Internal to the protocol library: C-style byte helpers of the message framing.

#include <vector>

// Appends the bytes of the zero-terminated `text`, without its terminator, to `out`; returns
// their count.
int push_to_buffer(const char* text, std::vector<unsigned char>& out);

// Appends `byte` to the zero-terminated heap text `text` (from malloc), creating it empty when
// `text` is null, and returns the text, which may have moved; release it with free(). The byte
// 0x00 adds nothing, but a null text is still created.
char* push_character(char* text, unsigned char byte);
