/*
 * Implements the competition topic. Its text form is written and read through the shared
 * topic_text routines. Its children, the propositions that name it as their competition, are
 * looked up in the owning project, so get_children, small_neighbor and description all depend on
 * `project` being set.
 */
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_references.h"
#include "protocol/topic_text.h"

std::string SovelCompetition::encode() const {
    return topic_text(*this);
}

void SovelCompetition::decode(const std::string& source, uint32_t& position) {
    decode_topic_text(source, position, *this);
}

std::set<int> SovelCompetition::get_children(int id) const {
    std::set<int> children;
    // A topic with no project has no children, so the result is an empty set.
    if (project == nullptr) {
        return children;
    }
    project->add_children(id, children);
    return children;
}

std::set<int> SovelCompetition::small_neighbor(int id) const {
    return get_children(id);
}

std::string SovelCompetition::abstract(int id) const {
    std::string text;
    text.reserve(24 + name.size());
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.append(" Competition <");
    text.append(name);
    text.append("> ");
    text.append(format_temperture());
    return text;
}

std::string SovelCompetition::description(int id) const {
    std::string text = abstract(id);
    text.push_back('\n');
    for (int child : get_children(id)) {
        text.append("    ");
        // Each key from get_children is a proposition whose competition is `id`, which makes the
        // cast hold; each child gets its own indented line.
        text.append(static_cast<const SovelProposition*>(lookup_topic(project, child))
                        ->abstract_as_a_child(child));
        text.push_back('\n');
    }
    text.append("end competition");
    return text;
}
