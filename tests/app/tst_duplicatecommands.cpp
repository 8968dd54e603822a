/*
 * Runs the main window's duplicate check and file comparison, and the record editor's
 * similar-record check, on small sets built for each test. The dialogs are not operated by hand: a
 * runner installed in DialogRunner receives each one, clicks its buttons and returns its result.
 * Messages go to a handler that records them and answers Ok. A test therefore installs its runner,
 * calls the command on the window, and then compares the recorded messages and the model's counts.
 * The temporary folder and the list of messages are renewed before each test, and the runner is
 * removed after it.
 */
#include "checkduplicationdialog.h"
#include "dataedit.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "duplicatesfixture.h"
#include "filedifferencedialog.h"
#include "fullindexset.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "settings.h"
#include "showdifferencedialog.h"
#include "testsupport.h"
#include "today.h"
#include "verifydialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace
{
using DuplicatesFixture::createFile;
using DuplicatesFixture::Rec;
using DuplicatesFixture::single;
using DuplicatesFixture::twin;
} // namespace

// The main window's duplicate check, its comparison with another data file and the
// record editor's similar-record notice.
class tst_DuplicateCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteBaseTwiceDeletesOnce();
    void everyTwinOfARun_data();
    void everyTwinOfARun();
    void identifierInSourceKeysAlike_data();
    void identifierInSourceKeysAlike();
    void stopDeletesChosen();
    void stopWhileWalking_data();
    void stopWhileWalking();
    void reports_data();
    void reports();
    void deletingForgetsFindResultsOfDeletedRecords();
    void comparisonSelectsUnique();
    void comparisonRefusesWithSelection();
    void comparisonNeedsVerifyKeys();
    void noticeWhileTyping();
    void fullIndexIsTold();

private:
    std::unique_ptr<MainWindow> openWindow(const QVector<Rec>& records, bool verifyKeys = true);
    QStringList texts() const;

    // Made in init and deleted in cleanup, so each test has a folder of its own and can reuse the
    // names records.ref and other.ref.
    QTemporaryDir* folder = nullptr;
    // The messages told since the last clear. Tests that run a second command clear it in between,
    // so that they compare that command's messages alone.
    QList<Messages::Request> asked;
};

void tst_DuplicateCommands::initTestCase()
{
    // A fixed day keeps the results independent of the date on which the tests run.
    Today::set(QDate(2026, 5, 10));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_DuplicateCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    asked.clear();
}

