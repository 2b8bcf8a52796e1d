#pragma once
// The fields of a topic that refer to other topics by id (a proposition's `competition`, a union's
// `members`, a statement's `assumptions` and `conclusion`, a scheme's `propositions`). They read
// like the plain int or set they hold; every change through them tells the topic that owns them,
// which tells its project, so that the project's reference index never answers from a state the
// topics have left.

#include <cstddef>
#include <set>
#include <utility>

class SovelTopic;

namespace sovel_references {
// Called after a change of a referring field of `owner`.
void edited(const SovelTopic* owner);
}  // namespace sovel_references

// An id field. Set by assignment; reads as an int.
class TrackedId {
  public:
    explicit TrackedId(const SovelTopic* owner) : owner_(owner) {}
    TrackedId(const TrackedId&) = delete;
    TrackedId& operator=(const TrackedId& other) { return *this = other.value_; }
    TrackedId& operator=(int value) {
        if (value != value_) {
            value_ = value;
            sovel_references::edited(owner_);
        }
        return *this;
    }
    operator int() const { return value_; }

  private:
    int value_ = 0;
    const SovelTopic* owner_;
};

// A set field. Reads as a const std::set; insert, erase, clear and assignment change it, and edit()
// gives the set itself for a batch of changes (the owner is told once, when edit() is called).
template <class Value>
class TrackedSet {
  public:
    using Set = std::set<Value>;
    using value_type = Value;
    using const_iterator = typename Set::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    explicit TrackedSet(const SovelTopic* owner) : owner_(owner) {}
    TrackedSet(const TrackedSet&) = delete;
    TrackedSet& operator=(const TrackedSet& other) { return *this = other.set_; }
    TrackedSet& operator=(Set set) {
        if (set != set_) {
            set_ = std::move(set);
            sovel_references::edited(owner_);
        }
        return *this;
    }

    operator const Set&() const { return set_; }
    const Set& get() const { return set_; }
    const_iterator begin() const { return set_.begin(); }
    const_iterator end() const { return set_.end(); }
    std::size_t size() const { return set_.size(); }
    bool empty() const { return set_.empty(); }
    std::size_t count(const Value& value) const { return set_.count(value); }
    const_iterator find(const Value& value) const { return set_.find(value); }
    bool contains(const Value& value) const { return set_.contains(value); }

    std::pair<const_iterator, bool> insert(const Value& value) {
        auto inserted = set_.insert(value);
        if (inserted.second)
            sovel_references::edited(owner_);
        return inserted;
    }
    const_iterator insert(const_iterator hint, const Value& value) {
        const std::size_t before = set_.size();
        auto at = set_.insert(hint, value);
        if (set_.size() != before)
            sovel_references::edited(owner_);
        return at;
    }
    std::size_t erase(const Value& value) {
        const std::size_t erased = set_.erase(value);
        if (erased != 0)
            sovel_references::edited(owner_);
        return erased;
    }
    void clear() {
        if (!set_.empty()) {
            set_.clear();
            sovel_references::edited(owner_);
        }
    }
    Set& edit() {
        sovel_references::edited(owner_);
        return set_;
    }

    friend bool operator==(const TrackedSet& a, const TrackedSet& b) { return a.set_ == b.set_; }
    friend bool operator==(const TrackedSet& a, const Set& b) { return a.set_ == b; }

  private:
    Set set_;
    const SovelTopic* owner_;
};
