#include "datamodel.h"
#include "indexdialog.h"
#include "lineedit.h"
#include "messages.h"
#include "tableview.h"
#include "testsupport.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// One record per entry of keywords ("," between a record's keywords), keywords indexed.
bool createFileInIndexdialog(DataModel& model, const QString& path, const QStringList& keywords)
{
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ false, true, false, false, false, false }, QStringLiteral("k")) != 0)
        return false;
    model.initializeDatabase();
    for (const QString& words : keywords) {
        tagDataItems record;
        model.clearItems(&record, 0);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author A");
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.item[4] = QStringLiteral("2001");
        record.item[5] = words;
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.setRecordAlignment();
    return true;
}

// The listed rows as "key=count".
QStringList listed(const IndexDialog& dialog)
{
    QStringList rows;
    const StandardItemModel* keys = dialog.keyModel();
    for (int row = 0; row < keys->rowCount(); ++row)
        rows << keys->index(row, 0).data().toString() + QLatin1Char('=')
                + keys->index(row, 1).data().toString();
    return rows;
}

void pick(IndexDialog& dialog, const QList<int>& rows)
{
    for (int row : rows)
        dialog.indexView->selectionModel()->select(dialog.keyModel()->index(row, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> foundRows(DataModel& model, int turn)
{
    QList<int> rows;
    for (int row = 1; row <= model.recordNumber(); ++row)
        if (model.isFound(row, turn))
            rows << row;
    return rows;
}

} // namespace

// Finding records by picking index keys: the listing as the user types, and the find.
class tst_IndexDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsFromThreeCharacters();
    void recordsOutsideListNotCounted();
    void caseBeyondSixteenBits_data();
    void caseBeyondSixteenBits();
    void keyLimit_data();
    void keyLimit();
    void findCountsEachRecordOnce();
    void okWithNothingPicked();
    void keyCellPainting();
    void cutIndexIsToldUnreadable();

private:
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QList<int> rowsWhileAsked;
    IndexDialog* current = nullptr;
};

void tst_IndexDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    rowsWhileAsked.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        rowsWhileAsked << (current ? current->keyModel()->rowCount() : -1);
        return QMessageBox::Ok;
    });
}

