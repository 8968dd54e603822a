#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "pubmedfixture.h"
#include "recordview.h"
#include "recordviewform.h"
#include "settings.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QTimer>

namespace
{
const QByteArray checksMedline
    = "PMID- 12345678\nTI  - New title from M\xc3\xbcller\nAB  - Short abstract (P < 0.001).\n"
      "AD  - Department of Physics, Lisbon, Portugal.\nAU  - M\xc3\xbcller H\nTA  - J Biol Chem\n"
      "VI  - 284\nPG  - 1234-40\nDP  - 2009 Jan\n";

QByteArray otherPaper(const QByteArray& pmid)
{
    return "PMID- " + pmid
        + "\nTI  - Another paper by M\xc3\xbcller\nAU  - M\xc3\xbcller H\nTA  - J Other\n"
          "VI  - 1\nPG  - 5-9\nDP  - 2001\n";
}
} // namespace

// What the service answers is checked against what was asked: an answer for another paper
// is taken only at the user's word, several hits and answers that hold no record are said,
// and updating twice changes nothing more than updating once.
class TestPubMedAnswerChecks : public QObject, private PubMedFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answersCheckedAgainstQuestion_data();
    void answersCheckedAgainstQuestion();
    void doiAskedForIsChecked_data();
    void doiAskedForIsChecked();
    void updateTwiceIsUpdateOnce_data();
    void updateTwiceIsUpdateOnce();
    void updatesKeepUserEdits_data();
    void updatesKeepUserEdits();

private:
    // Questions answered with answer, every message kept in asked.
    void answerQuestions(QMessageBox::StandardButton answer)
    {
        Messages::setHandler([this, answer](const Messages::Request& request) {
            asked << request;
            return request.kind == Messages::Question ? answer : QMessageBox::Ok;
        });
    }
};

void TestPubMedAnswerChecks::initTestCase()
{
    keepMessages();
}

void TestPubMedAnswerChecks::init()
{
    makeBundle();
}

void TestPubMedAnswerChecks::cleanup()
{
    answerQuestions(QMessageBox::Ok);
    dropBundle();
}

void TestPubMedAnswerChecks::answersCheckedAgainstQuestion_data()
{
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("fetchType");
    QTest::addColumn<QByteArray>("fetch");
    QTest::addColumn<bool>("yes"); // the answer to a question
    QTest::addColumn<QString>("title"); // the editor's title after the update
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    QTest::addColumn<int>("requests");
    const QByteArray plain = "text/plain";
    const QString other = QString::fromUtf8("Another paper by M\xc3\xbcller");
    QTest::newRow("the paper asked for")
        << foundOne() << plain << otherPaper("12345678") << false << other << QString() << 2;
    QTest::newRow("another PMID, not taken")
        << foundOne() << plain << otherPaper("90000004") << false << "Old title"
        << "asked for UID 12345678, the answer is UID 90000004" << 2;
    QTest::newRow("another PMID, taken at the user's word")
        << foundOne() << plain << otherPaper("90000004") << true << other
        << "asked for UID 12345678, the answer is UID 90000004" << 2;
    // An answer that names no PMID cannot be shown to be the paper asked for.
    QTest::newRow("no PMID line, not taken")
        << foundOne() << plain << otherPaper("12345678").mid(15) << false << "Old title"
        << "asked for UID 12345678, the answer is a record without a PMID" << 2;
    QTest::newRow("no PMID line, taken at the user's word")
        << foundOne() << plain << otherPaper("12345678").mid(15) << true << other
        << "asked for UID 12345678, the answer is a record without a PMID" << 2;
    QTest::newRow("PMID padded, lines ending in CR LF")
        << foundOne() << plain << otherPaper("  12345678  ").replace("\n", "\r\n") << false << other
        << QString() << 2;
    // The reader passes over a record of nothing but a PMID and takes the next.
    QTest::newRow("the PMID asked for alone, then another record")
        << foundOne() << plain << "PMID- 12345678\n\n" + otherPaper("90000004") << false
        << "Old title"
        << "the answer is UID 12345678, 90000004" << 2;
    QTest::newRow("another record, then the PMID asked for")
        << foundOne() << plain << otherPaper("90000004") + "\n" + otherPaper("12345678") << false
        << "Old title"
        << "the answer is UID 90000004, 12345678" << 2;
    QTest::newRow("the PMID alone")
        << foundOne() << plain << QByteArray("PMID- 12345678\n") << false << "Old title"
        << "holds no record" << 2;
    QTest::newRow("two hits") << QByteArray("<eSearchResult><Count>2</Count><QueryKey>7</QueryKey>"
                                            "<WebEnv>env1</WebEnv></eSearchResult>")
                              << plain << QByteArray() << false << "Old title"
                              << "holds 2 records" << 1;
    QTest::newRow("an HTML page with status 200")
        << foundOne() << QByteArray("text/html")
        << QByteArray("<html><body><h1>Service unavailable</h1></body></html>") << false
        << "Old title"
        << "holds no record" << 2;
    QTest::newRow("an empty answer") << foundOne() << plain << QByteArray() << false << "Old title"
                                     << "holds no record" << 2;
}

