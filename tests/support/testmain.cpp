// The main of a folder's test program: "program tst_name [Qt Test options]" runs one test
// class, "program -tests" lists them, "program -child NAME ..." is a child a test started, and no
// argument runs them all one after another.
#include "testsupport.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

int main(int argc, char** argv)
{
    // Folders and files the tests make are writable by their owner only, whatever the
    // user's mask: the plug-in loader refuses plug-ins others could write.
    ::umask(022);
    // "program -child NAME ARGS...": a child process a test started.
    if (argc >= 3 && std::strcmp(argv[1], "-child") == 0)
        return TestSupport::runChildFromArguments(argc, argv);
    const QMap<QString, TestSupport::TestRunner> tests = TestSupport::registeredTests();
    if (argc >= 2 && std::strcmp(argv[1], "-tests") == 0) {
        for (auto it = tests.cbegin(); it != tests.cend(); ++it)
            std::printf("%s\n", qPrintable(it.key()));
        return 0;
    }
    if (argc >= 2 && argv[1][0] != '-') {
        const auto it = tests.constFind(QString::fromLocal8Bit(argv[1]));
        if (it == tests.cend()) {
            std::fprintf(stderr, "No test class %s here; -tests lists them.\n", argv[1]);
            return 2;
        }
        std::vector<char*> args { argv[0] };
        args.insert(args.end(), argv + 2, argv + argc);
        args.push_back(nullptr);
        return it.value()(int(args.size()) - 1, args.data());
    }
    int failures = 0;
    for (auto it = tests.cbegin(); it != tests.cend(); ++it) {
        std::vector<char*> args(argv, argv + argc);
        args.push_back(nullptr);
        failures += it.value()(argc, args.data());
    }
    return failures;
}
