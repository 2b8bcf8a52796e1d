/*
 * Gives unions of propositions their text codec, validity, neighbours and description.
 */
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

std::string SovelUnion::encode() const {
    return topic_text(*this);
}

void SovelUnion::decode(const std::string& source, uint32_t& position) {
    decode_topic_text(source, position, *this);
}

bool SovelUnion::valid() const {
    // A union with no members is valid.
    for (int member : members) {
        if (lookup_proposition(project, member) == nullptr) {
            return false;
        }
    }
    return true;
}

std::set<int> SovelUnion::small_neighbor(int) const {
    std::set<int> neighbors;
    if (lookup_competition(project, competition) != nullptr) {
        neighbors.insert(competition);
    }
    for (int member : members) {
        // Unlike a scheme, members that do not resolve to a proposition are left out of the
        // neighbours.
        if (lookup_proposition(project, member) != nullptr) {
            neighbors.insert(member);
        }
    }
    return neighbors;
}

std::string SovelUnion::description(int id) const {
    std::string text = abstract(id);
    text.push_back('\n');
    if (const SovelTopic* parent = lookup_topic(project, competition)) {
        text.append("    parent: ");
        text.append(parent->abstract(competition));
        text.push_back('\n');
    }
    for (int member : members) {
        const SovelProposition* proposition = lookup_proposition(project, member);
        // With competition 4 a competition of the project, a member 5 named x under 4 shows as "
        // #5 Plan {x} Cold", while a member under none is omitted.
        if (proposition != nullptr && proposition->competition == competition) {
            text.append("    ");
            text.append(proposition->abstract_as_a_child(member));
            text.push_back('\n');
        }
    }
    // Unlike the scheme and statement descriptions, this one ends without a line feed.
    text.append("end union");
    return text;
}