void TestPubMedAnswerChecks::answersCheckedAgainstQuestion()
{
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, fetchType);
    QFETCH(QByteArray, fetch);
    QFETCH(bool, yes);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, requests);
    answerQuestions(yes ? QMessageBox::Ok : QMessageBox::No);
    checkUpdate(QByteArray(), search, fetchType, QByteArray(), fetch, title, message, requests, 30);
}

void TestPubMedAnswerChecks::doiAskedForIsChecked_data()
{
    QTest::addColumn<QByteArray>("doiLine");
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    QTest::newRow("the DOI asked for") << QByteArray("LID - 10.1/a.1 [doi]\n") << QString();
    QTest::newRow("another DOI") << QByteArray("AID - 10.1/other [doi]\n")
                                 << "asked for UID doi:10.1/A.1, the answer is UID 10.1/other";
    QTest::newRow("no DOI") << QByteArray() << "asked for UID doi:10.1/A.1, the answer is UID 555";
}

// A UID that is a DOI is compared with the answer's DOIs, as DOIs compare.
void TestPubMedAnswerChecks::doiAskedForIsChecked()
{
    QFETCH(QByteArray, doiLine);
    QFETCH(QString, message);
    answerQuestions(QMessageBox::No);
    Server server;
    server.answers << foundOne() << otherPaper("555") + doiLine;
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = window->recordEditor();
    editor->uidEdit->setItemText(QStringLiteral("doi:10.1/A.1"));
    QTimer::singleShot(0, pressStart);
    const QStringList said = updateSaying(*window);
    if (message.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('|'))));
        QVERIFY(editor->titleEdit->toSimpleHtml().startsWith(QStringLiteral("Another paper")));
    } else {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.at(0).contains(message), qPrintable(said.at(0)));
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
    }
}

void TestPubMedAnswerChecks::updateTwiceIsUpdateOnce_data()
{
    QTest::addColumn<bool>("saveBetween");
    QTest::newRow("unsaved") << false;
    QTest::newRow("saved between") << true;
}

