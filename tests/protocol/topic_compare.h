#pragma once
// Field-by-field comparison of projects, for the protocol tests: two projects read from the same
// text must hold topics of exactly the same classes with exactly the same fields.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>

#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"

namespace topic_compare {

// The class and every field of a topic, `project` as whether it points to `owner`.
inline std::string describe(const SovelTopic& topic, const SovelProject* owner) {
    std::ostringstream text;
    text << typeid(topic).name() << " temperture " << static_cast<int>(topic.temperture_value)
         << (topic.project == owner ? " in its project" : " in another project");
    if (auto named = dynamic_cast<const SovelNamedTopic*>(&topic)) {
        text << " name [" << named->name << "]";
    }
    if (auto proposition = dynamic_cast<const SovelProposition*>(&topic)) {
        text << " competition " << proposition->competition;
    }
    if (auto topic_union = dynamic_cast<const SovelUnion*>(&topic)) {
        text << " members";
        for (int member : topic_union->members) {
            text << ' ' << member;
        }
    }
    if (auto statement = dynamic_cast<const SovelStatement*>(&topic)) {
        text << " modes [" << statement->mode_category << "] [" << statement->mode
             << "] conclusion " << statement->conclusion << " assumptions";
        for (const SovelAssumption& assumption : statement->assumptions) {
            text << ' ' << (assumption.positive ? "if " : "if not ") << assumption.proposition;
        }
    }
    if (auto scheme = dynamic_cast<const SovelScheme*>(&topic)) {
        text << " propositions";
        for (int id : scheme->propositions) {
            text << ' ' << id;
        }
    }
    return text.str();
}

// The note and every topic with its id, in order.
inline std::string describe_content(const SovelProject& project) {
    std::ostringstream text;
    text << "note [" << project.note << "]\n";
    for (const auto& [id, topic] : project.topics) {
        text << '#' << id << ' ' << (topic ? describe(*topic, &project) : "null") << '\n';
    }
    return text.str();
}

inline testing::AssertionResult same_text(const std::string& want, const std::string& got) {
    if (want == got) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "expected\n" << want << "got\n" << got;
}

// Whether `actual` holds the note and the topics that `expected` holds, each topic pointing to
// its own project.
inline testing::AssertionResult same_content(const SovelProject& expected,
                                             const SovelProject& actual) {
    return same_text(describe_content(expected), describe_content(actual));
}

// The same, and the same revision and hash.
inline testing::AssertionResult same_projects(const SovelProject& expected,
                                              const SovelProject& actual) {
    auto counters = [](const SovelProject& project) {
        return "revision " + std::to_string(project.revision) + " hash " +
               std::to_string(project.hash) + "\n";
    };
    return same_text(counters(expected) + describe_content(expected),
                     counters(actual) + describe_content(actual));
}

}  // namespace topic_compare
