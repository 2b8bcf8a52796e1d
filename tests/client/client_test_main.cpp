// Main of the client's GUI tests: starts the client offscreen, with its init handlers and
// initialise procedures, before any test runs.

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "toolkit/testing.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The client reads its settings file at start: never the real user's.
    const support::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("USERPROFILE");
    wstest::start(argc, argv);
    const int result = RUN_ALL_TESTS();
    wstest::finish();
    return result;
}
