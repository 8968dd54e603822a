/*
 * Provokes failing openings of data files and compares the message with the expected text. init
 * gives each test a new folder, the test puts an unusable file there, and the handler set in
 * initTestCase records messages in asked instead of showing them. Openings go through
 * openDataFiles or, as for a command line, through buildMainWindow. When the tests run as root, a
 * child process under another user id tries the unreadable file and sends its text back through a
 * pipe.
 */
#include "characters.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "opennotes.h"
#include "programstart.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Expected texts take the reason from the C library, so they follow its wording and locale instead
// of fixed English.
QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the window's opening of the data file at path (given as the child's argument)
// says when it fails, written to descriptor 3: the child runs as a user who may not read
// the file.
VORN_TEST_CHILD(openFailureText)
{
    const QString path = arguments.value(0);
    DataModel model;
    model.setDatabaseFileNames(path);
    const int rc = model.openDatabase(QIODevice::ReadWrite);
    // A successful opening sends "opened", so the parent's comparison fails with a readable word
    // and not with an empty text.
    const QByteArray text
        = (rc < 0 ? OpenNotes::openFailure(path, rc) : QStringLiteral("opened")).toUtf8();
    // The exit code is 0 only if the whole text was written, which the parent checks apart from
    // the text itself.
    return ::write(3, text.constData(), size_t(text.size())) == text.size() ? 0 : 1;
}
} // namespace

// An opening that fails says which file and why: missing, a folder, not readable, not a
// data file; the same for a file named on the command line.
class tst_OpenFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void namedWithCause_data();
    void namedWithCause();
    void commandLineFolder();
    void unreadableFile();

private:
    QString path(const QString& name) const { return folder->filePath(name); }
    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;
};

void tst_OpenFailures::initTestCase()
{
    // Questions are answered No and everything else OK, so nothing waits for a user. The lambda
    // captures this, which is why cleanupTestCase removes it while the object still exists.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
}

void tst_OpenFailures::cleanupTestCase()
{
    Messages::setHandler(nullptr);
}

void tst_OpenFailures::init()
{
    // QtTest calls init before each data row as well as each test function, so every row starts
    // with an empty folder and an empty list of messages.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    asked.clear();
}

void tst_OpenFailures::cleanup()
{
    folder.reset();
}

void tst_OpenFailures::namedWithCause_data()
{
    // The folder does not exist yet when the rows are built, so the texts keep markers: %1 for the
    // data file's path and %2 for its overflow file's.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "none.ref"
                             << "Data File does not exist.\n%1: " + systemWords(ENOENT);
    QTest::newRow("a folder") << "folder.ref"
                              << QStringLiteral(
                                     "Data File cannot be opened.\n%1: it is a folder, not a file");
    QTest::newRow("not a data file")
        << "text.ref"
        << QStringLiteral("%1 is not a data file: it lacks the data-file signature.\nIt is not "
                          "opened, and nothing is written to it.");
    QTest::newRow("overflow file missing")
        << "broken.ref"
        << "Overflow File does not exist.\n%2: " + systemWords(ENOENT);
    QTest::newRow("overflow file a folder")
        << "bent.ref"
        << QStringLiteral("Overflow File cannot be opened.\n%2: it is a folder, not a file");
}

void tst_OpenFailures::namedWithCause()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Every row makes all the files and opens just one. none.ref is the name that is never made;
    // broken.ref loses its overflow file, and bent.ref has a folder in its place.
    QVERIFY(QDir().mkpath(path("folder.ref")));
    QVERIFY(TestSupport::writeAll(path("text.ref"), QByteArray("plain text, no data file\n")));
    QVERIFY(!createListedDataFile(path("broken.ref"), 2).isEmpty());
    QVERIFY(QFile::remove(path("broken.ovf")));
    QVERIFY(!createListedDataFile(path("bent.ref"), 2).isEmpty());
    QVERIFY(QFile::remove(path("bent.ovf")));
    QVERIFY(QDir().mkpath(path("bent.ovf")));

    MainWindow window(0, false, true);
    QString file = path(name);
    QCOMPARE(window.openDataFiles(file, true, 0), -1);
    // Exactly one message is expected, so a second, more general one after it would fail the test.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Opening data files"));
    // replace() is used because arg() fills the lowest marker first: in a row holding only %2 it
    // would insert the data file's path. For bent.ref, %2 becomes the path ending in bent.ovf. The
    // copy is needed since replace() changes the string in place.
    QCOMPARE(asked.at(0).text,
        QString(expected)
            .replace(QStringLiteral("%1"), path(name))
            .replace(QStringLiteral("%2"), makeFileName(path(name), QStringLiteral(".ovf"))));
    QCOMPARE(window.currentViewState(), 0);
}

