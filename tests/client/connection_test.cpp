// Connect, Disconnect, the get and its reply, the request cycle's failures and the message box,
// against a real server and, for the byte-level cases, a scripted peer.

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/client_protocol.h"
#include "client/configuration.h"
#include "client/expose_message.h"
#include "tests/client/browse_fixture.h"

namespace {

// Exact message-box texts, compared verbatim with what the client shows.
const char* const network_error = "Network error when exec.";
const char* const invalid_port = "Invalid port number.";

std::string sample_project_text() {
    // Reads the whole sample project file; the first test asserts the result is not empty before
    // using it.
    return support::read_file(SOVEL_SAMPLE_PROJECT);
}

std::vector<std::string> texts(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// A peer that accepts one connection on a loopback port, reads the request up to its 0x00 and
// then answers it with `answer`, which tells whether the client closed the connection first.
// It stops listening once it has its connection, so a second connect is refused at once; each of
// its waits ends after 30 seconds.
class OneConnectionPeer {
  public:
    using Answer = std::function<bool(int connection)>;

    // Binding with port 0 lets the system pick a free loopback port, which getsockname reads back.
    // port_ is set before the thread starts, so serve() and port() see the same listener and port.
    // If setup fails, the test is marked failed and port_ stays 0.
    explicit OneConnectionPeer(Answer answer)
        : answer_(std::move(answer)), listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "the peer cannot listen";
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Joins the serving thread, so the thread never outlives the object whose members it uses.
    ~OneConnectionPeer() {
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }
    // After the client's request: whether the client closed before the peer did.
    bool client_closed_first() {
        thread_.join();
        return client_closed_first_;
    }

  private:
    // Waits up to 30 s for one connection and closes the listener right after accepting it. The
    // receive and send limits keep every later wait on the connection to 30 s too.
    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        const int connection =
            ::poll(&waiting, 1, 30000) == 1 ? ::accept(listener_, nullptr, nullptr) : -1;
        ::close(listener_);
        if (connection < 0)
            return;
        timeval limit{30, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // `byte` starts non-zero so the loop runs at least once. It ends at the 0x00, at end of
        // file, on an error, or when the receive limit expires.
        unsigned char byte = 1;
        while (byte != 0 && ::recv(connection, &byte, 1, 0) == 1) {
        }
        // The answer runs only after the whole request has been read, so a reply can never
        // overtake the client's request.
        client_closed_first_ = answer_(connection);
        ::close(connection);
    }

    Answer answer_;
    int listener_;
    int port_ = 0;
    // Written by the serving thread; read only after the join in client_closed_first(), which
    // orders the two.
    bool client_closed_first_ = false;
    std::thread thread_;
};

// Writes `reply`, then either closes at once or waits (at most 30 seconds) for the client to close
// first.
OneConnectionPeer::Answer scripted_reply(std::vector<unsigned char> reply, bool close_at_once) {
    // MSG_NOSIGNAL turns a send to a client that has already gone into an error instead of
    // SIGPIPE. recv returning 0 is an orderly end of file, meaning the client closed first.
    // Received data, an error or the 30 s timeout all count as false.
    return [reply = std::move(reply), close_at_once](int connection) {
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (close_at_once)
            return false;
        pollfd reading{connection, POLLIN, 0};
        unsigned char rest = 0;
        return ::poll(&reading, 1, 30000) == 1 && ::recv(connection, &rest, 1, 0) == 0;
    };
}

// How a scripted peer ends its connection after writing.
enum class PeerEnd { close, reset, reset_after_delivery };

// Writes `reply` and ends the connection as `end` says: closes it; resets it at once (SO_LINGER 0,
// so what has not left is dropped); or resets it once every byte has reached the client.
OneConnectionPeer::Answer ended_reply(std::vector<unsigned char> reply, PeerEnd end) {
    // SIOCOUTQ reports the bytes not yet acknowledged by the peer. Polling it every 10 ms until 0
    // delays the reset until the client has everything. SO_LINGER with a zero time makes the
    // following close send a reset rather than an orderly end.
    return [reply = std::move(reply), end](int connection) {
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (end == PeerEnd::reset_after_delivery) {
            // Unacknowledged bytes are still on their way; at most 10 seconds.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int unsent = 1;
            while (std::chrono::steady_clock::now() < give_up &&
                   ::ioctl(connection, SIOCOUTQ, &unsent) == 0 && unsent > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (end != PeerEnd::close) {
            const linger abort_at_close{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort_at_close, sizeof abort_at_close);
        }
        return false;
    };
}

// Writes full blocks without a 0x00 until the client goes away, or for 60 seconds at most.
bool endless_reply(int connection) {
    // The blocks contain no 0x00, so the client never sees an end. send fails once the client has
    // closed, which ends the loop.
    const std::vector<unsigned char> block(protocol_buffer_size, 'x');
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up &&
           ::send(connection, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
    return false;
}

// Drips `reply` one byte at a time, `gap` apart, then a number field that never ends ("(" and a
// "1" every 200 ms), until the client closes or 12 seconds have passed. Without a bound on the
// whole request, the client would read it all and apply the complete fields that came first.
OneConnectionPeer::Answer dripped_reply(std::vector<unsigned char> reply,
                                        std::chrono::milliseconds gap) {
    // `mutable` because the lambda appends "(" to its own copy of the reply. Each pass waits for
    // the client to close before sending a byte: `gap` while reply bytes remain, 200 ms once only
    // "1"s are left. A readable socket with recv ≤ 0 means the client has gone, reported as true.
    return [drip = std::move(reply), gap](int connection) mutable {
        drip.push_back('(');
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(12);
        for (std::size_t sent = 0; std::chrono::steady_clock::now() < give_up; ++sent) {
            pollfd reading{connection, POLLIN, 0};
            const int wait = static_cast<int>(sent < drip.size() ? gap.count() : 200);
            unsigned char rest = 0;
            if (::poll(&reading, 1, wait) == 1 && ::recv(connection, &rest, 1, 0) <= 0)
                return true;
            const unsigned char next = sent < drip.size() ? drip[sent] : '1';
            ::send(connection, &next, 1, MSG_NOSIGNAL);
        }
        return false;
    };
}

std::vector<unsigned char> frame_of(int code, std::vector<std::string> strings) {
    // Fills only the code and strings; everything else in the Message keeps its default before
    // encoding.
    Message message;
    message.code = code;
    message.strings = std::move(strings);
    std::vector<unsigned char> bytes;
    message.encode(bytes);
    return bytes;
}

// Pads a frame with bytes that carry no meaning up to whole blocks, as the server writes it.
std::vector<unsigned char> padded(std::vector<unsigned char> bytes) {
    // Example: with 1024-byte blocks, a 1030-byte frame grows to 2048 bytes, and a frame already a
    // whole number of blocks is unchanged.
    while (bytes.size() % protocol_buffer_size != 0)
        bytes.push_back('Z');
    return bytes;
}

// Reuses BrowseTest's setup, helpers and server for the connection cases.
class ConnectionTest : public BrowseTest {};

TEST_F(ConnectionTest, ConnectShowsTheSampleProjectAndEntersTheConnectedState) {
    const std::string sample = sample_project_text();
    ASSERT_FALSE(sample.empty());
    const int port = start_server("sandbox", sample);
    connect_client(port);

    // A successful Connect shows no message box.
    EXPECT_TRUE(wstest::message_box_texts().empty());
    // The expected project is decoded from the same text the server holds. Comparing encodings
    // checks every field the encoding carries.
    SovelProject expected;
    expected.decode(sample);
    EXPECT_EQ(sovel_project.encode(), expected.encode());
    EXPECT_EQ(text_of(mainwindow_project_note), expected.note);
    // Topics whose temperture is not cold, in the order the topics map iterates them, must be both
    // the cache and the rows of the index list.
    std::vector<int> warm_or_hot;
    for (const auto& [id, topic] : expected.topics) {
        if (topic->temperture_value != SovelTopic::cold)
            warm_or_hot.push_back(id);
    }
    EXPECT_EQ(index_list_cache, warm_or_hot);
    EXPECT_EQ(rows_of(mainwindow_index_list), abstracts_of(warm_or_hot));

    struct Expected {
        WSCbase* widget;
        bool sensitive;
    };
    // While connected, the host, port, project and Connect are locked, and user, new-topic fields,
    // cancel and jump are usable.
    const Expected states[] = {
        {mainwindow_host_input, false},          {mainwindow_port_input, false},
        {mainwindow_project_input, false},       {mainwindow_connect_button, false},
        {mainwindow_disconnect_button, true},    {mainwindow_user_input, true},
        {mainwindow_newtopic_type_option, true}, {mainwindow_newtopic_temperture_option, true},
        {mainwindow_newtopic_name_input, true},  {mainwindow_newtopic_cancel_button, true},
        {mainwindow_jump_input, true},
    };
    for (const Expected& state : states) {
        EXPECT_EQ(sensitive(state.widget), state.sensitive) << state.widget->getInstanceName();
    }
    EXPECT_TRUE(static_cast<bool>(update_timer->getProperty(WSNrunning)));
    EXPECT_TRUE(static_cast<bool>(mainwindow_project_note->getProperty(WSNenableInput)));
    EXPECT_EQ(static_cast<long>(mainwindow_newtopic_type_option->getProperty(WSNvalue)), 1);

    // The first Connect writes the settings without the project's line; the next write has it.
    const std::string fields = "localhost\n" + std::to_string(port) + "\nsandbox\nanonymous\n1\n";
    // The port is whatever the test server got, so the expected settings are built from it.
    EXPECT_EQ(support::read_file(configuration_path()), fields);
    wstest::click(mainwindow_disconnect_button);
    wstest::click(mainwindow_connect_button);
    EXPECT_EQ(support::read_file(configuration_path()),
              fields + "P" + std::to_string(expected.hash) + ".B\n");
}

TEST_F(ConnectionTest, APortThatIsNoPortNumberIsRefusedAndChangesNothing) {
    // The rows cover zero, a negative number, no digits, an empty field, a number above 65535 and
    // one too long for any integer type.
    const char* const ports[] = {"0", "-1", "abc", "", "70000", "99999999999999999999999"};
    for (const char* port : ports) {
        // Cleared on every pass so each attempt must produce exactly one message of its own.
        wstest::clear_message_box_texts();
        mainwindow_port_input->setProperty(WSNlabelString, port);
        wstest::click(mainwindow_connect_button);
        EXPECT_EQ(wstest::message_box_texts(), texts({invalid_port})) << "port \"" << port << "\"";
        EXPECT_TRUE(sensitive(mainwindow_connect_button)) << "port \"" << port << "\"";
        EXPECT_FALSE(sensitive(mainwindow_disconnect_button)) << "port \"" << port << "\"";
        EXPECT_FALSE(static_cast<bool>(update_timer->getProperty(WSNrunning)));
        // Code 0 means no request was even built.
        EXPECT_EQ(message_send.code, 0);
    }
    // A refused port must not write the settings file.
    EXPECT_FALSE(support::file_exists(configuration_path()));
}

TEST_F(ConnectionTest, LettersAfterThePortDigitsAreIgnored) {
    const int port = start_server("sandbox", browse_project_text);
    // Letters after the digits are ignored; the number alone is used and stored.
    mainwindow_port_input->setProperty(WSNlabelString, std::to_string(port) + "xyz");
    wstest::click(mainwindow_connect_button);
    EXPECT_TRUE(wstest::message_box_texts().empty());
    EXPECT_EQ(sovel_project.revision, 3u);
    EXPECT_EQ(configuration.port, static_cast<uint32_t>(port));
}

TEST_F(ConnectionTest, AnEmptyHostMeansTheLocalHostAndIsNotStored) {
    support::write_file(configuration_path(), "127.0.0.1\n6120\nsandbox\nsomeone\n1\n");
    // The reset reads the file written above, which the ASSERT on the host field confirms.
    reset_client();
    ASSERT_EQ(text_of(mainwindow_host_input), "127.0.0.1");
    const int port = start_server("sandbox", browse_project_text);
    mainwindow_host_input->setProperty(WSNlabelString, "");
    mainwindow_user_input->setProperty(WSNlabelString, "");
    connect_client(port);
    EXPECT_EQ(sovel_project.revision, 3u);
    EXPECT_EQ(support::read_file(configuration_path()),
              "127.0.0.1\n" + std::to_string(port) + "\nsandbox\nsomeone\n1\n");
}

TEST_F(ConnectionTest, ConnectWithTheServerDownShowsOneErrorAndStaysConnected) {
    // The hash of the project the client starts with. The settings line written for it carries
    // bookmark 5.
    const uint32_t start_up_hash = sovel_project.hash;
    support::write_file(configuration_path(), "localhost\n6120\nsandbox\nanonymous\n1\nP" +
                                                  std::to_string(start_up_hash) + ".B5.\n");
    reset_client();
    // support::free_port() gives a port with nothing listening, so the connect attempt is refused.
    connect_client(support::free_port());

    // A failed first request still leaves the client in the connected state with the update timer
    // running, so later ticks retry.
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    EXPECT_TRUE(sensitive(mainwindow_disconnect_button));
    EXPECT_FALSE(sensitive(mainwindow_connect_button));
    EXPECT_TRUE(static_cast<bool>(update_timer->getProperty(WSNrunning)));
    // The bookmarks stored for the start-up hash reach the cache, but the bookmark list stays
    // empty.
    EXPECT_EQ(bookmark_list_cache, (std::set<int>{5}));
    EXPECT_EQ(mainwindow_bookmark_list->getNum(), 0);
    EXPECT_TRUE(support::file_exists(configuration_path()));

    // Every tick while the server stays down shows the error again.
    tick();
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error, network_error}));
}

// A host name whose look-up does not answer fails the request as a server that is down does:
// one error, once the silence limit is over.
TEST_F(ConnectionTest, AHostNameWithoutAnswerShowsOneErrorAtTheSilenceLimit) {
    // The test's resolver holds every look-up until the end of the test (60 s at most).
    auto release = std::make_shared<std::promise<void>>();
    // The shared future is copied into the resolver, so each held look-up waits on it until
    // release->set_value() or 60 s.
    wstest::replace_name_resolver([released = release->get_future().share()](const std::string&) {
        released.wait_for(std::chrono::seconds(60));
        return std::vector<std::string>{"127.0.0.1"};
    });
    const int lookups_before = wstest::name_lookups();
    mainwindow_host_input->setProperty(WSNlabelString, WSCvariant("held.sovel.test"));
    // A 1 s silence limit makes the request give up early. `took` must lie between 0.9 s and 6 s,
    // and the limit goes back to 15 right after.
    client_socket->setProperty(WSNtimeout, 1);
    const auto start = std::chrono::steady_clock::now();
    connect_client(support::free_port());
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    client_socket->setProperty(WSNtimeout, 15);
    // Releasing the held look-up, then waiting up to 30 s for it to finish, lets the test resolver
    // be replaced with the default only after no look-up is still using it.
    release->set_value();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wstest::name_lookups_running() > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wstest::replace_name_resolver({});

    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 6.0);
    // Exactly one look-up ran for the whole connect.
    EXPECT_EQ(wstest::name_lookups(), lookups_before + 1);
    EXPECT_EQ(wstest::name_lookups_running(), 0);
    EXPECT_TRUE(sensitive(mainwindow_disconnect_button));
}

TEST_F(ConnectionTest, AChangeToAStoppedServerShowsTheErrorAndSendsNoGet) {
    const support::TempDir storage;
    support::write_file(storage.path() + "/sandbox.sovel", browse_project_text);
    // A real server process on its own storage folder, so it can be stopped while the client stays
    // connected.
    support::ServerProcess server(storage.path());
    connect_client(server.port());
    wstest::type_text(mainwindow_jump_input, "2");
    server.stop();

    wstest::type_text(mainwindow_rename_input, "Bridge over water");
    wstest::click(mainwindow_rename_button);
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    // message_send still holds the rename after the failure. A get sent afterwards would have
    // replaced it.
    EXPECT_EQ(message_send.code, message_rename);  // no get overwrote the request
    EXPECT_FALSE(sensitive(mainwindow_rename_button));
    // After the failure the rename input is not protected, while the typed name stays in the
    // field.
    EXPECT_FALSE(rename_input_protected);
    EXPECT_EQ(text_of(mainwindow_rename_input), "Bridge over water");

    wstest::clear_message_box_texts();
    wstest::choose_item(mainwindow_temperture_option, 2);
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    EXPECT_EQ(message_send.code, message_change_temperture);
    // The temperture option keeps the user's choice even though the change was not delivered.
    EXPECT_EQ(static_cast<long>(mainwindow_temperture_option->getProperty(WSNvalue)), 2);

    wstest::clear_message_box_texts();
    wstest::type_text(mainwindow_project_note, "Edited");
    wstest::click(mainwindow_send_button);
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    EXPECT_EQ(message_send.code, message_note);
    EXPECT_EQ(sovel_project.revision, 3u);
    // The undelivered note stays the user's edit: it can be sent again, and no reply replaces it.
    EXPECT_EQ(text_of(mainwindow_project_note), "Edited");
    EXPECT_TRUE(mainwindow_project_note_protect);
    EXPECT_TRUE(sensitive(mainwindow_send_button));
    EXPECT_TRUE(sensitive(mainwindow_refresh_button));
}

TEST_F(ConnectionTest, AnUndeliveredNoteSurvivesTheNextRefreshAndCanBeSentAgain) {
    const support::TempDir storage;
    support::write_file(storage.path() + "/sandbox.sovel", browse_project_text);
    auto server = std::make_unique<support::ServerProcess>(storage.path());
    const int port = server->port();
    connect_client(port);
    // The server stops right after connecting; the next request has nothing to reach.
    server->stop();

    wstest::type_text(mainwindow_project_note, "Draft to keep");
    wstest::click(mainwindow_send_button);
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));

    // The server comes back on the same port.
    const ServerOnPort restarted(storage.path(), port);
    ASSERT_TRUE(support::port_accepts(port));
    // A refresh tick with the server back must not replace the protected draft.
    tick();
    EXPECT_EQ(text_of(mainwindow_project_note), "Draft to keep");

    wstest::click(mainwindow_send_button);
    // A delivered note clears the protection, and the project's note becomes the draft.
    EXPECT_FALSE(mainwindow_project_note_protect);
    EXPECT_EQ(sovel_project.note, "Draft to keep");
    EXPECT_EQ(text_of(mainwindow_project_note), "Draft to keep");
}