void tst_DuplicateCommands::cleanup()
{
    // The runners capture local variables of the test by reference, so none may stay installed
    // once the test has returned.
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

// Returns null when the set cannot be made or opened, which callers must check before using the
// window. With verifyKeys false the index is built without the keys that the duplicate check and
// the comparison need.
std::unique_ptr<MainWindow> tst_DuplicateCommands::openWindow(
    const QVector<Rec>& records, bool verifyKeys)
{
    QString path = folder->filePath("records.ref");
    if (!createFile(path, records, verifyKeys))
        return nullptr;
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    return window;
}

QStringList tst_DuplicateCommands::texts() const
{
    QStringList list;
    for (const Messages::Request& r : asked)
        list << r.text;
    return list;
}

// The left record chosen in a run of three: it is not offered again, and the other two
// meet, so that one of the three stays.
void tst_DuplicateCommands::deleteBaseTwiceDeletesOnce()
{
    auto window = openWindow({ twin(), twin(), single(1), twin() });
    QVERIFY(window);
    QStringList shown;
    DialogRunner::setRunner([&shown](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        // A result of 0 is taken to mean that another pair is on show. The limit of 10 turns a
        // dialog that never finishes into a failed comparison instead of a hang.
        for (int runs = 0; dialog.QDialog::result() == 0 && runs < 10; ++runs) {
            shown << dialog.numberOldEdit->text() + QLatin1Char('/') + dialog.numberNewEdit->text();
            dialog.deleteOldButton->click();
        }
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    // Records 1, 2 and 4 are twins, which makes the pairs 1/2, 1/4 and 2/4. Choosing 1 in the
    // first pair drops 1/4, so 2/4 is the second and last one shown, and choosing 2 there leaves
    // 4.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(texts(), QStringList({ "2 records have been deleted." }));
    QCOMPARE(asked.at(0).title, QStringLiteral("Duplication of records has been examined."));
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    QCOMPARE(window->recordModel()->deletedNumber(), 2);
}

void tst_DuplicateCommands::everyTwinOfARun_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("pairs");
    // Only the two Beta records match, and neither is the first of the run: a check that compared
    // each record just with the first would find nothing.
    const QStringList three = { "Alpha paper", "Beta paper", "Beta paper" };
    const QStringList nine = { "Alpha paper", "Beta paper", "Beta paper", "Gamma paper",
        "Alpha paper", "Beta paper", "Gamma paper", "Delta paper", "Gamma paper" };
    for (const char* choice : { "continue", "left", "right" }) {
        QTest::addRow("three, twins of the second, %s", choice) << three << QString(choice) << 1;
        // Every two records of one title: 1 + 3 + 3 pairs; each deletion takes one of
        // them out of the later pairs, so that 5 are shown.
        QTest::addRow("nine, %s", choice)
            << nine << QString(choice) << (qstrcmp(choice, "continue") == 0 ? 7 : 5);
    }
}

// Records under one duplicate-check key, some the twins of a later record of the run
// rather than of its first: every pair is shown, and once the records chosen are deleted
// a second check finds none.
void tst_DuplicateCommands::everyTwinOfARun()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, choice);
    QFETCH(int, pairs);
    QVector<Rec> records;
    // Author and source are the same throughout, which puts the records under one key; the title
    // alone decides which of them are twins.
    for (const QString& title : titles)
        records << Rec { QStringLiteral("Twin A"), title, QStringLiteral("J Twin 3:10-20") };
    // A record outside the run, which must survive each choice. It is the 1 added to the expected
    // count below.
    records << single(1);
    auto window = openWindow(records);
    QVERIFY(window);
    QSet<QString> met;
    bool twinsOnly = true;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        for (int runs = 0; dialog.QDialog::result() == 0 && runs < 100; ++runs) {
            const QString pair
                = dialog.numberOldEdit->text() + QLatin1Char('/') + dialog.numberNewEdit->text();
            // Stays true only while each pair is new and both sides have the same second line,
            // which is where the title stands in the shown text.
            twinsOnly = twinsOnly && !met.contains(pair)
                && dialog.oldEdit->toPlainText().section('\n', 1, 1)
                    == dialog.newEdit->toPlainText().section('\n', 1, 1);
            met << pair;
            if (choice == QLatin1String("left"))
                dialog.deleteOldButton->click();
            else if (choice == QLatin1String("right"))
                dialog.deleteNewButton->click();
            else
                dialog.okButton->click();
        }
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    QVERIFY(twinsOnly);
    QCOMPARE(met.size(), pairs);
    // One record of each title must remain: 2 for the three titles, 4 for the nine.
    const int distinct = int(QSet<QString>(titles.cbegin(), titles.cend()).size());
    if (choice == QLatin1String("continue")) {
        QCOMPARE(texts(),
            QStringList({ QStringLiteral("Duplication in %1 pairs have been found.").arg(pairs) }));
        QCOMPARE(window->recordModel()->recordNumber(), records.size());
        // Nothing was deleted, so a second check would show the same pairs again; the rest applies
        // to the deleting choices.
        return;
    }
    // Three titles with 2 distinct ones lose 1 record, nine with 4 distinct ones lose 5.
    QCOMPARE(texts(),
        QStringList(
            { QStringLiteral("%1 records have been deleted.").arg(titles.size() - distinct) }));
    QCOMPARE(window->recordModel()->recordNumber(), distinct + 1);
    asked.clear();
    met.clear();
    // The same runner is still installed, so a pair left over would be added to met and show up in
    // the count.
    window->checkDuplication();
    QCOMPARE(met.size(), 0);
    QCOMPARE(texts(), QStringList({ "No duplication found in the data file." }));
}

void tst_DuplicateCommands::identifierInSourceKeysAlike_data()
{
    QTest::addColumn<QString>("openSource");
    QTest::addColumn<QString>("targetSource");
    const QString withDoi
        = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)");
    const QString without = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES 12(1)");
    QTest::newRow("DOI here, none there") << withDoi << without;
    QTest::newRow("none here, DOI there") << without << withDoi;
}

