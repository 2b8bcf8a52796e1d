#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

SovelTopic::~SovelTopic() = default;

char SovelTopic::encode_temperture(temperture value) {
    return value == hot ? 'H' : value == warm ? 'W' : 'C';
}

SovelTopic::temperture SovelTopic::decode_temperture(const std::string& source,
                                                     uint32_t& position) {
    return static_cast<temperture>(
        sovel_text::read_temperture(source.data(), sovel_text::readable_size(source), position));
}

std::unique_ptr<SovelTopic> SovelTopic::decode_topic(const std::string& source, uint32_t& position,
                                                     SovelProject* project) {
    uint32_t size = sovel_text::readable_size(source);
    char letter = position < size ? source[position] : '\0';
    if (position != UINT32_MAX) {
        ++position;
    }
    std::unique_ptr<SovelTopic> topic;
    switch (letter) {
        case 'C':
            topic = std::make_unique<SovelCompetition>();
            break;
        case 'F':
            topic = std::make_unique<SovelFactor>();
            break;
        case 'P':
            topic = std::make_unique<SovelPlan>();
            break;
        case 'S':
            topic = std::make_unique<SovelStatement>();
            break;
        case 'U':
            topic = std::make_unique<SovelUnion>();
            break;
        case 'X':
            topic = std::make_unique<SovelScheme>();
            break;
        default:
            return nullptr;
    }
    topic->project = project;
    topic->decode(source, position);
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
    const SovelTopic* topic = lookup_topic(project, proposition);
    return topic != nullptr && topic->is_a_proposition();
}

SovelTopic* lookup_topic(const SovelProject* project, int id) {
    if (project == nullptr) {
        return nullptr;
    }
    auto found = project->topics.find(id);
    return found == project->topics.end() ? nullptr : found->second.get();
}

void append_any_topic_text(std::string& out, const SovelTopic& topic) {
    // Each type code belongs to exactly one class of the model.
    switch (topic.get_type()) {
        case 0:
        case 1:
            append_topic_text(out, static_cast<const SovelAtomicProposition&>(topic));
            break;
        case 2:
            append_topic_text(out, static_cast<const SovelUnion&>(topic));
            break;
        case 3:
            append_topic_text(out, static_cast<const SovelCompetition&>(topic));
            break;
        case 4:
            append_topic_text(out, static_cast<const SovelStatement&>(topic));
            break;
        case 5:
            append_topic_text(out, static_cast<const SovelScheme&>(topic));
            break;
        default:
            out += topic.encode();
            break;
    }
}
