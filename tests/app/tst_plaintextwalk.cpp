#include "datamodel.h"
#include "fixturesyncs.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "messages.h"
#include "openwatch.h"
#include "plaintext.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>
#include <memory>

// Text from outside (a set's file name, an item, a settings value) shown in a message box, a
// label, a tool tip, a progress or input dialog is shown as the characters it holds: a widget
// that guessed rich text would load what an <img src=...> names (a named pipe hangs the
// program, /dev/zero reads until memory runs out). The walk finds the dialogs from the menus
// and shows every message box the commands ask for as the seam builds it.
class tst_PlainTextWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void seams_data();
    void seams();
    void linkViewer();
    void menuWalk();

private:
    // Builds and paints the box the seam shows for a request; notes a guessed format.
    QMessageBox::StandardButton showReal(const Messages::Request& request);
    // Every label of the widget chooses its format, none showing outside text as rich text;
    // no tool tip holds a tag.
    void checkWidget(QWidget* widget, const QString& name);

    QTemporaryDir folder;
    std::unique_ptr<OpenWatch> watch;
    QString fragment;
    QStringList wrong;
    int hostileShown = 0;
};

namespace
{

const QString hostileMarkup = QStringLiteral("<img src=\"PIPE\">");

// The toolkit's own dialogs, with its own texts; a box shown, not built by the seam (the
// seam's are built and checked in showReal), is the toolkit's About Qt.
bool isToolkitChooser(QWidget* widget)
{
    for (const char* name : { "QFileDialog", "QPrintDialog", "QPageSetupDialog", "QColorDialog",
             "QFontDialog", "QMessageBox" }) {
        if (widget->inherits(name))
            return true;
    }
    return false;
}

class PlainWalker : public DialogWatcher
{
public:
    explicit PlainWalker(std::function<void(QWidget*, const QString&)> checker)
        : DialogWatcher(2)
        , checker(std::move(checker))
    {
    }

protected:
    void check(QPointer<QDialog> shown) override
    {
        if (!isToolkitChooser(shown.data()))
            checker(shown.data(), QString::fromLatin1(shown->metaObject()->className()));
        if (!shown.isNull() && shown->isVisible())
            shown->reject();
    }

private:
    std::function<void(QWidget*, const QString&)> checker;
};

} // namespace

void tst_PlainTextWalk::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    installWalkSeams();
}

void tst_PlainTextWalk::cleanupTestCase()
{
    removeWalkSeams();
}

void tst_PlainTextWalk::init()
{
    watch = std::make_unique<OpenWatch>();
    QVERIFY(watch->ready());
    fragment = watch->pipe;
    wrong.clear();
    hostileShown = 0;
    Messages::setHandler([this](const Messages::Request& request) { return showReal(request); });
}

QMessageBox::StandardButton tst_PlainTextWalk::showReal(const Messages::Request& request)
{
    const std::unique_ptr<QMessageBox> box = Messages::box(nullptr, request);
    checkWidget(box.get(), QStringLiteral("message box \"%1\"").arg(request.title));
    if (request.text.contains(fragment) || request.text.contains(QLatin1String("&#47;")))
        ++hostileShown;
    return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
}

void tst_PlainTextWalk::checkWidget(QWidget* widget, const QString& name)
{
    const auto labels = widget->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        const bool outside = label->text().contains(fragment)
            || label->text().contains(QLatin1String("&#47;"));
        hostileShown += outside ? 1 : 0;
        // A label of a picture alone (the box's icon) shows no text.
        if (label->textFormat() == Qt::AutoText && !label->text().isEmpty())
            wrong << name + QStringLiteral(": label %1 leaves its format to a guess: %2")
                                .arg(label->objectName(), label->text().left(80));
        else if (outside && label->textFormat() != Qt::PlainText)
            wrong << name + QStringLiteral(": label %1 shows outside text as rich text")
                                .arg(label->objectName());
    }
    auto widgets = widget->findChildren<QWidget*>();
    widgets << widget;
    for (QWidget* child : std::as_const(widgets)) {
        if (child->toolTip().contains(QLatin1String("<img")))
            wrong << name + QStringLiteral(": the tool tip of %1 holds a tag").arg(child->objectName());
    }
    const auto views = widget->findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        const QAbstractItemModel* model = view->model();
        if (model == nullptr)
            continue;
        for (int row = 0; row < qMin(model->rowCount(), 200); ++row) {
            for (int column = 0; column < qMin(model->columnCount(), 20); ++column) {
                const QString tip = model->index(row, column).data(Qt::ToolTipRole).toString();
                if (tip.contains(QLatin1String("<img")))
                    wrong << name + QStringLiteral(": an item's tool tip holds a tag");
            }
        }
    }
    // Painting lays the texts out, where a guessed image would be loaded.
    widget->grab();
    if (watch->opened())
        wrong << name + QStringLiteral(": a file an outside text names was opened");
}

void tst_PlainTextWalk::seams_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("slashed");
    const QList<QPair<QString, bool>> markups { { hostileMarkup, false },
        { hostileMarkup, true }, { QStringLiteral("<img src=\"/dev/zero\">"), false },
        { QStringLiteral("<img src=\"FILE\"> and more"), false } };
    for (const char* shown : { "information", "warning", "critical", "question", "long message",
             "label", "progress dialog", "input dialog", "tool tip" }) {
        for (const auto& [markup, slashed] : markups)
            QTest::addRow("%s %s%s", shown, qPrintable(markup), slashed ? " slashed" : "")
                << QString::fromLatin1(shown) << markup << slashed;
    }
}