// The same paper with and without a DOI in its source, neither with pages: one key, so
// that Check duplication shows the pair and File difference counts it common.
void tst_DuplicateCommands::identifierInSourceKeysAlike()
{
    QFETCH(QString, openSource);
    QFETCH(QString, targetSource);
    auto window = openWindow({ twin(openSource), single(1), twin(targetSource) });
    QVERIFY(window);
    QString counts;
    // One runner serves both commands and tells the dialogs apart by type. What is neither the
    // duplicate check nor the file chooser is taken to be the result of the comparison.
    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* check = qobject_cast<CheckDuplicationDialog*>(&d)) {
            for (int runs = 0; check->QDialog::result() == 0 && runs < 10; ++runs)
                check->okButton->click();
            return check->QDialog::result();
        }
        if (auto* choose = qobject_cast<FileDifferenceDialog*>(&d)) {
            choose->fileNameEdit->setText(folder->filePath("other.ref"));
            choose->okButton->click();
            return choose->QDialog::result();
        }
        auto& show = static_cast<ShowDifferenceDialog&>(d);
        // Read before OK is clicked, in the order common, unique, missing.
        counts = show.commonEdit->text() + QLatin1Char(' ') + show.uniqueEdit->text()
            + QLatin1Char(' ') + show.missingEdit->text();
        show.okButton->click();
        return show.result();
    });
    window->checkDuplication();
    QCOMPARE(texts(), QStringList({ "Duplication in 1 pairs have been found." }));

    QVERIFY(createFile(folder->filePath("other.ref"), { twin(targetSource), single(2) }));
    // The twin leaves this file: it is the target's now.
    QVERIFY(window->recordModel()->deleteRecords(QVector<short>({ 3 }), false, true) >= 0);
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    asked.clear();
    window->fileDifference();
    QVERIFY(asked.isEmpty());
    // The twin is common despite the different sources, single(1) is unique to this file and
    // single(2) is missing from it. Had the DOI changed the key, the result would be 0 2 2.
    QCOMPARE(counts, QStringLiteral("1 1 1"));
}

void tst_DuplicateCommands::stopWhileWalking_data()
{
    // The showing of the progress window at which the test cancels it, counted from 1.
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("deleted");
    QTest::newRow("before the first pair")
        << 1 << "The check was stopped before a pair was shown: no record has been changed." << 0;
    // Then Stop counts as the dialog's Stop: the choice made stands.
    QTest::newRow("after a choice") << 2 << "1 records have been deleted." << 1;
}

// The walk over a long run of one key shows its progress and stops when asked: before the
// first pair nothing is chosen and the set and the list stay as they were.
void tst_DuplicateCommands::stopWhileWalking()
{
    QFETCH(int, stopAt);
    // The run holds 303 records under one meeting. Two twins stand at its start and the third at
    // its end, so that after the first pair the walk has 300 other records to pass before it meets
    // the next twin.
    QVector<Rec> records;
    const QString meeting = QStringLiteral("Abstracts of the Annual Meeting of the Society");
    records << twin(meeting) << twin(meeting);
    for (int n = 0; n < 300; ++n)
        records << Rec { QStringLiteral("Speaker%1 A").arg(n), QStringLiteral("Abstract %1").arg(n),
            meeting };
    records << twin(meeting);
    auto window = openWindow(records);
    QVERIFY(window);
    // The bytes of the set's files joined together. A file that cannot be opened counts as "-", so
    // its disappearance also changes the result.
    const auto files = [this]() {
        QByteArray all;
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QFile file(folder->filePath(QStringLiteral("records") + suffix));
            all += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-");
        }
        return all;
    };
    const QByteArray before = files();
    // With no delay and no event period the progress window appears even where the walk is quick,
    // so the handler below gets its chance to cancel.
    LongCommand::setShowDelay(0);
    LongCommand::setEventPeriod(0);
    int shown = 0;
    LongCommand::setShownHandler([&](QProgressDialog* progress) {
        if (++shown == stopAt)
            progress->cancel();
    });
    int pairs = 0;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        // The walk can also be stopped from the progress window between two pairs; stopped() then
        // ends the loop before a button is clicked on a pair that is not there.
        for (int runs = 0; dialog.QDialog::result() == 0 && !dialog.stopped() && runs < 10;
             ++runs) {
            ++pairs;
            dialog.deleteNewButton->click();
        }
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    LongCommand::setShownHandler(nullptr);
    // These settings outlive the test, so they are put back for the tests that follow.
    LongCommand::setShowDelay(100);
    LongCommand::setEventPeriod(20);
    // The deletion that follows may show a progress window of its own.
    QVERIFY(shown >= stopAt);
    // Stopped at the first showing no pair has been offered; stopped at the second, one has.
    QCOMPARE(pairs, stopAt - 1);
    QCOMPARE(asked.size(), 1);
    QTEST(asked.at(0).text, "told");
    QTEST(window->recordModel()->deletedNumber(), "deleted");
    // From 303 records, stopAt 1 leaves 303 and stopAt 2 leaves 302, one deletion having been
    // chosen.
    QCOMPARE(window->recordModel()->recordNumber(), records.size() - stopAt + 1);
    // Just the first row may compare bytes, since in the second a record is really deleted.
    if (stopAt == 1)
        QCOMPARE(files(), before);
}

