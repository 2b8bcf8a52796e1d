// The sample project that the run script puts into a new storage folder: a new user's first get
// brings a real discussion with a topic of every kind.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "protocol/sovel_project.h"
#include "tests/server/frames.h"
#include "tests/support/support.h"

namespace {

TEST(SampleProject, GetBringsEveryKindOfTopic) {
    const std::string sample = support::read_file(SOVEL_SAMPLE_PROJECT);
    ASSERT_FALSE(sample.empty());
    support::TempDir storage;
    support::write_file(storage.path() + "/sandbox.sovel", sample);
    support::ServerProcess server(storage.path());

    frames::Reply reply = frames::send(server.port(), 1, {0}, {"sandbox"});
    ASSERT_EQ(reply.code, 3);
    // The file is already in the form the server writes.
    EXPECT_EQ(reply.text, sample);

    SovelProject project;
    project.decode(reply.text);
    EXPECT_FALSE(project.note.empty());
    std::set<int> types;
    for (const auto& [id, topic] : project.topics) {
        SCOPED_TRACE(id);
        types.insert(topic->get_type());
        EXPECT_TRUE(topic->valid());
    }
    EXPECT_EQ(types, (std::set<int>{SovelTopic::type_plan, SovelTopic::type_factor,
                                    SovelTopic::type_union, SovelTopic::type_competition,
                                    SovelTopic::type_statement, SovelTopic::type_scheme}));
    EXPECT_EQ(project.topics.size(), 6u);

    // Its revision is current.
    EXPECT_EQ(frames::send(server.port(), 1, {project.revision}, {"sandbox"}).code, 4);
}

}  // namespace
