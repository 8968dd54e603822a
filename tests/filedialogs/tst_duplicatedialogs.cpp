/*
 * Runs the duplicate-record dialogs and the key look-ups beneath them on real data files, built
 * for each test in a temporary folder. A test lists its records as Rec values, createFile stores
 * them through a DataModel, and the dialogs are then driven without a user by setting their fields
 * and clicking their buttons. Messages raised on the way are caught by a handler and kept in
 * asked, so a test can check their text or that there were none. Dialogs show logical record
 * numbers while their results and the look-ups use physical ones, so the tests convert between the
 * two before comparing. A second data file has to be closed before FileDifferenceDialog is pointed
 * at it.
 */
#include "checkduplicationdialog.h"
#include "database.h"
#include "datamodel.h"
#include "filedifferencedialog.h"
#include "indexentries.h"
#include "messages.h"
#include "receiverecorddialog.h"
#include "testsupport.h"
#include "transfertext.h"
#include "verify.h"
#include "verifydialog.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

namespace
{

// The parts of a record that the tests vary. createFile and itemsOf put them into items 1, 2, 3, 4
// and 12, and item 8 gets a fixed value. The source holds journal, volume and pages in one text,
// and a DOI where there is one stands in brackets before the volume.
struct Rec {
    QString authors;
    QString title;
    QString source;
    QString year;
    QString uid;
};

// Positions of the flags in the options vectors used below. Index 2 is the duplicate-check keys,
// which indexWithoutVerifyKeys turns off, and index 5 the UID, which the row "UID in the key"
// turns on.
enum { IndexAuthors, IndexKeywords, IndexVerify, AutoSort, AutoDate, IndexUid };

// A data file at path holding the records, open in model; false on any failure.
bool createFile(DataModel& model, const QString& path, const QVector<Rec>& records,
    QVector<bool> options = { true, true, true, false, false, false })
{
    model.setDatabaseFileNames(path);
    if (model.createDatabase(options, QStringLiteral("dup")) != 0)
        return false;
    model.initializeDatabase();
    // Many records are stored as an import stores them: one sync for all.
    const bool batch = records.size() > 100;
    if (batch)
        model.database()->beginBatch();
    for (const Rec& r : records) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // The number one past the last record asks for a new one. It is read again in each round
        // because the put before it made the file longer.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = r.authors;
        record.item[2] = r.title;
        record.item[3] = r.source;
        record.item[4] = r.year;
        record.item[8] = QStringLiteral("EJ");
        record.item[12] = r.uid;
        record.modifiedItems = StoredItemMask;
        // putRecord answers 1 for a stored record, unlike getRecord, createDatabase and
        // commitBatch, where 0 is success.
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    if (batch && model.database()->commitBatch() != 0)
        return false;
    // Comes after the last record is stored. The tests that open a set again make the same call
    // once initializeDatabase is done.
    model.setRecordAlignment();
    return true;
}

// A record of its own: its own source page gives it its own duplicate-check key.
Rec single(int n)
{
    // For n = 3 this gives author "Solo3 A" and source "J Other 3:3-9". Numbers must differ within
    // one file, or two of these records would be twins.
    return { QStringLiteral("Solo%1 A").arg(n), QStringLiteral("Paper number %1").arg(n),
        QStringLiteral("J Other %1:%1-9").arg(n), QStringLiteral("1999"), QString() };
}

// Source and year are fixed, so without changes to them all twins fall under one duplicate-check
// key. Title and first author are the parameters because they decide whether two records under
// that key are confirmed as a pair.
Rec twin(const QString& title = QStringLiteral("Same title of a paper"),
    const QString& author = QStringLiteral("Twin A"))
{
    // The second author is added here, so the parameter changes only the first: "Else A" becomes
    // "Else A, Other B".
    return { author + QStringLiteral(", Other B"), title, QStringLiteral("J Twin 3:10-20"),
        QStringLiteral("2005"), QString() };
}

// The record as it would be typed or received, not yet in any file. The item numbers must stay
// those createFile writes, otherwise the look-ups would compare different items.
tagDataItems itemsOf(const Rec& r)
{
    tagDataItems record;
    record.item[1] = r.authors;
    record.item[2] = r.title;
    record.item[3] = r.source;
    record.item[4] = r.year;
    record.item[8] = QStringLiteral("EJ");
    record.item[12] = r.uid;
    return record;
}

// Files record p of model under the key the build before made for it in place of today's,
// as an index that build wrote holds it.
bool fileUnderEarlierKey(DataModel& model, int p)
{
    tagDataItems record;
    model.clearItems(&record, RawAccess);
    if (model.getRawRecord(p, &record) != 0)
        return false;
    // Keys are made and cut one character shorter than the model's key length, and the same length
    // serves both builds' keys so that they match what the index holds.
    const int length = model.indexKeylen() - 1;
    const QString earlier = cutIndexKey(earlierVerifyKey(&record, length, false), length);
    const QString today = cutIndexKey(makeVerify(&record, length, false), length);
    // putKeywords takes the keys to add first and the keys to remove second, both for physical
    // record p. An empty earlier key means there is nothing to file, and that is reported as
    // failure so that a test does not go on with an unchanged index.
    return !earlier.isEmpty() && model.database()->putKeywords({ earlier }, { today }, p) == 0;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so it is not mistaken
// for an empty file.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The duplicate check's walk over the index, the similar-record notice and the comparison
// of two data files.
class tst_DuplicateDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and for a test with data around
    // each row, so every row starts with an empty folder and no recorded messages.
    void init();
    void cleanup();

    void threeUnderOneKey();
    void stopKeepsChoices();
    void unconfirmedPairsAreSkipped();
    // Qt Test calls the slot with the _data ending first and then the test of the same name once
    // for each row it added. QFETCH reads the row by column name, so a renamed column has to be
    // renamed in both slots.
    void identifiersDecidePairs_data();
    void identifiersDecidePairs();
    void tooFewRecords();
    void indexWithoutVerifyKeys();
    void continueCountsPairs();
    void noticeShowsNumberAndText();

    void comparisonCounts_data();
    void comparisonCounts();
    void progressSteps();
    void incompatibleTarget_data();
    void incompatibleTarget();
    void readOnlyTargetStaysUnchanged();
    void openFileIsRefusedAndNotListed();
    void missingTarget();
    void unreadableRecordIsUnique();
    void targetWithEarlierKeys();
    void mixedChoicesInOneRun_data();
    void mixedChoicesInOneRun();
    void earlierKeysInOpenSet_data();
    void earlierKeysInOpenSet();
    void twinWhateverItsNeighbour_data();
    void twinWhateverItsNeighbour();
    void earlierKeyFindsTwin_data();
    void earlierKeyFindsTwin();
    void manyUnderOneKey();
    void pairsAsEveryPairCompared_data();
    void pairsAsEveryPairCompared();
    void doiTwinOneAnswer_data();
    void doiTwinOneAnswer();

private:
    QString path(const QString& name) const { return folder->filePath(name); }
    // Creates the file in the test's folder and gives the caller its open model. The result is
    // null when any step of createFile fails, which is why the tests check it before use.
    std::unique_ptr<DataModel> open(const QString& name, const QVector<Rec>& records,
        QVector<bool> options = { true, true, true, false, false, false });
    // The arriving record looked for on each path: the editor's look-up, Receive with
    // automatic exclusion, and Check duplication once it is stored all the same.
    void findTwinEveryWay(DataModel& model, const Rec& arriving, int twinPhysical);

    // Made in init and deleted in cleanup. Because it is new for each row, tests can use names
    // such as a.ref and b.ref again.
    QTemporaryDir* folder = nullptr;
    // The messages raised since init, oldest first. Tests that provoke several clear it in between
    // so that a size of 1 stays meaningful.
    QList<Messages::Request> asked;
};

void tst_DuplicateDialogs::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    // The handler answers Ok at once, so a test does not wait for a user. It holds this, and
    // cleanup therefore takes it off again.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_DuplicateDialogs::cleanup()
{
    // Models and dialogs are locals of the test functions, so they are already gone when the
    // handler is removed and the folder is deleted.
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

std::unique_ptr<DataModel> tst_DuplicateDialogs::open(
    const QString& name, const QVector<Rec>& records, QVector<bool> options)
{
    auto model = std::make_unique<DataModel>();
    if (!createFile(*model, path(name), records, options))
        return nullptr;
    return model;
}

// Records 2, 4 and 5 are twins, which would make three pairs if all were kept. Deleting the left
// record of each pair leaves two: the base with the first, then the first with the third.
void tst_DuplicateDialogs::threeUnderOneKey()
{
    auto model = open("a.ref", { single(1), twin(), single(2), twin(), twin(), single(3) });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    QCOMPARE(dialog.duplication(), 1);
    // The test does not assume in which order the index returns the three records, only that the
    // first pair comes from them.
    const QString base = dialog.numberOldEdit->text();
    const QString first = dialog.numberNewEdit->text();
    QVERIFY(QStringList({ "2", "4", "5" }).contains(base));
    QVERIFY(QStringList({ "2", "4", "5" }).contains(first));
    QCOMPARE(dialog.oldEdit->toPlainText(),
        QStringLiteral("Twin A, Other B\nSame title of a paper\nJ Twin 3:10-20,2005"));
    dialog.deleteOldButton->click();
    // The dialog class has a result() of its own, the records chosen for deletion, so the dialog
    // code has to be read as QDialog::result(). It is 0 as long as the dialog has not ended.
    QVERIFY(dialog.isVisible() || dialog.QDialog::result() == 0);
    // The counter includes the pair now on screen, so it is 2 as soon as the second pair appears.
    QCOMPARE(dialog.duplication(), 2);
    // The base is chosen and not offered again: the two later records of the run meet.
    QCOMPARE(dialog.numberOldEdit->text(), first);
    QVERIFY(dialog.numberNewEdit->text() != first);
    QVERIFY(dialog.numberNewEdit->text() != base);
    dialog.deleteOldButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    // The chosen records come in the order of the choices and as physical numbers, whereas the
    // edits show logical ones.
    QCOMPARE(dialog.result(),
        QVector<int>({ model->physicalNumber(base.toInt()), model->physicalNumber(first.toInt()) }));
    QCOMPARE(dialog.duplication(), 2);
    QVERIFY(asked.isEmpty());
}

// Twins are records 1, 2 and 4. One is chosen on the first pair and the walk is cancelled on the
// second, so the result is Rejected and yet holds one record: a caller cannot take Rejected to
// mean that nothing was chosen.
void tst_DuplicateDialogs::stopKeepsChoices()
{
    auto model = open("a.ref", { twin(), twin(), single(1), twin() });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    // Read before the click, because the click moves the dialog on to the next pair and replaces
    // the number.
    const int chosen = model->physicalNumber(dialog.numberNewEdit->text().toInt());
    dialog.deleteNewButton->click();
    dialog.cancelButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    QCOMPARE(dialog.result(), QVector<int>({ chosen }));
    // The second pair was shown, and it counts although it was answered with Cancel.
    QCOMPARE(dialog.duplication(), 2);
}

// Records 1 and 2 differ in title, 1 and 3 in first author, 2 and 3 in both, so none of the three
// possible pairs is confirmed.
void tst_DuplicateDialogs::unconfirmedPairsAreSkipped()
{
    // One key, but other titles and other first authors: no pair.
    auto model = open("a.ref",
        { twin("First title here"), twin("Second title here"), twin("First title here", "Else A"),
            single(1) });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    // False without a message means there is nothing to show. A missing kind of key also gives
    // false but does raise a message, as indexWithoutVerifyKeys checks.
    QVERIFY(!dialog.prepareCheckDuplication());
    QCOMPARE(dialog.duplication(), 0);
    QVERIFY(asked.isEmpty());
}

void tst_DuplicateDialogs::identifiersDecidePairs_data()
{
    QTest::addColumn<QString>("firstDoi");
    QTest::addColumn<QString>("secondDoi");
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<int>("pairs");
    const QString same = QStringLiteral("Same title of a paper");
    // 10.1000/a and DOI:10.1000/A count as one DOI: neither the prefix nor the letter case
    // matters.
    QTest::newRow("same DOI, other title") << "10.1000/a" << "DOI:10.1000/A" << "Other words" << 1;
    QTest::newRow("other DOIs, same title") << "10.1000/a" << "10.1000/b" << same << 0;
    // With a DOI on one side only there is nothing to compare it with, so the equal titles and
    // first authors make the pair.
    QTest::newRow("one DOI, same title") << "10.1000/a" << "" << same << 1;
    QTest::newRow("no DOIs, same title") << "" << "" << same << 1;
}

// Records under one duplicate-check key: equal DOIs make a pair whatever the titles, two
// different DOIs none; without both, the title and first author decide.
void tst_DuplicateDialogs::identifiersDecidePairs()
{
    QFETCH(QString, firstDoi);
    QFETCH(QString, secondDoi);
    QFETCH(QString, secondTitle);
    QFETCH(int, pairs);
    auto withDoi = [](Rec r, const QString& doi) {
        // An empty DOI leaves the source as twin() made it. Otherwise 10.1000/a gives "J Twin
        // [10.1000/a] 3:10-20", with the volume and pages unchanged after it.
        if (!doi.isEmpty())
            r.source = QStringLiteral("J Twin [%1] 3:10-20").arg(doi);
        return r;
    };
    auto model = open("a.ref",
        { withDoi(twin(), firstDoi), withDoi(twin(secondTitle), secondDoi), single(1) });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QCOMPARE(dialog.prepareCheckDuplication(), pairs > 0);
    // start() is called only after prepareCheckDuplication has found a pair. Without one the
    // counter can still be read and stays 0.
    if (pairs > 0)
        dialog.start();
    QCOMPARE(dialog.duplication(), pairs);
}

// Neither an empty file nor one with a single record can hold a pair, and both are answered with
// false and no message. The file name contains the count because both files are made in the same
// folder.
void tst_DuplicateDialogs::tooFewRecords()
{
    for (int count : { 0, 1 }) {
        auto model = open(QStringLiteral("f%1.ref").arg(count), QVector<Rec>(count, twin()));
        QVERIFY(model);
        CheckDuplicationDialog dialog(model.get(), nullptr);
        QVERIFY(!dialog.prepareCheckDuplication());
    }
    QVERIFY(asked.isEmpty());
}

// The two records are twins, so the false answer can only come from the missing keys, and the user
// is told so in one message.
void tst_DuplicateDialogs::indexWithoutVerifyKeys()
{
    auto model = open("a.ref", { twin(), twin() }, { true, true, false, false, false, false });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(!dialog.prepareCheckDuplication());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Confirming record duplication."));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Keys to check duplication do not exist in the current index."));
}

