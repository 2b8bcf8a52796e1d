/*
 * Gives schemes, which are sets of proposition ids, their text codec, validity, neighbours and
 * one-line and multi-line text forms.
 */
#include "protocol/sovel_project.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

std::string SovelScheme::encode() const {
    return topic_text(*this);
}

void SovelScheme::decode(const std::string& source, uint32_t& position) {
    decode_topic_text(source, position, *this);
}

bool SovelScheme::valid() const {
    // An empty set passes; a single id that is not a proposition of the project fails the whole
    // scheme.
    for (int id : propositions) {
        if (lookup_proposition(project, id) == nullptr) {
            return false;
        }
    }
    return true;
}

std::set<int> SovelScheme::small_neighbor(int) const {
    // Every stored id is returned, even one the project no longer resolves.
    return propositions;
}

std::string SovelScheme::abstract(int id) const {
    std::string text;
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.append(" Scheme ");
    // A hot scheme with two propositions gives "#3 Scheme 2 propositions Hot" for id 3.
    sovel_text::append_signed(text, static_cast<int>(propositions.size()));
    text.append(" propositions ");
    text.append(format_temperture());
    return text;
}

std::string SovelScheme::description(int id) const {
    std::string text;
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.append(" Scheme ");
    text.append(format_temperture());
    text.push_back('\n');
    for (int member : propositions) {
        // Members that resolve to no topic are left out of the description.
        if (const SovelTopic* topic = lookup_topic(project, member)) {
            text.append("     ");
            text.append(topic->abstract(member));
            text.push_back('\n');
        }
    }
    text.append("end scheme\n");
    return text;
}
