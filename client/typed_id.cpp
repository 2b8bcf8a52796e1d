#include "client/typed_id.h"

#include <climits>
#include <cstdlib>

bool read_typed_id(const std::string& text, int& id) {
    const char* start = text.c_str();
    char* end = nullptr;
    long long number = std::strtoll(start, &end, 10);
    if (end == start) {
        return false;
    }
    // Saturate instead of wrapping: a wrapped value could name an existing topic.
    if (number > INT_MAX) {
        number = INT_MAX;
    } else if (number < INT_MIN) {
        number = INT_MIN;
    }
    id = static_cast<int>(number);
    return true;
}

int typed_id_or_zero(const std::string& text) {
    int id = 0;
    return read_typed_id(text, id) ? id : 0;
}