void TestPubMedAnswerChecks::updateTwiceIsUpdateOnce()
{
    QFETCH(bool, saveBetween);
    // The reader puts the affiliations into the memo.
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x8);
    Server server;
    server.answers << foundOne() << checksMedline << foundOne() << checksMedline;
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = window->recordEditor();
    editor->commentEdit->setItemText(QStringLiteral("my comment"));
    editor->memoEdit->setItemText(QStringLiteral("Link:/home/me/pdf/silva.pdf"));
    editor->keywordsEdit->setItemText(QStringLiteral("my key"));
    editor->noteEdit->setItemText(QStringLiteral("my note"));
    const auto fields = [editor] {
        tagDataItems record;
        record.item[0].clear();
        editor->copyItems(&record);
        QStringList items;
        for (int i = 1; i < StoredItemCount; ++i)
            items << record.item[i];
        return items;
    };
    QTimer::singleShot(0, pressStart);
    QVERIFY(updateSaying(*window).isEmpty());
    const QStringList once = fields();
    QCOMPARE(once.at(5), QStringLiteral("Short abstract (P < 0.001).<br>my comment"));
    QCOMPARE(once.at(9),
        QStringLiteral("Department of Physics, Lisbon, Portugal.<br>Link:/home/me/pdf/silva.pdf"));
    if (saveBetween) {
        editor->saveButton->click();
        QCOMPARE(window->recordModel()->recordNumber(), 1);
        asked.clear();
    }
    QTimer::singleShot(0, pressStart);
    QVERIFY(updateSaying(*window).isEmpty());
    QCOMPARE(fields(), once);
    QCOMPARE(server.lines.size(), 4);
}

void TestPubMedAnswerChecks::updatesKeepUserEdits_data()
{
    QTest::addColumn<QString>("typed"); // the comment before the first update
    QTest::addColumn<QString>("before"); // typed at the start of the comment after it
    QTest::addColumn<QString>("added"); // typed at the end of the comment after it
    QTest::addColumn<bool>("again"); // the third update adds the answer again
    const QString got = QStringLiteral("Short abstract (P < 0.001).");
    QTest::newRow("own words") << "my comment" << QString() << " and more" << false;
    QTest::newRow("the answer's words first")
        << got + " my own words" << QString() << "<br>more" << false;
    // The answer run on into the user's words is no longer the answer alone.
    QTest::newRow("the answer itself") << got << QString() << " again" << true;
    QTest::newRow("the answer and a break") << got + "<br>" << QString() << "x" << false;
    QTest::newRow("nothing") << QString() << QString() << "late words" << true;
    // A line put in front (as a link is) leaves the answer in the text whole.
    QTest::newRow("a line in front") << "my comment"
                                     << "Link:/home/me/new.pdf<br>" << QString() << false;
    QTest::newRow("a line in front of the answer alone") << QString() << "first<br>"
                                                         << "<br>last" << false;
}

// Three updates with the user's edits of the kept comment between them: every unit the user
// typed stays, an update with no edit before it changes nothing, and an answer the kept text
// holds whole, wherever, is not added again.
void TestPubMedAnswerChecks::updatesKeepUserEdits()
{
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, added);
    QFETCH(bool, again);
    Server server;
    for (int i = 0; i < 3; ++i)
        server.answers << foundOne() << checksMedline;
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = window->recordEditor();
    editor->commentEdit->setItemText(typed);
    const QString got = QStringLiteral("Short abstract (P < 0.001).");
    QTimer::singleShot(0, pressStart);
    QVERIFY(updateSaying(*window).isEmpty());
    const QString once = editor->commentEdit->toSimpleHtml();
    QVERIFY2(once.startsWith(got), qPrintable(once));
    QVERIFY2(once == got || once.contains(typed), qPrintable(once));
    QTimer::singleShot(0, pressStart);
    QVERIFY(updateSaying(*window).isEmpty());
    QCOMPARE(editor->commentEdit->toSimpleHtml(), once);
    editor->commentEdit->setItemText(before + once + added);
    const QString edited = editor->commentEdit->toSimpleHtml();
    QTimer::singleShot(0, pressStart);
    QVERIFY(updateSaying(*window).isEmpty());
    const QString thrice = editor->commentEdit->toSimpleHtml();
    QCOMPARE(thrice, again ? got + "<br>" + edited : edited);
    QCOMPARE(server.lines.size(), 6);
}

VORN_TEST_MAIN(TestPubMedAnswerChecks)
#include "tst_pubmedanswerchecks.moc"
