/*
 * Drives the file information dialog against real reference sets that are created on disk for each
 * test. A helper writes a set and closes it, the test opens it again through its own model, hands
 * that model to the dialog, and then reads the table or works the widgets. Results are checked in
 * the table, in the model, in the bytes of the file or in a reopened set. Messages go to a
 * recording handler, so a test can count them and read their text. Two static text functions are
 * checked from data tables without any set.
 */
#include "database.h"
#include "datamodel.h"
#include "fileinfodialog.h"
#include "helpbrowser.h"
#include "messages.h"
#include "testsupport.h"
#include "textedit.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

namespace
{
// Reads the texts from the top row down, so the result also pins the row order. Each cell in the
// column must hold an item, because QStandardItemModel::item gives null for an unset cell and the
// pointer is used directly.
QStringList column(QStandardItemModel* table, int n)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, n)->text();
    return texts;
}
} // namespace

// The data-file information: the table of both kinds, the index texts, and what OK writes.
class tst_FileInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so no row
    // sees another's files or messages.
    void init();
    void cleanup();
    void indexCondition_data();
    void indexCondition();
    void indexKinds_data();
    void indexKinds();
    void dataFileRows();
    void partialFileRows();
    void okWithoutEditKeepsComment();
    void editedCommentAndDateOption();
    void readOnlyFileOffersNoEdit();
    void failedHeaderWriteIsReported();
    void textsShownWhole_data();
    void textsShownWhole();

private:
    // The expectations show how the six flags surface: the first three become the index kinds, the
    // fifth is the state of the automatic date box, and the fourth and sixth, both set in
    // dataFileRows, give "on" for sorting and "yes" for UID.
    QString createFile(
        const QString& name, QVector<bool> options, const QString& comment, int records);
    // Owned here: made in init, deleted in cleanup.
    QTemporaryDir* folder = nullptr;
    // Emptied in init, so a size of 1 means one message since the current test or data row began.
    QList<Messages::Request> asked;
};

void tst_FileInfoDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    // Answering Ok at once stands in for a user, and the stored request keeps the text for later
    // checks.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_FileInfoDialog::cleanup()
{
    // The handler captures this object, so it is taken out when the test ends. The test's local
    // models and dialogs are already destroyed by then, and deleting the QTemporaryDir removes the
    // folder with its files.
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

// Creates a set with the given number of records and closes it, so that the caller can open it in
// the mode it needs. Returns the path as the model reports it, or an empty string when creating
// the set, getting a record or putting one fails.
QString tst_FileInfoDialog::createFile(
    const QString& name, QVector<bool> options, const QString& comment, int records)
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(name));
    if (model.createDatabase(options, comment) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // Asks for the number one past the current count, so each pass appends: with three records
        // wanted, n is 1, 2 and 3.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[4] = QStringLiteral("2001");
        record.modifiedItems = StoredItemMask;
        // Success is 1 here, while createDatabase and getRecord report it with 0.
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    model.closeDatabase();
    return path;
}

// The percentage is sectors * 100 / records with the fraction dropped: 5 sectors for 3 records
// give 166. The rows sit on both sides of each limit, so moving a limit by one breaks a row.
void tst_FileInfoDialog::indexCondition_data()
{
    QTest::addColumn<int>("sectors");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("expected");
    // Zero records must not lead to a division: the percentage is 0 and the condition text stays
    // empty, leaving only the full stop.
    QTest::newRow("no records") << 7 << 0 << ". (0% of data file.)";
    QTest::newRow("small file") << 5 << 3 << "Index is in good condition. (166% of data file.)";
    // Sits on both limits at once: 20000 sectors is not yet heavy use, and with 10000 records even
    // 200% still counts as good.
    QTest::newRow("20000 pages, percentage rule")
        << 20000 << 10000 << "Index is in good condition. (200% of data file.)";
    // One sector more changes the verdict although the percentage is only 66, so this rule looks
    // at the sector count alone.
    QTest::newRow("20001 pages") << 20001 << 30000 << "Index is heavily used. (66% of data file.)";
    QTest::newRow("10001 records at 100%")
        << 10001 << 10001 << "Index is in good condition. (100% of data file.)";
    // 10102 is the smallest count that gives 101% for 10001 records: 1010200 / 10001 is just above
    // 101, while 10101 sectors would still drop to 100.
    QTest::newRow("10001 records at 101%")
        << 10102 << 10001 << "Index is overregistered. (101% of data file.)";
    // 1999900 / 10000 is 199.99 and shows as 199, so the value is cut and not rounded.
    QTest::newRow("10000 records, any percentage")
        << 19999 << 10000 << "Index is in good condition. (199% of data file.)";
}

