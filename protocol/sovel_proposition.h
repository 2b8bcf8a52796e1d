#pragma once
// Propositions: plans, factors and unions of propositions.

#include <set>
#include <string>

#include "protocol/sovel_project.h"
#include "protocol/tracked_field.h"

// A named topic that may stand under a competition (`competition`, 0 for none).
class SovelProposition : public SovelNamedTopic {
  public:
    TrackedId competition{this};  // 0: none

    // "#" id, type word, name form and temperature.
    std::string abstract(int id) const override;
    bool is_a_proposition() const override { return true; }
    // The name is set, and `competition` is 0 or names a competition of the project.
    bool valid() const override;
    // small_neighbor(id), plus every union, statement and scheme of the project that refers to
    // `id`.
    std::set<int> neighbor(int id) const override;

    // "<" competition name "> {" name "}" under a competition, else "[" name "]".
    std::string format_name() const;
    // "{" name "}" under a competition, else "[" name "]".
    std::string format_name_as_a_child() const;
    // abstract(id) with the child name form.
    std::string abstract_as_a_child(int id) const;
};

// A plan or a factor.
class SovelAtomicProposition : public SovelProposition {
  public:
    std::string encode() const override;
    void decode(const std::string& source, uint32_t& position) override;
    // The abstract, then a line "    parent: " with the parent topic's abstract when the project
    // holds `competition`.
    std::string description(int id) const override;
    // The competition when it is a competition of the project.
    std::set<int> small_neighbor(int id) const override;

    // The type letter written by encode: 'P' or 'F'.
    virtual char get_type_indicator() const = 0;
};

class SovelPlan : public SovelAtomicProposition {
  public:
    int get_type() const override { return type_plan; }
    std::string format_type() const override { return "Plan"; }
    char get_type_indicator() const override { return 'P'; }
};

class SovelFactor : public SovelAtomicProposition {
  public:
    int get_type() const override { return type_factor; }
    std::string format_type() const override { return "Factor"; }
    char get_type_indicator() const override { return 'F'; }
};

// A union of propositions (`members`, ascending ids).
class SovelUnion : public SovelProposition {
  public:
    TrackedSet<int> members{this};

    std::string encode() const override;
    void decode(const std::string& source, uint32_t& position) override;
    int get_type() const override { return type_union; }
    // The abstract, the parent line, one line per member proposition that shares the union's
    // `competition`, and "end union" without a line feed.
    std::string description(int id) const override;
    std::string format_type() const override { return "Union"; }
    // Every member is a proposition of the project; name and competition are not tested.
    bool valid() const override;
    // The competition (when it is one) and every member that is a proposition of the project.
    std::set<int> small_neighbor(int id) const override;
};
