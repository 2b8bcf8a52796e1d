#pragma once
// Internal to the protocol library: a walk over every topic of a project that asks for each topic
// object a few entries before it is used.
//
// A project of some thousand topics does not fit the processor's first caches, and the branches
// on each topic's class keep the processor from running far enough ahead to overlap the loads of
// the next topics by itself. Asking for them early lets those loads overlap the work on the
// topics before.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>

#include "protocol/sovel_project.h"

namespace sovel_prefetch {

// Whether `type` is exactly `Topic`'s. Descriptors are compared by address, which is exact within
// one program; a class whose descriptor exists twice (a copy in a shared library) only loses the
// fast path.
template <class Topic>
bool is_exactly(const std::type_info& type) {
    return &type == &typeid(Topic);
}

// Walks a project's topics in id order. The map is walked `distance` entries ahead of what is
// handed out, and each topic object is asked for when the walk reaches its entry.
class TopicWalk {
  public:
    using Map = std::map<int, std::unique_ptr<SovelTopic>>;

    explicit TopicWalk(const Map& topics) : entry_(topics.begin()), end_(topics.end()) {
        while (taken_ < distance && entry_ != end_) {
            take();
        }
    }

    // The next entry in id order; false after the last.
    bool next(int& id, const SovelTopic*& topic) {
        if (handed_ == taken_) {
            return false;
        }
        if (entry_ != end_) {
            take();
        }
        const Taken& taken = ring_[handed_ % ring_size];
        id = taken.id;
        topic = taken.topic;
        ++handed_;
        return true;
    }

  private:
    static constexpr size_t distance = 8;
    static constexpr size_t ring_size = 16;  // above distance + 1, a power of two
    static constexpr uintptr_t lines_ahead = 4;

    struct Taken {
        int id;
        const SovelTopic* topic;
    };

    void take() {
        const SovelTopic* topic = entry_->second.get();
        ring_[taken_ % ring_size] = {entry_->first, topic};
        // The object and the lines after it: the reader allocates a topic's name and set nodes
        // right after the topic, so in a project it has read they mostly lie there.
        auto address = reinterpret_cast<uintptr_t>(topic);
        for (uintptr_t line = 0; line < lines_ahead; ++line) {
            __builtin_prefetch(reinterpret_cast<const void*>(address + 64 * line));
        }
        ++entry_;
        ++taken_;
    }

    Map::const_iterator entry_;
    Map::const_iterator end_;
    size_t taken_ = 0;
    size_t handed_ = 0;
    Taken ring_[ring_size];
};

}  // namespace sovel_prefetch
