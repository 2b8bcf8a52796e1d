#include "protocol/sovel_project.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

void append_topic_text(std::string& out, const SovelScheme& topic) {
    out.push_back('X');
    out.push_back(SovelTopic::encode_temperture(topic.temperture_value));
    for (int id : topic.propositions) {
        sovel_text::append_number(out, id);
    }
    out.push_back('\n');
}

std::string SovelScheme::encode() const {
    std::string text;
    append_topic_text(text, *this);
    return text;
}

void SovelScheme::decode(const std::string& source, uint32_t& position) {
    const char* data = source.data();
    uint32_t size = sovel_text::readable_size(source);
    temperture_value = static_cast<temperture>(sovel_text::read_temperture(data, size, position));
    while (position < size) {
        if (data[position] == '\n') {
            ++position;
            break;
        }
        propositions.insert(propositions.end(),
                            static_cast<int>(sovel_text::read_number(data, size, position)));
    }
}

bool SovelScheme::valid() const {
    for (int id : propositions) {
        const SovelTopic* topic = lookup_topic(project, id);
        if (topic == nullptr || !topic->is_a_proposition()) {
            return false;
        }
    }
    return true;
}

std::set<int> SovelScheme::small_neighbor(int) const {
    return propositions;
}

std::string SovelScheme::abstract(int id) const {
    std::string text;
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.append(" Scheme ");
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
        if (const SovelTopic* topic = lookup_topic(project, member)) {
            text.append("     ");
            text.append(topic->abstract(member));
            text.push_back('\n');
        }
    }
    text.append("end scheme\n");
    return text;
}