TEST_F(ConnectionTest, AnUnchangedReplyChangesNothingOnScreen) {
    // The steps below put a selection, a bookmark selection, a half-typed rename, a description
    // and a note draft on screen. An unchanged reply must leave every one of them as it is.
    connect_to_browse_project();
    wstest::click_row(mainwindow_index_list, 1);  // 2 Build a bridge
    wstest::click(mainwindow_bookmark_add_button);
    wstest::click_row(mainwindow_bookmark_list, 0);
    wstest::type_text(mainwindow_rename_input, "Half typed");
    mainwindow_description_textbox->setProperty(WSNlabelString, "marker");
    wstest::type_text(mainwindow_project_note, "My draft");
    // With the protection off, only the fact that the reply is "unchanged" can keep the draft on
    // screen.
    mainwindow_project_note_protect = false;  // a project reply would now replace the draft

    tick();

    EXPECT_EQ(message_send.code, message_get);
    // The get carries the current revision, 3.
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{3}));
    EXPECT_EQ(sovel_project.revision, 3u);
    EXPECT_EQ(text_of(mainwindow_project_note), "My draft");
    EXPECT_EQ(text_of(mainwindow_description_textbox), "marker");
    EXPECT_EQ(text_of(mainwindow_rename_input), "Half typed");
    EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 1);
    EXPECT_EQ(mainwindow_bookmark_list->getSelectedPos(), 0);
    EXPECT_TRUE(sensitive(mainwindow_bookmark_remove_button));
    EXPECT_FALSE(update_controller_topic_viewer[0]->need_update);
    EXPECT_TRUE(update_controller_topic_viewer[2]->need_update);
    EXPECT_TRUE(wstest::message_box_texts().empty());
}

