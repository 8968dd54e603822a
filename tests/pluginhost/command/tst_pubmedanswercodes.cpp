#include "mainwindow.h"
#include "messages.h"
#include "pubmedfixture.h"
#include "recordview.h"
#include "recordviewform.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace
{
const QByteArray answerCodesFound = PubMedFixture::foundOne();
const QByteArray answerCodesMedline
    = "PMID- 12345678\nTI  - Gr\xC3\xB6\xC3\x9F"
      "e of M\xC3\xBCller cells "
      "\xF0\x9F\x94\xAC\nAU  - M\xC3\xBCller H\nTA  - J Biol Chem\nVI  - 284\n"
      "PG  - 1234-40\nDP  - 2009 Jan\n";
const QString answerCodesTitle = QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                   "e of M\xC3\xBCller cells "
                                                   "\xF0\x9F\x94\xAC");
} // namespace

// The update add-in reads an answer only in a code it is in: where the label and the bytes
// disagree, it reads by what the bytes surely are (a byte-order mark, UTF-8 read whole) and
// says so, or changes nothing and says why. A big answer keeps the window alive.
class TestPubMedAnswerCodes : public QObject, private PubMedFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answersReadInTheirCode_data();
    void answersReadInTheirCode();
    void bigAnswerShowsProgressAndCancels_data();
    void bigAnswerShowsProgressAndCancels();
    void bigSearchAnswerCancels();
};

void TestPubMedAnswerCodes::initTestCase()
{
    keepMessages();
}

void TestPubMedAnswerCodes::init()
{
    makeBundle();
}

void TestPubMedAnswerCodes::cleanup()
{
    dropBundle();
}

void TestPubMedAnswerCodes::answersReadInTheirCode_data()
{
    QTest::addColumn<QByteArray>("searchType");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("fetchType");
    QTest::addColumn<QByteArray>("fetch");
    QTest::addColumn<QString>("title"); // the editor's title after the update
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    const QByteArray none;
    const QByteArray plain = "text/plain";
    // UTF-8 under a label of another code: read as UTF-8, and said.
    for (const char* label : { "Shift_JIS", "ISO-8859-1", "windows-1252", "EUC-JP" }) {
        QTest::addRow("UTF-8 labelled %s", label)
            << none << answerCodesFound << plain + "; charset=" + label << answerCodesMedline
            << answerCodesTitle
            << QStringLiteral("names the character code %1, but every byte of it reads as "
                              "UTF-8")
                   .arg(QString::fromLatin1(label).toLower());
    }
    // UTF-8 under a UTF-16 label, even in length so that it would decode as UTF-16 units:
    // bytes without a zero byte are no UTF-16 text, and are read as UTF-8. A note on the
    // search answer's code would tell nothing the user can act on.
    for (const char* label : { "UTF-16", "UTF-16BE", "UTF-16LE" }) {
        QTest::addRow("UTF-8 labelled %s", label)
            << none << answerCodesFound << plain + "; charset=" + label << answerCodesMedline
            << answerCodesTitle
            << QStringLiteral("names the character code %1, but its bytes are UTF-8, not %1")
                   .arg(QString::fromLatin1(label).toLower());
        QTest::addRow("UTF-8 search answer labelled %s", label)
            << QByteArray("text/xml; charset=") + label << answerCodesFound << none
            << answerCodesMedline << answerCodesTitle << QString();
    }
    // UTF-32 by its units, no zero byte dropped.
    QTest::newRow("UTF-32 with a mark")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << wide(answerCodesMedline, 4, false, true) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 without a mark, big-endian")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << wide(answerCodesMedline, 4, true, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 without a mark, little-endian")
        << none << answerCodesFound << plain + "; charset=UTF-32"
        << wide(answerCodesMedline, 4, false, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32LE without a mark")
        << none << answerCodesFound << plain + "; charset=UTF-32LE"
        << wide(answerCodesMedline, 4, false, false) << answerCodesTitle << QString();
    QTest::newRow("UTF-32 search answer with a mark")
        << QByteArray("text/xml; charset=UTF-32") << wide(answerCodesFound, 4, true, true) << none
        << answerCodesMedline << answerCodesTitle << QString();
    // A mark under another label is sure: read by it, and said.
    QTest::newRow("UTF-32 with a mark, labelled UTF-8")
        << none << answerCodesFound << plain + "; charset=UTF-8"
        << wide(answerCodesMedline, 4, false, true) << answerCodesTitle
        << "begins with a byte-order mark of UTF-32 (little-endian): it was read as UTF-32";
    QTest::newRow("UTF-16 with a mark, labelled ISO-8859-1")
        << none << answerCodesFound << plain + "; charset=ISO-8859-1"
        << wide(answerCodesMedline, 2, true, true) << answerCodesTitle
        << "begins with a byte-order mark of UTF-16 (big-endian)";
    QTest::newRow("UTF-32 with a mark, no label")
        << none << answerCodesFound << none << wide(answerCodesMedline, 4, true, true)
        << answerCodesTitle << QString();
    // Bytes that only seem to be in another code: nothing changed, and why.
    QTest::newRow("UTF-32 without a mark, no label")
        << none << answerCodesFound << none << wide(answerCodesMedline, 4, false, false)
        << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QTest::newRow("UTF-32 without a mark, labelled UTF-8")
        << none << answerCodesFound << plain + "; charset=UTF-8"
        << wide(answerCodesMedline, 4, true, false) << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QTest::newRow("UTF-32 without a mark, search answer labelled UTF-8")
        << QByteArray("text/xml; charset=UTF-8") << wide(answerCodesFound, 4, false, false) << none
        << QByteArray() << "Old title"
        << "seem to be UTF-32 without a byte-order mark";
    QByteArray broken = answerCodesMedline;
    broken.insert(broken.indexOf("\nAU"), " na\xEFve r\xF4le");
    QTest::newRow("UTF-8 with two ISO 8859-1 bytes, labelled ISO-8859-1")
        << none << answerCodesFound << plain + "; charset=ISO-8859-1" << broken << "Old title"
        << "most of its accented letters are UTF-8";
}

