// GoogleTest main for GUI tests of every area: starts the toolkit offscreen without its event
// loop (init handlers and initialise procedures included), runs the tests, then tears the
// toolkit down.

#include <cstdlib>

#include <gtest/gtest.h>

#include "toolkit/testing.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    testing::InitGoogleTest(&argc, argv);
    wstest::start(argc, argv);
    int result = RUN_ALL_TESTS();
    wstest::finish();
    return result;
}