TEST_F(ConnectionTest, AnotherProjectWithTheSameRevisionIsFetchedWhole) {
    // Settings carrying bookmark 1 for hash 99, the hash of the second project written below.
    support::write_file(configuration_path(), "localhost\n6120\nsandbox\nanonymous\n1\nP99.B1.\n");
    reset_client();
    const int port = start_server("sandbox", browse_project_text);  // revision 3, hash 4242
    support::write_file(storage() + "/second.sovel", "3.\n99.\nSecond note\n\n\n#1.CHOnly\n");
    connect_client(port);
    ASSERT_EQ(sovel_project.hash, browse_project_hash);

    wstest::click(mainwindow_disconnect_button);
    mainwindow_project_input->setProperty(WSNlabelString, "second");
    wstest::click(mainwindow_connect_button);
    // The second project also has revision 3. The first get after switching projects carries 0, so
    // an equal revision from the old project cannot count as unchanged.
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{0}));
    EXPECT_EQ(sovel_project.hash, 99u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1}));
    EXPECT_EQ(text_of(mainwindow_project_note), "Second note");
    // Once the hash is 99, the stored bookmark 1 is applied.
    EXPECT_EQ(bookmark_list_private_cache, (std::vector<int>{1}));

    // Once connected to it, the gets carry the revision again.
    tick();
    // Later gets carry the revision again.
    EXPECT_EQ(message_send.numbers, (std::vector<uint32_t>{3}));
    EXPECT_EQ(sovel_project.hash, 99u);
}

