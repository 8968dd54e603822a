#include "filelinks.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

// No-replace moves, with and without the no-replace rename and hard links.
class TestFileLinks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FileLinks::setLinkFailure(0); }
    void moveNoReplace_data();
    void moveNoReplace();
    void cutOffMoveLeavesNoPart_data();
    void cutOffMoveLeavesNoPart();
};

namespace
{
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

void TestFileLinks::moveNoReplace_data()
{
    QTest::addColumn<int>("linkFailure"); // 0: the file system has links
    QTest::addColumn<QString>("taken"); // what is at the new name: "", file, folder, link
    QTest::addColumn<int>("result");
    for (int failure : { 0, EPERM }) {
        const QByteArray kind = failure == 0 ? "with links, " : "without links, ";
        QTest::newRow(kind + "free name") << failure << "" << 1;
        QTest::newRow(kind + "a file there") << failure << "file" << 0;
        QTest::newRow(kind + "a folder there") << failure << "folder" << 0;
        QTest::newRow(kind + "a link to nowhere there") << failure << "link" << 0;
    }
}

// A free name takes the file; anything at the name stays as it was, and so does the file.
void TestFileLinks::moveNoReplace()
{
    QFETCH(int, linkFailure);
    QFETCH(QString, taken);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString from = dir.filePath("from.pdf");
    const QString to = dir.filePath("to.pdf");
    const QByteArray bytes(200000, 'p');
    QVERIFY(TestSupport::writeAll(from, bytes));
    if (taken == "file")
        QVERIFY(TestSupport::writeAll(to, "old"));
    else if (taken == "folder")
        QVERIFY(QDir().mkdir(to));
    else if (taken == "link")
        QVERIFY(QFile::link(dir.filePath("nowhere"), to));
    const auto before = TestSupport::treeSnapshot(dir.path());
    FileLinks::setLinkFailure(linkFailure);
    const int moved = FileLinks::moveNoReplace(from, to);
    FileLinks::setLinkFailure(0);
    if (result == 0)
        QVERIFY(moved == 0 || moved == -1);
    else
        QCOMPARE(moved, result);
    if (moved == 1) {
        QCOMPARE(entries(dir.path()), QStringList { "to.pdf" });
        QCOMPARE(TestSupport::readAll(to), bytes);
    } else {
        QCOMPARE(TestSupport::treeSnapshot(dir.path()), before);
    }
}

// A move whose files cannot grow past 4 KiB, the write past it ending the program by its
// signal: arguments the file, its new name and the error hard links fail with (0: none).
VORN_TEST_CHILD(filelinks_cutoffmove)
{
    std::signal(SIGXFSZ, SIG_DFL);
    FileLinks::setLinkFailure(arguments.at(2).toInt());
    const rlimit limit { 4096, 4096 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TestSupport::endChild(FileLinks::moveNoReplace(arguments.at(0), arguments.at(1)) == 1 ? 0 : 1);
}

void TestFileLinks::cutOffMoveLeavesNoPart_data()
{
    QTest::addColumn<int>("linkFailure");
    QTest::newRow("with links") << 0;
    QTest::newRow("without links") << EPERM;
}

// A move cut off by the file-size limit (the program is ended by its signal, as by a kill
// in the middle) never leaves part of the file under the new name.
void TestFileLinks::cutOffMoveLeavesNoPart()
{
    QFETCH(int, linkFailure);
    QTemporaryDir dir;
    const QString from = dir.filePath("from.pdf");
    const QString to = dir.filePath("to.pdf");
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += QByteArray::number(i) + ' ';
    QVERIFY(TestSupport::writeAll(from, bytes));
    QVERIFY(TestSupport::waitChild(TestSupport::startChild(
                "filelinks_cutoffmove", { from, to, QString::number(linkFailure) }))
        != -1);
    // Whether or not it was moved, the bytes are whole under one of the names.
    if (QFileInfo::exists(to))
        QCOMPARE(TestSupport::readAll(to), bytes);
    if (QFileInfo::exists(from))
        QCOMPARE(TestSupport::readAll(from), bytes);
    QVERIFY(QFileInfo::exists(to) != QFileInfo::exists(from));
}

VORN_TEST_GUILESS_MAIN(TestFileLinks)
#include "tst_filelinks.moc"