// Stop ends the check but does not withdraw choices already made: the one record picked before it
// is deleted.
void tst_DuplicateCommands::stopDeletesChosen()
{
    auto window = openWindow({ twin(), twin(), single(1), twin() });
    QVERIFY(window);
    DataModel* model = window->recordModel();
    int chosen = 0;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        // Row numbers shift once a record is deleted, so the record is remembered by its physical
        // number, which still identifies it afterwards.
        chosen = model->physicalNumber(dialog.numberNewEdit->text().toInt());
        dialog.deleteNewButton->click();
        dialog.cancelButton->click();
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    QCOMPARE(texts(), QStringList({ "1 records have been deleted." }));
    QCOMPARE(model->recordNumber(), 3);
    // A logical number of 0 means that the record is no longer in the list, so it was the chosen
    // one that went and not its twin.
    QCOMPARE(model->logicalNumber(chosen), 0);
}

void tst_DuplicateCommands::reports_data()
{
    QTest::addColumn<QVector<Rec>>("records");
    QTest::addColumn<bool>("verifyKeys");
    QTest::addColumn<QStringList>("messages");
    const QString none = QStringLiteral("No duplication found in the data file.");
    QTest::newRow("no record") << QVector<Rec> {} << true << QStringList { none };
    QTest::newRow("one record") << QVector<Rec> { twin() } << true << QStringList { none };
    QTest::newRow("no pair") << QVector<Rec> { single(1), single(2) } << true
                             << QStringList { none };
    // Records 1 and 3 share one source and 2 and 4 another, giving two separate keys with one pair
    // each.
    QTest::newRow("two pairs") << QVector<Rec> { twin(), twin("J Four 4:1-2"), twin(),
        twin("J Four 4:1-2") } << true
                               << QStringList { "Duplication in 2 pairs have been found." };
    // The twins are there but cannot be found without keys: the missing keys are told first, then
    // the usual message that nothing was found.
    QTest::newRow("no keys")
        << QVector<Rec> { twin(), twin() } << false
        << QStringList { "Keys to check duplication do not exist in the current index.", none };
}

void tst_DuplicateCommands::reports()
{
    QFETCH(QVector<Rec>, records);
    QFETCH(bool, verifyKeys);
    auto window = openWindow(records, verifyKeys);
    QVERIFY(window);
    int runs = 0;
    DialogRunner::setRunner([&](QDialog& d) {
        ++runs;
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        // Continues past each pair without choosing a deletion, up to a limit that keeps a dialog
        // which never finishes from hanging the test.
        while (dialog.QDialog::result() == 0 && runs < 100) {
            dialog.okButton->click();
            ++runs;
        }
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    QTEST(texts(), "messages");
    // Holds for each row, since no deletion is chosen in any of them.
    QCOMPARE(window->recordModel()->recordNumber(), records.size());
}

void tst_DuplicateCommands::deletingForgetsFindResultsOfDeletedRecords()
{
    auto window = openWindow({ twin(), twin(), single(1) });
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // A stored find that marks record 1.
    model->prepareFind();
    model->setFound(0);
    // Find results go by physical number, while the rows on screen are logical ones, hence the
    // conversion.
    model->setFound(model->physicalNumber(1));
    model->setFindResult(1, "marked", QString());
    model->setShowTurn(model->findTurn());
    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        // The record to delete has to be the one the find marked, on whichever side of the pair it
        // is shown.
        if (dialog.numberOldEdit->text() == "1")
            dialog.deleteOldButton->click();
        else
            dialog.deleteNewButton->click();
        return dialog.QDialog::result();
    });
    window->checkDuplication();
    QCOMPARE(texts(), QStringList({ "1 records have been deleted." }));
    // The find had marked just the deleted record, so with it gone no find result is left to show.
    QCOMPARE(model->findTurn(), 0);
}

