#include "checkduplicationdialog.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listformatdialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "receiverecorddialog.h"
#include "recordview.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "tableview.h"
#include "testsupport.h"
#include "textimportdialog.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <memory>

// A damaged display font in the settings file (a size the font dialog never offers) reaches
// no pane that shows records: the main list, every window the menus open and the record
// panes of the dialogs those windows open each take the default instead.
namespace
{
// The damaged values, as the settings file may hold them after a hand edit or another
// program, and the size each would give.
struct Damage {
    const char* name;
    QVariant stored;
    qreal size;
};

QList<Damage> damages()
{
    return { { "5000 points as text", QStringLiteral("Arial,5000,-1,5,400,0,0,0,0,0"), 5000 },
        { "half a point as text", QStringLiteral("Arial,0.5,-1,5,400,0,0,0,0,0"), 0.5 },
        { "200 points as a font", QFont(QStringLiteral("Arial"), 200), 200 },
        { "7 points as a font", QFont(QStringLiteral("Arial"), 7), 7 },
        { "17 points as text", QStringLiteral("Arial,17"), 17 } };
}

// Widgets of window whose font has the damaged size, by class and name.
QStringList damagedWidgets(QWidget* window, qreal size)
{
    QStringList found;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (qFuzzyCompare(widget->font().pointSizeF(), size))
            found << QStringLiteral("%1 %2 in %3")
                         .arg(QString::fromLatin1(widget->metaObject()->className()),
                             widget->objectName(),
                             QString::fromLatin1(window->metaObject()->className()));
    }
    return found;
}

// Looks at every dialog a walk shows, then closes it.
class FontWatcher : public DialogWatcher
{
public:
    explicit FontWatcher(qreal size)
        : DialogWatcher(2)
        , size(size)
    {
    }
    qreal size;

    int look(QDialog& dialog)
    {
        seen << QString::fromLatin1(dialog.metaObject()->className());
        wrong << damagedWidgets(&dialog, size);
        dialog.reject();
        return QDialog::Rejected;
    }

protected:
    void check(QPointer<QDialog> shown) override
    {
        wrong << damagedWidgets(shown.data(), size);
        if (!shown.isNull())
            shown->reject();
    }
};
} // namespace

class tst_DisplayFontWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void menuWindows_data();
    void menuWindows();
    void recordPanes_data();
    void recordPanes();

private:
    void store(const QString& key, const QVariant& value);

    QTemporaryDir folder;
    int made = 0;
};

void tst_DisplayFontWalk::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    installWalkSeams();
}

void tst_DisplayFontWalk::cleanupTestCase()
{
    removeWalkSeams();
}

void tst_DisplayFontWalk::cleanup()
{
    DialogRunner::setRunner(nullptr);
}

void tst_DisplayFontWalk::store(const QString& key, const QVariant& value)
{
    Settings settings;
    settings.setValue(key, value);
    settings.sync();
}

void tst_DisplayFontWalk::menuWindows_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qreal>("size");
    for (const Damage& damage : damages())
        QTest::newRow(damage.name) << damage.stored << damage.size;
}

// The main list, the record editor and every window the menus open.
void tst_DisplayFontWalk::menuWindows()
{
    QFETCH(QVariant, stored);
    QFETCH(qreal, size);
    store(QStringLiteral("display/commonFont"), stored);
    QString path
        = createListedDataFile(folder.filePath(QStringLiteral("walk%1.ref").arg(++made)), 3);
    QVERIFY(!path.isEmpty());
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rowActivated(window.recordModel()->index(0, 1));
    QStringList wrong = damagedWidgets(&window, size);
    if (window.recordEditor() != nullptr)
        wrong << damagedWidgets(window.recordEditor(), size);
    QCOMPARE(window.recordList()->font().pointSize(), 14);

    FontWatcher watcher(size);
    DialogRunner::setRunner([&watcher](QDialog& dialog) { return watcher.look(dialog); });
    for (const QPointer<QAction>& entry : dialogEntries(window.menuBar())) {
        if (entry.isNull() || !entry->isEnabled())
            continue;
        entry->trigger();
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != &window && top != window.recordEditor())
                wrong << damagedWidgets(top, size);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
                top->close();
        }
    }
    wrong << watcher.wrong;
    wrong.removeDuplicates();
    QVERIFY2(watcher.seen.size() >= 10, qPrintable(watcher.seen.join(QLatin1Char(' '))));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void tst_DisplayFontWalk::recordPanes_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("points");
    const char* panes[] = { "CheckDuplicationDialog", "ReceiveRecordDialog", "TextImportDialog",
        "ListFormatDialog", "SampleFormatDialog" };
    for (int pane = 0; pane < 5; ++pane) {
        for (const Damage& damage : damages())
            QTest::addRow("%s, %s", panes[pane], damage.name) << pane << damage.stored << 14;
        QTest::addRow("%s, a readable font", panes[pane])
            << pane << QVariant(QFont(QStringLiteral("Arial"), 11)) << 11;
    }
}

// The record panes of the dialogs that other windows open, each built as its caller builds
// it: each shows the stored font where it is one the font dialog offers, else the default.
void tst_DisplayFontWalk::recordPanes()
{
    QFETCH(int, pane);
    QFETCH(QVariant, stored);
    QFETCH(int, points);
    // A sample set keeps a font of its own, read through the same check.
    store(pane == 4 ? QStringLiteral("listFormat/display/commonFont")
                    : QStringLiteral("display/commonFont"),
        stored);
    const QString file
        = createListedDataFile(folder.filePath(QStringLiteral("pane%1.ref").arg(++made)), 3);
    DataModel model;
    model.setDatabaseFileNames(file);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    std::unique_ptr<QDialog> shown;
    QList<QTextEdit*> edits;
    QString none;
    tagPlugin plugin;
    tagListFormat format;
    switch (pane) {
    case 0: {
        auto* d = new CheckDuplicationDialog(&model);
        edits = { d->oldEdit, d->newEdit };
        shown.reset(d);
        break;
    }
    case 1: {
        auto* d = new ReceiveRecordDialog(&model);
        edits = { d->recordEdit, d->verifyEdit };
        shown.reset(d);
        break;
    }
    case 2: {
        auto* d = new TextImportDialog(
            &model, none, &plugin, TextImportDialog::TransferText, false, nullptr);
        edits = { d->recordEdit, d->verifyEdit };
        shown.reset(d);
        break;
    }
    case 3: {
        auto* d = new ListFormatDialog(&model);
        d->startListFormat(1, true);
        edits = { d->previewEdit, d->exceptionPreviewEdit };
        shown.reset(d);
        break;
    }
    case 4: {
        format = *ListFormatDialog::activeFormat();
        auto* d = new SampleFormatDialog(&model, &format, QStringLiteral("listFormat"));
        edits = { d->textEdit_1, d->textEdit_2, d->textEdit_3, d->textEdit_4, d->textEdit_5 };
        shown.reset(d);
        break;
    }
    }
    QVERIFY(shown);
    for (QTextEdit* edit : edits)
        QCOMPARE(edit->font().pointSize(), points);
    model.closeDatabase();
}

VORN_TEST_MAIN(tst_DisplayFontWalk)
#include "tst_displayfontwalk.moc"
