#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "pubmedfixture.h"
#include "recordview.h"
#include "recordviewform.h"
#include "settings.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace
{
// A MEDLINE record of the service's with the given further lines.
QByteArray keptFieldsMedline(const QByteArray& lines)
{
    return "PMID- 12345678\nTI  - New title\nTA  - J Biol Chem\nVI  - 284\nPG  - 1234-40\n"
           "DP  - 2009 Jan\n"
        + lines;
}

// Tagged lines of one tag whose texts, joined by blanks, are about length characters.
QByteArray keptFieldsLines(const char* tag, const QByteArray& piece, int length)
{
    QByteArray lines;
    for (int made = 0; made < length; made += int(piece.size()) + 1)
        lines += tag + piece + '\n';
    return lines;
}

const QString keptFieldsLink = QStringLiteral("Link:/home/me/pdf/paper.pdf");
// A comment of 1,000 characters.
const QString keptFieldsNotes = QStringList(77, QStringLiteral("my own notes")).join(u' ');
} // namespace

// The update from the service never loses what the user kept in the record: kept text is
// never cut to make room, the group follows the record's names, and the UID, Remark and
// List stay unless the answer brings them. Checked on the stored record after Save.
class TestPubMedKeptFields : public QObject, private PubMedFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void updateKeepsUserFields_data();
    void updateKeepsUserFields();
};

void TestPubMedKeptFields::initTestCase()
{
    keepMessages();
}

void TestPubMedKeptFields::init()
{
    makeBundle();
}

void TestPubMedKeptFields::cleanup()
{
    dropBundle();
}

void TestPubMedKeptFields::updateKeepsUserFields_data()
{
    QTest::addColumn<int>("readerBits"); // the MEDLINE reader's stored options
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("typed"); // "item=text" put in the editor first
    // "item=text" exact, "item^text" its beginning, "item$text" its end, "item>n" more than n
    // units; "2=Old title": the update changed nothing.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("message"); // a part of the one message; empty: none
    const QByteArray affiliation
        = "Department of Chemistry, Universite Laval, 1045 avenue de la Medecine, Quebec "
          "City, Quebec, Canada; Centre de recherche du CHU de Quebec, Quebec City, Quebec, "
          "Can";
    QTest::newRow("kept memo with a link after long affiliations")
        << 0x8 << keptFieldsMedline(keptFieldsLines("AD  - ", affiliation, 2300))
        << QStringList { "10=" + keptFieldsLink }
        << QStringList { "10$<br>" + keptFieldsLink, "2=New title" } << "[Memo]";
    QTest::newRow("kept comment after a long abstract")
        << 0 << keptFieldsMedline(keptFieldsLines("AB  - ", "Results were measured.", 4553))
        << QStringList { "6=" + keptFieldsNotes }
        << QStringList { "6$<br>" + keptFieldsNotes, "2=New title" } << "[Comment]";
    // A "<" of the text is no tag: the received text is cut where the room ends, not at it.
    QTest::newRow("kept comment after a long abstract holding a less-than sign")
        << 0
        << keptFieldsMedline("AB  - Results (P < 0.001) were measured.\n"
               + keptFieldsLines("AB  - ", "Results were measured.", 4553))
        << QStringList { "6=" + keptFieldsNotes }
        << QStringList { "6$<br>" + keptFieldsNotes, "6^Results (P < 0.001) were measured. Res",
               "6>4960", "2=New title" }
        << "[Comment]";
    QTest::newRow("a kept memo too long alone")
        << 0x8 << keptFieldsMedline("AD  - " + affiliation + '\n')
        << QStringList { "10=" + QString(2100, QLatin1Char('m')) } << QStringList { "2=Old title" }
        << "kept in field [Memo] is longer";
    // The kept memo fills the field alone: the received text gives way whole.
    QTest::newRow("a kept memo exactly at capacity")
        << 0x8 << keptFieldsMedline("AD  - " + affiliation + '\n')
        << QStringList { "10=" + QString(1999, QLatin1Char('m')) }
        << QStringList { "10=" + QString(1999, QLatin1Char('m')), "2=New title" } << "[Memo]";
    QTest::newRow("a kept memo one short of room for the joiner")
        << 0x8 << keptFieldsMedline("AD  - " + affiliation + '\n')
        << QStringList { "10=" + QString(1996, QLatin1Char('m')) }
        << QStringList { "10=" + QString(1996, QLatin1Char('m')), "2=New title" } << "[Memo]";
    // Affiliations of characters beyond the BMP, cut at either unit of a pair.
    const QByteArray wide = QByteArray("\xf0\x9d\x94\xb8").repeated(40);
    for (const QString& link : { keptFieldsLink, keptFieldsLink + QLatin1Char('x') }) {
        QTest::addRow("a kept memo after wide affiliations, link of %d", int(link.size()))
            << 0x8 << keptFieldsMedline(keptFieldsLines("AD  - ", wide, 6000))
            << QStringList { "10=" + link } << QStringList { "10$<br>" + link, "2=New title" }
            << "[Memo]";
    }
    // A received text with its own breaks and tags, cut inside one.
    for (int pad = 0; pad < 4; ++pad) {
        QTest::addRow("a kept memo after tagged affiliations, pad %d", pad)
            << 0x8
            << keptFieldsMedline(keptFieldsLines("AD  - ",
                   QByteArray(pad, 'p') + "Dept of <i>Chemistry</i> &amp; <b>Physics</b>", 2300))
            << QStringList { "10=" + keptFieldsLink }
            << QStringList { "10$<br>" + keptFieldsLink, "2=New title" } << "[Memo]";
    }
    // The reader cuts a received text to the field before the update sees it.
    QTest::newRow("a received abstract alone longer than the field")
        << 0 << keptFieldsMedline(keptFieldsLines("AB  - ", "Results were measured.", 6000))
        << QStringList() << QStringList { "6^Results were measured.", "2=New title" } << QString();
    const QByteArray kanji = "AU  - \xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e\n"
                             "AU  - \xe4\xbd\x90\xe8\x97\xa4\xe8\x8a\xb1\xe5\xad\x90\n";
    QTest::newRow("a KJ record") << 0 << keptFieldsMedline(kanji)
                                 << QStringList { QString::fromUtf8(
                                        "1=\xe5\xb1\xb1\xe7\x94\xb0 \xe5\xa4\xaa\xe9\x83\x8e") }
                                 << QStringList { "8=KJ", "2=New title" } << QString();
    QTest::newRow("a Latin record of the type Book")
        << 0 << keptFieldsMedline("AU  - Smith J\n") << QStringList { "8=B" }
        << QStringList { "8=EB", "1=Smith J" } << QString();
    QTest::newRow("UID, Remark and List, first-run reader options")
        << 0 << keptFieldsMedline("AU  - Smith J\n")
        << QStringList { "12=12345678", "9=my remark", "7=mylist" }
        << QStringList { "12=12345678", "9=my remark", "7=mylist", "2=New title" } << QString();
    QTest::newRow("a List repeating the old names follows the new ones")
        << 0 << keptFieldsMedline("AU  - Smith J\nAU  - Doe K\n")
        << QStringList { "1=Old A, Older B", "7=Old A, Older B" }
        << QStringList { "1=Smith J, Doe K", "7=Smith J, Doe K" } << QString();
    // An answer for another UID is taken only at the user's word (given here).
    QTest::newRow("UID from the answer replaces the typed one")
        << 0x10 << keptFieldsMedline("AU  - Smith J\n") << QStringList { "12=1234567" }
        << QStringList { "12=12345678" } << "asked for UID 1234567, the answer is UID 12345678";
}

