#include "client/typed_id.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool read_typed_id(const std::string& text, int& id) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    id = static_cast<int>(number);
    return true;
}

int typed_id_or_zero(const std::string& text) {
    int id = 0;
    return read_typed_id(text, id) ? id : 0;
}