void tst_IndexDialog::cleanup()
{
    Messages::setHandler(nullptr);
    current = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_IndexDialog::listsFromThreeCharacters()
{
    DataModel model;
    QVERIFY(createFileInIndexdialog(model, folder->filePath("a.ref"),
        { "Smith J,alpha", "SMITH J", "smithers", "Smyth", "zzz", "ZZZ,Smith J" }));
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    QCOMPARE(dialog.keyModel()->columnCount(), 2);
    QCOMPARE(
        dialog.keyModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Keyword"));
    QCOMPARE(dialog.keyModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Number"));

    dialog.commandEdit->setText("sm");
    QVERIFY(listed(dialog).isEmpty());
    QVERIFY(dialog.keywordNumberEdit->text().isEmpty());

    // Keys of either case are one key with their entries summed.
    dialog.commandEdit->setText("smi");
    const QStringList smi = listed(dialog);
    QCOMPARE(smi.size(), 2);
    QCOMPARE(smi.at(0).toUpper(), QStringLiteral("SMITH J=3"));
    QCOMPARE(smi.at(1), QStringLiteral("smithers=1"));
    QCOMPARE(dialog.keywordNumberEdit->text(), QStringLiteral("2"));
    QVERIFY(!(dialog.keyModel()->flags(dialog.keyModel()->index(0, 0)) & Qt::ItemIsEditable));

    // Back to two characters: the list stays.
    dialog.commandEdit->setText("sm");
    QCOMPARE(listed(dialog), smi);

    // The last key of the index, with its full count.
    dialog.commandEdit->setText("zzz");
    QCOMPARE(listed(dialog).size(), 1);
    QCOMPARE(listed(dialog).at(0).toUpper(), QStringLiteral("ZZZ=2"));

    // No key begins with it, it sorts after every key, or it is longer than any key.
    for (const QString& text :
        { QStringLiteral("smz"), QStringLiteral("zzzz"), QString(300, QLatin1Char('s')) }) {
        dialog.commandEdit->setText(text);
        QVERIFY2(listed(dialog).isEmpty(), qPrintable(text));
        QCOMPARE(dialog.keywordNumberEdit->text(), QStringLiteral("0"));
    }
    QVERIFY(asked.isEmpty());
}

void tst_IndexDialog::caseBeyondSixteenBits_data()
{
    QTest::addColumn<QString>("typed");
    // U+10400 and U+10428 are one Deseret letter in upper and lower case.
    QTest::newRow("lower letter typed") << QString::fromUtf8("\xF0\x90\x90\xA8"
                                                             "BC");
    QTest::newRow("upper letter typed") << QString::fromUtf8("\xF0\x90\x90\x80"
                                                             "bc");
}

// A letter written with a pair of surrogates matches in either case, as a letter of the
// basic plane does; a key between the two cases in the index that does not begin with the
// text is not listed, and the walk does not stop at it.
void tst_IndexDialog::caseBeyondSixteenBits()
{
    QFETCH(QString, typed);
    const QString upperKey = QString::fromUtf8("\xF0\x90\x90\x80"
                                               "bcd");
    const QString between = QString::fromUtf8("\xF0\x90\x90\x81"
                                              "xyz");
    const QString lowerKey = QString::fromUtf8("\xF0\x90\x90\xA8"
                                               "bce");
    DataModel model;
    QVERIFY(createFileInIndexdialog(
        model, folder->filePath("a.ref"), { upperKey, between, lowerKey + "," + upperKey }));
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    dialog.commandEdit->setText(typed);
    QCOMPARE(listed(dialog), QStringList({ upperKey + "=2", lowerKey + "=1" }));
    QCOMPARE(dialog.keywordNumberEdit->text(), QStringLiteral("2"));
    pick(dialog, { 0, 1 });
    dialog.okButton->click();
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(foundRows(model, model.findTurn()), (QList<int> { 1, 3 }));
}

void tst_IndexDialog::recordsOutsideListNotCounted()
{
    DataModel model;
    QVERIFY(createFileInIndexdialog(
        model, folder->filePath("a.ref"), { "gene", "cell", "gene,lonely" }));
    // The last record leaves the list.
    model.setRecordNumber(2);
    model.setRecordAlignment();
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    dialog.commandEdit->setText("lon");
    QVERIFY(listed(dialog).isEmpty());
    QCOMPARE(dialog.keywordNumberEdit->text(), QStringLiteral("0"));
    dialog.commandEdit->setText("gen");
    QCOMPARE(listed(dialog), QStringList { "gene=1" });

    pick(dialog, { 0 });
    dialog.okButton->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(model.findResult(model.findTurn()), 1);
    QCOMPARE(foundRows(model, model.findTurn()), QList<int> { 1 });
}

void tst_IndexDialog::keyLimit_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("message");
    QTest::newRow("99 keys, 3 characters") << 99 << "abc" << 99 << false;
    QTest::newRow("99 keys, 4 characters") << 99 << "abcd" << 99 << false;
    QTest::newRow("100 keys, 3 characters") << 100 << "abc" << 0 << false;
    QTest::newRow("100 keys, 4 characters") << 100 << "abcd" << 0 << true;
}

void tst_IndexDialog::keyLimit()
{
    QFETCH(int, keys);
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(bool, message);
    QStringList keywords;
    for (int i = 0; i < keys; ++i)
        keywords << QStringLiteral("abcd%1").arg(i, 3, 10, QLatin1Char('0'));
    // A key beyond the prefix and one whose record is outside the list change nothing.
    keywords << QStringLiteral("abdz") << QStringLiteral("abcdz");
    DataModel model;
    QVERIFY(createFileInIndexdialog(model, folder->filePath("a.ref"), keywords));
    model.setRecordNumber(keywords.size() - 1);
    model.setRecordAlignment();
    IndexDialog dialog;
    current = &dialog;
    QVERIFY(dialog.prepareIndex(&model));
    dialog.commandEdit->setText(typed);
    QCOMPARE(listed(dialog).size(), rows);
    QCOMPARE(dialog.keywordNumberEdit->text(), QString::number(rows));
    if (rows > 0)
        QCOMPARE(listed(dialog).constLast(),
            QStringLiteral("abcd%1=1").arg(rows - 1, 3, 10, QLatin1Char('0')));
    QCOMPARE(asked.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(asked.at(0).title, QStringLiteral("Finding keywords form index"));
        QCOMPARE(asked.at(0).text,
            QStringLiteral("Too many keywords during this search.\nEnter more characters."));
        QCOMPARE(rowsWhileAsked.at(0), 100);
    }
}

void tst_IndexDialog::findCountsEachRecordOnce()
{
    DataModel model;
    QVERIFY(createFileInIndexdialog(
        model, folder->filePath("a.ref"), { "genA,genB", "genA", "GENB", "other", "genA,genB" }));
    // Record 5 is outside the list.
    model.setRecordNumber(4);
    model.setRecordAlignment();
    const int turnBefore = model.findTurn();
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    dialog.commandEdit->setText("gen");
    const QStringList rows = listed(dialog);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), QStringLiteral("genA=2"));
    QCOMPARE(rows.at(1).toUpper(), QStringLiteral("GENB=2"));
    pick(dialog, { 0, 1 });
    dialog.okButton->click();
    // Record 1 is reached through both keys and counts once: the count and the marks agree.
    QCOMPARE(dialog.result(), 3);
    QCOMPARE(model.findTurn(), turnBefore + 1);
    const int turn = model.findTurn();
    QCOMPARE(model.findResult(turn), 3);
    QCOMPARE(foundRows(model, turn), (QList<int> { 1, 2, 3 }));
    const QString second = dialog.keyModel()->index(1, 0).data().toString();
    QCOMPARE(model.findCommand(turn), QStringLiteral("Idx: genA OR ") + second);
}

