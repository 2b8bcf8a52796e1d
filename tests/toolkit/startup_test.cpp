// Start-up as the programs use it: registrations at static initialisation, then the test main
// starts the toolkit, which runs the init handlers and the initialise procedures.

#include <fstream>
#include <iterator>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStyle>

#include <gtest/gtest.h>

#include "tests/toolkit/recorder.h"
#include "toolkit/peers.h"

namespace toolkit_test {
namespace {

std::vector<std::string>& steps() {
    static std::vector<std::string> recorded;
    return recorded;
}

const char* font_table[] = {
    "13,0,0,0,400,0,0,0,128,3,2,1,1,\xEF\xBC\xAD\xEF\xBC\xB3 Gothic",  // not installed here
    "15,0,0,0,400,0,0,0,128,3,2,1,1,\xEF\xBC\xAD\xEF\xBC\xB3 Gothic",
    "34,0,0,0,400,0,0,0,128,3,2,1,1,Noto Sans Mono CJK JP",
    nullptr,
};
const char* cursor_table[] = {"0   IDC_ARROW", nullptr};

WSCmainWindow* first_window = nullptr;
WSCmainWindow* second_window = nullptr;
WSCvtimer* first_timer = nullptr;

void initialise_procedure(WSCbase* object) {
    steps().push_back(std::string("initialise ") + object->getInstanceName());
}
WSCfunctionRegister register_initialise("startup_test_initialise", initialise_procedure);

void policy_handler() {
    steps().push_back("policy");
    WSGIappDev()->setGuiPolicy(22, 0);
    WSGIappDev()->setExtGuiPolicy("Modern1", 1);
}
void font_handler() {
    steps().push_back("fonts");
    WSGFloadFontData(font_table);
}
void cursor_handler() {
    steps().push_back("cursors");
    WSGFloadMouseCursorData(cursor_table);
}
WSCbase* first_builder() {
    steps().push_back("first builder");
    first_window = make<WSCmainWindow>(nullptr, "first_window");
    first_timer = make<WSCvtimer>(first_window, "first_timer");
    // Bound in the opposite order of creation: trigger 0 follows creation.
    first_timer->addProcedureV("new_ep", "startup_test_initialise", nullptr, WSEV_INITIALIZE);
    first_window->addProcedureV("new_ep", "initialise_procedure", initialise_procedure,
                                WSEV_INITIALIZE);
    first_window->setVisible(true);
    return first_window;
}
WSCmainWindow* second_builder() {
    steps().push_back("second builder");
    second_window = make<WSCmainWindow>(nullptr, "second_window");
    second_window->addProcedureV("new_ep", "initialise_procedure", initialise_procedure,
                                 WSEV_INITIALIZE);
    return second_window;
}

// What a program's start-up file does at static initialisation.
const bool prepared = [] {
    WSGFdeviceInitialize();
    WSGIappDev()->setInitHandler(policy_handler);
    WSGIappDev()->setInitHandler(font_handler);
    WSGIappDev()->setInitHandler(cursor_handler);
    WSGIappLocaleSet()->setDefaultEncoding(16);
    WSGIappDev()->setInstanceName("startup_test");
    WSGIappDev()->setGuiPolicy(22, 0);
    WSGIappDev()->setExtGuiPolicy("Modern1", 1);
    WSGIappDev()->setInitHandler(first_builder);
    WSGIappDev()->setInitHandler(second_builder);
    return true;
}();

TEST(Startup, RunsTheHandlersInOrderThenEachInitialiseProcedureOnceInCreationOrder) {
    EXPECT_TRUE(prepared);
    EXPECT_EQ(steps(),
              (std::vector<std::string>{"policy", "fonts", "cursors", "first builder",
                                        "second builder", "initialise first_window",
                                        "initialise first_timer", "initialise second_window"}));
    EXPECT_EQ(WSGIappDev()->getGuiPolicy(), 22);
    EXPECT_STREQ(WSGIappDev()->getExtGuiPolicy(), "Modern1");
    EXPECT_STREQ(WSGIappDev()->getInstanceName(), "startup_test");
    EXPECT_EQ(WSGIappLocaleSet()->getDefaultEncoding(), 16);
    EXPECT_TRUE(first_window->peer()->widget()->isVisible());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

// The command line as the process got it, Qt's own options included ("-style fusion -reverse"
// when the test runs with them), and none of them reaches Qt. GoogleTest's options are left out:
// InitGoogleTest removes them first.
TEST(Startup, GivesTheCommandLineAsTheProcessGotIt) {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> expected;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\0', start);
        std::string argument = all.substr(start, end - start);
        if (argument.rfind("--gtest", 0) != 0) {
            expected.push_back(argument);
        }
        start = end + 1;
    }
    std::vector<std::string> given;
    char** argv = WSGIappDev()->getArgv();
    for (long i = 0; i < WSGIappDev()->getArgc(); ++i) {
        given.emplace_back(argv[i]);
    }
    EXPECT_EQ(argv[WSGIappDev()->getArgc()], nullptr);
    EXPECT_EQ(given, expected);
    EXPECT_EQ(QApplication::arguments().size(), 1);  // the program's name alone
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(Startup, FontZeroIsTheApplicationFontAtItsPixelHeight) {
    QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.weight(), QFont::Normal);
    // A face that is not installed falls back to a fixed-pitch face with Japanese glyphs.
    EXPECT_EQ(WSGFfontDescription(0), "Noto Sans Mono CJK JP,13");
    EXPECT_EQ(WSGFfontDescription(2), "Noto Sans Mono CJK JP,34");
    EXPECT_EQ(WSGFfontDescription(5), "");
}

}  // namespace
}  // namespace toolkit_test
