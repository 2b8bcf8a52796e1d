/*
 * Holds what all topics share: temperature letters and words, reading a topic of any class from
 * the project text by its type letter, and typed lookups of ids in a project. The lookups return
 * null for a missing project, a missing id or a topic of the wrong kind, so callers test only for
 * null.
 */
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

SovelTopic::~SovelTopic() {
    // A topic attached to a project reports itself through topic_changed; a detached one has no
    // one to tell.
    if (project != nullptr) {
        project->topic_changed(this);
    }
}

char SovelTopic::encode_temperture(temperture value) {
    return sovel_text::temperture_letter(value);
}

SovelTopic::temperture SovelTopic::decode_temperture(const std::string& source,
                                                     uint32_t& position) {
    // Hot reads as 0 and warm as 1, the values temperture_letter turns back into 'H' and 'W'.
    return static_cast<temperture>(
        sovel_text::read_temperture(source.data(), sovel_text::readable_size(source), position));
}

std::unique_ptr<SovelTopic> SovelTopic::decode_topic(const std::string& source, uint32_t& position,
                                                     SovelProject* project) {
    uint32_t size = sovel_text::readable_size(source);
    // Past the end the letter is '\0'; the position advances unless it is already at its largest
    // value.
    char letter = position < size ? source[position] : '\0';
    if (position != UINT32_MAX) {
        ++position;
    }
    std::unique_ptr<SovelTopic> topic;
    visit_topic_class(letter, [&]<class Topic>(Topic*) {
        topic = read_new_topic<Topic>(source.data(), size, position, project);
    });
    return topic;
}

std::string SovelTopic::format_id(int id) {
    std::string text;
    sovel_text::append_signed(text, id);
    return text;
}

std::string SovelTopic::format_temperture() const {
    switch (temperture_value) {
        case hot:
            return "Hot";
        case warm:
            return "Warm";
        default:
            return "Cold";
    }
}

bool SovelNamedTopic::valid() const {
    return !name.empty();
}

bool SovelAssumption::valid(const SovelProject* project) const {
    return lookup_proposition(project, proposition) != nullptr;
}

SovelTopic* lookup_topic(const SovelProject* project, int id) {
    if (project == nullptr) {
        return nullptr;
    }
    auto found = project->topics.find(id);
    return found == project->topics.end() ? nullptr : found->second.get();
}

const SovelCompetition* lookup_competition(const SovelProject* project, int id) {
    const SovelTopic* topic = lookup_topic(project, id);
    // The type test turns topics of other types away; the cast still gives null if the object is
    // not a SovelCompetition.
    if (topic == nullptr || topic->get_type() != SovelTopic::type_competition) {
        return nullptr;
    }
    return dynamic_cast<const SovelCompetition*>(topic);
}

const SovelProposition* lookup_proposition(const SovelProject* project, int id) {
    const SovelTopic* topic = lookup_topic(project, id);
    if (topic == nullptr || !topic->is_a_proposition()) {
        return nullptr;
    }
    return dynamic_cast<const SovelProposition*>(topic);
}