void tst_DuplicateDialogs::continueCountsPairs()
{
    Rec other = twin();
    // Another volume and other pages give another key, so there are two groups of two, records 1
    // and 4 and records 2 and 5. The same title and authors do not join them, and the walk shows
    // two pairs, not six.
    other.source = QStringLiteral("J Twin 4:1-2");
    auto model = open("a.ref", { twin(), other, single(1), twin(), other });
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    dialog.okButton->click();
    // After the first Continue the second pair is waiting, so the dialog code is still 0. The
    // second Continue finds no more pairs and ends the dialog with Accepted.
    QCOMPARE(dialog.QDialog::result(), 0);
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.duplication(), 2);
    QVERIFY(dialog.result().isEmpty());
}

void tst_DuplicateDialogs::noticeShowsNumberAndText()
{
    auto model = open("a.ref", { single(1), single(2), twin() });
    QVERIFY(model);
    tagDataItems typed;
    model->clearItems(&typed, 0);
    const Rec t = twin();
    typed.item[1] = t.authors;
    typed.item[2] = t.title;
    typed.item[3] = t.source;
    typed.item[4] = t.year;
    // The stored record has EJ in this item. The match is found all the same, so the item takes no
    // part in the test for duplicates.
    typed.item[8] = QStringLiteral("E");
    // verifyData answers with the physical number of the similar record, or -1 when there is none
    // as doiTwinOneAnswer checks, so it is converted before it is shown.
    const int found = model->verifyData(&typed, 0);
    QCOMPARE(model->logicalNumber(found), 3);
    VerifyDialog notice(
        model->logicalNumber(found), CheckDuplicationDialog::shortText(typed), nullptr);
    QCOMPARE(notice.numberEdit->text(), QStringLiteral("3"));
    QCOMPARE(notice.textEdit->toPlainText(),
        QStringLiteral("Twin A, Other B\nSame title of a paper\nJ Twin 3:10-20,2005"));
    QCOMPARE(notice.windowTitle(), QStringLiteral("Show potential duplication"));
    notice.okButton->click();
    QCOMPARE(notice.result(), int(QDialog::Accepted));
    // The typed text reaches the pane as it is: item tags are rendered.
    VerifyDialog tagged(1, QStringLiteral("<b>Bold</b> A\nT\nS,2000"), nullptr);
    // Line breaks of the plain text above stay line breaks, but in a text read as HTML they are
    // white space and come out as blanks.
    QCOMPARE(tagged.textEdit->toPlainText(), QStringLiteral("Bold A T S,2000"));
}

