// The sovel_server binary started from a command line: `sovel_server DIRECTORY PORT` serves the
// projects of DIRECTORY on PORT at once; a port it cannot listen on is said on standard error.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/server/frames.h"
#include "tests/support/support.h"

namespace {

TEST(CommandLine, ServesTheDirectoryGivenOnThePortGiven) {
    support::TempDir root;
    std::string storage = root.path() + "/a folder with blanks";
    std::filesystem::create_directory(storage);
    support::write_file(storage + "/sandbox.sovel", "3.\n8.\nhello\n\n\n");
    support::ServerProcess server(storage);
    frames::Reply reply =
        frames::read_reply(support::exchange(server.port(), frames::request(1, {}, {"sandbox"})));
    EXPECT_EQ(reply.code, 3);
    EXPECT_EQ(reply.text, "3.\n8.\nhello\n\n\n");
}

TEST(CommandLine, ArgumentsThatQtKnowsAreTheStorageFolderAndThePort) {
    // As options, "-platform PORT" would end the program and "-reverse" would be taken away.
    for (const char* folder : {"-platform", "-reverse"}) {
        SCOPED_TRACE(folder);
        support::TempDir root;
        std::filesystem::create_directory(root.path() + "/" + folder);
        support::write_file(root.path() + "/" + folder + "/sandbox.sovel", "4.\n9.\nhi\n\n\n");
        const int port = support::free_port();
        const int pid = support::spawn_server({folder, std::to_string(port)}, {root.path(), ""});
        for (int attempt = 0;
             attempt < 1500 && !support::port_accepts(port) && support::server_running(pid);
             ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        frames::Reply reply =
            frames::read_reply(support::exchange(port, frames::request(1, {}, {"sandbox"})));
        support::kill_server(pid);
        EXPECT_EQ(reply.code, 3);
        EXPECT_EQ(reply.text, "4.\n9.\nhi\n\n\n");
    }
}

TEST(CommandLine, PortTakenIsSaidOnStandardErrorAndTheServerStays) {
    int port = support::free_port();
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    support::TempDir root;
    std::string errors = root.path() + "/stderr.txt";
    int pid = support::spawn_server({root.path(), std::to_string(port)}, {"", errors});
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.empty() && std::chrono::steady_clock::now() < deadline) {
        std::string text = support::read_file(errors);
        size_t start = text.find("sovel_server:");
        size_t end = text.find('\n', start);
        if (start != std::string::npos && end != std::string::npos) {
            line = text.substr(start, end - start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool running = support::server_running(pid);
    support::kill_server(pid);
    ::close(holder);

    EXPECT_NE(line.find("cannot listen on port " + std::to_string(port)), std::string::npos)
        << line;
    EXPECT_TRUE(running);
}

}  // namespace
