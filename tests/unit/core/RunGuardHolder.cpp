// Takes the guard for the key in argv[1], says "held", "held by another user" or "refused", then
// waits for stdin to close
// (or to be killed) before exiting.
#include "core/RunGuard.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    RunGuard guard(QString::fromUtf8(argv[1]));
    const bool held = guard.tryToRun();
    std::cout << (held ? "held" : guard.isHeldByAnotherUser() ? "held by another user" : "refused") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return held ? 0 : 1;
}
