/*
 * Implements the byte strings and number-or-text variants that the header declares. The encoding
 * arguments are ignored, and null C strings count as the empty text everywhere. A WSCvariant's
 * constructors fill in both the number and the text form at construction, so the conversion
 * operators only read fields.
 */
#include "toolkit/core/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

WSCstring::WSCstring(const char* text) : text_(text != nullptr ? text : "") {}

// Building from c_str() rather than from the std::string itself is what cuts the text at its first
// 0x00 byte.
WSCstring::WSCstring(const std::string& text) : text_(text.c_str()) {}

WSCstring::WSCstring(const char* bytes, std::size_t count) {
    if (bytes != nullptr) {
        // strnlen stops at the first 0x00 or at count: ("ab\0cd", 5) gives "ab". Null bytes leave
        // the text empty.
        text_.assign(bytes, strnlen(bytes, count));
    }
}

void WSCstring::setString(const char* text, long encoding) {
    (void)encoding;
    text_ = text != nullptr ? text : "";
}

long WSCstring::getChars() const {
    long count = 0;
    // "é" is the bytes C3 A9; A9 is a continuation byte, so it counts as 1.
    for (unsigned char byte : text_) {
        if ((byte & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

WSCstring& WSCstring::operator=(const char* text) {
    setString(text);
    return *this;
}

WSCstring& WSCstring::operator=(const std::string& text) {
    // Goes through c_str() for the same 0x00 cut as the constructor.
    text_ = text.c_str();
    return *this;
}

WSCstring& WSCstring::operator+=(const WSCstring& other) {
    text_ += other.text_;
    return *this;
}

WSCstring& WSCstring::operator+=(const char* text) {
    if (text != nullptr) {
        text_ += text;
    }
    return *this;
}

WSCstring operator+(const WSCstring& left, const WSCstring& right) {
    WSCstring result(left);
    result += right;
    return result;
}

WSCstring operator+(const WSCstring& left, const char* right) {
    WSCstring result(left);
    result += right;
    return result;
}

WSCstring operator+(const char* left, const WSCstring& right) {
    WSCstring result(left);
    result += right;
    return result;
}

bool operator==(const WSCstring& left, const char* right) {
    return left.text_ == (right != nullptr ? right : "");
}

WSCvariant::WSCvariant(long value)
    : is_text_(false), number_(value), real_(static_cast<double>(value)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    text_ = buffer;
}

// The number comes from the long conversion, then the text is rewritten with "%lu" so that it
// shows the unsigned value.
WSCvariant::WSCvariant(unsigned long value) : WSCvariant(static_cast<long>(value)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lu", value);
    text_ = buffer;
}

WSCvariant::WSCvariant(double value)
    : is_text_(false), number_(static_cast<long>(value)), real_(value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text_ = buffer;
}

WSCvariant::WSCvariant(const char* text) : is_text_(true), text_(text != nullptr ? text : "") {
    // "12abc" reads as 12, and "abc" as 0.
    number_ = std::strtol(text_.c_str(), nullptr, 10);
    real_ = std::strtod(text_.c_str(), nullptr);
}

bool operator==(const WSCvariant& left, const char* right) {
    return left.text_ == (right != nullptr ? right : "");
}
