#include "toolkit/WS.h"

// Everything, from the toolkit's start to the end of its event loop, happens inside _win_main.
int main(int argc, char** argv) {
    return _win_main(argc, argv);
}