TEST_F(ConnectionTest, DisconnectKeepsTheLastProjectBrowsable) {
    connect_to_browse_project();
    // Jumping to 4 and typing a draft set up the state that Disconnect must keep.
    wstest::type_text(mainwindow_jump_input, "4");
    wstest::type_text(mainwindow_project_note, "Draft");
    wstest::click(mainwindow_disconnect_button);

    struct Expected {
        WSCbase* widget;
        bool sensitive;
    };
    // After Disconnect, the connection fields and Connect are usable again. Sending, refreshing
    // and new topics are locked, and jump stays usable for browsing the kept project.
    const Expected states[] = {
        {mainwindow_host_input, true},
        {mainwindow_port_input, true},
        {mainwindow_project_input, true},
        {mainwindow_connect_button, true},
        {mainwindow_disconnect_button, false},
        {mainwindow_send_button, false},
        {mainwindow_refresh_button, false},
        {mainwindow_newtopic_cancel_button, false},
        {mainwindow_newtopic_type_option, false},
        {mainwindow_newtopic_temperture_option, false},
        {mainwindow_newtopic_name_input, false},
        {mainwindow_newtopic_competition_input, false},
        {mainwindow_jump_input, true},
    };
    for (const Expected& state : states) {
        EXPECT_EQ(sensitive(state.widget), state.sensitive) << state.widget->getInstanceName();
    }
    EXPECT_FALSE(static_cast<bool>(update_timer->getProperty(WSNrunning)));
    // The note field no longer accepts input, but the draft and its protection stay.
    EXPECT_FALSE(static_cast<bool>(mainwindow_project_note->getProperty(WSNenableInput)));
    EXPECT_EQ(text_of(mainwindow_project_note), "Draft");
    EXPECT_TRUE(mainwindow_project_note_protect);
    EXPECT_EQ(sovel_project.topics.size(), 7u);
    EXPECT_EQ(index_list_cache, (std::vector<int>{1, 2, 4, 5, 7}));

    // Jumping still works on the kept project, and the description shown is the stored one.
    wstest::type_text(mainwindow_jump_input, "2");
    EXPECT_EQ(selected_topic, 2);
    EXPECT_EQ(text_of(mainwindow_description_textbox), sovel_project.topics.at(2)->description(2));

    // Connecting again clears the note's flag, so the next reply shows the stored note.
    wstest::click(mainwindow_connect_button);
    // Reconnecting drops the note's protection.
    EXPECT_FALSE(mainwindow_project_note_protect);
    EXPECT_TRUE(sensitive(mainwindow_newtopic_cancel_button));
}

