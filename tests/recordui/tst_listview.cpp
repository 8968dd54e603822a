/*
 * Drives ListView and its ListDelegate with made-up key, mouse and menu events and checks the
 * signals, the current row, the list order and the painted pixels. Most tests fill a file with
 * createFile(), attach and show the view with showView(), and only then send events or grab an
 * image. View rows count from 0 while the model's record rows count from 1, and the view has one
 * further row after the last record for a new one. The shortening tests need no view: they compare
 * the delegate's cut text with a plain reference walk.
 */
#include "datamodel.h"
#include "listdelegate.h"
#include "listsettingdialog.h"
#include "listview.h"
#include "settings.h"
#include "today.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport.h"

// Counts drags instead of running one.
class DragCountingView : public ListView
{
public:
    // Stands in for the view's own drag, so that dragThreshold() can count the calls that its
    // mouse moves cause.
    void startDrag() override { ++drags; }
    int drags = 0;
};

// The record list views: keys, stepping, header sorting, the drag threshold and painting.
class tst_ListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void stepping();
    void headerSorting();
    void numberColumnSortsOnlyIds();
    void dragThreshold();
    void contextMenuSignal();
    void displayFontFixesRows();
    void paintingRows();
    void paintingNumbers_data();
    void paintingNumbers();
    void shortening_data();
    void shortening();
    void shorteningAsBefore_data();
    void shorteningAsBefore();
    void shorteningLongTextMeasuresLittle_data();
    void shorteningLongTextMeasuresLittle();

private:
    QString createFile(
        DataModel& model, const QStringList& titles, const QString& name = "list.ref");
    void showView(ListView& view, DataModel& model);
    static QPoint cellPoint(ListView& view, int row, int column, int dx = -4);

    QTemporaryDir* folder = nullptr;
};

// The four colours differ from each other and from white, so an exactly matching pixel tells which
// setting it was painted from.
static const QColor shade(200, 220, 255);
static const QColor marking(255, 200, 120);
static const QColor numberInk(0, 160, 0);
static const QColor idInk(200, 0, 200);

void tst_ListView::initTestCase()
{
    // A fixed day keeps the program's idea of today the same on every run.
    Today::set(QDate(2024, 5, 10));
    ListSettingDialog::initailizeListSetting(7, 50);
    Settings::setBackgroundColor(shade);
    Settings::setSelectionColor(marking);
    Settings::setNumberColor(numberInk);
    Settings::setIDColor(idInk);
}

void tst_ListView::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    const QString settingsFolder = folder->filePath(QStringLiteral(".vorn"));
    QVERIFY(QDir().mkpath(settingsFolder));
    Settings::setInitialDir(settingsFolder, folder->path());
    // The painting tests turn this on and leave it on; resetting it here keeps the tests
    // independent of their order.
    Settings::setPaintLine(false);
}

void tst_ListView::cleanup()
{
    delete folder;
    folder = nullptr;
}