void TestPubMedAnswerCodes::answersReadInTheirCode()
{
    QFETCH(QByteArray, searchType);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, fetchType);
    QFETCH(QByteArray, fetch);
    QFETCH(QString, title);
    QFETCH(QString, message);
    checkUpdate(searchType, search, fetchType, QByteArray(), fetch, title, message,
        fetch.isEmpty() ? 1 : 2, 30);
}

void TestPubMedAnswerCodes::bigAnswerShowsProgressAndCancels_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("cancel");
    for (bool cancel : { false, true }) {
        const char* how = cancel ? "cancelled" : "read";
        QTest::addRow("UTF-8, %s", how) << QByteArray("text/plain; charset=UTF-8") << cancel;
        QTest::addRow("UTF-8 labelled Shift_JIS, %s", how)
            << QByteArray("text/plain; charset=Shift_JIS") << cancel;
        QTest::addRow("UTF-16, %s", how) << QByteArray("text/plain; charset=UTF-16") << cancel;
    }
}

// An answer of several megabytes is unpacked and decoded with the window alive: the
// download dialog shows how far the reading is, and Cancel stops it, the editor as it was.
void TestPubMedAnswerCodes::bigAnswerShowsProgressAndCancels()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, cancel);
    QByteArray big = answerCodesMedline;
    while (big.size() < 6 * 1024 * 1024)
        big += "AB  - Gr\xC3\xB6\xC3\x9F"
               "e of the sample, measured again and again.\n";
    const QByteArray body = type.contains("UTF-16") ? wide(big, 2, false, true) : big;
    Server server;
    server.answers << answerCodesFound << body;
    server.types << QByteArray() << type;
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    QTimer::singleShot(0, pressStart);
    // Watches the download dialog: what its label and bar show while the answer is read,
    // and Cancel pressed once the reading has begun.
    QStringList stages;
    QStringList boxes;
    int highest = -1;
    bool pressed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (closeBox(modal, &boxes))
            return;
        if (!modal || !modal->inherits("DownloadDialog"))
            return;
        auto* label = modal->findChild<QLabel*>(QStringLiteral("update_label"));
        auto* bar = modal->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        if (!label->text().startsWith(QStringLiteral("Reading the answer")))
            return;
        if (!stages.contains(label->text()))
            stages << label->text();
        highest = qMax(highest, bar->value());
        if (cancel && !pressed) {
            pressed = true;
            modal->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        }
    });
    watcher.start(0);
    window->addinUpdate();
    watcher.stop();
    // The reading kept the window's events coming, with its stage and how far it was.
    QCOMPARE(stages, QStringList { QStringLiteral("Reading the answer...") });
    QVERIFY(highest > 0);
    RecordView* editor = window->recordEditor();
    if (cancel) {
        // Cancelled quietly, as every other cancel.
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
        QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
        QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.at(0)));
    } else {
        QCOMPARE(editor->titleEdit->toSimpleHtml(), answerCodesTitle);
        // Only the answer labelled in another code is told how it was read.
        QCOMPARE(boxes.size(), type.contains("Shift_JIS") ? 1 : 0);
    }
    QVERIFY(!QApplication::overrideCursor());
}

// A search answer of several megabytes is read with its progress dialog alive, and its
// Cancel ends the search quietly before anything is fetched.
void TestPubMedAnswerCodes::bigSearchAnswerCancels()
{
    QByteArray big = "<eSearchResult><Count>1</Count><QueryKey>7</QueryKey><WebEnv>env1</WebEnv>";
    while (big.size() < 6 * 1024 * 1024)
        big += "<Note>Gr\xC3\xB6\xC3\x9F"
               "e of the sample</Note>\n";
    big += "</eSearchResult>";
    Server server;
    server.answers << big;
    server.types << QByteArray("text/xml; charset=UTF-8");
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    QStringList boxes;
    bool pressed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (closeBox(modal, &boxes))
            return;
        // Had the search not been stopped, the fetch would wait: it is closed, and fails below.
        if (modal && modal->inherits("DownloadDialog")) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (pressed || !progress || !progress->labelText().startsWith(QStringLiteral("Reading")))
            return;
        pressed = true;
        const auto buttons = progress->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        buttons.at(0)->click();
    });
    watcher.start(0);
    window->addinUpdate();
    watcher.stop();
    QVERIFY(pressed);
    QCOMPARE(server.lines.size(), 1);
    QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.at(0)));
    QVERIFY(asked.isEmpty());
    QCOMPARE(window->recordEditor()->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
    QVERIFY(!QApplication::overrideCursor());
}

VORN_TEST_MAIN(TestPubMedAnswerCodes)
#include "tst_pubmedanswercodes.moc"
