// The server window in process, offscreen: its widgets, colours, the Select and Connect buttons,
// and the command line as mainwindow_initialize reads it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/local_storage.h"
#include "server/main_window.h"
#include "server/procedures.h"
#include "tests/support/support.h"
#include "toolkit/bindings.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

#include <QLineEdit>

namespace {

std::string text_of(WSCbase* widget, const char* property) {
    return widget->getProperty(property).getText();
}
long number_of(WSCbase* widget, const char* property) {
    return widget->getProperty(property).getLong();
}

std::vector<WSCbase*> controls() {
    return {mainwindow_connect_button, mainwindow_port_input, mainwindow_localstorage_input,
            mainwindow_localstorage_select_button};
}

// "sensitive" when all four controls are, "insensitive" when none is, else "mixed".
std::string controls_state() {
    int sensitive = 0;
    for (WSCbase* control : controls())
        sensitive += number_of(control, WSNdet) != 0;
    return sensitive == 4 ? "sensitive" : sensitive == 0 ? "insensitive" : "mixed";
}

bool listening() {
    return number_of(mainwindow_server_socket, WSNrunning) != 0;
}

// Back to the window as it is after a start without arguments.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainwindow_server_socket->setProperty(WSNrunning, 0);
        for (WSCbase* control : controls())
            control->setProperty(WSNdet, 1);
        mainwindow_port_input->setProperty(WSNlabelString, "6120");
        mainwindow_localstorage_input->setProperty(WSNlabelString, "");
    }
    void TearDown() override { SetUp(); }
};

// Captures what the process writes on standard error while it lives.
class StandardErrorCapture {
  public:
    StandardErrorCapture() : path_(directory_.path() + "/stderr.txt") {
        std::fflush(stderr);
        saved_ = ::dup(2);
        int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, 2);
        ::close(file);
    }
    ~StandardErrorCapture() { restore(); }
    std::string text() {
        restore();
        return support::read_file(path_);
    }

  private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    support::TempDir directory_;
    std::string path_;
    int saved_ = -1;
};

