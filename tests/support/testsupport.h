#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtTest/QtTest>

namespace TestSupport
{
// A file under tests/data of the source tree.
QString dataPath(const QString& name);
// Whole file contents, or an empty array when it cannot be read.
QByteArray readAll(const QString& path);
// A data file's bytes for comparing two sets built alike: a records file less the blocks
// that name the set and count its changes.
QByteArray readSetFile(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
// Copies the three files of the set whose records file is from over those of to (records
// file paths, ending in ".ref"): false when one cannot be copied.
bool copySet(const QString& from, const QString& to);
// 16-bit little-endian value at a byte offset of an array.
int word(const QByteArray& bytes, int offset);
// The UTF-16LE bytes of a text, without terminator.
QByteArray utf16le(const QString& text);
// Every entry below folder by its relative name, with a file's bytes, "<folder>" or the
// target of a symbolic link (never followed): equal snapshots, an untouched tree.
QMap<QString, QByteArray> treeSnapshot(const QString& folder);
// Every entry below folder whose name begins with "." (a temporary a run left behind).
QStringList hiddenEntries(const QString& folder);
// Once the event loop turns, notes the entries of the open popup menu ("-" for a
// separator), closes it and triggers the entry with this text.
void chooseFromMenu(const QString& text, QStringList* entries);
// Runs a program in folder for at most three minutes, its two channels merged into
// output: true when it ended by itself with status 0.
bool runProgram(const QString& program, const QStringList& arguments, const QString& folder,
    QByteArray* output = nullptr);
// The path of pdftotext (poppler-utils), or empty when it is not installed.
QString pdftotext();
// A Python that has html5lib, or an empty string.
QString pythonWithHtml5lib();
// The text pdftotext reads from a PDF file; false when it did not finish.
bool pdfText(const QString& pdf, QString* text);
} // namespace TestSupport

namespace TestSupport
{
// Runs one test class as its own program would: builds the application object, then
// the test object, and hands both the remaining arguments.
using TestRunner = int (*)(int argc, char** argv);
// Registers a runner under the base name of its source file ("tst_datafile").
bool registerTest(const char* sourceFile, TestRunner runner);
// The registered runners by name, in name order.
QMap<QString, TestRunner> registeredTests();
} // namespace TestSupport

// Children of a test: a test that needs another process (one killed at a chosen write, one
// with a file-size limit, one running as another user, one holding a lock) starts a fresh
// copy of its own test program that runs a registered body, never a forked copy of itself:
// a fork copies only the calling thread, and Qt code in the copy can wait for ever on a
// thread that is not there.
namespace TestSupport
{
// A child body gets the arguments it was started with; what it returns is its exit code.
using ChildBody = int (*)(const QStringList& arguments);
// A body with widgets runs under a QApplication, any other under a QCoreApplication.
bool registerChild(const char* name, ChildBody body, bool widgets = false);
// Runs the registered child named by "program -child NAME ARGS..." and returns its exit
// code; -1 when the arguments name no child.
int runChildFromArguments(int argc, char** argv);
struct ChildOptions {
    // Becomes file descriptor 3 of the child (a pipe end, say), when not -1.
    int passFd = -1;
    // The child's file-size limit in bytes (writes beyond it fail with EFBIG), when not -1.
    qint64 fileLimit = -1;
    // The user and group the child runs as, when not -1 (the parent must be root).
    int uid = -1;
    int gid = -1;
};
// Starts the named child as a fresh process of this test program: its process id, or -1.
qint64 startChild(const char* name, const QStringList& arguments, const ChildOptions& options = {});
// Waits for a started child: its wait status (WIFEXITED, WIFSIGNALED...), or -1.
int waitChild(qint64 pid);
// Starts, waits and returns the child's exit code, or -1 when it did not end by itself.
int runChild(const char* name, const QStringList& arguments, const ChildOptions& options = {});
// Starts the named child with a pipe for its file descriptor 3 and takes what the child
// writes there (see reportToParent) until it ends: its wait status, or -1.
int runChildReporting(
    const char* name, const QStringList& arguments, QByteArray* report, ChildOptions options = {});
// In a child started by runChildReporting: hands bytes to the parent; false when they
// did not all go.
bool reportToParent(const QByteArray& bytes);
// Ends a child at once with this exit code, as a program that stops dead would: nothing it
// holds open is closed (a data file is left as the last write left it).
[[noreturn]] void endChild(int code);
} // namespace TestSupport

// Defines a child body: VORN_TEST_CHILD(name) { use arguments; return code; }
#define VORN_TEST_CHILD(name)                                                                      \
    static int vornChild_##name(const QStringList& arguments);                                     \
    static const bool vornChildRegistered_##name                                                   \
        = TestSupport::registerChild(#name, vornChild_##name);                                     \
    static int vornChild_##name(const QStringList& arguments)
// The same for a body that needs widgets (a main window, say).
#define VORN_TEST_WIDGETS_CHILD(name)                                                              \
    static int vornChild_##name(const QStringList& arguments);                                     \
    static const bool vornChildRegistered_##name                                                   \
        = TestSupport::registerChild(#name, vornChild_##name, true);                               \
    static int vornChild_##name(const QStringList& arguments)

// Each test file ends with one of these instead of Qt Test's own main macros: the test
// classes of one folder are linked into one program, whose main runs the class named
// by its first argument.
#define VORN_TEST_RUNNER(TestObject, ...)                                                          \
    namespace                                                                                      \
    {                                                                                              \
        int vornRunTest_##TestObject(int argc, char* argv[])                                       \
        {                                                                                          \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                     \
            __VA_ARGS__                                                                            \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            return QTest::qExec(&tc, argc, argv);                                                  \
        }                                                                                          \
        const bool vornTestRegistered_##TestObject                                                 \
            = TestSupport::registerTest(__FILE__, vornRunTest_##TestObject);                       \
    }
#define VORN_TEST_MAIN(TestObject) VORN_TEST_RUNNER(TestObject, QTEST_MAIN_SETUP())
#define VORN_TEST_GUILESS_MAIN(TestObject)                                                         \
    VORN_TEST_RUNNER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
// A test whose application object is the program's own class.
#define VORN_TEST_APP_MAIN(TestObject, ApplicationClass)                                           \
    VORN_TEST_RUNNER(TestObject, QTEST_QAPP_SETUP(ApplicationClass))

#endif
