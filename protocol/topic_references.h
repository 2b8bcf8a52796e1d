#pragma once
// Which topics of a project refer to which: the children of every competition id, and the unions,
// statements and schemes that refer to every id. Built from the project's topics in one walk, so
// that children and neighbours are found without scanning every topic.

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class SovelTopic;

class TopicReferences {
  public:
    using Topics = std::map<int, std::unique_ptr<SovelTopic>>;

    // Replaces what was built with the references of `topics`.
    void build(const Topics& topics);
    // The number of topics the references were built from.
    std::size_t topic_count() const { return topics_.size(); }
    // Whether `topic` is one of the topics the references were built from.
    bool built_from(const SovelTopic* topic) const;
    // The topic that was held under `key` when the references were built; null for none.
    const SovelTopic* built_at(int key) const;

    enum Relation {
        children,   // the propositions whose `competition` is the id
        referrers,  // the unions whose `members`, statements whose related propositions and
                    // schemes whose `propositions` hold the id
    };
    // Adds to `out` the keys of the topics in `relation` to `id`.
    void add(Relation relation, int id, std::set<int>& out) const;
    // The same answer, found by one walk over `topics` without building anything.
    static void add_walking(const Topics& topics, Relation relation, int id, std::set<int>& out);

  private:
    // (referred id, key of the referring topic), ascending, each pair once.
    std::vector<std::pair<int, int>> children_;
    std::vector<std::pair<int, int>> referrers_;
    std::vector<const SovelTopic*> topics_;                // ascending addresses
    std::vector<std::pair<int, const SovelTopic*>> keys_;  // ascending keys
};
