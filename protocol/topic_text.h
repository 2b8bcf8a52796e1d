#pragma once
// Internal to the protocol library: the writers of the topic texts, appending to a buffer so that
// the project writer needs no text per topic.

#include <string>

class SovelTopic;
class SovelAtomicProposition;
class SovelUnion;
class SovelCompetition;
class SovelStatement;
class SovelScheme;

void append_topic_text(std::string& out, const SovelAtomicProposition& topic);
void append_topic_text(std::string& out, const SovelUnion& topic);
void append_topic_text(std::string& out, const SovelCompetition& topic);
void append_topic_text(std::string& out, const SovelStatement& topic);
void append_topic_text(std::string& out, const SovelScheme& topic);

// Dispatches on the topic's type code.
void append_any_topic_text(std::string& out, const SovelTopic& topic);

// The topic that `project` holds under `id`, or null (also when `project` is null).
class SovelProject;
SovelTopic* lookup_topic(const SovelProject* project, int id);