void tst_PlainTextWalk::seams()
{
    QFETCH(QString, shown);
    QFETCH(QString, markup);
    QFETCH(bool, slashed);
    // As a message names a file: the first line is the outside text.
    QString text = watch->markup(markup, slashed) + QStringLiteral("\nhas not been opened.");
    if (shown == QLatin1String("long message"))
        text += QStringLiteral("\nline").repeated(400);
    QString plainShown;
    if (shown == QLatin1String("tool tip")) {
        QLabel owner(QStringLiteral("owner"));
        owner.setToolTip(plainToolTip(text));
        owner.show();
        QToolTip::showText(owner.mapToGlobal(QPoint(2, 2)), owner.toolTip(), &owner);
        QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        }
        QVERIFY(tip != nullptr);
        tip->grab();
        QTextDocument document;
        document.setHtml(tip->text());
        plainShown = document.toPlainText();
        QToolTip::hideText();
        // Line ends are white space in a tool tip.
        QCOMPARE(plainShown.simplified(), text.simplified());
        QVERIFY2(!watch->opened(), "the tool tip opened a file its text names");
        return;
    }
    if (shown == QLatin1String("label")) {
        std::unique_ptr<QLabel> label(plainLabel(text));
        checkWidget(label.get(), shown);
        plainShown = label->text();
    } else if (shown == QLatin1String("progress dialog")) {
        QProgressDialog dialog;
        makePlain(&dialog);
        dialog.setLabelText(text);
        checkWidget(&dialog, shown);
        plainShown = dialog.labelText();
    } else if (shown == QLatin1String("input dialog")) {
        // As the text input seam builds it.
        QInputDialog dialog;
        dialog.setLabelText(QString());
        makePlain(&dialog);
        dialog.setLabelText(text);
        checkWidget(&dialog, shown);
        plainShown = dialog.labelText();
    } else {
        const Messages::Kind kind = shown == QLatin1String("warning") ? Messages::Warning
            : shown == QLatin1String("critical")                     ? Messages::Critical
            : shown == QLatin1String("question")                     ? Messages::Question
                                                                      : Messages::Information;
        const std::unique_ptr<QMessageBox> box = Messages::box(
            nullptr, { kind, QStringLiteral("Title"), text, QMessageBox::Ok, QMessageBox::Ok });
        if (shown == QLatin1String("long message"))
            QVERIFY(box->findChild<QScrollArea*>(QStringLiteral("vorn_msgbox_scroll")) != nullptr);
        checkWidget(box.get(), shown);
        plainShown = box->text();
    }
    QCOMPARE(plainShown, text);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// A Memo line from a received record or an import names no file the viewer finds: the
// message naming it shows it as written.
void tst_PlainTextWalk::linkViewer()
{
    const QString associated = folder.filePath(QStringLiteral("papers"));
    QVERIFY(QDir().mkpath(associated + QStringLiteral("/link")));
    ShowLinkDialog dialog;
    QString base = QStringLiteral("papers");
    QString where = associated;
    const QString line = watch->markup(hostileMarkup);
    QString memo = QStringLiteral("Link:") + line;
    dialog.start(where, base, 1, memo);
    checkWidget(&dialog, QStringLiteral("ShowLinkDialog"));
    hostileShown = 0;
    QCOMPARE(dialog.showLinkedItems({ line }), 0);
    QVERIFY2(hostileShown > 0, "the viewer did not name the line it could not find");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// Every dialog of the menus over a set whose file name, items and settings hold markup.
void tst_PlainTextWalk::menuWalk()
{
    const QString name = watch->markup(hostileMarkup, true);
    QString path = folder.filePath(name + QStringLiteral(".ref"));
    const QString markup = watch->markup(hostileMarkup);
    {
        const FixtureSyncs quick;
        DataModel model;
        path = model.setDatabaseFileNames(path);
        QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
        model.initializeDatabase();
        for (int i = 0; i < 6; ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            const int n = model.recordNumber() + 1;
            QCOMPARE(model.getRecord(n, &record), 0);
            record.item[1] = QStringLiteral("Lee%1 B; ").arg(i) + markup;
            record.item[2] = QStringLiteral("Title ") + markup;
            record.item[3] = QStringLiteral("J Test 1:%1-9").arg(i + 1);
            record.item[4] = QStringLiteral("2001");
            record.item[5] = markup + QStringLiteral("; keyword");
            record.item[6] = markup;
            record.item[8] = QStringLiteral("EJ");
            record.item[10] = markup;
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(n, &record), 1);
        }
        model.closeDatabase();
    }
    Settings().write(QStringLiteral("export"), QStringLiteral("directory"), markup);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.show();
    checkWidget(&window, QStringLiteral("main window"));
    PlainWalker walker([this](QWidget* shown, const QString& name) { checkWidget(shown, name); });
    for (const QPointer<QAction>& entry : dialogEntries(window.menuBar())) {
        offerEveryCommand(window);
        if (!entry.isNull())
            openMenusOf(entry);
        if (entry.isNull() || !entry->isEnabled())
            continue;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            top->close();
    }
    const QString seen = walker.seen.join(QLatin1Char(' '));
    QVERIFY2(walker.seen.size() >= 30, qPrintable(seen));
    QVERIFY2(hostileShown > 0, "no dialog or message showed the outside text");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(!watch->opened());
}

VORN_TEST_MAIN(tst_PlainTextWalk)
#include "tst_plaintextwalk.moc"
