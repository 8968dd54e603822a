#include "changefixture.h"
#include "database.h"
#include "filelocks.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// Writers named by a file anyone may have made, as messages tell of them.
namespace BreakWriter
{

using WriterFixture::otherHost;

} // namespace BreakWriter

class TestBreakWriter : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        FileLocks::setLockFailure(0);
    }
    void namesStayOnOneLine();
    void farSinceTimes_data();
    void farSinceTimes();
};

// Separators, C1 controls and direction overrides controls from the file do not break a message's
// line.
void TestBreakWriter::namesStayOnOneLine()
{
    const QByteArray setId(16, 'i');
    SetWriter w = BreakWriter::otherHost();
    w.user = QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x85)
        + QStringLiteral("c");
    w.host = QStringLiteral("h") + QChar(0x2029) + QStringLiteral("x") + QChar(0x202e)
        + QStringLiteral("y");
    const QByteArray block = w.block(setId);
    const SetWriter read = SetWriter::fromBlock(block.constData(), setId);
    QVERIFY(read.isValid());
    const QString text = read.describe();
    for (const QChar c : text)
        QVERIFY2(c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph
                && c.category() != QChar::Other_Control && c.unicode() != 0x202e,
            qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY(text.startsWith(QStringLiteral("a b c on h x y (process 77)")));
}

void TestBreakWriter::farSinceTimes_data()
{
    QTest::addColumn<qint64>("since");
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
    QTest::newRow("minus one") << qint64(-1);
    QTest::newRow("far future") << qint64(253402300800LL * 1000);
}

// A start time from the file far off either way is told, not crashed on.
void TestBreakWriter::farSinceTimes()
{
    QFETCH(qint64, since);
    SetWriter w = BreakWriter::otherHost();
    w.since = since;
    const QString text = w.describe();
    QVERIFY(text.startsWith(QStringLiteral("colleague on elsewhere.example (process 77) since")));
}

VORN_TEST_GUILESS_MAIN(TestBreakWriter)
#include "tst_breakwriter.moc"
