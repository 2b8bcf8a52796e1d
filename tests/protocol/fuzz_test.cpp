// Seeded random and mutated inputs through every reader: no crash, no leak, and what was read
// writes out and reads back to the same fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/protocol/topic_builders.h"
#include "tests/protocol/topic_compare.h"

namespace {

using namespace topic_builders;
using Bytes = std::vector<unsigned char>;

// Each fuzz test runs this many rounds and feeds two or three inputs to its checker in every
// round.
constexpr int rounds = 4000;

// Bytes that matter to the readers, drawn more often than the others.
const std::string interesting = "()\x02\x03\n#.:-+ 0123456789CFPSUXHWh";

// Applies one to eight random edits to a copy of the text. Each edit is one of: replace a byte,
// insert a byte, delete a run, cut the end, duplicate a slice, or swap two bytes. New bytes come
// half the time from interesting and otherwise from all 256 values, so bytes the readers care
// about show up far more often than in plain random input.
std::string mutate(std::string text, std::mt19937& random) {
    int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits; ++i) {
        size_t size = text.size();
        auto pick_byte = [&]() -> char {
            if (random() % 2 == 0) {
                return interesting[random() % interesting.size()];
            }
            return static_cast<char>(random() % 256);
        };
        switch (random() % 6) {
            case 0:  // replace a byte
                if (size != 0) {
                    // Guarded because random() % 0 would divide by zero.
                    text[random() % size] = pick_byte();
                }
                break;
            case 1: {  // insert a byte
                // There are size + 1 places to insert, so the byte can also land after the last
                // one.
                size_t at = random() % (size + 1);
                text = text.substr(0, at) + pick_byte() + text.substr(at);
                break;
            }
            case 2:  // delete a run
                if (size != 0) {
                    size_t at = random() % size;
                    // erase clamps the count to what is left, so a run chosen near the end just
                    // removes the tail.
                    text.erase(at, 1 + random() % 8);
                }
                break;
            case 3:  // cut the end
                // Keeps a prefix of 0 to size bytes, and an empty text stays empty.
                text.resize(size == 0 ? 0 : random() % (size + 1));
                break;
            case 4:  // duplicate a slice
                if (size != 0) {
                    // substr clamps the length, so a slice starting near the end comes out shorter
                    // than the 1 to 16 bytes drawn.
                    std::string slice = text.substr(random() % size, 1 + random() % 16);
                    size_t at = random() % (size + 1);
                    text = text.substr(0, at) + slice + text.substr(at);
                }
                break;
            default:  // swap two bytes
                if (size > 1) {
                    // The two indexes may be the same, and then the swap changes nothing.
                    std::swap(text[random() % size], text[random() % size]);
                }
                break;
        }
    }
    return text;
}

// Gives 0 to 95 bytes, about a third of them taken from interesting.
std::string random_bytes(std::mt19937& random) {
    std::string text(random() % 96, '\0');
    for (char& byte : text) {
        byte = random() % 3 == 0 ? interesting[random() % interesting.size()]
                                 : static_cast<char>(random() % 256);
    }
    return text;
}

// Builds one project with every topic class, a note holding an inner blank line, a statement that
// assumes itself and a loop of conclusions. Its text is the seed that mutate works on.
std::string sample_project_text() {
    SovelProject project;
    project.revision = 12;
    project.hash = 20934;
    project.note = "Spring planning\nsecond line\n\nthird";
    add_competition(project, 1, "Budget", SovelTopic::hot);
    add_plan(project, 2, "Build a bridge", 1, SovelTopic::warm);
    add_factor(project, 3, "Rain", 0, SovelTopic::cold);
    add_union(project, 4, "Bridge and weather", 1, SovelTopic::hot, {2, 3});
    add_statement(project, 5, SovelTopic::warm, "Possibility", "Possible", 2,
                  {{3, false}, {4, true}});
    add_scheme(project, 6, SovelTopic::cold, {2, 3, 4});
    add_statement(project, 7, SovelTopic::hot, "Pole", "Yes", 5, {{7, true}});
    add_statement(project, 8, SovelTopic::hot, "Pole", "No", 7, {});
    project.topics[5]->temperture_value = SovelTopic::warm;
    dynamic_cast<SovelStatement&>(*project.topics[5]).conclusion = 8;  // a cycle 5 -> 8 -> 7 -> 5
    return project.encode();
}

// Every rendering and query of every topic, so that odd projects are shown without fault.
void render_everything(const SovelProject& project) {
    // Every result is discarded: the check is that each call returns, whatever dangling ids, loops
    // or odd values the topic holds.
    for (const auto& [id, topic] : project.topics) {
        (void)topic->abstract(id);
        (void)topic->description(id);
        (void)topic->valid();
        (void)topic->neighbor(id);
        // Only propositions answer abstract_as_a_child, so the other classes skip it.
        if (auto proposition = dynamic_cast<const SovelProposition*>(topic.get())) {
            (void)proposition->abstract_as_a_child(id);
        }
    }
}