void tst_FileInfoDialog::indexCondition()
{
    QFETCH(int, sectors);
    QFETCH(int, records);
    QFETCH(QString, expected);
    QCOMPARE(FileInfoDialog::indexCondition(sectors, records), expected);
}

// The separator stands only between kinds that are present, so a missing first kind leaves no
// leading plus sign and no kinds at all give an empty text.
void tst_FileInfoDialog::indexKinds_data()
{
    QTest::addColumn<bool>("authors");
    QTest::addColumn<bool>("keywords");
    QTest::addColumn<bool>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("authors, keywords") << true << true << false << "author(s) + keywords";
    QTest::newRow("keywords, keys") << false << true << true << "keywords + verification keys";
    QTest::newRow("all") << true << true << true << "author(s) + keywords + verification keys";
    QTest::newRow("none") << false << false << false << "";
}

void tst_FileInfoDialog::indexKinds()
{
    QFETCH(bool, authors);
    QFETCH(bool, keywords);
    QFETCH(bool, keys);
    QFETCH(QString, expected);
    QCOMPARE(FileInfoDialog::indexKinds(authors, keywords, keys), expected);
}

void tst_FileInfoDialog::dataFileRows()
{
    // The extra dot checks that only the last suffix is dropped: "my.refs.ref" must show as
    // "my.refs".
    const QString path
        = createFile("my.refs.ref", { true, true, false, true, false, true }, "shelf one", 3);
    QVERIFY(!path.isEmpty());
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    FileInfoDialog dialog;
    dialog.setFileInfo(&model, path, QString(), QString());
    QStandardItemModel* table = dialog.tableModel();
    // Labels are compared letter by letter and in order, and the numeric indexes into values below
    // depend on that same order.
    QCOMPARE(column(table, 0),
        QStringList({ "File location", "File name", "File type", "File permission",
            "Date of creation", "Comment", "Active record number", "Deleted record number",
            "Index registered", "Index usage", "Sort on startup", "Use UID for verification" }));
    const QStringList values = column(table, 1);
    QCOMPARE(values[0], folder->path());
    QCOMPARE(values[1], QStringLiteral("my.refs"));
    QCOMPARE(values[2], QStringLiteral("data file (*.ref)"));
    QCOMPARE(values[3], QStringLiteral("file is writable"));
    QCOMPARE(values[4], model.databaseDate());
    QCOMPARE(values[5], QStringLiteral("shelf one"));
    QCOMPARE(values[6], QStringLiteral("3 records"));
    QCOMPARE(values[7], QStringLiteral("0 records"));
    QCOMPARE(values[8], QStringLiteral("author(s) + keywords"));
    // The sector count comes from the model because the test does not fix it; only the record
    // count of 3 is known here.
    QCOMPARE(values[9], FileInfoDialog::indexCondition(model.indexSectors(), 3));
    QCOMPARE(values[10], QStringLiteral("on"));
    QCOMPARE(values[11], QStringLiteral("yes"));
    QVERIFY(!dialog.autoUpdateBox->isChecked());
    // The comment field stays locked until editing is asked for.
    QVERIFY(!dialog.commentEdit->isEnabled());
    // Exact equality means that the value cells are enabled but neither selectable nor editable.
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(table->item(row, 1)->flags(), Qt::ItemIsEnabled);
}