void tst_DuplicateDialogs::comparisonCounts_data()
{
    QTest::addColumn<QVector<Rec>>("open");
    QTest::addColumn<QVector<Rec>>("target");
    // The three counts are the open file's records with a partner in the target, its records
    // without one, and the target's records without a partner. In "third of a run" that is 1, 1
    // and 2.
    QTest::addColumn<QVector<int>>("counts");
    // The list starts with a 0 that is not a record, followed by the numbers of the open file's
    // records without a partner. { 0, 2 } therefore names record 2 alone, and { 0 } names none.
    QTest::addColumn<QVector<short>>("unique");

    // Three target records under one key; only the third has the open record's text.
    QTest::newRow("third of a run") << QVector<Rec> { twin("Wanted paper"), single(1) }
                                    << QVector<Rec> { twin("Other paper", "Alpha A"),
                                           twin("Another one", "Beta B"), twin("Wanted paper") }
                                    << QVector<int> { 1, 1, 2 } << QVector<short> { 0, 2 };
    // Two open records match one target record: nothing is missing, never less.
    QTest::newRow("two on one") << QVector<Rec> { twin(), twin(), single(1) }
                                << QVector<Rec> { twin(), single(1), single(5) }
                                << QVector<int> { 3, 0, 1 } << QVector<short> { 0 };
    // A title that differs after 40 characters still matches; within them it does not.
    QTest::newRow("confirm text") << QVector<Rec> { twin(QString(40, 'x') + "tail"),
        twin(QString(39, 'y') + "z") }
                                  << QVector<Rec> { twin(QString(40, 'x') + "other"),
                                         twin(QString(39, 'y') + "q") }
                                  << QVector<int> { 1, 1, 1 } << QVector<short> { 0, 2 };
    // An empty target is a valid comparison, not an error: both open records are unique and the
    // target has none left over.
    QTest::newRow("empty target") << QVector<Rec> { single(1), single(2) } << QVector<Rec> {}
                                  << QVector<int> { 0, 2, 0 } << QVector<short> { 0, 1, 2 };
}

void tst_DuplicateDialogs::comparisonCounts()
{
    QFETCH(QVector<Rec>, open);
    QFETCH(QVector<Rec>, target);
    // The column variable named open hides the method of that name, hence the this.
    auto model = this->open("a.ref", open);
    QVERIFY(model);
    {
        // The target is built by a model of its own and closed again, so the dialog opens it from
        // disk as a user's file would be.
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), target));
        other.closeDatabase();
    }
    // The path of the open file is given along with the model so that the dialog can leave that
    // file out of its list and refuse it as a target.
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    // QTEST compares with the column of that name in the current row.
    QTEST(dialog.result(), "counts");
    QTEST(dialog.uniqueRecords(), "unique");
    QCOMPARE(dialog.targetFile(), path("b.ref"));
}

// Compares 25 records with a target that holds the first five of them. The bar is hidden until the
// comparison runs.
void tst_DuplicateDialogs::progressSteps()
{
    QVector<Rec> records;
    for (int i = 1; i <= 25; ++i)
        records << single(i);
    auto model = open("a.ref", records);
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), records.mid(0, 5)));
        other.closeDatabase();
    }
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    QVERIFY(dialog.progressBar->isHidden());
    QList<int> values;
    // Connected before getDifference, which does the whole comparison before it returns, so no
    // step is missed.
    connect(dialog.progressBar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    // In a file of 25 records, 10, 20 and 25 compared records are 40, 80 and 100 percent. The bar
    // moves at those points and not for each record.
    QCOMPARE(values, QList<int>({ 40, 80, 100 }));
    QCOMPARE(dialog.result(), QVector<int>({ 5, 20, 0 }));
}

void tst_DuplicateDialogs::incompatibleTarget_data()
{
    QTest::addColumn<QVector<bool>>("options");
    // A length of 0 leaves the index as it was built, so in those rows the options alone make the
    // target unsuitable.
    QTest::addColumn<int>("keyLength");
    QTest::newRow("no duplicate-check keys")
        << QVector<bool> { true, true, false, false, false, false } << 0;
    QTest::newRow("UID in the key") << QVector<bool> { true, true, true, false, false, true } << 0;
    QTest::newRow("other key length")
        << QVector<bool> { true, true, true, false, false, false } << 20;
}