void tst_IndexDialog::okWithNothingPicked()
{
    DataModel model;
    QVERIFY(createFileInIndexdialog(model, folder->filePath("a.ref"), { "cell" }));
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    dialog.commandEdit->setText("cel");
    dialog.okButton->click();
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(model.findCommand(model.findTurn()), QStringLiteral("Idx: "));
    QCOMPARE(model.findResult(model.findTurn()), 0);
    QVERIFY(foundRows(model, model.findTurn()).isEmpty());
}

void tst_IndexDialog::keyCellPainting()
{
    StandardItemModel keys(1, 2);
    keys.setData(keys.index(0, 0), QStringLiteral("W"));
    keys.setData(keys.index(0, 1), 7);
    IndexDialogDelegate delegate;
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 20);
    option.state = QStyle::State_Selected;
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, keys.index(0, 0));
        option.rect = QRect(100, 0, 100, 20);
        option.state = QStyle::State_None;
        delegate.paint(&painter, option, keys.index(0, 1));
    }
    // Selected: white on dark blue, filled to the cell's edge and no further.
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 128));
    QCOMPARE(image.pixelColor(99, 19), QColor(0, 0, 128));
    bool white = false;
    for (int x = 0; x < 100 && !white; ++x)
        for (int y = 0; y < 20 && !white; ++y)
            white = image.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
    // The periods run on to the right edge of the cell (cut off there), past the key.
    bool late = false;
    for (int x = 80; x < 98 && !late; ++x)
        for (int y = 0; y < 20 && !late; ++y)
            late = image.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(late);
    // Unselected number: dark ink only in the left half of its cell.
    bool ink = false;
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 20; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < 128) {
                QVERIFY2(x < 150, qPrintable(QString::number(x)));
                ink = true;
            }
        }
    QVERIFY(ink);
    QCOMPARE(image.pixelColor(199, 0), QColor(Qt::white));
}

VORN_TEST_MAIN(tst_IndexDialog)
// Typed into or found from an index file cut short: never the keys or records before the cut
// told as all of them; the index is said to be unreadable.
void tst_IndexDialog::cutIndexIsToldUnreadable()
{
    DataModel model;
    QStringList keywords;
    for (int i = 1; i <= 600; ++i)
        keywords << QStringLiteral("key%1,topic%2,zone%3")
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .arg(i % 37)
                        .arg(i);
    QVERIFY(createFileInIndexdialog(model, folder->filePath("a.ref"), keywords));
    model.closeDatabase();
    QFile index(folder->filePath("a.idx"));
    QVERIFY(index.resize(index.size() / 2));
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    IndexDialog dialog;
    QVERIFY(dialog.prepareIndex(&model));
    current = &dialog;
    int told = 0;
    const QList<QPair<QString, int>> typed = { { QStringLiteral("key001"), 10 },
        { QStringLiteral("key058"), 10 }, { QStringLiteral("zone59"), 11 } };
    for (const auto& [text, keys] : typed) {
        dialog.commandEdit->setText(text);
        if (listed(dialog).isEmpty()) {
            ++told;
            continue;
        }
        // What is listed is all there is.
        QCOMPARE(listed(dialog).size(), keys);
    }
    QVERIFY(told >= 1);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains(QStringLiteral("cannot be read")));
}

#include "tst_indexdialog.moc"
