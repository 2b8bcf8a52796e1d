#pragma once
// Internal to the protocol library: the writers and readers of the topic texts, inline so that the
// project writer and reader run through a project without a call per field.
//
// A writer writes straight into a buffer with room for topic_text_bound(topic) bytes, so that the
// project writer builds no text per topic. A reader reads the text after the type letter straight
// into the fields of a topic, so that the project reader builds no temporary per topic.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "protocol/text_codec.h"

// Writers.

// Calls `put` on every element of `set` in order. The first and the last element are where the
// tree keeps them at hand, so a set of n elements takes n - 2 steps through the tree and one from
// its end, where a loop up to the end takes n steps.
template <class Value, class Put>
char* put_each(char* out, const std::set<Value>& set, Put put) {
    size_t count = set.size();
    if (count == 0) {
        return out;
    }
    auto element = set.begin();
    out = put(out, *element);
    for (size_t i = 2; i < count; ++i) {
        ++element;
        out = put(out, *element);
    }
    if (count > 1) {
        out = put(out, *set.rbegin());
    }
    return out;
}

inline size_t topic_text_bound(const SovelAtomicProposition& topic) {
    return 3 + topic.name.size() + sovel_text::max_number_size;
}

inline size_t topic_text_bound(const SovelUnion& topic) {
    return 4 + topic.name.size() + sovel_text::max_number_size * (1 + topic.members.size());
}

inline size_t topic_text_bound(const SovelCompetition& topic) {
    return 3 + topic.name.size();
}

inline size_t topic_text_bound(const SovelStatement& topic) {
    return 5 + topic.mode_category.size() + topic.mode.size() +
           sovel_text::max_number_size * (1 + 2 * topic.assumptions.size());
}

inline size_t topic_text_bound(const SovelScheme& topic) {
    return 3 + sovel_text::max_number_size * topic.propositions.size();
}

// A plan or factor with its type letter given: the caller knows the class.
inline char* write_atomic_text(char* out, char letter, const SovelAtomicProposition& topic) {
    *out++ = letter;
    *out++ = sovel_text::temperture_letter(topic.temperture_value);
    out = sovel_text::put_number(out, topic.competition);
    return sovel_text::put_line(out, topic.name);
}

inline char* write_topic_text(char* out, const SovelAtomicProposition& topic) {
    return write_atomic_text(out, topic.get_type_indicator(), topic);
}

inline char* write_topic_text(char* out, const SovelUnion& topic) {
    *out++ = 'U';
    *out++ = sovel_text::temperture_letter(topic.temperture_value);
    out = sovel_text::put_number(out, topic.competition);
    out = put_each(out, topic.members.get(),
                   [](char* to, int member) { return sovel_text::put_number(to, member); });
    *out++ = ':';
    return sovel_text::put_line(out, topic.name);
}

inline char* write_topic_text(char* out, const SovelCompetition& topic) {
    *out++ = 'C';
    *out++ = sovel_text::temperture_letter(topic.temperture_value);
    return sovel_text::put_line(out, topic.name);
}

inline char* write_topic_text(char* out, const SovelStatement& topic) {
    *out++ = 'S';
    *out++ = sovel_text::temperture_letter(topic.temperture_value);
    out = sovel_text::put_line(out, topic.mode_category);
    out = sovel_text::put_line(out, topic.mode);
    out = sovel_text::put_number(out, topic.conclusion);
    out = put_each(out, topic.assumptions.get(), [](char* to, const SovelAssumption& assumption) {
        to[0] = assumption.positive ? '1' : '0';
        to[1] = '.';
        return sovel_text::put_number(to + 2, assumption.proposition);
    });
    *out++ = '\n';
    return out;
}

inline char* write_topic_text(char* out, const SovelScheme& topic) {
    *out++ = 'X';
    *out++ = sovel_text::temperture_letter(topic.temperture_value);
    out = put_each(out, topic.propositions.get(),
                   [](char* to, int id) { return sovel_text::put_number(to, id); });
    *out++ = '\n';
    return out;
}

// The text of one topic on its own.
template <class Topic>
std::string topic_text(const Topic& topic) {
    std::string text(topic_text_bound(topic), '\0');
    char* end = write_topic_text(text.data(), topic);
    text.resize(static_cast<size_t>(end - text.data()));
    return text;
}

// Readers.

// How a reader fills the sets of a topic.
enum class SetFill {
    add,      // the ids read are added to what the sets hold (what decode() does)
    replace,  // the sets end up holding exactly the ids read
};

// Puts the ids of a list, in the order read, into a set. With SetFill::replace the set keeps its
// nodes while the ids read repeat its content in order, which is the common case when a project
// is read again; from the first difference on, the rest of its earlier content is erased and the
// ids are inserted by the set's own rules. finish() erases what the list did not repeat.
template <class Value>
class SetFiller {
  public:
    SetFiller(std::set<Value>& set, SetFill fill)
        : set_(set), kept_(fill == SetFill::replace ? set.begin() : set.end()) {}

    void add(const Value& value) {
        if (kept_ != set_.end()) {
            // Everything before kept_ was read in this order, so an equal id here also follows
            // every id read so far.
            if (*kept_ == value) {
                ++kept_;
                return;
            }
            kept_ = set_.erase(kept_, set_.end());
        }
        set_.insert(set_.end(), value);  // ids mostly arrive ascending
    }