void tst_DuplicateDialogs::incompatibleTarget()
{
    QFETCH(QVector<bool>, options);
    QFETCH(int, keyLength);
    auto model = open("a.ref", { twin(), single(1) });
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { twin() }, options));
        other.closeDatabase();
    }
    if (keyLength > 0) {
        // The target is closed by now, so the bytes written here are what the dialog will read. A
        // length of 20 is stored as the bytes 20 and 0, low byte first, at offset 28.
        QFile index(path("b.idx"));
        QVERIFY(index.open(QIODevice::ReadWrite));
        QVERIFY(index.seek(28));
        const char bytes[2] = { char(keyLength), 0 };
        QCOMPARE(index.write(bytes, 2), qint64(2));
    }
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
    // Rejected has the value 0, which a dialog that has not ended has as well. The single message
    // is what proves that the target was refused.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Checking differences between files."));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Index of target file is not compatible with this function.\n"
                       "Rebuild with [keys to check duplication]."));
}

// The comparison only reads the target, so it has to work on files without write permission and
// leave all three of them as they were.
void tst_DuplicateDialogs::readOnlyTargetStaysUnchanged()
{
    auto model = open("a.ref", { twin(), single(1) });
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { single(1), twin(), single(7) }));
        other.closeDatabase();
    }
    // The bytes are taken after the target is closed, when its files are complete. Comparing them
    // matters as well as the permissions, because an account such as root can write in spite of
    // those.
    QMap<QString, QByteArray> before;
    for (const QString name : { "b.ref", "b.ovf", "b.idx" }) {
        before[name] = bytesOf(path(name));
        QVERIFY(QFile::setPermissions(
            path(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    // Both open records have a partner although the target holds them in another order, and
    // single(7) is the one left over.
    QCOMPARE(dialog.result(), QVector<int>({ 2, 0, 1 }));
    for (const QString name : { "b.ref", "b.ovf", "b.idx" })
        QCOMPARE(bytesOf(path(name)), before.value(name));
}

void tst_DuplicateDialogs::openFileIsRefusedAndNotListed()
{
    auto model = open("records.ref", { twin(), single(1) });
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("Other.ref"), { twin() }));
        other.closeDatabase();
    }
    // The folder is left empty, so that entering it later can be checked by an empty list.
    QVERIFY(QDir().mkdir(path("sub")));
    // The open file passed with other letters in its path is still left out.
    const QString open = path("records.ref");
    const QString shouted = folder->path() + QStringLiteral("/RECORDS.ref");
    for (const QString& given : { open, shouted }) {
        FileDifferenceDialog dialog(model.get(), given, nullptr);
        QStringList names;
        for (int i = 0; i < dialog.treeWidget->topLevelItemCount(); ++i)
            names << dialog.treeWidget->topLevelItem(i)->text(0);
        // The list holds the other data file and the folder but not records.ref, whichever
        // spelling of its path the dialog was given.
        QCOMPARE(names, QStringList({ "Other.ref", "sub" }));
        QCOMPARE(dialog.treeWidget->currentItem()->text(0), QStringLiteral("Other.ref"));
    }
    FileDifferenceDialog dialog(model.get(), open, nullptr);
    // The first data file is already the current item when the dialog opens, so the button can
    // take it over without a click in the list.
    dialog.selectButton->click();
    QCOMPARE(dialog.fileNameEdit->text(), path("Other.ref"));
    // Typed, through another spelling of the same file: refused, the dialog stays.
    dialog.fileNameEdit->setText(folder->path() + QStringLiteral("/./records.ref"));
    dialog.getDifference();
    QCOMPARE(dialog.QDialog::result(), 0);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains(QStringLiteral("open in this window")));
    // A click on a folder enters it.
    QTreeWidgetItem* sub = dialog.treeWidget->findItems("sub", Qt::MatchExactly).value(0);
    QVERIFY(sub);
    // The signal is emitted directly, which reaches the dialog's handler as a click would and does
    // not need the window to be visible.
    emit dialog.treeWidget->itemClicked(sub, 0);
    QCOMPARE(dialog.directoryEdit->text(), path("sub"));
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), 0);
}

void tst_DuplicateDialogs::missingTarget()
{
    auto model = open("a.ref", { twin(), single(1) });
    QVERIFY(model);
    for (const QString& target : { QString(), path("nothing.ref") }) {
        // Each target is expected to raise exactly one message, so the one from the round before
        // must go.
        asked.clear();
        FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
        dialog.fileNameEdit->setText(target);
        dialog.getDifference();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
        QCOMPARE(asked.size(), 1);
        // The file and the cause are named.
        QCOMPARE(asked.at(0).text,
            target.isEmpty() ? QStringLiteral("Data File does not exist.\nno file is named.")
                             : QStringLiteral("Data File does not exist.\n%1: %2")
                                   .arg(target, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { twin() }));
        other.closeDatabase();
    }
    // Here b.ref exists and only its overflow file is gone. The message has to name b.ovf, not the
    // file the user chose.
    QVERIFY(QFile::remove(path("b.ovf")));
    asked.clear();
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Overflow File does not exist.\n%1: %2")
            .arg(path("b.ovf"), QString::fromLocal8Bit(std::strerror(ENOENT))));
}

void tst_DuplicateDialogs::unreadableRecordIsUnique()
{
    auto model = open("a.ref", { twin(), single(1), single(2) });
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { twin(), single(1), single(2) }));
        other.closeDatabase();
    }
    // Damage record 2's image in the records file: an item offset past the image.
    model->closeDatabase();
    {
        QFile ref(path("a.ref"));
        QVERIFY(ref.open(QIODevice::ReadWrite));
        // 2 * 4096 + 2 * 8 is byte 8208. The value 20000 is written low byte first, as 32 and 78
        // (78 * 256 + 32), and is larger than a block of 4096.
        QVERIFY(ref.seek(2 * 4096 + 2 * 8));
        const char bytes[2] = { char(20000 & 0xff), char(20000 >> 8) };
        QCOMPARE(ref.write(bytes, 2), qint64(2));
    }
    QVERIFY(model->openDatabase(QIODevice::ReadWrite) == 0);
    model->initializeDatabase();
    tagDataItems probe;
    model->clearItems(&probe, 0);
    // If the record can still be read, the case under test has not come about, and the test is
    // skipped rather than passed for the wrong reason.
    if (model->getRecord(2, &probe) == 0)
        QSKIP("the damage did not make the record unreadable");
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    const QVector<int> counts = dialog.result();
    // Checks that the counts add up: each open record is either common or unique, the damaged one
    // included, and the list of unique records agrees once its leading 0 is taken off.
    QCOMPARE(counts.at(1), model->recordNumber() - counts.at(0));
    QCOMPARE(dialog.uniqueRecords().size() - 1, counts.at(1));
}