TEST_F(ConnectionTest, TheReplyIsReadInBlocksUpToTheBlockHoldingItsEnd) {
    SovelProject project;
    project.revision = 7;
    // 1500 bytes of note so the framed reply spans more than one block.
    project.note = std::string(1500, 'n');  // the reply spans two blocks
    const std::vector<unsigned char> long_reply = frame_of(message_project, {project.encode()});
    project.note = "short";
    const std::vector<unsigned char> short_reply = frame_of(message_project, {project.encode()});
    std::vector<unsigned char> end_mid_block = padded(short_reply);
    // The short reply padded to whole blocks, followed by two more blocks of padding. The client
    // must stop at the block holding the end and not read or wait for the extra blocks.
    end_mid_block.insert(end_mid_block.end(), 2 * protocol_buffer_size, 'Z');

    struct Case {
        const char* name;
        std::vector<unsigned char> reply;
        bool close_at_once;
        bool applied;
        std::string note;
        // A cut reply shows the network error. A complete reply that is not applied, such as
        // "unchanged" or a project reply without text, shows nothing.
        bool cut;  // the reply ends without its 0x00: the request failed
    };
    // Both cuts come from the 1500-byte reply: at 1030 bytes inside the text, and at exactly 1024
    // bytes.
    const Case cases[] = {
        {"whole blocks, the server stays", padded(long_reply), false, true, std::string(1500, 'n'),
         false},
        {"0x00 inside a full block", end_mid_block, false, true, "short", false},
        {"a short read, then close", short_reply, true, true, "short", false},
        {"closed without a reply", {}, true, false, "", true},
        {"garbled", {'h', 'e', 'l', 'l', 'o'}, true, false, "", true},
        {"project reply without its text", frame_of(message_project, {}), true, false, "", false},
        {"unchanged", frame_of(message_unchanged, {}), true, false, "", false},
        {"cut inside the text",
         {long_reply.begin(), long_reply.begin() + 1030},
         true,
         false,
         "",
         true},
        {"cut at a block's end",
         {long_reply.begin(), long_reply.begin() + 1024},
         true,
         false,
         "",
         true},
    };
    // A generous wait, so a client that waited for more after the reply's end would be seen
    // closing after the peer.
    client_socket->setProperty(WSNtimeout, 1000);
    for (const Case& c : cases) {
        // Every row starts from a fresh client, so revision 0 and an empty note are the baseline
        // for replies that are not applied.
        reset_client();
        OneConnectionPeer peer(scripted_reply(c.reply, c.close_at_once));
        client_socket->setProperty(WSNip, "127.0.0.1");
        client_socket->setProperty(WSNport, peer.port());
        // Calling the timer's handler directly runs exactly one request cycle against the peer.
        update_timer_activate(update_timer);
        if (!c.close_at_once) {
            // In rows where the peer stays open, the client must close first, proving it stopped
            // reading at the reply's end.
            EXPECT_TRUE(peer.client_closed_first()) << c.name;
        }
        EXPECT_EQ(sovel_project.revision, c.applied ? 7u : 0u) << c.name;
        EXPECT_EQ(text_of(mainwindow_project_note), c.note) << c.name;
        EXPECT_EQ(wstest::message_box_texts(),
                  c.cut ? texts({network_error}) : std::vector<std::string>{})
            << c.name;
        // No protocol object is left after any outcome.
        EXPECT_EQ(client_protocol, nullptr) << c.name;
    }
    client_socket->setProperty(WSNtimeout, 15);
}