    void finish() { kept_ = set_.erase(kept_, set_.end()); }

  private:
    std::set<Value>& set_;
    typename std::set<Value>::iterator kept_;
};

// Each reader reads the topic text that follows the type letter into `topic`, from `position` of
// `data` (`size` bytes), and leaves `position` after it. Every field that the text carries is set
// (`project` is not); the sets as `fill` says.

inline SovelTopic::temperture read_temperture(const char* data, uint32_t size, uint32_t& position) {
    return static_cast<SovelTopic::temperture>(sovel_text::read_temperture(data, size, position));
}

inline void read_topic_text(const char* data, uint32_t size, uint32_t& position,
                            SovelAtomicProposition& topic, SetFill) {
    topic.temperture_value = read_temperture(data, size, position);
    topic.competition = static_cast<int>(sovel_text::read_number(data, size, position));
    sovel_text::read_name(data, size, position, topic.name);
}

inline void read_topic_text(const char* data, uint32_t size, uint32_t& position, SovelUnion& topic,
                            SetFill fill) {
    topic.temperture_value = read_temperture(data, size, position);
    topic.competition = static_cast<int>(sovel_text::read_number(data, size, position));
    SetFiller<int> members(topic.members.edit(), fill);
    while (position < size) {
        if (data[position] == ':') {
            ++position;
            break;
        }
        members.add(static_cast<int>(sovel_text::read_number(data, size, position)));
    }
    members.finish();
    sovel_text::read_name(data, size, position, topic.name);
}

inline void read_topic_text(const char* data, uint32_t size, uint32_t& position,
                            SovelCompetition& topic, SetFill) {
    topic.temperture_value = read_temperture(data, size, position);
    sovel_text::read_name(data, size, position, topic.name);
}

inline void read_topic_text(const char* data, uint32_t size, uint32_t& position,
                            SovelStatement& topic, SetFill fill) {
    topic.temperture_value = read_temperture(data, size, position);
    sovel_text::read_name(data, size, position, topic.mode_category);
    sovel_text::read_name(data, size, position, topic.mode);
    topic.conclusion = static_cast<int>(sovel_text::read_number(data, size, position));
    // Numbers come in pairs (flag, proposition); a last number without its partner is ignored.
    SetFiller<SovelAssumption> assumptions(topic.assumptions.edit(), fill);
    bool have_flag = false;
    bool positive = false;
    while (position < size) {
        if (data[position] == '\n') {
            ++position;
            break;
        }
        int number = static_cast<int>(sovel_text::read_number(data, size, position));
        if (!have_flag) {
            positive = number > 0;
            have_flag = true;
        } else {
            assumptions.add(SovelAssumption{number, positive});
            have_flag = false;
        }
    }
    assumptions.finish();
}

inline void read_topic_text(const char* data, uint32_t size, uint32_t& position, SovelScheme& topic,
                            SetFill fill) {
    topic.temperture_value = read_temperture(data, size, position);
    SetFiller<int> propositions(topic.propositions.edit(), fill);
    while (position < size) {
        if (data[position] == '\n') {
            ++position;
            break;
        }
        propositions.add(static_cast<int>(sovel_text::read_number(data, size, position)));
    }
    propositions.finish();
}

// The public decode() of a class: reads from `source` and adds to the sets.
template <class Topic>
void decode_topic_text(const std::string& source, uint32_t& position, Topic& topic) {
    read_topic_text(source.data(), sovel_text::readable_size(source), position, topic,
                    SetFill::add);
}

// Calls `visit` with a null pointer to the class that a type letter names ('C', 'F', 'P', 'S',
// 'U', 'X') and returns true; returns false for any other letter.
template <class Visit>
bool visit_topic_class(char letter, Visit&& visit) {
    switch (letter) {
        case 'C':
            visit(static_cast<SovelCompetition*>(nullptr));
            return true;
        case 'F':
            visit(static_cast<SovelFactor*>(nullptr));
            return true;
        case 'P':
            visit(static_cast<SovelPlan*>(nullptr));
            return true;
        case 'S':
            visit(static_cast<SovelStatement*>(nullptr));
            return true;
        case 'U':
            visit(static_cast<SovelUnion*>(nullptr));
            return true;
        case 'X':
            visit(static_cast<SovelScheme*>(nullptr));
            return true;
        default:
            return false;
    }
}

// A new topic of the class `Topic`, with `project` set, read from the text after its type letter.
template <class Topic>
std::unique_ptr<SovelTopic> read_new_topic(const char* data, uint32_t size, uint32_t& position,
                                           SovelProject* project) {
    auto topic = std::make_unique<Topic>();
    topic->project = project;
    read_topic_text(data, size, position, *topic, SetFill::add);
    return topic;
}

// Lookups.

// The topic that `project` holds under `id`, or null (also when `project` is null).
SovelTopic* lookup_topic(const SovelProject* project, int id);
// The competition that `project` holds under `id`, or null when it holds none there (also when
// `project` is null): the parent that a proposition's `competition` names.
const SovelCompetition* lookup_competition(const SovelProject* project, int id);
// The proposition (plan, factor or union) that `project` holds under `id`, or null when it holds
// none there (also when `project` is null).
const SovelProposition* lookup_proposition(const SovelProject* project, int id);