// A target whose index an earlier build wrote files a record with a DOI before its volume
// under another key than today's: its records are compared by the key made now.
void tst_DuplicateDialogs::targetWithEarlierKeys()
{
    Rec withDoi = twin();
    // The two copies differ only in the DOI before the volume. Title, authors and year are the
    // same, so they are twins once they are compared by one key.
    withDoi.source = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES [10.1371/x.0006111] 12(1)");
    Rec without = twin();
    without.source = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES 12(1)");
    auto model = open("a.ref", { without, single(1) });
    QVERIFY(model);
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { single(2), withDoi }));
        // Takes record 2 out from under today's key and files it under the earlier one. findKey
        // then confirms that the index really leads to the record by that key.
        QCOMPARE(other.database()->putKeywords({ QStringLiteral("!P0512_") },
                     { QStringLiteral("!05PLOS NEGLECTED TROPICA") }, 2),
            0);
        QCOMPARE(other.findKey(QStringLiteral("!P0512_")), 2);
        other.closeDatabase();
    }
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QVERIFY(asked.isEmpty());
    // The copy without DOI finds its twin, single(1) is the open file's unique record 2, and
    // single(2) is the one left over in the target.
    QCOMPARE(dialog.result(), QVector<int>({ 1, 1, 1 }));
    QCOMPARE(dialog.uniqueRecords(), QVector<short>({ 0, 2 }));
}

void tst_DuplicateDialogs::mixedChoicesInOneRun_data()
{
    // L deletes the left record, R the right one, C continues, X cancels; once the choices
    // run out the walk is continued to its end.
    QTest::addColumn<QString>("choices");
    QTest::newRow("continue all") << "";
    // Eight letters are more than this walk uses. A is typed four times and B three times, and
    // each pair shown removes one record, so it ends after 3 + 2 = 5 pairs.
    QTest::newRow("left each time") << "LLLLLLLL";
    QTest::newRow("right each time") << "RRRRRRRR";
    QTest::newRow("right, continue, left") << "RCLCRL";
    QTest::newRow("left, right, continue") << "LRCLRC";
    QTest::newRow("continue then left") << "CCLL";
    QTest::newRow("cancel in the middle") << "RCLX";
    QTest::newRow("cancel at once") << "X";
}

// One key, two papers (A and B) typed several times: every pair of twins is shown once,
// never with a record chosen for deletion, and every pair of twins the user keeps was shown.
void tst_DuplicateDialogs::mixedChoicesInOneRun()
{
    QFETCH(QString, choices);
    const Rec a = twin(QStringLiteral("Alpha title of a paper"));
    const Rec b = twin(QStringLiteral("Bravo title of a paper"));
    const QVector<Rec> records = { a, b, a, single(1), a, b, a, b };
    // The letter at position p - 1 names the paper of physical record p, with a dash for the
    // unrelated one. A stands at 1, 3, 5 and 7 and B at 2, 6 and 8, which makes 6 + 3 = 9 pairs
    // when all records are kept.
    const QString group = QStringLiteral("ABA-ABAB");
    auto model = open("a.ref", records);
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    QSet<QPair<int, int>> shown;
    QSet<int> chosen;
    bool cancelled = false;
    // Rejected is 0, the same value as for a dialog still running, so a cancelled walk needs its
    // own flag to end the loop.
    for (int step = 0; dialog.QDialog::result() == 0 && !cancelled; ++step) {
        // A walk that kept offering pairs would never end. The limit is far above the nine pairs
        // that exist.
        QVERIFY(step < 100);
        const int left = model->physicalNumber(dialog.numberOldEdit->text().toInt());
        const int right = model->physicalNumber(dialog.numberNewEdit->text().toInt());
        QVERIFY2(left != right, qPrintable(QStringLiteral("%1 with itself").arg(left)));
        QVERIFY(!chosen.contains(left) && !chosen.contains(right));
        QCOMPARE(group.at(left - 1), group.at(right - 1));
        // Either record of a pair can stand on the left, so the smaller number goes first and 3-1
        // is recognised as 1-3 again.
        const QPair<int, int> pair(qMin(left, right), qMax(left, right));
        QVERIFY2(!shown.contains(pair), qPrintable(QStringLiteral("%1-%2 again").arg(left).arg(right)));
        shown.insert(pair);
        const QChar choice = step < choices.size() ? choices.at(step) : QLatin1Char('C');
        if (choice == QLatin1Char('L')) {
            chosen.insert(left);
            dialog.deleteOldButton->click();
        } else if (choice == QLatin1Char('R')) {
            chosen.insert(right);
            dialog.deleteNewButton->click();
        } else if (choice == QLatin1Char('X')) {
            dialog.cancelButton->click();
            cancelled = true;
        } else {
            dialog.okButton->click();
        }
    }
    QCOMPARE(dialog.duplication(), int(shown.size()));
    const QVector<int> result = dialog.result();
    QCOMPARE(QSet<int>(result.cbegin(), result.cend()), chosen);
    // The sets would be equal even if a record were listed twice, so the sizes are compared too.
    QCOMPARE(result.size(), chosen.size());
    // Cancelling leaves pairs unseen on purpose, so the check that nothing was missed applies only
    // to walks that ran to their end.
    if (cancelled)
        return;
    for (int i = 1; i <= group.size(); ++i) {
        for (int j = i + 1; j <= group.size(); ++j) {
            if (group.at(i - 1) == group.at(j - 1) && group.at(i - 1) != QLatin1Char('-')
                && !chosen.contains(i) && !chosen.contains(j))
                QVERIFY2(shown.contains({ i, j }),
                    qPrintable(QStringLiteral("kept twins %1 and %2 never shown").arg(i).arg(j)));
        }
    }
}

void tst_DuplicateDialogs::earlierKeysInOpenSet_data()
{
    // D: the copy with a DOI before its volume, filed under the key an earlier build made;
    // d: the same copy filed under today's key; N: the copy without DOI; - another paper.
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("deleteEach");
    QTest::addColumn<int>("pairs");
    QTest::newRow("one of each") << "D-N" << false << 1;
    // Four copies of one paper make 4 * 3 / 2 = 6 pairs.
    QTest::newRow("two of each, continue") << "DDNN" << false << 6;
    // Each pair shown removes one of the four copies, so three pairs are left to show.
    QTest::newRow("two of each, delete right") << "DDNN" << true << 3;
    QTest::newRow("old and new keys, continue") << "DdN-D" << false << 6;
    QTest::newRow("only earlier keys") << "DD-" << false << 1;
}

