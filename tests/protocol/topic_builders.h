/*
 * Every helper goes through store, which creates the topic, sets its project pointer and
 * temperature, and hands ownership to the project under the given id. The helper then fills the
 * kind-specific fields through a reference to the stored object. That reference stays usable until
 * another builder call stores a topic under the same id.
 */
#pragma once
// Builders that store topics of each kind in a project, for the protocol tests.

#include <set>
#include <memory>
#include <string>
#include <utility>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"

namespace topic_builders {

using T = SovelTopic::temperture;

// The topic is created with its defaults; only the project pointer and temperature are set here,
// and the kind-specific fields are left to the caller.
template <class Topic>
Topic& store(SovelProject& project, int id, T temperture) {
    auto topic = std::make_unique<Topic>();
    // The reference is taken before the move, because the unique_ptr is empty afterwards while the
    // object it owned lives on in the project.
    Topic& stored = *topic;
    topic->project = &project;
    topic->temperture_value = temperture;
    // Assigning under an existing id replaces the topic stored there, which tests rely on when
    // they reuse one id across table rows.
    project.topics[id] = std::move(topic);
    return stored;
}

inline SovelCompetition& add_competition(SovelProject& project, int id, std::string name,
                                         T temperture) {
    SovelCompetition& topic = store<SovelCompetition>(project, id, temperture);
    topic.name = std::move(name);
    return topic;
}

// Shared by add_plan and add_factor, which differ only in the class they store.
template <class Atomic>
Atomic& add_atomic(SovelProject& project, int id, std::string name, int competition, T temperture) {
    Atomic& topic = store<Atomic>(project, id, temperture);
    topic.name = std::move(name);
    topic.competition = competition;
    return topic;
}

inline SovelPlan& add_plan(SovelProject& project, int id, std::string name, int competition,
                           T temperture) {
    return add_atomic<SovelPlan>(project, id, std::move(name), competition, temperture);
}

inline SovelFactor& add_factor(SovelProject& project, int id, std::string name, int competition,
                               T temperture) {
    return add_atomic<SovelFactor>(project, id, std::move(name), competition, temperture);
}

// Members are stored exactly as given; nothing checks that they exist or are propositions, so
// tests can build invalid unions.
inline SovelUnion& add_union(SovelProject& project, int id, std::string name, int competition,
                             T temperture, std::set<int> members) {
    SovelUnion& topic = store<SovelUnion>(project, id, temperture);
    topic.name = std::move(name);
    topic.competition = competition;
    topic.members = std::move(members);
    return topic;
}

// The conclusion and assumptions are stored unchecked, so conclusion 0 or ids of non-propositions
// are possible.
inline SovelStatement& add_statement(SovelProject& project, int id, T temperture,
                                     std::string mode_category, std::string mode, int conclusion,
                                     std::set<SovelAssumption> assumptions) {
    SovelStatement& topic = store<SovelStatement>(project, id, temperture);
    topic.mode_category = std::move(mode_category);
    topic.mode = std::move(mode);
    topic.conclusion = conclusion;
    topic.assumptions = std::move(assumptions);
    return topic;
}

inline SovelScheme& add_scheme(SovelProject& project, int id, T temperture,
                               std::set<int> propositions) {
    SovelScheme& topic = store<SovelScheme>(project, id, temperture);
    topic.propositions = std::move(propositions);
    return topic;
}

}  // namespace topic_builders