// QVERIFY expands to a plain return and cannot be used in a function with a result, so a failure
// comes back as an empty path, which the callers check.
QString tst_ListView::createFile(DataModel& model, const QStringList& titles, const QString& name)
{
    const QString path = model.setDatabaseFileNames(folder->filePath(name));
    if (model.createDatabase(QVector<bool>(6, false), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    int k = 0;
    for (const QString& title : titles) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // The row one past the last record stands for a new one: it can be read, and putRecord()
        // on it appends, answering 1. recordNumber() then grows, so each pass fills the next row.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        // 7 and 26 have no common factor, so the letters repeat only after 26 records. The first
        // four are A, H, O and V.
        record.item[1] = QStringLiteral("Author %1").arg(QChar('A' + (k * 7) % 26));
        record.item[2] = title;
        record.item[4] = QString::number(2000 + (k * 3) % 10);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
        ++k;
    }
    model.invalidate();
    return path;
}

void tst_ListView::showView(ListView& view, DataModel& model)
{
    // The view does not own the model. The tests declare the model before the view, so it is
    // destroyed after it.
    view.setModel(&model);
    // A view does not take ownership of its delegate either; the parent given here deletes it.
    view.setItemDelegate(new ListDelegate(&view));
    for (int c = 0; c < model.columnCount(); ++c) {
        // Columns that show no item have a negative item ID and are hidden. The widths matter to
        // the painting tests, which pick pixels by their distance from a cell's right edge.
        view.setColumnHidden(c, model.getItemID(c) < 0);
        view.setColumnWidth(c, c == 0 ? 50 : 120);
    }
    // Without antialiasing the glyphs are drawn in the exact pen colour.
    QFont font(QStringLiteral("Sans"), 10);
    font.setStyleStrategy(QFont::NoAntialias);
    view.setDisplayFont(font);
    view.resize(600, 300);
    view.show();
    // Cell rectangles and grabbed images are only dependable once the window is on screen and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// A point inside a cell, dx pixels from its right edge (where short texts leave room).
QPoint tst_ListView::cellPoint(ListView& view, int row, int column, int dx)
{
    // visualRect() counts from the viewport, but a grabbed image covers the whole widget with its
    // headers, hence the added viewport position.
    const QRect cell = view.visualRect(view.model()->index(row, column));
    return QPoint(cell.right() + dx, cell.center().y()) + view.viewport()->pos();
}

void tst_ListView::keys_data()
{
    // The signal name is compared with the five spies in keys(); a row whose name matches none of
    // them expects silence from all five. Each key is sent with row 1 of 0 to 3 current, so
    // rowAfter can show a step either way.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "delrecord" << 1;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "shiftselect"
                                << 2;
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "shiftselect" << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << "" << 2;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << "select" << 1;
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier) << "select" << 1;
    // A plain letter may start the item view's own keyboard search, so only the missing signals
    // are checked here, not the row.
    QTest::newRow("L") << int(Qt::Key_L) << 0 << "" << -2;
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << "writeNumber" << 1;
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << "find" << 1;
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "delrecord"
                                  << 1;
}

void tst_ListView::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, signal);
    QFETCH(int, rowAfter);
    DataModel model;
    QVERIFY(!createFile(model, { "a", "b", "c", "d" }).isEmpty());
    ListView view;
    showView(view, model);
    view.selectRow(1);
    // The spies are set up after selectRow(), so they count only what the key causes.
    QSignalSpy selectSpy(&view, &TableView::select);
    QSignalSpy shiftSpy(&view, &TableView::shiftselect);
    QSignalSpy deleteSpy(&view, &TableView::delrecord);
    QSignalSpy findSpy(&view, &TableView::find);
    QSignalSpy numberSpy(&view, &TableView::writeNumber);
    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(selectSpy.size(), signal == "select" ? 1 : 0);
    QCOMPARE(shiftSpy.size(), signal == "shiftselect" ? 1 : 0);
    QCOMPARE(deleteSpy.size(), signal == "delrecord" ? 1 : 0);
    QCOMPARE(findSpy.size(), signal == "find" ? 1 : 0);
    QCOMPARE(numberSpy.size(), signal == "writeNumber" ? 1 : 0);
    // The key still moves the current row as an item view does (-2: left to the view).
    if (rowAfter != -2)
        QCOMPARE(view.currentIndex().row(), rowAfter);
}

