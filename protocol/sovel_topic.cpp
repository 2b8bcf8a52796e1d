#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

namespace {

template <class Topic>
std::unique_ptr<SovelTopic> make_topic(const std::string& source, uint32_t& position,
                                       SovelProject* project) {
    auto topic = std::make_unique<Topic>();
    topic->project = project;
    // The class is known here, so the reader is called directly rather than through the table.
    topic->Topic::decode(source, position);
    return topic;
}

}  // namespace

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
    switch (letter) {
        case 'C':
            return make_topic<SovelCompetition>(source, position, project);
        case 'F':
            return make_topic<SovelFactor>(source, position, project);
        case 'P':
            return make_topic<SovelPlan>(source, position, project);
        case 'S':
            return make_topic<SovelStatement>(source, position, project);
        case 'U':
            return make_topic<SovelUnion>(source, position, project);
        case 'X':
            return make_topic<SovelScheme>(source, position, project);
        default:
            return nullptr;
    }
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

namespace {

template <class Topic>
void append_entry_of(sovel_text::TextWriter& writer, int id, const SovelTopic& topic) {
    const auto& typed = static_cast<const Topic&>(topic);
    char* out = writer.room(1 + sovel_text::max_number_size + topic_text_bound(typed));
    *out++ = '#';
    out = sovel_text::put_number(out, id);
    writer.commit(write_topic_text(out, typed));
}

}  // namespace

void append_entry(sovel_text::TextWriter& writer, int id, const SovelTopic& topic) {
    // Each type code belongs to exactly one class of the model.
    switch (topic.get_type()) {
        case 0:
        case 1:
            return append_entry_of<SovelAtomicProposition>(writer, id, topic);
        case 2:
            return append_entry_of<SovelUnion>(writer, id, topic);
        case 3:
            return append_entry_of<SovelCompetition>(writer, id, topic);
        case 4:
            return append_entry_of<SovelStatement>(writer, id, topic);
        case 5:
            return append_entry_of<SovelScheme>(writer, id, topic);
        default: {
            std::string text = topic.encode();
            char* out = writer.room(1 + sovel_text::max_number_size + text.size());
            *out++ = '#';
            out = sovel_text::put_number(out, id);
            writer.commit(sovel_text::put_bytes(out, text));
        }
    }
}