TEST_F(ConnectionTest, AReplyThatNeverEndsIsDroppedAtItsBound) {
    // The peer never sends a 0x00. The request must end at its bound with one error and nothing
    // applied.
    OneConnectionPeer peer(endless_reply);
    client_socket->setProperty(WSNip, "127.0.0.1");
    client_socket->setProperty(WSNport, peer.port());
    update_timer_activate(update_timer);
    EXPECT_EQ(sovel_project.revision, 0u);
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
}

TEST_F(ConnectionTest, AReplyDrippedPastTheRequestDeadlineCountsAsCut) {
    SovelProject project;
    project.revision = 7;
    project.note = "dripped";
    OneConnectionPeer peer(
        dripped_reply(frame_of(message_project, {project.encode()}), std::chrono::milliseconds(5)));
    // The drip never leaves a silence of one second; the whole request gets two.
    client_socket->setProperty(WSNtimeout, 1);
    client_socket->setProperty(WSNdeadline, 2);
    client_socket->setProperty(WSNip, "127.0.0.1");
    client_socket->setProperty(WSNport, peer.port());
    update_timer_activate(update_timer);
    // Both limits are restored right after the one request, so later tests use the usual values.
    client_socket->setProperty(WSNtimeout, 15);
    client_socket->setProperty(WSNdeadline, request_deadline_seconds);

    EXPECT_TRUE(peer.client_closed_first());
    EXPECT_EQ(sovel_project.revision, 0u);
    EXPECT_EQ(text_of(mainwindow_project_note), "");
    // A dropped reply must not record where the project came from.
    EXPECT_EQ(sovel_project_source, ProjectAddress{});
    EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
    EXPECT_EQ(client_protocol, nullptr);
}

