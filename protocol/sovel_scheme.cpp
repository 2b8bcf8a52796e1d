#include "protocol/sovel_project.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

size_t topic_text_bound(const SovelScheme& topic) {
    return 3 + sovel_text::max_number_size * topic.propositions.size();
}

char* write_topic_text(char* out, const SovelScheme& topic) {
    *out++ = 'X';
    *out++ = SovelTopic::encode_temperture(topic.temperture_value);
    for (int id : topic.propositions) {
        out = sovel_text::put_number(out, id);
    }
    *out++ = '\n';
    return out;
}

std::string SovelScheme::encode() const {
    return topic_text(*this);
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
