#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

size_t topic_text_bound(const SovelUnion& topic) {
    return 4 + topic.name.size() + sovel_text::max_number_size * (1 + topic.members.size());
}

char* write_topic_text(char* out, const SovelUnion& topic) {
    *out++ = 'U';
    *out++ = SovelTopic::encode_temperture(topic.temperture_value);
    out = sovel_text::put_number(out, topic.competition);
    for (int member : topic.members) {
        out = sovel_text::put_number(out, member);
    }
    *out++ = ':';
    return sovel_text::put_line(out, topic.name);
}

std::string SovelUnion::encode() const {
    return topic_text(*this);
}

void SovelUnion::decode(const std::string& source, uint32_t& position) {
    const char* data = source.data();
    uint32_t size = sovel_text::readable_size(source);
    temperture_value = static_cast<temperture>(sovel_text::read_temperture(data, size, position));
    competition = static_cast<int>(sovel_text::read_number(data, size, position));
    while (position < size) {
        if (data[position] == ':') {
            ++position;
            break;
        }
        members.insert(members.end(),
                       static_cast<int>(sovel_text::read_number(data, size, position)));
    }
    sovel_text::read_name(data, size, position, name);
}

bool SovelUnion::valid() const {
    for (int member : members) {
        const SovelTopic* topic = lookup_topic(project, member);
        if (topic == nullptr || !topic->is_a_proposition()) {
            return false;
        }
    }
    return true;
}

std::set<int> SovelUnion::small_neighbor(int) const {
    std::set<int> neighbors;
    const SovelTopic* parent = lookup_topic(project, competition);
    if (parent != nullptr && parent->get_type() == 3) {
        neighbors.insert(competition);
    }
    for (int member : members) {
        const SovelTopic* topic = lookup_topic(project, member);
        if (topic != nullptr && topic->is_a_proposition()) {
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
        auto proposition = dynamic_cast<const SovelProposition*>(lookup_topic(project, member));
        if (proposition != nullptr && proposition->is_a_proposition() &&
            proposition->competition == competition) {
            text.append("    ");
            text.append(proposition->abstract_as_a_child(member));
            text.push_back('\n');
        }
    }
    text.append("end union");
    return text;
}
