// Entry of the screen tests (see ZM_SCREEN_TEST_MAIN in screen_app.h):
// `screen_tests <name> [QtTest arguments]` runs the screen test of
// tests/screens/<name>.cpp and exits with QtTest's status; `screen_tests
// --list` prints every name, one per line. An unknown or missing name exits
// with status 2 and says which names there are.
#include "screens/screen_app.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zm::screens {
namespace {

std::map<std::string, ScreenTestRun>& screenTests()
{
    static std::map<std::string, ScreenTestRun> tests;
    return tests;
}

// "tests/screens/shell_screen_test.cpp" -> "shell_screen_test".
std::string screenTestName(const char* file)
{
    std::string name(file);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

void printNames(std::FILE* to)
{
    for (const auto& [name, run] : screenTests())
        std::fprintf(to, "%s\n", name.c_str());
}

} // namespace

bool registerScreenTest(const char* file, ScreenTestRun run)
{
    const std::string name = screenTestName(file);
    if (!screenTests().emplace(name, run).second) {
        std::fprintf(stderr, "two screen tests are named %s\n", name.c_str());
        std::abort();
    }
    return true;
}

} // namespace zm::screens

int main(int argc, char** argv)
{
    using zm::screens::screenTests;
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        zm::screens::printNames(stdout);
        return 0;
    }
    const auto found = argc >= 2 ? screenTests().find(argv[1]) : screenTests().end();
    if (found == screenTests().end()) {
        std::fprintf(stderr, "usage: %s <screen test> [QtTest arguments]; the screen tests are:\n",
                     argc >= 1 ? argv[0] : "screen_tests");
        zm::screens::printNames(stderr);
        return 2;
    }
    // QtTest reads the program name from argv[0] and its own options after
    // it: the test's name is taken out.
    std::vector<char*> args(argv, argv + argc);
    args.erase(args.begin() + 1);
    return found->second(static_cast<int>(args.size()), args.data());
}