void tst_ListView::stepping()
{
    DataModel model;
    QVERIFY(!createFile(model, { "only" }).isEmpty());
    ListView view;
    showView(view, model);
    view.selectRow(0);
    // The view has a new-record row below the only record, yet stepping forward stays at 0: it
    // ends at the last record.
    view.goForward();
    QCOMPARE(view.currentIndex().row(), 0);
    view.goBackward();
    QCOMPARE(view.currentIndex().row(), 0);

    DataModel three;
    // The first model is still alive in the same folder, so this one needs a file name of its own.
    QVERIFY(!createFile(three, { "a", "b", "c" }, "three.ref").isEmpty());
    ListView list;
    showView(list, three);
    list.selectRow(0);
    list.goForward();
    list.goForward();
    QCOMPARE(list.currentIndex().row(), 2);
    list.goForward();
    QCOMPARE(list.currentIndex().row(), 2);
    list.goBackward();
    QCOMPARE(list.currentIndex().row(), 1);
}

// Column 3 shows the title. The loop ends at recordNumber() and so leaves out the new-record row.
static QStringList titlesInListOrder(DataModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.recordNumber(); ++row)
        titles << model.data(model.index(row, 3)).toString();
    return titles;
}

void tst_ListView::headerSorting()
{
    DataModel model;
    QVERIFY(!createFile(model, { "beta", "delta", "alpha", "gamma" }).isEmpty());
    ListView view;
    showView(view, model);
    QHeaderView* header = view.horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Ten pixels into the section keeps the click clear of the section's edge, where the header
    // would take it as the start of a resize.
    const QPoint title(header->sectionViewportPosition(3) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(titlesInListOrder(model), QStringList({ "alpha", "beta", "delta", "gamma" }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(titlesInListOrder(model), QStringList({ "gamma", "delta", "beta", "alpha" }));
    // The indicator starts descending on column 1, so a first click there sorts ascending.
    const QPoint author(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, author);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The descending title sort left the authors as V, H, A, O, so this check cannot pass unless
    // the click really sorted them.
    QStringList authors;
    for (int row = 0; row < 4; ++row)
        authors << model.data(model.index(row, 1)).toString();
    QStringList sorted = authors;
    sorted.sort();
    QCOMPARE(authors, sorted);
}

// Column 0 shows either list numbers or record IDs. List numbers are in order by definition, so
// sorting by them must change nothing; IDs can be sorted.
void tst_ListView::numberColumnSortsOnlyIds()
{
    DataModel model;
    QVERIFY(!createFile(model, { "a", "b", "c" }).isEmpty());
    QVERIFY(model.moveRecord(3, 1));
    ListView view;
    showView(view, model);
    QHeaderView* header = view.horizontalHeader();
    // startSort() is given a column but no direction, so the indicator is set to ascending
    // beforehand.
    header->setSortIndicator(0, Qt::AscendingOrder);
    view.startSort(0);
    QCOMPARE(model.physicalNumber(1), 3);

    QFile ini(Settings::programFilePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // In the INI form of QSettings a backslash separates nested groups, so this is the key
    // current/idDisplay. The file is closed before resetListItems(), so the text is on disk by
    // then.
    ini.write("[display]\ncurrent\\idDisplay=true\n");
    ini.close();
    model.resetListItems();
    view.startSort(0);
    // Record 3, moved to row 1 above, is back in row 3, and record 1 leads again.
    QCOMPARE(model.physicalNumber(1), 1);
    QCOMPARE(model.physicalNumber(3), 3);
}

void tst_ListView::dragThreshold()
{
    DataModel model;
    QVERIFY(!createFile(model, { "a", "b", "c" }).isEmpty());
    DragCountingView view;
    showView(view, model);
    const QPoint start = view.visualRect(model.index(1, 1)).center();
    // The distance depends on the platform, so both moves are measured from it: one pixel less
    // must do nothing, the exact distance must start the drag.
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    QCOMPARE(view.pressPosition, start);
    QCOMPARE(view.currentIndex().row(), 1);
    // Built by hand to state the buttons exactly: a move has no button of its own, while the left
    // one is reported as held. sendEvent() returns after the view has handled the event, so the
    // count can be read at once.
    QMouseEvent small(QEvent::MouseMove, start + QPoint(distance - 1, 0),
        view.viewport()->mapToGlobal(start + QPoint(distance - 1, 0)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &small);
    QCOMPARE(view.drags, 0);
    QMouseEvent far(QEvent::MouseMove, start + QPoint(distance, 0),
        view.viewport()->mapToGlobal(start + QPoint(distance, 0)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &far);
    QCOMPARE(view.drags, 1);
    // Ends the press first. The next move goes three times the distance, well past the threshold,
    // so only the missing button can hold the drag back.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start);
    // Without the left button held a move starts nothing.
    QMouseEvent hover(QEvent::MouseMove, start + QPoint(3 * distance, 0),
        view.viewport()->mapToGlobal(start + QPoint(3 * distance, 0)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &hover);
    QCOMPARE(view.drags, 1);
}

void tst_ListView::contextMenuSignal()
{
    // QSignalSpy can store a signal's argument only if its type is known to the meta-type system,
    // so this must come before the spy.
    qRegisterMetaType<QContextMenuEvent*>();
    ListView view;
    QSignalSpy spy(&view, &ListView::contextMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(view.viewport(), &event);
    QCOMPARE(spy.size(), 1);
}

void tst_ListView::displayFontFixesRows()
{
    ListView view;
    QFont font(QStringLiteral("Sans"), 14);
    view.setDisplayFont(font);
    // The expected sizes come from the same font, so they hold whichever typeface the machine puts
    // in for "Sans".
    const QFontMetrics metrics(font);
    QCOMPARE(view.fontPointSize, 14);
    QCOMPARE(view.averageCharWidth, metrics.averageCharWidth());
    QCOMPARE(view.numberHeaderWidth, metrics.horizontalAdvance(QStringLiteral(" Number ")));
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), metrics.lineSpacing());
    QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

void tst_ListView::paintingRows()
{
    DataModel model;
    QVERIFY(!createFile(model, { "a", "b", "c", "d" }).isEmpty());
    ListView view;
    showView(view, model);
    // The model counts from 1 and the view from 0: this selects record 2, shown in row 1, while
    // the next line makes row 2, that is record 3, the current one.
    model.select(2);
    view.selectRow(2);
    Settings::setPaintLine(true);
    // grab() paints the widget anew, so a setting changed just before it takes effect without an
    // update.
    QImage image = view.grab().toImage();
    // Rows 0 and 2 shaded; row 3 and the new-record row 4 are not.
    QCOMPARE(image.pixelColor(cellPoint(view, 0, 3)), shade);
    QCOMPARE(image.pixelColor(cellPoint(view, 3, 3)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(cellPoint(view, 4, 3)), QColor(Qt::white));
    // Record 2 (row 1) is selected: its item columns carry the mark, its number column
    // does not.
    QCOMPARE(image.pixelColor(cellPoint(view, 1, 2)), marking);
    QCOMPARE(image.pixelColor(cellPoint(view, 1, 3)), marking);
    QCOMPARE(image.pixelColor(cellPoint(view, 1, 0, -45)), QColor(Qt::white));
    // The current row (2) is shaded as an even row; without shading it is white.
    QCOMPARE(image.pixelColor(cellPoint(view, 2, 3)), shade);
    Settings::setPaintLine(false);
    image = view.grab().toImage();
    QCOMPARE(image.pixelColor(cellPoint(view, 0, 3)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(cellPoint(view, 2, 3)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(cellPoint(view, 1, 1)), marking);
}

void tst_ListView::paintingNumbers_data()
{
    // In a fresh file a record's ID equals its list number, so both data rows paint the same
    // digits and only the ink tells them apart.
    QTest::addColumn<bool>("ids");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("numbers") << false << numberInk;
    QTest::newRow("record IDs") << true << idInk;
}

// Pixels of a colour within a rectangle of an image.
static int countColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, so both loops include
    // them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

void tst_ListView::paintingNumbers()
{
    QFETCH(bool, ids);
    QFETCH(QColor, ink);
    if (ids) {
        QFile ini(Settings::programFilePath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[display]\ncurrent\\idDisplay=true\n");
    }
    DataModel model;
    QVERIFY(!createFile(model, { "a", "b", "c" }).isEmpty());
    // Makes the model take up the display setting written above before the view is shown.
    model.resetListItems();
    ListView view;
    showView(view, model);
    view.selectRow(1);
    Settings::setPaintLine(true);
    const QImage image = view.grab().toImage();
    const QPoint offset = view.viewport()->pos();
    // Moves the cell into the coordinates of the grabbed image, as cellPoint() does, and drops
    // four pixels at the right edge.
    auto numberCell = [&](int row) {
        return view.visualRect(model.index(row, 0)).translated(offset).adjusted(0, 0, -4, 0);
    };
    // Plain rows: number in its ink on white or on the shading.
    QVERIFY(countColour(image, numberCell(2), ink) > 0);
    QVERIFY(countColour(image, numberCell(2), shade) > 0);
    QVERIFY(countColour(image, numberCell(0), ink) > 0);
    // The current row shows its number inverted: white on the ink.
    QVERIFY(countColour(image, numberCell(1), ink) > 0);
    QVERIFY(countColour(image, numberCell(1), Qt::white) > 0);
    const QRect right = numberCell(1);
    // A strip two pixels wide at the right end of the cell. Ink found here points to a filled
    // background, which ink counted over the whole cell could not tell from the strokes of the
    // digits.
    const QRect behind(right.right() - 1, right.top() + 2, 2, right.height() - 4);
    QVERIFY(countColour(image, behind, ink) > 0);
    // The new-record row has no number.
    QCOMPARE(countColour(image, numberCell(3), ink), 0);
}

void tst_ListView::shortening_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits") << "Short" << 200 << true;
    QTest::newRow("too long") << QString(60, QLatin1Char('x')) << 120 << false;
    QTest::newRow("wide letters") << QString(30, QLatin1Char('W')) << 100 << false;
    QTest::newRow("kana") << QString(30, QChar(0x3042)) << 100 << false;
    // At width 10 the limit used below is 10 - 21 = -11, which no text stays under; the first
    // character is still kept, giving "S..".
    QTest::newRow("narrow column") << "Some title" << 10 << false;
}

void tst_ListView::shortening()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, whole);
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 10));
    const QString shown = ListDelegate::shortened(text, metrics, width);
    if (whole) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY(shown.endsWith(QStringLiteral("..")));
    const QString kept = shown.chopped(2);
    QVERIFY(text.startsWith(kept));
    QVERIFY(kept.size() < text.size());
    // The kept beginning reaches the limit only with its last character.
    const int limit = width - 21;
    // If k is the first length whose width reaches the limit, k + 1 characters are kept, so two
    // fewer, k - 1, must still be below it. At width 120 the limit is 99: with letters of 7 pixels
    // 14 take 98, 15 take 105, and 16 are kept.
    if (kept.size() > 1)
        QVERIFY(metrics.horizontalAdvance(kept.left(kept.size() - 2)) < qMax(limit, 1));
}

namespace
{

// The shortening as it was first written: a linear walk from an estimate, measuring the
// whole beginning at every step. The painted text must stay the same.
QString walkedShortening(const QString& text, const QFontMetrics& metrics, int width)
{
    // The text may fill all but one pixel of the width; beyond that, the cut is made at 21 less
    // than the width, which leaves room for the two dots.
    if (metrics.horizontalAdvance(text) <= width - 1)
        return text;
    const int limit = width - 21;
    const int length = int(text.size());
    // At least 1, since the next line divides by it.
    const int wide = qMax(1, metrics.horizontalAdvance(QLatin1Char('W')));
    // The estimate comes from the whole text's width, not the column's, so for a long text in a
    // narrow column it starts far past the cut.
    int k = qMin(length, metrics.horizontalAdvance(text) / wide);
    // Steps back until one character fewer is below the limit, then the second loop steps forward
    // until the limit is reached. Whichever side the estimate was on, k ends as the shortest
    // beginning that reaches the limit, or as the whole length.
    while (k > 0 && metrics.horizontalAdvance(text.left(k - 1)) >= limit)
        --k;
    while (k < length && metrics.horizontalAdvance(text.left(k)) < limit)
        ++k;
    int shown = qMin(length, k + 1);
    // A character outside the basic plane takes two QChars. If the cut falls between them, the
    // second is taken along so that the pair is not split.
    if (shown < length && text.at(shown - 1).isHighSurrogate())
        ++shown;
    return text.left(shown) + QStringLiteral("..");
}

// Appends whole copies and cuts to the length in QChars. The part must not be empty, or the loop
// would not end.
QString repeated(const QString& part, int length)
{
    QString text;
    while (text.size() < length)
        text += part;
    return text.left(length);
}

} // namespace

void tst_ListView::shorteningAsBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    const QString latin = repeated(QStringLiteral("Growth of cells in culture, "), 400);
    const QString kana = repeated(QString(QChar(0x3042)) + QChar(0x30AB) + QChar(0x6F22), 300);
    const QString mixed = repeated(QStringLiteral("iiii WWWW ") + QChar(0x3042), 300);
    // Two characters of two QChars each and an "a" make 5, so 200 is 40 whole groups and the text
    // does not itself end in half a pair.
    const QString pairs = repeated(QString::fromUcs4(U"\U00020B9F\U0001F600a"), 200);
    // The widths 21 and 22 put the limit at 0 and 1, and the smaller ones below zero. The empty
    // text changes too: at width 0 even 0 pixels exceed -1, so the result is just "..", while from
    // 10 up it stays empty.
    for (int width : { -5, 0, 10, 21, 22, 60, 150, 400 }) {
        QTest::addRow("empty %d", width) << QString() << width;
        QTest::addRow("latin %d", width) << latin << width;
        QTest::addRow("kana %d", width) << kana << width;
        QTest::addRow("mixed %d", width) << mixed << width;
        QTest::addRow("pairs %d", width) << pairs << width;
        QTest::addRow("short %d", width) << QStringLiteral("Cell") << width;
        QTest::addRow("narrow %d", width) << QString(300, QLatin1Char('i')) << width;
    }
}

void tst_ListView::shorteningAsBefore()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    // Both functions measure with the same metrics, so the comparison does not depend on the fonts
    // installed.
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 10));
    QCOMPARE(ListDelegate::shortened(text, metrics, width), walkedShortening(text, metrics, width));
}

void tst_ListView::shorteningLongTextMeasuresLittle_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 40;
    QTest::newRow("usual") << 300;
    QTest::newRow("wide") << 1200;
}

// A 5,000-character comment costs a handful of measurements of short beginnings.
void tst_ListView::shorteningLongTextMeasuresLittle()
{
    QFETCH(int, width);
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 10));
    const QString text = repeated(QStringLiteral("Comment on the method and its results. "), 5000);
    int measured = 0;
    qsizetype longest = 0;
    // This overload takes the measuring as a function, so the calls and the longest text measured
    // can be recorded. The reference walk below uses the metrics directly and adds nothing to the
    // counts.
    const QString shown = ListDelegate::shortened(text, width, [&](const QString& part) {
        ++measured;
        longest = qMax(longest, part.size());
        return metrics.horizontalAdvance(part);
    });
    QCOMPARE(shown, walkedShortening(text, metrics, width));
    // Both bounds are needed: few calls would still be slow if each measured all 5000 characters,
    // and so would many calls on short beginnings.
    QVERIFY2(measured <= 20, qPrintable(QString::number(measured)));
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
}

VORN_TEST_MAIN(tst_ListView)
#include "tst_listview.moc"