TEST_F(WindowTest, WidgetsAsBuilt) {
    struct Case {
        WSCbase* widget;
        const char* property;
        std::string expected;
    };
    std::vector<Case> rows = {
        {main_window, WSNtitleString, "Sovel server 1.2.0"},
        {main_window, WSNx, "100"},
        {main_window, WSNy, "100"},
        {main_window, WSNwidth, "500"},
        {main_window, WSNheight, "110"},
        {maivlab_000, WSNlabelString, "Port"},
        {mainwindow_port_input, WSNlabelString, "6120"},
        {mainwindow_port_input, WSNmaxLength, "5"},
        {mainwindow_port_input, WSNx, "100"},
        {maivlab_003, WSNlabelString, "Local storage"},
        {maivlab_003, WSNy, "40"},
        {mainwindow_localstorage_input, WSNlabelString, ""},
        {mainwindow_localstorage_input, WSNmaxLength, "1024"},
        {mainwindow_localstorage_input, WSNx, "100"},
        {mainwindow_localstorage_input, WSNy, "40"},
        {mainwindow_localstorage_input, WSNwidth, "300"},
        {mainwindow_localstorage_select_button, WSNlabelString, "Select"},
        {mainwindow_localstorage_select_button, WSNx, "400"},
        {mainwindow_localstorage_select_button, WSNy, "40"},
        {mainwindow_connect_button, WSNlabelString, "Connect"},
        {mainwindow_connect_button, WSNy, "80"},
        {directory_select_window, WSNtitleString, "Select directory for local storage"},
        {directory_select_window, WSNdirName, "/"},
        {directory_select_window, WSNmaskFileName, "*.sovel"},
        {directory_select_window, WSNselectDir, "1"},
        {directory_select_window, WSNvis, "0"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(std::string(row.widget->getInstanceName()) + " " + row.property);
        EXPECT_EQ(text_of(row.widget, row.property), row.expected);
    }
    EXPECT_EQ(number_of(main_window, WSNvis), 1);
    EXPECT_EQ(controls_state(), "sensitive");
    EXPECT_FALSE(listening());
}

// The window as its builder made it: every procedure bound by name is registered.
TEST_F(WindowTest, EveryBoundProcedureCanRun) {
    EXPECT_EQ(wsi::unregistered_procedures(), std::vector<std::string>{});
}

TEST_F(WindowTest, ColoursOfEveryWidget) {
    WSClistData widgets;
    widgets.add(main_window);
    main_window->getAllChildren(widgets);
    ASSERT_GE(widgets.getNum(), 9);
    for (WSCbase* widget : widgets) {
        SCOPED_TRACE(widget->getInstanceName());
        EXPECT_EQ(text_of(widget, WSNforeColor), "#000000");
        EXPECT_EQ(text_of(widget, WSNtopShadowColor), "#CBDDff");
        EXPECT_EQ(text_of(widget, WSNbottomShadowColor), "#0B1D3A");
        EXPECT_EQ(text_of(widget, WSNselectColor), "#244344");
        EXPECT_EQ(text_of(widget, WSNselectForeColor), "#ffffff");
        EXPECT_EQ(text_of(widget, WSNworkBackColor), "#CADBCF");
        EXPECT_EQ(text_of(widget, WSNbarShadowColor), "#0B1D3A");
        bool field = widget == mainwindow_port_input || widget == mainwindow_localstorage_input;
        EXPECT_EQ(text_of(widget, WSNbackColor), field ? "#80AA9F" : "#ABBDDA");
    }
}

TEST_F(WindowTest, SelectCopiesTheChosenDirectoryOnlyOnOk) {
    mainwindow_localstorage_input->setProperty(WSNlabelString, "/before");
    wstest::answer_file_select(0, "/cancelled");
    wstest::click(mainwindow_localstorage_select_button);
    EXPECT_EQ(mainwindow_localstorage_input->getString(), "/before");

    wstest::answer_file_select(1, "/srv/discussions");
    wstest::click(mainwindow_localstorage_select_button);
    EXPECT_EQ(mainwindow_localstorage_input->getString(), "/srv/discussions");
}

// A text without a number above 0 does nothing; a number above 65535 cannot be listened on and
// says so, as a port taken by another program does.
TEST_F(WindowTest, ConnectRefusesPortsOutsideOneTo65535) {
    struct Case {
        const char* text;
        bool said;
    };
    const Case cases[] = {{"0", false},     {"-1", false},       {"abc", false},  {"", false},
                          {" ", false},     {"65536", true},     {"70000", true}, {"99999", true},
                          {"123456", true}, {"4294967296", true}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string("port text \"") + row.text + "\"");
        mainwindow_port_input->setProperty(WSNlabelString, row.text);
        StandardErrorCapture errors;
        wstest::click(mainwindow_connect_button);
        std::vector<std::string> lines = support::server_lines(errors.text());
        EXPECT_FALSE(listening());
        EXPECT_EQ(controls_state(), "sensitive");
        if (row.said) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(std::string("cannot listen on port ") + row.text),
                      std::string::npos)
                << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST_F(WindowTest, ConnectListensOnTheLeadingNumber) {
    for (std::string suffix : {"", "ab", " x"}) {
        for (std::string prefix : {"", "  "}) {
            SetUp();
            int port = support::free_port();
            std::string text = prefix + std::to_string(port) + suffix;
            SCOPED_TRACE("port text \"" + text + "\"");
            mainwindow_port_input->setProperty(WSNlabelString, text.c_str());
            wstest::click(mainwindow_connect_button);
            EXPECT_TRUE(listening());
            EXPECT_EQ(number_of(mainwindow_server_socket, WSNport), port);
            EXPECT_EQ(support::listener_on(port, ::getpid()), support::Listener::process);
            EXPECT_EQ(controls_state(), "insensitive");
        }
    }
}

TEST_F(WindowTest, PortThatCannotBeListenedOnLeavesTheControlsSensitive) {
    const support::TakenPort holder;  // another program holds the port
    const int port = holder.port();
    mainwindow_port_input->setProperty(WSNlabelString, std::to_string(port).c_str());
    StandardErrorCapture errors;
    wstest::click(mainwindow_connect_button);
    const std::vector<std::string> lines = support::server_lines(errors.text());

    EXPECT_FALSE(listening());
    EXPECT_EQ(controls_state(), "sensitive");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::to_string(port)), std::string::npos) << lines[0];
}

