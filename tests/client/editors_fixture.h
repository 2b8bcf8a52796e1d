#pragma once

// Fixture of the tests of the new-topic panel, the three editors and Edit: a real server holding
// a small project "sandbox", and the client connected to it.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "tests/client/client_fixture.h"
#include "tests/client/widget_reading.h"
#include "tests/support/support.h"
#include "toolkit/WS.h"
#include "toolkit/testing.h"

namespace editors {

// The project the tests start from, revision 5:
//   1 competition Budget (hot)
//   2 plan Build a bridge (warm, competition 1)
//   3 factor Rain (hot, no competition)
//   4 plan Raise taxes (hot, competition 1)
//   5 union Bridge and rain (hot, competition 1, members 2 and 3)
//   6 statement (warm): if 2, if not 3, so 4; Possibility: Possible
//   7 scheme (warm): 2, 3
//   8 statement (hot): if not 3, if 3, so 2; Tense: Hurry up
// The next new topic gets id 9.
constexpr int first_new_id = 9;
constexpr uint32_t start_revision = 5;

inline std::string base_project_text() {
    SovelProject project;
    project.revision = start_revision;
    project.hash = 4242;
    project.note = "Editors";
    auto add = [&project](int id, std::unique_ptr<SovelTopic> topic, SovelTopic::temperture t) {
        topic->project = &project;
        topic->temperture_value = t;
        project.topics[id] = std::move(topic);
    };
    auto competition = std::make_unique<SovelCompetition>();
    competition->name = "Budget";
    add(1, std::move(competition), SovelTopic::hot);
    auto bridge = std::make_unique<SovelPlan>();
    bridge->name = "Build a bridge";
    bridge->competition = 1;
    add(2, std::move(bridge), SovelTopic::warm);
    auto rain = std::make_unique<SovelFactor>();
    rain->name = "Rain";
    add(3, std::move(rain), SovelTopic::hot);
    auto taxes = std::make_unique<SovelPlan>();
    taxes->name = "Raise taxes";
    taxes->competition = 1;
    add(4, std::move(taxes), SovelTopic::hot);
    auto both = std::make_unique<SovelUnion>();
    both->name = "Bridge and rain";
    both->competition = 1;
    both->members = {2, 3};
    add(5, std::move(both), SovelTopic::hot);
    auto statement = std::make_unique<SovelStatement>();
    statement->assumptions = {{2, true}, {3, false}};
    statement->conclusion = 4;
    statement->mode_category = "Possibility";
    statement->mode = "Possible";
    add(6, std::move(statement), SovelTopic::warm);
    auto scheme = std::make_unique<SovelScheme>();
    scheme->propositions = {2, 3};
    add(7, std::move(scheme), SovelTopic::warm);
    auto doubtful = std::make_unique<SovelStatement>();
    doubtful->assumptions = {{3, false}, {3, true}};
    doubtful->conclusion = 2;
    doubtful->mode_category = "Tense";
    doubtful->mode = "Hurry up";
    add(8, std::move(doubtful), SovelTopic::hot);
    return project.encode();
}

using ::rows_of;
using ::selected_rows_of;
using ::sensitive;
using ::shown;
using ::text_of;

// Replaces the text of an input field as a user does: everything selected, then typed over.
inline void enter_text(WSCvifield* field, const std::string& text) {
    wstest::type_text(field, text);
}

}  // namespace editors

class EditorsTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        port_ = start_server("sandbox", editors::base_project_text());
        connect_client(port_);
        ASSERT_EQ(sovel_project.revision, editors::start_revision)
            << "the client did not receive the start project";
    }

    // The project as the server stored it, read back from its file.
    std::unique_ptr<SovelProject> stored() const {
        auto project = std::make_unique<SovelProject>();
        project->decode(support::read_file(storage() + "/sandbox.sovel"));
        return project;
    }

    // The stored topic under `id` as a `Topic`, or null when there is none or of another kind.
    template <class Topic>
    static const Topic* topic_as(const SovelProject& project, int id) {
        const auto found = project.topics.find(id);
        return found == project.topics.end() ? nullptr
                                             : dynamic_cast<const Topic*>(found->second.get());
    }

    // Whether the index shows `row` (an abstract).
    static bool index_shows(const std::string& row) {
        for (const std::string& shown_row : editors::rows_of(mainwindow_index_list)) {
            if (shown_row == row) {
                return true;
            }
        }
        return false;
    }

    // Makes every request fail from now on, as if the server were gone.
    void lose_server() { client_socket->setProperty(WSNport, support::free_port()); }
    void find_server_again() { client_socket->setProperty(WSNport, port_); }

    // Picks the new-topic panel's type as a user does (items counted from 0: Competition, Plan,
    // Factor, Union, Statement, Scheme).
    static void choose_type(int item) {
        wstest::choose_item(mainwindow_newtopic_type_option, item);
    }

    // Shows the topic `id` through the jump input and presses Edit.
    static void edit_topic(int id) {
        editors::enter_text(mainwindow_jump_input, std::to_string(id));
        ASSERT_TRUE(editors::sensitive(mainwindow_edit_button)) << "Edit is insensitive for " << id;
        wstest::click(mainwindow_edit_button);
    }

    int port_ = 0;
};
