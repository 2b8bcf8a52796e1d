#pragma once
// Internal to the protocol library: the writers of the topic texts. Each writes straight into a
// buffer with room for at least topic_text_bound bytes, so that the project writer builds no text
// per topic.

#include <cstddef>
#include <string>

#include "protocol/text_codec.h"

class SovelProject;
class SovelTopic;
class SovelAtomicProposition;
class SovelUnion;
class SovelCompetition;
class SovelStatement;
class SovelScheme;

size_t topic_text_bound(const SovelAtomicProposition& topic);
size_t topic_text_bound(const SovelUnion& topic);
size_t topic_text_bound(const SovelCompetition& topic);
size_t topic_text_bound(const SovelStatement& topic);
size_t topic_text_bound(const SovelScheme& topic);

char* write_topic_text(char* out, const SovelAtomicProposition& topic);
char* write_topic_text(char* out, const SovelUnion& topic);
char* write_topic_text(char* out, const SovelCompetition& topic);
char* write_topic_text(char* out, const SovelStatement& topic);
char* write_topic_text(char* out, const SovelScheme& topic);

// Appends the project text entry of a topic: "#", its id as a number and its topic text. The
// writer is dispatched on the topic's type code.
void append_entry(sovel_text::TextWriter& writer, int id, const SovelTopic& topic);

// The text of one topic on its own.
template <class Topic>
std::string topic_text(const Topic& topic) {
    std::string text(topic_text_bound(topic), '\0');
    char* end = write_topic_text(text.data(), topic);
    text.resize(static_cast<size_t>(end - text.data()));
    return text;
}

// The topic that `project` holds under `id`, or null (also when `project` is null).
SovelTopic* lookup_topic(const SovelProject* project, int id);