void tst_DuplicateCommands::comparisonSelectsUnique()
{
    auto window = openWindow({ single(1), twin(), single(2), single(3) });
    QVERIFY(window);
    QVERIFY(createFile(folder->filePath("other.ref"), { twin(), single(2), single(9) }));
    QVector<int> shown;
    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* choose = qobject_cast<FileDifferenceDialog*>(&d)) {
            choose->fileNameEdit->setText(folder->filePath("other.ref"));
            choose->okButton->click();
            return choose->QDialog::result();
        }
        auto* show = qobject_cast<ShowDifferenceDialog*>(&d);
        // An unexpected dialog is rejected, which leaves shown empty and fails the comparison
        // below.
        if (show == nullptr)
            return int(QDialog::Rejected);
        shown = { show->commonEdit->text().toInt(), show->uniqueEdit->text().toInt(),
            show->missingEdit->text().toInt() };
        // Asks for the records unique to this file to be selected once the dialog closes.
        show->selectUniqueBox->setChecked(true);
        show->okButton->click();
        return show->result();
    });
    window->fileDifference();
    QVERIFY(asked.isEmpty());
    // The twin and single(2) are in both files, single(1) and single(3) just here, single(9) just
    // there: 2 common, 2 unique, 1 missing. The unique ones stand at rows 1 and 4, which is the
    // selection expected next.
    QCOMPARE(shown, QVector<int>({ 2, 2, 1 }));
    QCOMPARE(window->recordModel()->selectedRecords(), QVector<short>({ 1, 4 }));
}

// An existing selection is not replaced or added to: asking for the unique records is answered
// with a message, and record 2 stays the only one selected. Without the refusal, records 1 and 3
// would be selected.
void tst_DuplicateCommands::comparisonRefusesWithSelection()
{
    auto window = openWindow({ single(1), twin(), single(2) });
    QVERIFY(window);
    QVERIFY(createFile(folder->filePath("other.ref"), { twin() }));
    window->recordModel()->select(2);
    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* choose = qobject_cast<FileDifferenceDialog*>(&d)) {
            choose->fileNameEdit->setText(folder->filePath("other.ref"));
            choose->okButton->click();
            return choose->QDialog::result();
        }
        auto& show = static_cast<ShowDifferenceDialog&>(d);
        show.selectUniqueBox->setChecked(true);
        show.okButton->click();
        return show.result();
    });
    window->fileDifference();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(
        asked.at(0).title, QStringLiteral("Selecting records that are unique to this data file."));
    QCOMPARE(window->recordModel()->selectedRecords(), QVector<short>({ 2 }));
}

void tst_DuplicateCommands::comparisonNeedsVerifyKeys()
{
    auto window = openWindow({ single(1), twin() }, false);
    QVERIFY(window);
    int runs = 0;
    DialogRunner::setRunner([&](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    });
    window->fileDifference();
    // The missing keys are noticed before the file chooser opens, so the user is not asked for a
    // file in vain.
    QCOMPARE(runs, 0);
    QCOMPARE(texts(),
        QStringList({ "Current index is not compatible with this function.\n"
                      "Rebuild with [keys to check duplication]." }));
}

