/*
 * Thin wrappers over the shared sovel_text routines: each reads only up to the source's readable
 * size and moves the caller's `position` past what it read.
 */
#include "protocol/sovel_project.h"
#include "protocol/text_codec.h"

std::string SovelCode::encode_number(uint32_t value) {
    std::string text;
    sovel_text::append_number(text, value);
    return text;
}

uint32_t SovelCode::decode_number(const std::string& source, uint32_t& position) {
    return sovel_text::read_number(source.data(), sovel_text::readable_size(source), position);
}

std::string SovelCode::decode_name(const std::string& source, uint32_t& position) {
    std::string name;
    sovel_text::read_name(source.data(), sovel_text::readable_size(source), position, name);
    return name;
}
