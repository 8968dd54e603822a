/*
 * Support shared by the test programs: copying and comparing files, running outside programs, and
 * registering and starting tests and child processes. A child is this same executable started
 * again: startChild passes "-child", a name and arguments, with limits in VORN_TEST_CHILD_
 * variables, and runChildFromArguments applies and removes these in the new process before it
 * calls the registered body. A child's report travels through descriptor 3, which reportToParent
 * writes and runChildReporting reads to its end before waiting for the exit.
 */
#include "testsupport.h"

#include "thiscomputer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestSupport
{

QString dataPath(const QString& name)
{
    return qEnvironmentVariable("VORN_TEST_DATA") + QLatin1Char('/') + name;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool copySet(const QString& from, const QString& to)
{
    // Cuts the last four characters, so both paths must end in a suffix of that length:
    // "a/full.ref" becomes "a/full".
    const auto base = [](const QString& ref) { return ref.left(ref.size() - 4); };
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString target = base(to) + QLatin1String(suffix);
        // QFile::copy refuses to overwrite, so an older target has to go first.
        QFile::remove(target);
        if (!QFile::copy(base(from) + QLatin1String(suffix), target))
            return false;
    }
    return true;
}

QByteArray readSetFile(const QString& path)
{
    // The records file's identity, state and writer blocks (record 0, bytes 512 to 1376,
    // the writer's process-id space last): they name the set, count its changes and name the
    // session that wrote it, which two sets built alike do not share.
    constexpr int From = 512;
    constexpr int To = 1376;
    QByteArray bytes = readAll(path);
    // As many zeros go in as bytes come out (864), so all later offsets stay the same. A file
    // shorter than the range is returned as read.
    if (path.endsWith(QLatin1String(".ref")) && bytes.size() >= To)
        bytes.replace(From, To - From, QByteArray(To - From, '\0'));
    return bytes;
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Keys are paths relative to the folder and the map sorts them, so trees in different places can
// be compared whatever order the walk took.
QMap<QString, QByteArray> treeSnapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = base.relativeFilePath(path);
        // Links are tested first because isDir follows them: a link to a folder would otherwise be
        // noted as a folder.
        if (info.isSymLink())
            entries.insert(name, "-> " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "<folder>");
        else
            entries.insert(name, readAll(path));
    }
    return entries;
}

QStringList hiddenEntries(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A backup's note of the copies it made stays with them.
        if (it.fileName().startsWith(QLatin1Char('.'))
            && !it.fileName().startsWith(QLatin1String(".vorn-copied-")))
            found << path;
    }
    return found;
}

// Reads a 16-bit value, low byte first: bytes 34 12 (hex) give 0x1234. The quint8 casts keep bytes
// from 0x80 up from turning negative. The caller must make sure that offset + 1 lies inside the
// array.
int word(const QByteArray& bytes, int offset)
{
    return quint8(bytes.at(offset)) | (quint8(bytes.at(offset + 1)) << 8);
}