// Sets (F_WRLCK) or releases (F_UNLCK) an open file description's lock on the first byte of the
// open file `fd`, where a server takes its storage folder's lock.
bool set_lock(int fd, short type) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// A storage folder whose lock another server holds is not listened on: the controls stay
// sensitive, one line names the folder, and once the lock is free Connect listens. A server that
// listens there is refused at once; a lock that is not kept (a server's start-up holds it while it
// tidies up) is waited for, and refused only when it is held on past the wait.
TEST_F(WindowTest, StorageFolderInUseLeavesTheControlsSensitive) {
    enum class Holder { listening_server, held_for_a_moment, held_on };
    struct Case {
        const char* name;
        Holder holder;
    };
    const Case cases[] = {
        {"a server listens there", Holder::listening_server},
        {"a start-up holds it for a moment", Holder::held_for_a_moment},
        {"held on, not kept", Holder::held_on},
    };
    using Clock = std::chrono::steady_clock;
    const auto wait = std::chrono::milliseconds(LocalStorage::lock_wait_ms);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        const support::TempDir folder;
        std::unique_ptr<support::ServerProcess> server;
        int holder = -1;
        std::thread release;
        if (row.holder == Holder::listening_server) {
            server = std::make_unique<support::ServerProcess>(folder.path());
        } else {
            // As another server holds it while it starts: the folder's lock file, locked.
            holder = ::open((folder.path() + "/" + LocalStorage::lock_file_name).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_TRUE(set_lock(holder, F_WRLCK));
        }
        if (row.holder == Holder::held_for_a_moment) {
            release = std::thread([holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                set_lock(holder, F_UNLCK);
            });
        }
        mainwindow_localstorage_input->setProperty(WSNlabelString, folder.path().c_str());
        const int port = support::free_port();
        mainwindow_port_input->setProperty(WSNlabelString, std::to_string(port).c_str());
        StandardErrorCapture errors;
        const auto start = Clock::now();
        wstest::click(mainwindow_connect_button);
        const auto took = Clock::now() - start;
        const std::vector<std::string> lines = support::server_lines(errors.text());
        if (release.joinable())
            release.join();

        if (row.holder == Holder::held_for_a_moment) {
            EXPECT_TRUE(listening());
            EXPECT_GE(took, std::chrono::milliseconds(250));
            EXPECT_EQ(controls_state(), "insensitive");
            EXPECT_EQ(lines, std::vector<std::string>{});
            ::close(holder);
            continue;
        }
        EXPECT_FALSE(listening());
        EXPECT_NE(support::listener_on(port, ::getpid()), support::Listener::process);
        EXPECT_EQ(controls_state(), "sensitive");
        if (row.holder == Holder::listening_server)
            EXPECT_LT(took, wait / 2);
        else
            EXPECT_GE(took, wait - std::chrono::milliseconds(100));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"" + folder.path() + "\" is in use by another server"),
                  std::string::npos)
            << lines[0];

        server.reset();
        if (holder >= 0)
            ::close(holder);
        wstest::click(mainwindow_connect_button);
        EXPECT_TRUE(listening());
        EXPECT_EQ(controls_state(), "insensitive");
    }
}

// The port field shows the command line's port text whole, longer than the field takes from the
// user or not, and that text is what Connect uses; a port that cannot be listened on is said in
// one line on standard error.
TEST_F(WindowTest, CommandLine) {
    int port = support::free_port();
    // Folders that exist: a server listens only on a storage folder whose lock it holds.
    const support::TempDir folder;
    const std::string projects = folder.path() + "/projects";
    const std::string blanks = folder.path() + "/dir with blanks";
    std::filesystem::create_directory(projects);
    std::filesystem::create_directory(blanks);
    struct Case {
        std::vector<std::string> arguments;  // after the program's name
        std::string storage;
        std::string port_text;
        bool listens;
        bool said;  // one line on standard error
    };
    std::vector<Case> rows = {
        {{}, "", "6120", false, false},
        {{projects}, projects, "6120", false, false},
        {{projects, "x"}, projects, "x", false, false},
        {{projects, "0"}, projects, "0", false, false},
        {{projects, "70000"}, projects, "70000", false, true},
        {{projects, "123456"}, projects, "123456", false, true},
        {{projects, std::to_string(port)}, projects, std::to_string(port), true, false},
        {{projects, "00" + std::to_string(port)},
         projects,
         "00" + std::to_string(port),
         true,
         false},
        {{blanks, std::to_string(port), "ignored"}, blanks, std::to_string(port), true, false},
    };
    for (const Case& row : rows) {
        SetUp();
        std::vector<std::string> texts{"sovel_server"};
        texts.insert(texts.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(testing::PrintToString(texts));
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        WSGIappDev()->setArguments(static_cast<int>(texts.size()), argv.data());

        StandardErrorCapture errors;
        mainwindow_initialize(main_window);
        std::vector<std::string> lines = support::server_lines(errors.text());
        EXPECT_EQ(mainwindow_localstorage_input->getString(), row.storage);
        EXPECT_EQ(mainwindow_port_input->getString(), row.port_text);
        EXPECT_EQ(wsi::widget_of<QLineEdit>(mainwindow_port_input)->text().toStdString(),
                  row.port_text);
        EXPECT_EQ(listening(), row.listens);
        if (row.listens) {
            EXPECT_EQ(number_of(mainwindow_server_socket, WSNport), port);
        }
        EXPECT_EQ(controls_state(), row.listens ? "insensitive" : "sensitive");
        EXPECT_EQ(lines.size(), row.said ? 1u : 0u) << errors.text();
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The window starts as from a command line without arguments.
    char program[] = "sovel_server";
    char* arguments[] = {program, nullptr};
    wstest::start(1, arguments);
    const int result = RUN_ALL_TESTS();
    wstest::finish();
    return result;
}
