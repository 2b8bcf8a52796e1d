#include "server/log_name.h"

namespace {

// The length of the UTF-8 character at the start of `text` when it is one that may be shown, or 0
// for a byte to escape: a control character (C0, DEL, C1), a byte that starts no valid sequence,
// an overlong form, a surrogate or a value above U+10FFFF.
size_t printable_character(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(0);
    if (first >= 0x20 && first < 0x7F)
        return 1;
    size_t length;
    char32_t value;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    if (value < 0xA0)  // C1 controls
        return 0;
    return length;
}

}  // namespace

std::string log_name(std::string_view name) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown = "\"";
    size_t position = 0;
    while (position < name.size()) {
        size_t length = printable_character(name.substr(position));
        size_t step = length == 0 ? 1 : length;
        if (position + step > log_name_limit)
            break;
        if (length == 0) {
            auto value = static_cast<unsigned char>(name[position]);
            shown += "\\x";
            shown += hex[value >> 4];
            shown += hex[value & 0x0F];
        } else if (name[position] == '\\' || name[position] == '"') {
            shown += '\\';
            shown += name[position];
        } else {
            shown.append(name.substr(position, length));
        }
        position += step;
    }
    shown += '"';
    if (position < name.size()) {
        shown.insert(shown.size() - 1, "...");
        shown += " (" + std::to_string(name.size()) + " bytes)";
    }
    return shown;
}