// Reads text into a new project and into one that first read earlier. The first must survive a
// write and read unchanged, and the second must match it in content. decode's result is not
// checked, because broken text may be read only in part.
void check_project_text(const std::string& text, const std::string& earlier) {
    SovelProject project;
    project.decode(text);

    // Reading into a project that holds topics gives what a new project reads.
    SovelProject reused;
    reused.decode(earlier);
    reused.decode(text);

    for (const auto& [id, topic] : project.topics) {
        // Every stored topic must exist and point back at the project that read it.
        ASSERT_NE(topic, nullptr);
        ASSERT_EQ(topic->project, &project);
    }
    render_everything(project);

    // The writer's text reads back to the same fields, so writing it again gives the same text.
    const std::string written = project.encode();
    SovelProject read;
    read.decode(written);
    ASSERT_EQ(read.revision, project.revision);
    ASSERT_EQ(read.hash, project.hash);
    ASSERT_EQ(read.note, project.note);
    ASSERT_EQ(read.topics.size(), project.topics.size());
    // Walks both ordered maps in step. If the sizes differ, the ASSERT above has already returned,
    // so second cannot run past its end.
    for (auto first = project.topics.begin(), second = read.topics.begin();
         first != project.topics.end(); ++first, ++second) {
        ASSERT_EQ(first->first, second->first);
        ASSERT_EQ(first->second->encode(), second->second->encode());
    }
    // Writing the read-back project gives the same text, so read then write has reached a fixed
    // point.
    ASSERT_EQ(read.encode(), written);
    ASSERT_TRUE(topic_compare::same_content(project, reused));
}

// Reads one topic from the start of text. If reading fails, the position must have moved exactly
// one byte. If it succeeds, the position may stand at most one past the end.
void check_topic_text(const std::string& text) {
    SovelProject project;
    uint32_t position = 0;
    std::unique_ptr<SovelTopic> topic = SovelTopic::decode_topic(text, position, &project);
    if (topic == nullptr) {
        ASSERT_EQ(position, 1u);
        return;
    }
    ASSERT_LE(position, text.size() + 1);
    (void)topic->abstract(0);
    (void)topic->description(0);
    const std::string written = topic->encode();
    uint32_t again = 0;
    std::unique_ptr<SovelTopic> read = SovelTopic::decode_topic(written, again, &project);
    ASSERT_NE(read, nullptr);
    // Text made by the writer must be consumed exactly, with no byte left over and none past the
    // end, and must encode back to itself.
    ASSERT_EQ(again, written.size());
    ASSERT_EQ(read->encode(), written);
}

// The fuzzed frame itself is never compared, since garbage need not survive. Only what the reader
// made of it must come through one more write and read.
void check_message(const Bytes& frame) {
    Message message;
    message.decode(frame);
    Bytes written;
    message.encode(written);
    Message read;
    read.decode(written);
    ASSERT_EQ(read.code, message.code);
    ASSERT_EQ(read.numbers, message.numbers);
    ASSERT_EQ(read.strings, message.strings);
}

Bytes to_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(FuzzTest, ProjectTextReader) {
    // A fixed seed makes every round repeatable, and SCOPED_TRACE names the round that fails.
    std::mt19937 random(20934);
    const std::string valid = sample_project_text();
    check_project_text(valid, valid);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        check_project_text(mutate(valid, random), valid);
        // A revision, a hash and an empty note closed by its three line feeds come first, so the
        // random bytes follow an entry's '#' and reach the entry reader.
        check_project_text(std::string("1.\n2.\n\n\n\n#").append(random_bytes(random)), valid);
        // Here the mutated text is the earlier one, so reuse starts from a project that read
        // broken input.
        check_project_text(random_bytes(random), mutate(valid, random));
        // ASSERTs inside the helpers return only from the helper, so this check stops the test at
        // the first fatal failure.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FuzzTest, TopicReader) {
    std::mt19937 random(6120);
    SovelProject project;
    project.decode(sample_project_text());
    std::vector<std::string> topic_texts;
    // The sample's eight topics make this pool non-empty, so the modulo below is defined.
    for (const auto& [id, topic] : project.topics) {
        topic_texts.push_back(topic->encode());
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        check_topic_text(mutate(topic_texts[random() % topic_texts.size()], random));
        check_topic_text(random_bytes(random));
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FuzzTest, MessageReader) {
    std::mt19937 random(1024);
    std::vector<std::string> frames;
    // Aggregate order is numbers, strings, code. The set includes a string carrying a whole
    // project text and the number 4294967295, which the writer emits as -1.
    for (const Message& message :
         {Message{{7}, {"sandbox"}, message_get},
          Message{{}, {"sandbox", "anonymous", "a note\n\nline"}, message_note},
          Message{{}, {sample_project_text()}, message_project}, Message{{}, {}, message_unchanged},
          Message{{3}, {"p", "u", "CHBudget\n"}, message_replace},
          Message{{4294967295u, 2}, {"p", "u"}, message_change_temperture}}) {
        Bytes frame;
        message.encode(frame);
        // Frames are kept as std::string so mutate can edit them; to_bytes turns them back into
        // bytes.
        frames.emplace_back(frame.begin(), frame.end());
    }
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        check_message(to_bytes(mutate(frames[random() % frames.size()], random)));
        // A leading bracket gets the random bytes past the reader's check on the first byte.
        check_message(to_bytes(std::string(1, '(').append(random_bytes(random))));
        check_message(to_bytes(random_bytes(random)));
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