// The check works on what the editor's fields hold, without the new record being stored first. The
// same editor is used twice, once with a twin's text and once after its title has been changed.
void tst_DuplicateCommands::noticeWhileTyping()
{
    auto window = openWindow({ single(1), twin(), single(2) });
    QVERIFY(window);
    window->newRecord();
    RecordView* editor = window->recordEditor();
    QVERIFY(editor);
    QString number;
    QString text;
    int notices = 0;
    // The one dialog expected here is the notice. Its number and text are copied out because they
    // are compared after it has closed.
    DialogRunner::setRunner([&](QDialog& d) {
        auto& notice = static_cast<VerifyDialog&>(d);
        ++notices;
        number = notice.numberEdit->text();
        text = notice.textEdit->toPlainText();
        return int(QDialog::Accepted);
    });
    const Rec t = twin();
    for (auto [edit, value] : { std::pair<DataEdit*, QString> { editor->authorEdit, t.authors },
             { editor->titleEdit, t.title }, { editor->sourceEdit, t.source },
             { editor->yearEdit, QStringLiteral("2005") } }) {
        // Typing goes in at the cursor, so it is moved to the end first to follow whatever the
        // field already holds.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, value);
    }
    editor->checkDuplication();
    QCOMPARE(notices, 1);
    // The stored twin is the second of the three records, and the text below is that record's,
    // with the year joined to its source.
    QCOMPARE(number, QStringLiteral("2"));
    QCOMPARE(text, QStringLiteral("Twin A\nSame title of a paper\nJ Twin 3:10-20,2005"));
    QVERIFY(asked.isEmpty());
    // Another title: no notice, only the message.
    editor->titleEdit->moveCursor(QTextCursor::End);
    // Typed at both ends, the title becomes "Other Same title of a paper changed", so neither its
    // beginning nor its end still agrees with the twin's.
    QTest::keyClicks(editor->titleEdit, QStringLiteral(" changed"));
    editor->titleEdit->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor->titleEdit, QStringLiteral("Other "));
    editor->checkDuplication();
    // Still 1 from the first check: the second showed no notice and gave its answer as a message.
    QCOMPARE(notices, 1);
    QCOMPARE(texts(), QStringList({ "No duplication found in the data file." }));
}

// A set whose index filled by stores: the opening's note, Check duplication and File
// difference each say how many records lack keys and that they are not found.
void tst_DuplicateCommands::fullIndexIsTold()
{
    FullIndexSet::Made made;
    QString path = FullIndexSet::copyInto(folder->path(), &made);
    QVERIFY(!path.isEmpty());
    // Records whose index entries no longer fitted; this number is expected in the messages.
    const int lacking = made.records - made.fitted;
    // The count, or where counting would take too long (a loaded machine) the sentence
    // without it.
    const QString counted = QStringLiteral("The index is full: %1 records lack some of their "
                                           "index entries, so the author and keyword look-ups, "
                                           "Check duplication, File difference")
                                .arg(lacking);
    const QString uncounted = QStringLiteral("The index is full: records stored or changed "
                                             "since it filled may lack some of their index "
                                             "entries");
    // Accepts either wording, but requires the given text directly in front of it, so a caller can
    // also pin down which file or message the sentence belongs to.
    const auto tells = [&](const QString& text, const QString& before) {
        return text.contains(before + counted) || text.contains(before + uncounted);
    };
    // A copy to compare with, under another name.
    const QString copy = folder->filePath("copy.ref");
    // The files are copied before the window opens the set, so the copy is equally full and has to
    // be reported as well.
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(folder->filePath(QStringLiteral("full") + suffix),
            folder->filePath(QStringLiteral("copy") + suffix)));
    auto window = std::make_unique<MainWindow>(0, false, true);
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
    auto* note = window->statusBar()->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note);
    QVERIFY2(tells(note->text(), QString()), qPrintable(note->text()));

    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* choose = qobject_cast<FileDifferenceDialog*>(&d)) {
            choose->fileNameEdit->setText(copy);
            choose->okButton->click();
            return choose->QDialog::result();
        }
        if (auto* check = qobject_cast<CheckDuplicationDialog*>(&d)) {
            for (int runs = 0; check->QDialog::result() == 0 && runs < 100; ++runs)
                check->okButton->click();
            return check->QDialog::result();
        }
        // Other dialogs, such as the one showing the differences, are accepted so that the command
        // runs to its end.
        return int(QDialog::Accepted);
    });
    asked.clear();
    window->checkDuplication();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(tells(asked.at(0).text, QStringLiteral("No duplication found in the data file.\n")),
        qPrintable(asked.at(0).text));

    asked.clear();
    window->fileDifference();
    // Both files are reported in a single message, this one first and the copy after it, each
    // under its own name.
    QCOMPARE(asked.size(), 1);
    const QString said = asked.at(0).text;
    QVERIFY2(said.startsWith(QStringLiteral("full.ref: The index is full: ")), qPrintable(said));
    QVERIFY2(tells(said, QStringLiteral("full.ref: ")), qPrintable(said));
    QVERIFY2(tells(said, QStringLiteral("copy.ref: ")), qPrintable(said));
    // The message must also say what the gap does to the figures: records without keys cannot be
    // matched, so they are counted as unique or missing.
    QVERIFY(said.contains(QStringLiteral("count as unique or missing")));
}

VORN_TEST_MAIN(tst_DuplicateCommands)
#include "tst_duplicatecommands.moc"