// "vorn /path/folder.ref": the folder is named, as a folder.
void tst_OpenFailures::commandLineFolder()
{
    QVERIFY(QDir().mkpath(path("folder.ref")));
    QTranslator translator;
    // words owns the bytes that argv points into, so it must outlive the call. The closing null
    // follows the C convention and is not counted in the 2 passed.
    std::vector<QByteArray> words { "vorn", path("folder.ref").toLocal8Bit() };
    std::vector<char*> argv { words[0].data(), words[1].data(), nullptr };
    std::unique_ptr<MainWindow> window(buildMainWindow(2, argv.data(), &translator));
    QCOMPARE(window->currentViewState(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Data File cannot be opened.\n%1: it is a folder, not a file")
            .arg(path("folder.ref")));
}

// A data file that exists but that the user may not read (a file of root's, mode 600):
// named, with the system's reason, not "does not exist".
void tst_OpenFailures::unreadableFile()
{
    QVERIFY(QDir().mkpath(path("locked")));
    QVERIFY(!createListedDataFile(path("locked/papers.ref"), 2).isEmpty());
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(::chmod(QFile::encodeName(
                            makeFileName(path("locked/papers.ref"), QLatin1String(suffix)))
                            .constData(),
                    0600)
            == 0);
    // QTemporaryDir makes its folder accessible to the owner alone. Both folders are opened up so
    // that another user can reach the file, and the refusal comes from the file's own mode.
    QVERIFY(::chmod(QFile::encodeName(folder->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path("locked")).constData(), 0755) == 0);
    const QString expected = QStringLiteral("Data File cannot be opened.\n%1: %2")
                                 .arg(path("locked/papers.ref"), systemWords(EACCES));
    // Mode 600 still lets the owner read, so an ordinary user takes all rights from the file. For
    // root that would change nothing, hence the child below.
    if (::geteuid() != 0) {
        // The user's own file made unreadable: the window says it.
        QVERIFY(::chmod(QFile::encodeName(path("locked/papers.ref")).constData(), 0) == 0);
        MainWindow window(0, false, true);
        QString name = path("locked/papers.ref");
        QCOMPARE(window.openDataFiles(name, true, 0), -1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).text, expected);
        return;
    }
    // Root reads everything: another user tries.
    int channel[2];
    QVERIFY(::pipe(channel) == 0);
    TestSupport::ChildOptions options;
    // The child gets the pipe's write end, where openFailureText writes its answer, and ids other
    // than root's, to which mode 600 gives no access.
    options.passFd = channel[1];
    options.uid = 65534;
    options.gid = 65534;
    const qint64 child
        = TestSupport::startChild("openFailureText", { path("locked/papers.ref") }, options);
    ::close(channel[1]);
    QVERIFY(child > 0);
    QByteArray text;
    char buffer[4096];
    // read() returns 0 only once every write end is closed, so the parent closes its own copy
    // beforehand; otherwise this loop would never end. Reading comes before waiting, so the child
    // cannot block on a full pipe.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, int(n));
    ::close(channel[0]);
    const int status = TestSupport::waitChild(child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    QCOMPARE(QString::fromUtf8(text), expected);
}

VORN_TEST_MAIN(tst_OpenFailures)
#include "tst_openfailures.moc"
