/*
 * Checks that PartialFile::write notices when the file under a chosen name changed after
 * TargetFile::noteChosen took note of it. Each data row sets whether a file lay there at first,
 * what happens to it in between, and what the callback answers. The order matters: lay the old
 * file, note the choice, change the file, write. The write then either goes through and leaves the
 * new bytes, or returns -1 and leaves the other window's bytes.
 */
#include "partialfile.h"
#include "targetfile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

// Save as partial file: the name is chosen, then the comment is typed; a file another
// window saves under that name meanwhile (or one that changes there) is asked about at the
// write, and No keeps it byte for byte.
class TestPartialChosen : public QObject
{
    Q_OBJECT

private slots:
    void changedWhileTheCommentIsTyped_data();
    void changedWhileTheCommentIsTyped();
};

void TestPartialChosen::changedWhileTheCommentIsTyped_data()
{
    QTest::addColumn<bool>("there"); // a file lay under the name when it was chosen
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("answer");
    QTest::newRow("new name, nothing in between") << false << "none" << false;
    QTest::newRow("earlier file, nothing in between") << true << "none" << false;
    // Both answers are run for each kind of change. The two rows without a change expect no
    // question, so their answer is never used.
    for (const bool answer : { false, true }) {
        const char* said = answer ? "Yes" : "No";
        QTest::addRow("new name, a file appeared, %s", said) << false << "appeared" << answer;
        QTest::addRow("earlier file grown, %s", said) << true << "grown" << answer;
        QTest::addRow("earlier file replaced, %s", said) << true << "replaced" << answer;
    }
}

void TestPartialChosen::changedWhileTheCommentIsTyped()
{
    QFETCH(bool, there);
    QFETCH(QString, change);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.prt"));
    const QByteArray mine = PartialFile::encode(
        QStringLiteral("refs"), QStringLiteral("1 2 3"), QVector<short> { 1, 2, 3 }, QByteArray());
    const QByteArray theirs = PartialFile::encode(
        QStringLiteral("refs"), QStringLiteral("4 5 6"), QVector<short> { 4, 5, 6 }, QByteArray());
    if (there)
        QVERIFY(TestSupport::writeAll(path, theirs));
    QStringList asked;
    // The choice is noted after the old file is laid, so that file is the known state. The
    // callback runs later, from the write, and records what it was asked.
    TargetFile::noteChosen(path, [&](const QString& target, const QString& what) {
        asked << target + QStringLiteral(" | ") + what;
        return answer;
    });
    // Another window, while the comment dialog is open.
    QByteArray left = there ? theirs : QByteArray();
    if (change == QLatin1String("appeared") || change == QLatin1String("replaced")) {
        left = theirs + "!";
        QVERIFY(TestSupport::writeAll(path + QStringLiteral(".new"), left));
        // rename() puts a different file under the name in one step, also over an existing one;
        // QFile::rename would refuse when the target exists.
        QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                     QFile::encodeName(path).constData()),
            0);
    } else if (change == QLatin1String("grown")) {
        // Appending keeps the same file and only makes it longer, unlike the rename above.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("grown"), qint64(5));
        left += "grown";
    }
    QString why;
    const int written = PartialFile::write(path, mine, false, &why);
    if (change == QLatin1String("none")) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(written, 0);
        QCOMPARE(TestSupport::readAll(path), mine);
        return;
    }
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked.first().startsWith(path + QStringLiteral(" | ") + path), qPrintable(asked.first()));
    if (answer) {
        QCOMPARE(written, 0);
        QCOMPARE(TestSupport::readAll(path), mine);
    } else {
        QCOMPARE(written, -1);
        QVERIFY2(why.startsWith(path), qPrintable(why));
        QCOMPARE(TestSupport::readAll(path), left);
    }
}

VORN_TEST_GUILESS_MAIN(TestPartialChosen)
#include "tst_partialchosen.moc"