// A set an earlier build indexed files the copy with a DOI before its volume under another
// key than the copy without: the check still shows every pair, each once.
void tst_DuplicateDialogs::earlierKeysInOpenSet()
{
    QFETCH(QString, records);
    QFETCH(bool, deleteEach);
    Rec withDoi = twin();
    withDoi.source = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES [10.1371/x.0006111] 12(1)");
    Rec without = twin();
    without.source = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES 12(1)");
    QVector<Rec> list;
    // The number of records already in the list serves as the number of the unrelated one, so two
    // dashes would not give twins. Both D and d get the copy with the DOI, and only D is filed
    // anew below.
    for (QChar c : records)
        list << (c == QLatin1Char('-') ? single(list.size()) : c == QLatin1Char('N') ? without : withDoi);
    auto model = open("a.ref", list);
    QVERIFY(model);
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i) == QLatin1Char('D'))
            QCOMPARE(model->database()->putKeywords({ QStringLiteral("!P0512_") },
                         { QStringLiteral("!05PLOS NEGLECTED TROPICA") }, i + 1),
                0);
    }
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    QSet<QPair<int, int>> shown;
    QSet<int> chosen;
    for (int step = 0; dialog.QDialog::result() == 0; ++step) {
        QVERIFY(step < 50);
        const int left = model->physicalNumber(dialog.numberOldEdit->text().toInt());
        const int right = model->physicalNumber(dialog.numberNewEdit->text().toInt());
        QVERIFY(left != right && !chosen.contains(left) && !chosen.contains(right));
        const QPair<int, int> pair(qMin(left, right), qMax(left, right));
        QVERIFY(!shown.contains(pair));
        shown.insert(pair);
        if (deleteEach) {
            chosen.insert(right);
            dialog.deleteNewButton->click();
        } else {
            dialog.okButton->click();
        }
    }
    QTEST(int(shown.size()), "pairs");
    QCOMPARE(dialog.duplication(), int(shown.size()));
    // Deleting the right record each time leaves one copy, so for DDNN three of the four are
    // chosen.
    if (deleteEach)
        QCOMPARE(int(chosen.size()), int(records.count(QLatin1Char('-')) ? 0 : records.size() - 1));
}

void tst_DuplicateDialogs::findTwinEveryWay(DataModel& model, const Rec& arriving, int twinPhysical)
{
    // Kept to check later that Receive added nothing. It also gives the place where the arriving
    // record is stored afterwards.
    const int records = model.recordNumber();
    tagDataItems typed = itemsOf(arriving);
    QCOMPARE(model.verifyData(&typed, 0), twinPhysical);

    QVector<int> numbers({ 100 });
    // Builds the text another user would send, a heading line followed by the record, so that
    // Receive reads it by its normal path.
    QString text = TransferText::firstLine(100, QStringLiteral("other"), numbers)
        + TransferText::recordBlock(itemsOf(arriving));
    QString own = QStringLiteral("a");
    // The switch is a static member and is set before the dialog is made, so that the dialog
    // starts with exclusion on.
    ReceiveRecordDialog::autoExclude = true;
    {
        ReceiveRecordDialog receive(&model);
        QCOMPARE(receive.examineText(own, text, false), 0);
        // The number of clicks is limited so that a dialog that does not close fails the checks
        // below instead of hanging the test.
        for (int step = 0; step < 5 && receive.QDialog::result() == 0; ++step)
            receive.okButton->click();
        QCOMPARE(receive.finalResult(), 0);
    }
    QCOMPARE(model.recordNumber(), records);

    // Stored all the same, the pair is shown.
    tagDataItems record;
    model.clearItems(&record, 0);
    QCOMPARE(model.getRecord(records + 1, &record), 0);
    const tagDataItems items = itemsOf(arriving);
    // The items itemsOf fills. They are copied one by one into the record getRecord prepared, so
    // the rest of that record stays as the model set it.
    for (int k : { 1, 2, 3, 4, 8, 12 })
        record.item[k] = items.item[k];
    record.modifiedItems = StoredItemMask;
    QCOMPARE(model.putRecord(records + 1, &record), 1);
    const int stored = model.physicalNumber(records + 1);
    CheckDuplicationDialog dialog(&model, nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    // Taken as a set because it does not matter which of the two is shown on the left.
    QSet<int> shown { model.physicalNumber(dialog.numberOldEdit->text().toInt()),
        model.physicalNumber(dialog.numberNewEdit->text().toInt()) };
    QCOMPARE(shown, QSet<int>({ twinPhysical, stored }));
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    // One Continue ends the walk, so an unrelated neighbour in the same run of the index has not
    // been offered as a second pair.
    QCOMPARE(dialog.duplication(), 1);
}

void tst_DuplicateDialogs::twinWhateverItsNeighbour_data()
{
    QTest::addColumn<QString>("neighbourSource");
    QTest::addColumn<QString>("neighbourAuthors");
    QTest::addColumn<bool>("neighbourFirst");
    const QString source = QStringLiteral("Abstracts of the Annual Meeting of the Society");
    const struct {
        const char* name;
        QString source;
        QString authors;
    } shapes[] = {
        { "source in capitals", source.toUpper(), QStringLiteral("Tanaka H; Ito K") },
        { "source in small letters", source.toLower(), QStringLiteral("Tanaka H; Ito K") },
        { "source alike", source, QStringLiteral("Tanaka H; Ito K") },
        { "source in full width", QString::fromUtf8("Ａｂｓｔｒａｃｔｓ ｏｆ ｔｈｅ Ａｎｎｕａｌ"),
            QStringLiteral("Tanaka H; Ito K") },
        // A short source is padded with the authors: they differ in case only.
        { "authors in capitals", QStringLiteral("Proc"), QStringLiteral("SMITH J; DOE K") },
    };
    for (const auto& shape : shapes) {
        // Each shape is tried with the neighbour stored before the twin and after it, since a
        // look-up that stops at the first record of the run would pass in one order only.
        for (bool first : { true, false })
            QTest::addRow("%s, neighbour %s", shape.name, first ? "first" : "after")
                << shape.source << shape.authors << first;
    }
}

// An unrelated record whose key differs from the twin's in case only shares its run of the
// index (which compares keys without case), before or after it: the twin is found all the
// same on every path.
void tst_DuplicateDialogs::twinWhateverItsNeighbour()
{
    QFETCH(QString, neighbourSource);
    QFETCH(QString, neighbourAuthors);
    QFETCH(bool, neighbourFirst);
    // In this row the paper has to have the short source as well, so that the authors enter both
    // keys and are the only part in which they differ.
    const bool shortSource = neighbourSource == QLatin1String("Proc");
    const Rec paper { QStringLiteral("Smith J; Doe K"),
        QStringLiteral("Cell growth in the meeting"),
        shortSource ? QStringLiteral("Proc")
                    : QStringLiteral("Abstracts of the Annual Meeting of the Society"),
        QStringLiteral("2018"), QString() };
    // The other title keeps this record from being confirmed as a twin although it has the same
    // key apart from case.
    const Rec neighbour { neighbourAuthors, QStringLiteral("Another study of the meeting"),
        neighbourSource, QStringLiteral("2018"), QString() };
    QVector<Rec> records { single(1) };
    records << (neighbourFirst ? neighbour : paper) << (neighbourFirst ? paper : neighbour)
            << single(2);
    auto model = open("a.ref", records);
    QVERIFY(model);
    // single(1) is record 1, so the paper is record 3 when the neighbour was stored first and
    // record 2 otherwise.
    findTwinEveryWay(*model, paper, neighbourFirst ? 3 : 2);
}

void tst_DuplicateDialogs::earlierKeyFindsTwin_data()
{
    QTest::addColumn<QString>("arrivingSource");
    QTest::addColumn<bool>("neighbourInCapitals");
    for (bool capitals : { false, true }) {
        const char* n = capitals ? ", a neighbour in capitals" : "";
        QTest::addRow("arriving with the DOI%s", n)
            << "PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)" << capitals;
        QTest::addRow("arriving without the DOI%s", n)
            << "PLOS NEGLECTED TROPICAL DISEASES 12(1)" << capitals;
        QTest::addRow("arriving in other case without the DOI%s", n)
            << "Plos Neglected Tropical Diseases 12(1)" << capitals;
    }
}

// A set the build before indexed files the paper with its DOI before the volume under the
// key that build made: the paper arriving with or without its DOI is found on every path.
void tst_DuplicateDialogs::earlierKeyFindsTwin()
{
    QFETCH(QString, arrivingSource);
    QFETCH(bool, neighbourInCapitals);
    const Rec stored { QStringLiteral("Wu F; Li G"), QStringLiteral("Dengue in children of Asia"),
        QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)"),
        QStringLiteral("2018"), QString() };
    const Rec neighbour { QStringLiteral("Abe K"), QStringLiteral("Malaria in adults"),
        neighbourInCapitals ? QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES 12(1)")
                            : QStringLiteral("Plos Neglected Tropical Diseases 12(1)"),
        QStringLiteral("2018"), QString() };
    auto model = open("a.ref", { single(1), neighbour, stored, single(2) });
    QVERIFY(model);
    // Record 3 is the stored paper. It is no longer under today's key, so a look-up by that key
    // alone would meet only the neighbour.
    QVERIFY(fileUnderEarlierKey(*model, 3));
    // The set as the build before left it: opened again.
    model->closeDatabase();
    model = std::make_unique<DataModel>();
    model->setDatabaseFileNames(path("a.ref"));
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();
    model->setRecordAlignment();
    // Only the source differs from the stored paper. Title, authors and year are equal and can
    // confirm the twin once the record is reached.
    Rec arriving = stored;
    arriving.source = arrivingSource;
    findTwinEveryWay(*model, arriving, 3);
}