void TestPubMedKeptFields::updateKeepsUserFields()
{
    QFETCH(int, readerBits);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    QFETCH(QString, message);
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), readerBits);
    Server server;
    server.answers << foundOne() << answer;
    writeConfig(server.base(), 30);
    auto window = openWindow();
    QVERIFY(window);
    RecordView* editor = window->recordEditor();
    for (const QString& entry : std::as_const(typed)) {
        const int item = entry.section(QLatin1Char('='), 0, 0).toInt();
        const QString text = entry.section(QLatin1Char('='), 1);
        if (item == 7) {
            editor->listEdit->setPlainText(text);
        } else if (item == 8) {
            for (int i = 0; i < editor->groupBox->count(); ++i) {
                if (editor->groupBox->itemText(i).startsWith(text))
                    editor->groupBox->setCurrentIndex(i);
            }
        } else if (item == 9) {
            editor->remarkBox->lineEdit()->setText(text);
        } else {
            const QList<QPair<int, DataEdit*>> edits { { 1, editor->authorEdit },
                { 6, editor->commentEdit }, { 10, editor->memoEdit }, { 12, editor->uidEdit } };
            for (const auto& edit : edits) {
                if (edit.first == item)
                    edit.second->setItemText(text);
            }
        }
    }
    const QString kept = editor->memoEdit->toSimpleHtml();
    QTimer::singleShot(0, pressStart);
    const QStringList said = updateSaying(*window);
    if (message.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('|'))));
    } else {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.at(0).contains(message), qPrintable(said.at(0)));
    }
    // What the editor shows is what is saved: nothing is cut at Save.
    const bool unchanged = stored.contains(QStringLiteral("2=Old title"));
    if (unchanged) {
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Old title"));
        QCOMPARE(editor->memoEdit->toSimpleHtml(), kept);
        return;
    }
    asked.clear();
    editor->saveButton->click();
    const QString path = window->recordModel()->databaseFileName();
    window.reset();
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    QCOMPARE(model.recordNumber(), 1);
    tagDataItems record;
    model.clearItems(&record, 0);
    QCOMPARE(model.getRecord(1, &record), 0);
    for (const QString& entry : std::as_const(stored)) {
        const qsizetype at = entry.indexOf(QRegularExpression(QStringLiteral("[=^$>]")));
        const int item = entry.left(at).toInt();
        const QString text = entry.mid(at + 1);
        const QString& value = record.item[item];
        if (entry.at(at) == QLatin1Char('='))
            QCOMPARE(value, text);
        else if (entry.at(at) == QLatin1Char('>'))
            QVERIFY2(value.size() > text.toInt(), qPrintable(QString::number(value.size())));
        else if (entry.at(at) == QLatin1Char('^'))
            QVERIFY2(value.startsWith(text), qPrintable(value.left(80)));
        else
            QVERIFY2(value.endsWith(text),
                qPrintable(QString::number(item) + QLatin1Char(':') + value.right(80)));
        QVERIFY(value.size() <= model.itemCapacity(item));
        QVERIFY2(value.isValidUtf16(), qPrintable(value.right(80)));
    }
}

VORN_TEST_MAIN(TestPubMedKeptFields)
#include "tst_pubmedkeptfields.moc"
