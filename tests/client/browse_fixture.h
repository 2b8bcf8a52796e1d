#pragma once

// Shared by the tests of connecting and browsing: a project with one topic of every kind and
// helpers to read lists and to act as a second client.

#include <cstdint>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/update_controller.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "tests/client/client_fixture.h"
#include "tests/client/widget_reading.h"
#include "tests/support/support.h"
#include "toolkit/WS.h"
#include "toolkit/testing.h"

// Revision 3, hash 4242. Hot: 1, 4. Warm: 2, 5, 7. Cold: 3, 6.
//   1 competition "Budget" with the propositions 2, 3 and 4
//   2 plan "Build a bridge" (competition 1), 3 factor "Rain" (competition 1)
//   4 union of 2 and 3 (competition 1), 5 statement: if not 3, if 4, then 2
//   6 scheme of 2, 3 and 4, 7 competition "Lakeside" without propositions
inline const char* const browse_project_text =
    "3.\n"
    "4242.\n"
    "First line of the note\n"
    "second line\n\n\n"
    "#1.CHBudget\n"
    "#2.PW1.Build a bridge\n"
    "#3.FC1.Rain\n"
    "#4.UH1.2.3.:Bridge and weather\n"
    "#5.SWPossibility\nPossible\n2.0.3.1.4.\n"
    "#6.XC2.3.4.\n"
    "#7.CWLakeside\n";
inline constexpr uint32_t browse_project_hash = 4242;

class BrowseTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        for (auto& item : update_controller_topic_viewer) {
            if (item)
                item->need_update = true;
        }
    }

    // Starts a server holding the project above as "sandbox" and connects to it.
    int connect_to_browse_project() {
        port_ = start_server("sandbox", browse_project_text);
        connect_client(port_);
        return port_;
    }

    // Sends one change request as another client would; the server has stored it (or dropped
    // it) when this returns.
    void change_as_other_client(int code, std::vector<uint32_t> numbers,
                                std::vector<std::string> strings) {
        Message message;
        message.code = code;
        message.numbers = std::move(numbers);
        message.strings = std::move(strings);
        std::vector<unsigned char> bytes;
        message.encode(bytes);
        support::exchange(port_, bytes);
    }

    // Returns once the server has handled every request sent to it before: it serves requests
    // in order, and this get waits for its answer.
    void wait_for_server() { change_as_other_client(message_get, {}, {"sandbox"}); }

    // What a refresh tick runs.
    static void tick() { update_timer->execProcedure(WSEV_ACTIVATE); }

    int port_ = 0;
};

// The abstracts of the given topics of sovel_project, as list rows show them.
inline std::vector<std::string> abstracts_of(const std::vector<int>& ids) {
    std::vector<std::string> rows;
    for (int id : ids)
        rows.push_back(sovel_project.topics.at(id)->abstract(id));
    return rows;
}

