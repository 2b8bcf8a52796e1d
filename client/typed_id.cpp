/*
 * Parses typed topic ids through one scanner, scan_leading_number, which sorts a text into three
 * cases: no number, a number that fits an int, or one out of range. The two readers differ only in
 * how they treat the no-number case. The two predicates look the id up in the project's topics and
 * test its kind.
 */
#include "client/typed_id.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "protocol/sovel_project.h"

namespace {

enum class leading_number { none, fits, too_large };

leading_number scan_leading_number(const std::string& text, int& id) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Reading into long long lets a value beyond int be seen and refused rather than wrapped, and
    // errno was cleared above so that ERANGE from a long long overflow can be detected;
    // "3000000000" gives too_large.
    const long long number = std::strtoll(start, &end, 10);
    if (end == start) {
        return leading_number::none;
    }
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return leading_number::too_large;
    }
    id = static_cast<int>(number);
    return leading_number::fits;
}

}  // namespace

bool read_typed_id(const std::string& text, int& id) {
    return scan_leading_number(text, id) == leading_number::fits;
}

bool read_typed_id_or_zero(const std::string& text, int& id) {
    int number = 0;
    switch (scan_leading_number(text, number)) {
        case leading_number::none:
            id = 0;
            return true;
        case leading_number::fits:
            id = number;
            return true;
        case leading_number::too_large:
            break;
    }
    return false;
}

bool names_a_competition(const SovelProject& project, int id) {
    const auto found = project.topics.find(id);
    return found != project.topics.end() &&
           found->second->get_type() == SovelTopic::type_competition;
}

bool names_a_proposition(const SovelProject& project, int id) {
    const auto found = project.topics.find(id);
    return found != project.topics.end() && found->second->is_a_proposition();
}
