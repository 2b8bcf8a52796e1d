#pragma once
// Toolkit strings, variants and object lists (standard library only).
//
// Texts are bytes in the application's default encoding, which is always UTF-8 here: encoding 16
// and the "default" -2 both mean UTF-8, and no text is ever re-encoded on its way through.

#include <cstddef>
#include <string>
#include <vector>

using WSCbool = bool;

inline constexpr long WS_NO_ERR = 0;
inline constexpr long WS_ERR = -1;

// A text held as bytes. It never holds the byte 0x00: built from a `const char*` or a
// `std::string` it stops at the first 0x00.
class WSCstring {
  public:
    WSCstring() = default;
    WSCstring(const char* text);  // null gives the empty text
    WSCstring(const std::string& text);
    WSCstring(const char* bytes, std::size_t count);

    // The bytes; `encoding` -2 (default) and 16 (UTF-8) are the same thing here. The pointer stays
    // valid until the string changes or goes.
    const char* getString(long encoding = -2) const { return (void)encoding, text_.c_str(); }
    void setString(const char* text, long encoding = -2);
    // Number of UTF-8 characters: the bytes that are not continuation bytes (10xxxxxx).
    long getChars() const;
    long getBytes() const { return static_cast<long>(text_.size()); }
    bool isEmpty() const { return text_.empty(); }
    const std::string& str() const { return text_; }

    operator const char*() const { return text_.c_str(); }
    explicit operator std::string() const { return text_; }

    WSCstring& operator=(const char* text);
    WSCstring& operator=(const std::string& text);
    WSCstring& operator+=(const WSCstring& other);
    WSCstring& operator+=(const char* text);

    friend WSCstring operator+(const WSCstring& left, const WSCstring& right);
    friend WSCstring operator+(const WSCstring& left, const char* right);
    friend WSCstring operator+(const char* left, const WSCstring& right);
    friend bool operator==(const WSCstring& left, const WSCstring& right) {
        return left.text_ == right.text_;
    }
    friend bool operator==(const WSCstring& left, const char* right);
    friend bool operator==(const WSCstring& left, const std::string& right) {
        return left.text_ == right;
    }

  private:
    std::string text_;
};

// A property value: a number (long or double) or a text. Every value has both forms: a text read
// as a number gives its leading number (strtol/strtod, 0 without one), a number read as a text is
// formatted with "%ld" (or "%g" for a double). As a bool it is true when the number is not 0.
class WSCvariant {
  public:
    WSCvariant() = default;  // the empty text, number 0
    WSCvariant(bool value) : WSCvariant(static_cast<long>(value)) {}
    WSCvariant(int value) : WSCvariant(static_cast<long>(value)) {}
    WSCvariant(long value);
    WSCvariant(unsigned value) : WSCvariant(static_cast<unsigned long>(value)) {}
    WSCvariant(unsigned long value);
    WSCvariant(long long value) : WSCvariant(static_cast<long>(value)) {}
    WSCvariant(double value);
    WSCvariant(const char* text);  // null gives the empty text
    WSCvariant(const WSCstring& text) : WSCvariant(text.getString()) {}
    WSCvariant(const std::string& text) : WSCvariant(text.c_str()) {}

    bool isText() const { return is_text_; }

    operator bool() const { return number_ != 0; }
    operator short() const { return static_cast<short>(number_); }
    operator int() const { return static_cast<int>(number_); }
    operator unsigned() const { return static_cast<unsigned>(number_); }
    operator long() const { return number_; }
    operator unsigned long() const { return static_cast<unsigned long>(number_); }
    operator double() const { return real_; }
    operator const char*() const { return text_.c_str(); }
    operator WSCstring() const { return WSCstring(text_); }

    long getLong() const { return number_; }
    const std::string& getText() const { return text_; }

    friend bool operator==(const WSCvariant& left, int right) { return left.number_ == right; }
    friend bool operator==(const WSCvariant& left, long right) { return left.number_ == right; }
    friend bool operator==(const WSCvariant& left, unsigned right) {
        return left.number_ == static_cast<long>(right);
    }
    friend bool operator==(const WSCvariant& left, const char* right);

  private:
    bool is_text_ = true;
    long number_ = 0;
    double real_ = 0;
    std::string text_;
};

class WSCbase;

// A list of toolkit objects, filled by WSCbase::getAllChildren.
class WSClistData {
  public:
    long getNum() const { return static_cast<long>(items_.size()); }
    WSCbase* operator[](long index) const { return items_.at(static_cast<std::size_t>(index)); }
    WSCbase* getData(long index) const { return (*this)[index]; }
    void add(WSCbase* item) { items_.push_back(item); }
    void delAll() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<WSCbase*> items_;
};