// A project reply of `topics` plans under one competition, revision `revision`, as the server
// sends it: framed and padded to whole blocks.
std::vector<unsigned char> large_project_reply(int topics, uint32_t revision) {
    SovelProject project;
    project.revision = revision;
    project.note = "Large";
    // The project's own encoding, followed by one line for topic 1 and one line each for topics 2
    // to `topics`.
    std::string text = project.encode();
    text += "#1.CHRiver\n";
    for (int id = 2; id <= topics; ++id)
        text += "#" + std::to_string(id) + ".PH1.Cross the river by boat number " +
                std::to_string(id) + "\n";
    return padded(frame_of(message_project, {text}));
}

TEST_F(ConnectionTest, AReplyCutByACloseOrAResetKeepsTheScreenAndTellsTheUser) {
    const std::vector<unsigned char> whole = large_project_reply(4000, 9);
    // With 4000 topics, the reply is asserted to exceed 128000 bytes, so the cut below always
    // loses part of it.
    ASSERT_GT(whole.size(), 128000u);
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + 128000);
    struct Case {
        const char* name;
        std::vector<unsigned char> reply;
        PeerEnd end;
        bool shown;
    };
    // A reply cut by a close or by a reset must change nothing on screen. A whole reply followed
    // by a reset, once every byte was delivered, must still be shown in full.
    const Case cases[] = {
        {"cut, then closed", cut, PeerEnd::close, false},
        {"cut, then reset", cut, PeerEnd::reset, false},
        {"whole, then reset", whole, PeerEnd::reset_after_delivery, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_client();
        connect_to_browse_project();
        // Selects row 1 so the selection and description can be checked as unchanged afterwards.
        wstest::click_row(mainwindow_index_list, 1);
        const std::string project_before = sovel_project.encode();
        const std::vector<std::string> rows_before = rows_of(mainwindow_index_list);
        const std::string description_before = text_of(mainwindow_description_textbox);
        wstest::clear_message_box_texts();

        OneConnectionPeer peer(ended_reply(c.reply, c.end));
        // Points the client at the peer for one tick only, then back at port_ for the next row.
        client_socket->setProperty(WSNport, peer.port());
        tick();
        client_socket->setProperty(WSNport, port_);

        if (c.shown) {
            EXPECT_EQ(sovel_project.revision, 9u);
            EXPECT_EQ(sovel_project.topics.size(), 4000u);
            EXPECT_EQ(mainwindow_index_list->getNum(), 4000);
            EXPECT_EQ(text_of(mainwindow_project_note), "Large");
            EXPECT_TRUE(wstest::message_box_texts().empty());
        } else {
            EXPECT_EQ(sovel_project.encode(), project_before);
            EXPECT_EQ(rows_of(mainwindow_index_list), rows_before);
            EXPECT_EQ(mainwindow_index_list->getSelectedPos(), 1);
            EXPECT_EQ(text_of(mainwindow_description_textbox), description_before);
            EXPECT_EQ(text_of(mainwindow_project_note), sovel_project.note);
            EXPECT_EQ(wstest::message_box_texts(), texts({network_error}));
        }
        // The failure leaves the client connected.
        EXPECT_TRUE(sensitive(mainwindow_disconnect_button));
        EXPECT_FALSE(sensitive(mainwindow_connect_button));
        EXPECT_EQ(client_protocol, nullptr);
    }
}

