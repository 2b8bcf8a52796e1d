/*
 * Builds the one-line text forms of propositions and answers their validity and neighbour queries
 * by looking ids up in the owning project. Every name form goes through append_name_form, which
 * asks competition_name whether a competition of the project is the parent; the child forms only
 * drop that competition's name.
 */
#include "protocol/sovel_proposition.h"

#include "protocol/text_codec.h"
#include "protocol/topic_references.h"
#include "protocol/topic_text.h"

namespace {

// The name of the competition that `proposition` stands under, or null when it stands under
// none.
const std::string* competition_name(const SovelProposition& proposition) {
    // Ids below 1 stand for no competition, so the project is not consulted for them.
    if (proposition.competition < 1) {
        return nullptr;
    }
    const SovelCompetition* parent =
        lookup_competition(proposition.project, proposition.competition);
    // An id that names no topic, or a topic that is not a competition, counts as none.
    return parent == nullptr ? nullptr : &parent->name;
}

void append_name_form(std::string& out, const SovelProposition& proposition, bool as_a_child) {
    const std::string* competition = competition_name(proposition);
    if (competition == nullptr) {
        out.push_back('[');
        out.append(proposition.name);
        out.push_back(']');
        return;
    }
    // Under a competition named c, a proposition x gives "<c> {x}", and as a child only "{x}".
    if (!as_a_child) {
        out.push_back('<');
        out.append(*competition);
        out.append("> ");
    }
    out.push_back('{');
    out.append(proposition.name);
    out.push_back('}');
}

// For id 7, a cold plan x with no competition gives "#7 Plan [x] Cold".
std::string proposition_abstract(const SovelProposition& proposition, int id, bool as_a_child) {
    std::string text;
    text.reserve(40 + proposition.name.size());
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.push_back(' ');
    text.append(proposition.format_type());
    text.push_back(' ');
    append_name_form(text, proposition, as_a_child);
    text.push_back(' ');
    text.append(proposition.format_temperture());
    return text;
}

}  // namespace

std::string SovelProposition::abstract(int id) const {
    return proposition_abstract(*this, id, false);
}

std::string SovelProposition::abstract_as_a_child(int id) const {
    return proposition_abstract(*this, id, true);
}

std::string SovelProposition::format_name() const {
    std::string text;
    append_name_form(text, *this, false);
    return text;
}

std::string SovelProposition::format_name_as_a_child() const {
    std::string text;
    append_name_form(text, *this, true);
    return text;
}

bool SovelProposition::valid() const {
    if (name.empty()) {
        return false;
    }
    // Any competition other than 0 must resolve to a competition of the project.
    if (competition == 0) {
        return true;
    }
    return lookup_competition(project, competition) != nullptr;
}

std::set<int> SovelProposition::neighbor(int id) const {
    std::set<int> neighbors = small_neighbor(id);
    // Without a project there are no referrers to add.
    if (project == nullptr) {
        return neighbors;
    }
    project->add_referrers(id, neighbors);
    return neighbors;
}

std::string SovelAtomicProposition::encode() const {
    return topic_text(*this);
}

void SovelAtomicProposition::decode(const std::string& source, uint32_t& position) {
    decode_topic_text(source, position, *this);
}

std::string SovelAtomicProposition::description(int id) const {
    std::string text = abstract(id);
    // Any topic held under the competition id gives the parent line, not only a competition.
    if (const SovelTopic* parent = lookup_topic(project, competition)) {
        text.append("\n    parent: ");
        text.append(parent->abstract(competition));
        text.push_back('\n');
    }
    return text;
}

std::set<int> SovelAtomicProposition::small_neighbor(int) const {
    std::set<int> neighbors;
    if (lookup_competition(project, competition) != nullptr) {
        neighbors.insert(competition);
    }
    return neighbors;
}