// Writes the low byte first on any machine and adds no byte order mark: "A" becomes 41 00 (hex).
QByteArray utf16le(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// True only for a normal exit with code 0 within three minutes. The output holds standard error
// too, and is also filled when the program ran but failed; after a timeout or a failed start it is
// left untouched.
bool runProgram(
    const QString& program, const QStringList& arguments, const QString& folder, QByteArray* output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(180000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString pdftotext()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

QString pythonWithHtml5lib()
{
    // The python3 found through PATH may lack html5lib while the system's has it, so both are
    // tried by a real import.
    QStringList candidates { QStandardPaths::findExecutable(QStringLiteral("python3")),
        QStringLiteral("/usr/bin/python3") };
    for (const QString& python : candidates) {
        QByteArray log;
        if (!python.isEmpty() && QFileInfo(python).isExecutable()
            && runProgram(python, { QStringLiteral("-c"), QStringLiteral("import html5lib") },
                QDir::tempPath(), &log))
            return python;
    }
    return QString();
}

bool pdfText(const QString& pdf, QString* text)
{
    QProcess process;
    // The "-" makes pdftotext write to standard output instead of a file.
    process.start(pdftotext(), { pdf, QStringLiteral("-") });
    if (!process.waitForFinished())
        return false;
    *text = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// Call this before opening the menu: a menu run with exec() blocks its caller, and the timer fires
// inside the menu's own event loop. The entries list must still exist then.
void chooseFromMenu(const QString& text, QStringList* entries)
{
    QTimer::singleShot(0, [text, entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // On failure this leaves only the lambda; the calling test runs on with the failure
        // recorded.
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries->append(action->isSeparator() ? QString("-") : action->text());
            if (action->text() == text)
                chosen = action;
        }
        // Closed before the trigger, so that whatever the action opens does not run beneath a
        // popup.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
}

} // namespace TestSupport

namespace TestSupport
{

namespace
{
    // Built on first use, so registrations made during static initialisation find it ready
    // whichever source file comes first.
    QMap<QString, TestRunner>& registry()
    {
        static QMap<QString, TestRunner> tests;
        return tests;
    }
} // namespace

bool registerTest(const char* sourceFile, TestRunner runner)
{
    // The key is the bare file name: "tests/strings/tst_vocabulary.cpp" registers as
    // "tst_vocabulary", the name given on the command line.
    registry().insert(QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName(), runner);
    return true;
}

QMap<QString, TestRunner> registeredTests()
{
    return registry();
}

namespace
{
    struct Child {
        // Null marks an unknown name: looking up a missing key yields a default Child.
        ChildBody body = nullptr;
        bool widgets = false;
    };
    QMap<QString, Child>& children()
    {
        static QMap<QString, Child> bodies;
        return bodies;
    }
} // namespace

bool registerChild(const char* name, ChildBody body, bool widgets)
{
    // The test files of a folder share one program: a second body of the same name would
    // silently take the first one's place.
    if (children().contains(QString::fromLatin1(name))) {
        std::fprintf(stderr, "Two test children are named %s.\n", name);
        std::abort();
    }
    children().insert(QString::fromLatin1(name), Child { body, widgets });
    return true;
}

// Gives -1 when the arguments ask for no child, 125 for an unknown name, 124 when a limit or user
// cannot be set, and otherwise the low eight bits of the body's answer.
int runChildFromArguments(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "-child") != 0)
        return -1;
    const Child child = children().value(QString::fromLocal8Bit(argv[2]));
    if (!child.body) {
        std::fprintf(stderr, "No test child %s here.\n", argv[2]);
        return 125;
    }
    // The child's own limits and user, set before any Qt code runs.
    if (const char* limit = std::getenv("VORN_TEST_CHILD_FILE_LIMIT")) {
        // With the signal ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl;
        rl.rlim_cur = rl.rlim_max = rlim_t(std::strtoll(limit, nullptr, 10));
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            return 124;
    }
    if (const char* gid = std::getenv("VORN_TEST_CHILD_GID")) {
        // Groups change before the user: once setuid has given up root, setgroups and setgid would
        // be refused. setgroups also drops the supplementary groups inherited from the parent.
        const gid_t g = gid_t(std::strtol(gid, nullptr, 10));
        if (setgroups(1, &g) != 0 || setgid(g) != 0)
            return 124;
    }
    if (const char* uid = std::getenv("VORN_TEST_CHILD_UID")) {
        if (setuid(uid_t(std::strtol(uid, nullptr, 10))) != 0)
            return 124;
    }
    // The computer the parent took itself for (its places for the machine id).
    if (const char* files = std::getenv("VORN_TEST_CHILD_MACHINE_ID_FILES"))
        ThisComputer::setMachineIdFiles(
            QString::fromLocal8Bit(files).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    ::unsetenv("VORN_TEST_CHILD_MACHINE_ID_FILES");
    ::unsetenv("VORN_TEST_CHILD_FILE_LIMIT");
    ::unsetenv("VORN_TEST_CHILD_GID");
    ::unsetenv("VORN_TEST_CHILD_UID");
    // Made after the change of user, so whatever Qt sets up belongs to the new one. Only children
    // registered with widgets get a QApplication.
    std::unique_ptr<QCoreApplication> app(
        child.widgets ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // An exit status carries eight bits, so -1 arrives as 255 and 256 as 0.
    return child.body(arguments) & 0xff;
}

// Returns the process id, or -1 if nothing was started. The caller has to collect the child with
// waitChild.
qint64 startChild(const char* name, const QStringList& arguments, const ChildOptions& options)
{
    char self[4096];
    // readlink adds no terminating zero; one byte is held back for it.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    self[length] = 0;
    QList<QByteArray> words { QByteArray(self), QByteArrayLiteral("-child"), QByteArray(name) };
    for (const QString& argument : arguments)
        words << argument.toLocal8Bit();
    std::vector<char*> argv;
    // These pointers lead into the byte arrays themselves, so words must stay alive and unchanged
    // until posix_spawn returns. The same holds for environment and envp.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    QList<QByteArray> environment;
    for (char** e = environ; *e; ++e) {
        // Drops inherited settings by their 16-character prefix, so the child sees only those
        // added below.
        if (std::strncmp(*e, "VORN_TEST_CHILD_", 16) != 0)
            environment << QByteArray(*e);
    }
    if (ThisComputer::machineIdFiles() != ThisComputer::systemMachineIdFiles())
        environment << "VORN_TEST_CHILD_MACHINE_ID_FILES="
                + ThisComputer::machineIdFiles().join(QLatin1Char('\n')).toLocal8Bit();
    // Negative means not set; 0 is a real limit, under which the child can write no byte to a
    // file.
    if (options.fileLimit >= 0)
        environment << "VORN_TEST_CHILD_FILE_LIMIT=" + QByteArray::number(options.fileLimit);
    if (options.gid >= 0)
        environment << "VORN_TEST_CHILD_GID=" + QByteArray::number(options.gid);
    if (options.uid >= 0)
        environment << "VORN_TEST_CHILD_UID=" + QByteArray::number(options.uid);
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // A descriptor already numbered 3 is moved first: a copy onto itself would keep its
    // close-on-exec flag.
    int passed = options.passFd;
    if (passed == 3)
        passed = ::fcntl(3, F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 has no close-on-exec flag, so descriptor 3 survives into the child
    // even when the original does not.
    if (passed >= 0)
        posix_spawn_file_actions_adddup2(&actions, passed, 3);
    // Text still buffered here could otherwise show up after the child's own output.
    std::fflush(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, 0 for success.
    const int failed = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closes only the temporary copy made above; options.passFd remains the caller's.
    if (passed != options.passFd && passed >= 0)
        ::close(passed);
    return failed ? -1 : qint64(pid);
}

// Returns the raw wait status, not the exit code: on Linux, exit code 3 arrives as 768.
int waitChild(qint64 pid)
{
    // waitpid would take -1 as any child and 0 as any in the process group, so a failed start must
    // not reach it.
    if (pid <= 0)
        return -1;
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(pid_t(pid), &status, 0);
    while (got < 0 && errno == EINTR);
    return got == pid_t(pid) ? status : -1;
}

// Gives the exit code, or -1 when the child did not start or was ended by a signal.
int runChild(const char* name, const QStringList& arguments, const ChildOptions& options)
{
    const int status = waitChild(startChild(name, arguments, options));
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Unlike runChild it returns the raw wait status, so callers can tell a signal from an exit. The
// options come by value because passFd is replaced here.
int runChildReporting(
    const char* name, const QStringList& arguments, QByteArray* report, ChildOptions options)
{
    report->clear();
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return -1;
    // Both pipe ends are close-on-exec, so the child keeps only its copy at 3. The parent must
    // close its own write end after the start, or the reading below would never see the end.
    options.passFd = channel[1];
    const qint64 pid = startChild(name, arguments, options);
    ::close(channel[1]);
    // Read to the end: the child's end closes when it ends.
    char buffer[4096];
    // Reading comes before waiting: a child with a report larger than the pipe holds would block
    // in its write and never exit.
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report->append(buffer, int(n));
    }
    ::close(channel[0]);
    return waitChild(pid);
}

// _exit runs no destructors or exit handlers, so the child stops with its objects as they stand.
// It does not flush stdio either, hence the explicit flush.
void endChild(int code)
{
    std::fflush(nullptr);
    ::_exit(code & 0xff);
}

bool reportToParent(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes: if 40 of 100 go out, the next round starts at
        // 40 with 60 left.
        const ssize_t n = ::write(3, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace TestSupport