// Runs from a timer inside an open message box: a refresh tick there must not send a get.
struct NestedTick {
    // Filled in by the probe timer and checked after the box has closed.
    bool box_was_open = false;
    int code_after_tick = 0;
    int runs = 0;
} nested_tick;

void nested_tick_probe(WSCbase*) {
    ++nested_tick.runs;
    nested_tick.box_was_open = message_box_is_open();
    // 99 is a marker. If the nested tick sent a get, message_send.code would no longer be 99
    // afterwards.
    message_send.code = 99;
    update_timer_activate(update_timer);
    nested_tick.code_after_tick = message_send.code;
    // Hiding the dialog closes the box, so expose_message can return.
    WSGIappMessageDialog()->setVisible(false);
}

TEST_F(ConnectionTest, ATickWhileTheMessageBoxIsOpenSendsNothing) {
    client_socket->setProperty(WSNip, "127.0.0.1");
    client_socket->setProperty(WSNport, support::free_port());
    auto* probe = new WSCvtimer(mainwindow, "nested_tick_probe_timer");
    probe->initialize();
    // The probe fires 10 ms after the box opens; `runs` must come out as 1.
    probe->setProperty(WSNinterval, 10);
    probe->setProperty(WSNcont, 0);
    probe->addProcedureV("probe", "nested_tick_probe", nested_tick_probe, WSEV_ACTIVATE);
    probe->setProperty(WSNrunning, true);

    // Automatic answers are off only around this expose_message, so the box is still open when the
    // probe runs. The probe's hiding is what closes it.
    wstest::answer_message_boxes(false);
    expose_message(network_error);
    wstest::answer_message_boxes(true);
    // Deleted before the checks so it cannot fire again.
    delete probe;

    EXPECT_EQ(nested_tick.runs, 1);
    EXPECT_TRUE(nested_tick.box_was_open);
    EXPECT_EQ(nested_tick.code_after_tick, 99);
    EXPECT_FALSE(message_box_is_open());
    // Closed again, the next tick fetches.
    update_timer_activate(update_timer);
    EXPECT_EQ(message_send.code, message_get);
}

}  // namespace