void tst_FileInfoDialog::partialFileRows()
{
    const QString path = createFile("refs.ref", { false, false, false, false, true, false }, "", 2);
    const QString partial = folder->filePath("refs/part.prt");
    // The folder has to exist before the partial file can be written into it.
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    // The content is only zero bytes, so the comment expected in the table has to come from the
    // argument to setFileInfo and not from this file.
    QVERIFY(TestSupport::writeAll(partial, QByteArray(700, '\0')));
    QFile f(partial);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // QFile sets times only on an open file. 09:00 UTC falls on 1 February in zones from UTC-9 to
    // UTC+14, so the expected "23/02/01" holds there in local time too.
    QVERIFY(f.setFileTime(
        QDateTime(QDate(2023, 2, 1), QTime(9, 0), Qt::UTC), QFileDevice::FileModificationTime));
    f.close();
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    FileInfoDialog dialog;
    dialog.setFileInfo(&model, path, partial, "part comment");
    QStandardItemModel* table = dialog.tableModel();
    // A partial file has its own wording, such as "Sort at startup" where the data file table says
    // "Sort on startup", so the two lists cannot be shared.
    QCOMPARE(column(table, 0),
        QStringList({ "File location", "File name", "File type", "File permission",
            "Partial file name", "Partial file permisson", "Last updated on", "Comment",
            "Total record number", "Index registered", "Index usage", "Sort at startup",
            "Use UID for verification" }));
    // mid(2, 9) takes rows 2 to 10, from the file type to the index usage, and leaves out the
    // location, the name and the last two options.
    QCOMPARE(column(table, 1).mid(2, 9),
        QStringList({ "partial file (*.prt)", "file is writable", partial,
            "partail file is writable", "23/02/01", "part comment", "2 records", "",
            FileInfoDialog::indexCondition(model.indexSectors(), 2) }));
    QVERIFY(dialog.autoUpdateBox->isChecked());

    // The partial file's comment comes back only after an edit confirmed with OK.
    dialog.commentTextEdit();
    QCOMPARE(dialog.commentEdit->toPlainText(), QStringLiteral("part comment"));
    // The window keeps no more of the comment than the partial file does.
    dialog.commentEdit->setPlainText(QString(36, QLatin1Char('p')));
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(dialog.comment(), QStringLiteral("part comment"));
    // Editing is still on after the refusal, so a shorter text and a second OK are enough.
    dialog.commentEdit->setPlainText("new words");
    dialog.okButton->click();
    QCOMPARE(dialog.comment(), QStringLiteral("new words"));
    // The edit belongs to the partial file; the comment of the set itself must stay as it was
    // created.
    QCOMPARE(model.databaseComment(), QString());
}

void tst_FileInfoDialog::okWithoutEditKeepsComment()
{
    const QString path = createFile("a.ref", QVector<bool>(6, false), "kept", 0);
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    // Taken while the set is open and compared after it is closed, so a change made by OK or by
    // closing would show.
    const QByteArray before = TestSupport::readAll(path);
    FileInfoDialog dialog;
    dialog.setFileInfo(&model, path, QString(), QString());
    QCOMPARE(column(dialog.tableModel(), 1)[9], QStringLiteral(". (0% of data file.)"));
    // Puts text in the field without going through the edit button, so OK must go by the editing
    // state and not by what the field holds.
    dialog.commentEdit->setPlainText("typed but not enabled");
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    model.closeDatabase();
    QCOMPARE(TestSupport::readAll(path), before);
}

void tst_FileInfoDialog::editedCommentAndDateOption()
{
    // The inner block destroys the first model before the set is reopened, so the last checks read
    // what reached the disk.
    const QString path = createFile("b.ref", QVector<bool>(6, false), "old", 0);
    {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        FileInfoDialog dialog;
        dialog.setFileInfo(&model, path, QString(), QString());
        dialog.autoUpdateBox->setChecked(true);
        dialog.okButton->click();
        QVERIFY(model.fileAutoDate());
        // Ticking the date box alone must not touch the comment.
        QCOMPARE(model.databaseComment(), QStringLiteral("old"));

        FileInfoDialog edit;
        edit.setFileInfo(&model, path, QString(), QString());
        edit.commentEditButton->click();
        QVERIFY(edit.commentEdit->isEnabled());
        QCOMPARE(edit.commentEdit->toPlainText(), QStringLiteral("old"));
        // A comment longer than the header keeps is given back to shorten, not cut.
        edit.show();
        edit.commentEdit->setPlainText(QString(40, QLatin1Char('n')));
        edit.okButton->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).text.contains(QStringLiteral("40 characters")),
            qPrintable(asked.at(0).text));
        // Says something only because the dialog was shown before; a dialog never shown would be
        // invisible whether OK was refused or not.
        QVERIFY(edit.isVisible());
        QCOMPARE(edit.commentEdit->toPlainText(), QString(40, QLatin1Char('n')));
        QCOMPARE(model.databaseComment(), QStringLiteral("old"));
        // 35 characters is the longest comment taken; partialFileRows shows 36 being refused.
        edit.commentEdit->setPlainText(QString(35, QLatin1Char('n')));
        edit.okButton->click();
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        model.closeDatabase();
    }
    DataModel reopened;
    reopened.setDatabaseFileNames(path);
    QCOMPARE(reopened.openDatabase(QIODevice::ReadOnly), 0);
    QCOMPARE(reopened.databaseComment(), QString(35, QLatin1Char('n')));
    QVERIFY(reopened.fileAutoDate());
    // Still the one message from the refused text, so the accepted save raised none.
    QCOMPARE(asked.size(), 1);
}

