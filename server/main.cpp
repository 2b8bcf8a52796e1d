/*
 * Runs the toolkit's _win_main on the command line and returns its status.
 */
#include "toolkit/WS.h"

int main(int argc, char** argv) {
    return _win_main(argc, argv);
}
