/*
 * Indexes which topic keys refer to which ids. build() walks the map once, recording each topic's
 * address and key and, through visit_references, one (referred id, referring key) pair per
 * reference. The pair vectors are then sorted and deduplicated, so add() answers with one binary
 * search instead of a walk. add_walking() gives the same keys from the topics themselves, with
 * nothing built. built_from and built_at tell whether a topic or key is what the index was built
 * from.
 */
#include "protocol/topic_references.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"

namespace {

// Orders pairs by referred id, then by key, so each id's pairs lie together with keys ascending.
// unique then drops repeats, such as an id that is both an assumption and the conclusion of one
// statement.
void sort_unique(std::vector<std::pair<int, int>>& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

void add_keys(const std::vector<std::pair<int, int>>& pairs, int id, std::set<int>& out) {
    // (id, INT_MIN) sorts before every pair starting with id, so the search lands on the first of
    // them. With pairs (3,1), (5,2), (5,7), (6,1) and id 5, it starts at (5,2) and adds keys 2 and
    // 7.
    auto first = std::lower_bound(pairs.begin(), pairs.end(), std::pair<int, int>(id, INT_MIN));
    for (auto pair = first; pair != pairs.end() && pair->first == id; ++pair) {
        out.insert(out.end(), pair->second);
    }
}

}  // namespace

namespace {

// Calls on_child(competition) for a proposition and on_referrer(id) for every id that a union,
// statement or scheme refers to (an id may come more than once).
template <class OnChild, class OnReferrer>
void visit_references(const SovelTopic& topic, OnChild on_child, OnReferrer on_referrer) {
    // A child counts only when the type test and the class agree; a topic that fails either gives
    // no on_child call.
    if (topic.is_a_proposition()) {
        if (auto proposition = dynamic_cast<const SovelProposition*>(&topic)) {
            on_child(static_cast<int>(proposition->competition));
        }
    }
    // The same tests as the classes' own: a topic counts by its type code and its class.
    switch (topic.get_type()) {
        case SovelTopic::type_union:
            if (auto topic_union = dynamic_cast<const SovelUnion*>(&topic)) {
                for (int member : topic_union->members) {
                    on_referrer(member);
                }
            }
            break;
        case SovelTopic::type_statement:
            // The related propositions: every assumption's and the conclusion.
            if (auto statement = dynamic_cast<const SovelStatement*>(&topic)) {
                for (const SovelAssumption& assumption : statement->assumptions) {
                    on_referrer(assumption.proposition);
                }
                on_referrer(static_cast<int>(statement->conclusion));
            }
            break;
        case SovelTopic::type_scheme:
            if (auto scheme = dynamic_cast<const SovelScheme*>(&topic)) {
                for (int proposition : scheme->propositions) {
                    on_referrer(proposition);
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace

void TopicReferences::build(const Topics& topics) {
    children_.clear();
    referrers_.clear();
    topics_.clear();
    topics_.reserve(topics.size());
    keys_.clear();
    keys_.reserve(topics.size());
    // The map hands out keys ascending, so keys_ comes out sorted for built_at's lower_bound
    // without a sort.
    for (const auto& [key, topic] : topics) {
        topics_.push_back(topic.get());
        keys_.emplace_back(key, topic.get());
        visit_references(
            *topic, [&, key = key](int competition) { children_.emplace_back(competition, key); },
            [&, key = key](int referred) { referrers_.emplace_back(referred, key); });
    }
    sort_unique(children_);
    sort_unique(referrers_);
    // std::less gives a total order even on unrelated pointers, which the binary_search in
    // built_from relies on.
    std::sort(topics_.begin(), topics_.end(), std::less<const SovelTopic*>());
}

void TopicReferences::add_walking(const Topics& topics, Relation relation, int id,
                                  std::set<int>& out) {
    for (const auto& [key, topic] : topics) {
        // The matching callback takes the asked relation and the no-op takes the other, so each
        // visit reports only that relation.
        auto answer = [&, key = key](int referred) {
            if (referred == id) {
                out.insert(out.end(), key);
            }
        };
        auto other = [](int) {};
        if (relation == children) {
            visit_references(*topic, answer, other);
        } else {
            visit_references(*topic, other, answer);
        }
    }
}

bool TopicReferences::built_from(const SovelTopic* topic) const {
    return std::binary_search(topics_.begin(), topics_.end(), topic,
                              std::less<const SovelTopic*>());
}

const SovelTopic* TopicReferences::built_at(int key) const {
    auto held =
        std::lower_bound(keys_.begin(), keys_.end(), key,
                         [](const auto& entry, int wanted) { return entry.first < wanted; });
    return held != keys_.end() && held->first == key ? held->second : nullptr;
}

void TopicReferences::add(Relation relation, int id, std::set<int>& out) const {
    add_keys(relation == children ? children_ : referrers_, id, out);
}