void tst_FileInfoDialog::readOnlyFileOffersNoEdit()
{
    const QString path = createFile("c.ref", QVector<bool>(6, false), "ro", 0);
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    FileInfoDialog dialog;
    dialog.setFileInfo(&model, path, QString(), QString());
    // The test leaves the file's permissions alone and only opens the set read only, so the text
    // follows the way the model was opened.
    QCOMPARE(column(dialog.tableModel(), 1)[3], QStringLiteral("file is read only"));
    QVERIFY(!dialog.commentEditButton->isEnabled());
    QVERIFY(!dialog.autoUpdateBox->isEnabled());
    const QByteArray before = TestSupport::readAll(path);
    // OK must still work as a plain close here: no byte changes and no message appears.
    dialog.okButton->click();
    QCOMPARE(TestSupport::readAll(path), before);
    QVERIFY(asked.isEmpty());
}

void tst_FileInfoDialog::failedHeaderWriteIsReported()
{
    const QString path = createFile("d.ref", QVector<bool>(6, false), "x", 0);
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    FileInfoDialog dialog;
    dialog.setFileInfo(&model, path, QString(), QString());
    dialog.commentEditButton->click();
    dialog.commentEdit->setPlainText("lost");
    // The set goes away under the dialog, so the header cannot be written.
    model.closeDatabase();
    dialog.okButton->click();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.contains(path));
    // A failed write is reported and the dialog still closes as accepted, unlike a comment that is
    // too long, which keeps it open.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_FileInfoDialog::textsShownWhole_data()
{
    QTest::addColumn<bool>("partial");
    QTest::newRow("data file") << false;
    QTest::newRow("partial file") << true;
}

// The dialog has a fixed size, so it must be the size its texts need.
void tst_FileInfoDialog::textsShownWhole()
{
    QFETCH(bool, partial);
    // The comment has exactly 35 characters, the longest that is kept, which makes it the widest
    // case for the value column by length.
    const QString path = createFile("whole.ref", { true, true, false, false, true, false },
        "a comment of thirty-five characters", 3);
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    FileInfoDialog dialog;
    const QString partialPath = partial ? folder->filePath("whole/part.prt") : QString();
    dialog.setFileInfo(&model, path, partialPath, partial ? "part comment" : QString());
    dialog.show();
    // Cell rectangles and widget widths are final only once the window has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTableView* view = dialog.fileInfoView;
    const QFontMetrics metrics(view->font());
    QStandardItemModel* table = dialog.tableModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Inside this loop the name column is the index and hides the helper function above.
        for (int column = 0; column < 2; ++column) {
            const QString text = table->item(row, column)->text();
            const QRect cell = view->visualRect(table->index(row, column));
            // Strictly less, so at least one pixel is left beside the text.
            QVERIFY2(metrics.horizontalAdvance(text) < cell.width(), qPrintable(text));
            // The whole cell must lie in the viewport, so no row or column needs scrolling to be
            // read.
            QVERIFY2(view->viewport()->rect().contains(cell), qPrintable(text));
        }
    }
    QAbstractButton* edit = dialog.commentEditButton;
    QVERIFY(edit->width() >= edit->sizeHint().width());
}

// Because Q_OBJECT is used in a .cpp file, the moc output has to be included after the class.
VORN_TEST_MAIN(tst_FileInfoDialog)
#include "tst_fileinfodialog.moc"