// Thousands of records of one meeting under one key, a few twins among them: every pair is
// shown, and only pairs.
void tst_DuplicateDialogs::manyUnderOneKey()
{
    QVector<Rec> records;
    const QString source = QStringLiteral("Abstracts of the Annual Meeting of the Society");
    // Each title starts with its own number, 7 giving "00007", so no two of the 1500 are twins
    // although only 40 authors take turns. Odd records have the source in capitals, which the
    // index treats as the same key.
    for (int n = 0; n < 1500; ++n) {
        records << Rec { QStringLiteral("Author%1 A").arg(n % 40),
            QStringLiteral("%1 abstract of the meeting").arg(n, 5, 10, QLatin1Char('0')),
            n % 2 ? source.toUpper() : source, QStringLiteral("2018"), QString() };
    }
    // Twins far apart in the run, one of them three times.
    for (int n : { 7, 700, 1499, 7 })
        records << records.at(n);
    auto model = open("a.ref", records);
    QVERIFY(model);
    CheckDuplicationDialog dialog(model.get(), nullptr);
    QVERIFY(dialog.prepareCheckDuplication());
    dialog.start();
    QStringList shown;
    for (int step = 0; dialog.QDialog::result() == 0 && step < 20; ++step) {
        QCOMPARE(dialog.oldEdit->toPlainText(), dialog.newEdit->toPlainText());
        // The second line of the pane is the title, and its first five characters are the number
        // of the record.
        shown << dialog.oldEdit->toPlainText().section(QLatin1Char('\n'), 1, 1).left(5);
        dialog.okButton->click();
    }
    // The order in which the index yields the pairs is not part of the test, so the numbers are
    // sorted before they are compared.
    shown.sort();
    QCOMPARE(shown, QStringList({ "00007", "00007", "00007", "00700", "01499" }));
}

void tst_DuplicateDialogs::pairsAsEveryPairCompared_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("earlierKeys");
    for (quint32 seed : { 1u, 3u, 5u, 6u }) {
        for (bool earlier : { false, true }) {
            const char* e = earlier ? ", some under earlier keys" : "";
            QTest::addRow("seed %u, continued%s", seed, e) << seed << false << earlier;
            QTest::addRow("seed %u, records chosen%s", seed, e) << seed << true << earlier;
        }
    }
}

// Records of a few runs drawn from texts that meet each other in every way the duplicate test
// reads them (DOI in one only, UID only, empty titles, Japanese, case): the pairs shown are
// the pairs the test confirms when every two records of a run are compared, and none is
// missed whatever records are chosen on the way.
void tst_DuplicateDialogs::pairsAsEveryPairCompared()
{
    QFETCH(quint32, seed);
    QFETCH(bool, choose);
    QFETCH(bool, earlierKeys);
    // A fixed seed makes each row repeatable. Records, earlier keys and choices are all drawn from
    // this one generator, so an added draw changes everything drawn after it.
    QRandomGenerator random(seed);
    const QString meeting = QStringLiteral("Abstracts of the Annual Meeting of the Society");
    const QStringList authors = { "Tanaka H; Ito K", "TANAKA H; Ito K", "Tanaka, H.; Abe K",
        "Tanaka H.", QString::fromUtf8("田中 宏; 伊藤 健"), QString::fromUtf8("田中 宏"), "" };
    const QStringList titles = { "Cell growth in mice", "Cell growth in rats", "cell growth",
        "", QString::fromUtf8("細胞の成長について"), QString::fromUtf8("細胞の成長に関する研究"),
        "{\\i Cell} growth", "Cell growth" };
    // With a volume after the DOI an earlier build made another key of the source.
    const QStringList sources = earlierKeys
        ? QStringList { "Plos Med 12(1)", "PLOS MED 12(1)", "Plos Med [10.1/ab.1] 12(1)",
            "PLOS MED [DOI:10.1/AB.1] 12(1)", "Plos Med [10.1/ab.2] 12(1)",
            "Plos Med [PMC1] 12(1)", "Plos Med [pmc1] 12(1)", "Plos Med [10.1/ab.1] 13(1)" }
        : QStringList { meeting, meeting.toUpper(), meeting + " [10.1/ab.1]",
            meeting.toUpper() + " [DOI:10.1/AB.1]", meeting + " [10.1/ab.2]",
            meeting + " [PMC1]", meeting + " [pmc1]", meeting + " [PMC2]" };
    const QStringList years = { "2018", "2018b", "2019" };
    // The empty text is listed twice so that records without a UID are drawn more often. The one
    // with blanks around it should meet the plain 1 in the comparison.
    const QStringList uids = { "", "", "1", "2", " 1 " };
    const auto pick = [&random](const QStringList& texts) {
        return texts.at(int(random.bounded(quint32(texts.size()))));
    };
    QVector<Rec> records;
    for (int n = 0; n < 90; ++n)
        records << Rec { pick(authors), pick(titles), pick(sources), pick(years), pick(uids) };
    auto model = open("a.ref", records);
    QVERIFY(model);
    const int length = model->indexKeylen() - 1;
    // One entry more than there are records, so that physical numbers, which start at 1, can be
    // used as indexes.
    QVector<tagDataItems> stored(records.size() + 1);
    QVector<QString> filed(records.size() + 1);
    QVector<QString> today(records.size() + 1);
    for (int p = 1; p <= records.size(); ++p) {
        model->clearItems(&stored[p], RawAccess);
        QCOMPARE(model->getRawRecord(p, &stored[p]), 0);
        // Folded because the index compares keys without case. Two records whose keys differ in
        // case only share a run and have to be equal here too.
        today[p] = foldIndexKey(cutIndexKey(makeVerify(&stored[p], length, false), length));
        filed[p] = today[p];
        const QString earlier = cutIndexKey(earlierVerifyKey(&stored[p], length, false), length);
        // The last records stored keep today's keys, as an opening looks at them.
        if (earlierKeys && p <= records.size() - 8 && !earlier.isEmpty()
            && random.bounded(2u) == 0) {
            QVERIFY(fileUnderEarlierKey(*model, p));
            filed[p] = foldIndexKey(earlier);
        }
    }
    if (earlierKeys) {
        model->closeDatabase();
        model = std::make_unique<DataModel>();
        model->setDatabaseFileNames(path("a.ref"));
        QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
        model->initializeDatabase();
        model->setRecordAlignment();
        // Not taken for a set whose last records lack their keys: the index stays as it was.
        QCOMPARE(model->openNotes() & DataBase::OpenIndexRebuilt, 0);
    }
    // Two records meet when the index files them under one key or today's keys are one, or
    // when they have one DOI, whatever their keys.
    const auto meet = [&](int a, int b) {
        const QString doi = recordDoi(&stored[a]);
        return filed[a] == filed[b] || today[a] == today[b]
            || (!doi.isEmpty() && doi == recordDoi(&stored[b]));
    };

    QSet<QPair<int, int>> shown;
    QSet<int> chosenNow;
    {
        CheckDuplicationDialog dialog(model.get(), nullptr);
        if (dialog.prepareCheckDuplication()) {
            dialog.start();
            // 90 records have at most 90 * 89 / 2 = 4005 pairs, so the limit cannot cut a correct
            // walk short.
            for (int step = 0; dialog.QDialog::result() == 0 && step < 5000; ++step) {
                const int a = model->physicalNumber(dialog.numberOldEdit->text().toInt());
                const int b = model->physicalNumber(dialog.numberNewEdit->text().toInt());
                QVERIFY2(a != b && !chosenNow.contains(a) && !chosenNow.contains(b),
                    qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
                QVERIFY(meet(a, b));
                QVERIFY(similarRecords(&stored[a], &stored[b]));
                const QPair<int, int> pair(qMin(a, b), qMax(a, b));
                QVERIFY2(!shown.contains(pair), "a pair shown twice");
                shown.insert(pair);
                // 0 continues, 1 deletes the left record and 2 the right one. Without choose
                // nothing is drawn and all pairs are continued.
                const quint32 what = choose ? random.bounded(3u) : 0u;
                if (what == 1) {
                    chosenNow.insert(a);
                    dialog.deleteOldButton->click();
                } else if (what == 2) {
                    chosenNow.insert(b);
                    dialog.deleteNewButton->click();
                } else {
                    dialog.okButton->click();
                }
            }
            // Shows that the walk ended by itself and not because the step limit was reached.
            QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        }
        QCOMPARE(QSet<int>(dialog.result().cbegin(), dialog.result().cend()), chosenNow);
    }
    // Every pair of two records kept that the test confirms was shown.
    int expected = 0;
    for (int a = 1; a <= records.size(); ++a) {
        for (int b = a + 1; b <= records.size(); ++b) {
            // A pair with a chosen record may have been shown before the choice or dropped after
            // it, so nothing is required of it.
            if (chosenNow.contains(a) || chosenNow.contains(b) || !meet(a, b)
                || !similarRecords(&stored[a], &stored[b]))
                continue;
            ++expected;
            QVERIFY2(shown.contains({ a, b }),
                qPrintable(QStringLiteral("missed %1 and %2, filed %3 and %4")
                               .arg(a)
                               .arg(b)
                               .arg(filed[a], filed[b])));
        }
    }
    // With all records kept, equal numbers and no pair missing mean that the two sets are the
    // same. After choices shown may also hold pairs of which one record was deleted later, so the
    // numbers need not agree.
    if (!choose)
        QCOMPARE(int(shown.size()), expected);
    // Keeps a seed that happens to yield no pairs from passing without having tested anything.
    QVERIFY(expected > 0);
}

void tst_DuplicateDialogs::doiTwinOneAnswer_data()
{
    QTest::addColumn<QString>("arrivingDoi");
    QTest::addColumn<bool>("twins");
    QTest::newRow("same DOI") << "10.1000/online.1" << true;
    // The DOI is recognised behind the address of the resolver and in capitals.
    QTest::newRow("same DOI, other case and resolver")
        << "https://doi.org/10.1000/ONLINE.1" << true;
    QTest::newRow("other DOI") << "10.1000/other.2" << false;
}

// One paper published online first (2019) and in print (2020), with one DOI: the keys
// differ in year, volume and pages, yet every path that leaves a twin out or names one
// gives one answer: the editor's look-up, Receive, Check duplication, File difference (and
// the import, which makes the same look-up).
void tst_DuplicateDialogs::doiTwinOneAnswer()
{
    QFETCH(QString, arrivingDoi);
    QFETCH(bool, twins);
    const Rec online { QStringLiteral("Ito K; Abe M"), QStringLiteral("Sleep in shift workers"),
        QStringLiteral("J Sleep Res [10.1000/online.1] 28(4):e12800"), QStringLiteral("2019"),
        QString() };
    const Rec print { QStringLiteral("Ito K; Abe M"), QStringLiteral("Sleep in shift workers"),
        QStringLiteral("J Sleep Res [%1] 29(2):1-9").arg(arrivingDoi), QStringLiteral("2020"),
        QString() };
    auto model = open("a.ref", { single(1), online, single(2) });
    QVERIFY(model);
    {
        tagDataItems a = itemsOf(online);
        tagDataItems b = itemsOf(print);
        const int length = model->indexKeylen() - 1;
        // Makes sure that the keys really differ, so that a twin found below is found by the DOI
        // and not by the key.
        QVERIFY(makeVerify(&a, length, false) != makeVerify(&b, length, false));
    }
    if (twins) {
        // The online version was stored second. Its logical number is converted because the helper
        // compares with what verifyData returns, a physical number.
        findTwinEveryWay(*model, print, model->physicalNumber(2));
    } else {
        tagDataItems typed = itemsOf(print);
        // Authors and title are the same, but the keys and the DOIs both differ, so no twin is
        // reported.
        QCOMPARE(model->verifyData(&typed, 0), -1);
    }
    // File difference: the print version in another file has its partner here.
    {
        DataModel other;
        QVERIFY(createFile(other, path("b.ref"), { print, single(3) }));
        other.closeDatabase();
    }
    FileDifferenceDialog dialog(model.get(), path("a.ref"), nullptr);
    dialog.fileNameEdit->setText(path("b.ref"));
    dialog.getDifference();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    const QVector<int> counts = dialog.result();
    QVERIFY2(!counts.isEmpty(), "no counts");
    // Common records: the twin only where the DOIs agree.
    QCOMPARE(counts.value(0), twins ? (model->recordNumber() > 3 ? 2 : 1) : 0);
}

// The moc output is included after this because the class with Q_OBJECT is declared in a source
// file and not in a header.
VORN_TEST_MAIN(tst_DuplicateDialogs)
#include "tst_duplicatedialogs.moc"
