#include "authorformatdialog.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "desktop.h"
#include "exportdialog.h"
#include "filechooser.h"
#include "getwritefiledialog.h"
#include "guidedfinddialog.h"
#include "lineedit.h"
#include "listformatdialog.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "messages.h"
#include "multifilefinddialog.h"
#include "printchooser.h"
#include "printformatdialog.h"
#include "recordview.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textinput.h"
#include "transferformatdialog.h"
#include "windowgeometry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCommandLinkButton>
#include <QDockWidget>
#include <QFontDialog>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// Every dialog and the main window fit a screen of 800 by 600 pixels (the test screen) and
// one of 683 by 512 (1024 by 768 at 150%): content taller than that scrolls, and the
// buttons stay reachable.
class tst_SmallScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogsFit_data();
    void dialogsFit();
    void tallDialogScrolls();
    void menuDialogsFit_data();
    void menuDialogsFit();
    void mainWindowWithEditorFits();
    void grownFindStaysOnScreen_data();
    void grownFindStaysOnScreen();
    void toolkitDialogsFit_data();
    void toolkitDialogsFit();
    void grownFindKeepsTheKeyboard();
    void longMessagesFit_data();
    void longMessagesFit();
    void messagesNearTheLimitFit_data();
    void messagesNearTheLimitFit();

private:
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<DataModel> model;
};

namespace
{
QSize smallestSize(QWidget* widget)
{
    if (widget->layout() != nullptr)
        widget->layout()->activate();
    return widget->minimumSize().expandedTo(widget->minimumSizeHint());
}

bool fits(const QSize& size, const QRect& area)
{
    return size.width() <= area.width() && size.height() <= area.height();
}

// The buttons of a shown dialog that the user cannot reach: outside the area, or outside
// the dialog without a scroll area to bring them into view.
QStringList unreachableButtons(QWidget* dialog, const QRect& area)
{
    QStringList lost;
    const QRect window(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    if (!area.contains(window))
        lost << QStringLiteral("%1 at %2,%3 %4 x %5 outside the screen")
                    .arg(QString::fromLatin1(dialog->metaObject()->className()))
                    .arg(window.x())
                    .arg(window.y())
                    .arg(window.width())
                    .arg(window.height());
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(dialog) || button->window() != dialog)
            continue;
        bool scrolled = false;
        for (QWidget* up = button->parentWidget(); up != nullptr && up != dialog;
             up = up->parentWidget())
            scrolled = scrolled || qobject_cast<QScrollArea*>(up) != nullptr;
        const QRect place(button->mapTo(dialog, QPoint(0, 0)), button->size());
        if (!scrolled && !QRect(QPoint(0, 0), dialog->size()).contains(place))
            lost << QStringLiteral("%1: button \"%2\" at %3,%4")
                        .arg(QString::fromLatin1(dialog->metaObject()->className()), button->text())
                        .arg(place.x())
                        .arg(place.y());
    }
    return lost;
}

// Whether a shown message box lets the user read its whole text: in the toolkit's label,
// laid out at its full height, or in a label that scrolls.
QString shownText(QMessageBox* box)
{
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() != box->text() || !label->isVisibleTo(box))
            continue;
        for (QWidget* up = label->parentWidget(); up != nullptr && up != box;
             up = up->parentWidget()) {
            if (qobject_cast<QScrollArea*>(up) != nullptr)
                return QStringLiteral("scrolled");
        }
        const bool whole = label->height() >= label->heightForWidth(label->width())
            && label->width() >= label->minimumSizeHint().width();
        return whole ? QStringLiteral("whole") : QStringLiteral("cut");
    }
    return QStringLiteral("not shown");
}

// Checks each dialog once it is shown (after it was fitted) and closes it, so a command
// that runs a dialog returns.
class DialogCloser : public QObject
{
public:
    explicit DialogCloser(const QRect& screen)
        : area(screen)
    {
        qApp->installEventFilter(this);
    }
    ~DialogCloser() override { qApp->removeEventFilter(this); }

    QStringList seen;
    QStringList lost;
    QList<QSize> sizes;
    // How a message box shows its text: whole or cut, in its own label or scrolled.
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || !dialog->isWindow())
            return false;
        QPointer<QDialog> shown(dialog);
        // After the events the showing posts (the toolkit's dialogs are placed by them).
        QTimer::singleShot(0, this,
            [this, shown]() { QTimer::singleShot(0, this, [this, shown]() { check(shown); }); });
        return false;
    }

private:
    void check(QPointer<QDialog> shown)
    {
        if (shown.isNull() || !shown->isVisible())
            return;
        seen << QString::fromLatin1(shown->metaObject()->className());
        lost << unreachableButtons(shown.data(), area);
        sizes << shown->size();
        if (auto* box = qobject_cast<QMessageBox*>(shown.data()))
            texts << shownText(box);
        shown->reject();
        if (!shown.isNull() && shown->isVisible())
            shown->close();
    }

    QRect area;
};
} // namespace

void tst_SmallScreen::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    installWalkSeams();
    fitDialogsToScreen();
    path = createListedDataFile(folder.filePath("small.ref"), 3);
    model = std::make_unique<DataModel>();
    model->setDatabaseFileNames(path);
    QCOMPARE(model->openDatabase(QIODevice::ReadOnly), 0);
    model->initializeDatabase();
}

void tst_SmallScreen::cleanupTestCase()
{
    model.reset();
    removeWalkSeams();
    setAvailableScreenArea(QRect());
}

void tst_SmallScreen::dialogsFit_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QRect>("area");
    const QList<QPair<const char*, QRect>> screens { { "800x600", QRect(0, 0, 800, 600) },
        { "683x512", QRect(0, 0, 683, 512) } };
    for (const auto& screen : screens) {
        auto row = [&screen](const char* name, int dialog) {
            QTest::addRow("%s, %s", name, screen.first) << dialog << screen.second;
        };
        row("Format for reference list", 0);
        row("Format for printing", 1);
        row("Data export", 2);
        row("Write-file chooser", 3);
        row("Transfer format", 4);
        row("Rich text fonts", 5);
        row("Author format", 6);
        row("Format for reference list from Export", 7);
    }
}

void tst_SmallScreen::dialogsFit()
{
    QFETCH(int, dialog);
    QFETCH(QRect, area);
    setAvailableScreenArea(area);
    QString settingsFolder = folder.filePath(".vorn");
    QString start = folder.path();
    QString caption = QStringLiteral("Enter the export file name");
    QStringList types { QStringLiteral("Text file (*.txt)") };
    std::unique_ptr<QDialog> shown;
    switch (dialog) {
    case 0: {
        auto* d = new ListFormatDialog(model.get());
        d->startListFormat(1, true);
        shown.reset(d);
        break;
    }
    case 1:
        shown.reset(new PrintFormatDialog(model.get(), 1));
        break;
    case 2:
        shown.reset(new ExportDialog(model.get(), settingsFolder, 1, false));
        break;
    case 3:
        shown.reset(new GetWriteFileDialog(start, caption, types, 0, 0));
        break;
    case 4:
        shown.reset(new TransferFormatDialog(model.get(), 0, false));
        break;
    case 5:
        shown.reset(new RichTextFontDialog);
        break;
    case 6:
        shown.reset(new AuthorFormatDialog(model.get()));
        break;
    case 7: {
        auto* d = new ListFormatDialog(model.get());
        d->startOutputFormat(1, true, settingsFolder, QString(), QString());
        shown.reset(d);
        break;
    }
    }
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QSize smallest = smallestSize(shown.get());
    QVERIFY2(fits(smallest, area),
        qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    QVERIFY2(fits(shown->size(), area),
        qPrintable(QStringLiteral("%1 x %2").arg(shown->width()).arg(shown->height())));
    const QStringList lost = unreachableButtons(shown.get(), area);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
    shown.reset();
    setAvailableScreenArea(QRect());
}

void tst_SmallScreen::menuDialogsFit_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("800x600") << QRect(0, 0, 800, 600);
    QTest::newRow("683x512") << QRect(0, 0, 683, 512);
    QTest::newRow("533x400") << QRect(0, 0, 533, 400);
}

// Every entry of every menu of a window with an open data file is chosen; each dialog it
// opens is fitted to the screen, with every button reachable, and closed again.
void tst_SmallScreen::menuDialogsFit()
{
    QFETCH(QRect, area);
    setAvailableScreenArea(area);
    const QString own
        = createListedDataFile(folder.filePath(QStringLiteral("menus%1.ref").arg(area.width())), 6);
    MainWindow window(0, false, true);
    QString file = own;
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rowActivated(window.recordModel()->index(0, 1));
    offerEveryCommand(window);

    QList<QPointer<QAction>> entries;
    for (QAction* top : window.menuBar()->actions()) {
        if (top->menu() == nullptr)
            continue;
        for (QAction* entry : top->menu()->actions()) {
            // Leaving, and the recent files that would open another data file, are not
            // dialogs.
            if (entry->isSeparator() || entry->menu() != nullptr || !entry->isVisible()
                || entry->text() == QLatin1String("E&xit") || !entry->data().toString().isEmpty())
                continue;
            entries << entry;
        }
    }
    QVERIFY(entries.size() > 40);
    DialogCloser closer(area);
    for (const QPointer<QAction>& entry : std::as_const(entries)) {
        offerEveryCommand(window);
        if (!entry.isNull())
            openMenusOf(entry);
        if (entry.isNull() || !entry->isEnabled())
            continue;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible())
            top->close();
    }
    const QString seen = closer.seen.join(QLatin1Char(' '));
    QVERIFY2(closer.seen.size() >= 35, qPrintable(seen));
    for (const char* name : { "ExportDialog", "PrintFormatDialog", "GuidedFindDialog",
             "ReplaceDialog", "MoveFieldDialog", "EnterFieldDialog", "SelectRecordDialog",
             "MakeRefDialog", "SortDialog" })
        QVERIFY2(closer.seen.contains(QLatin1String(name)), qPrintable(seen));
    QVERIFY2(closer.lost.isEmpty(), qPrintable(closer.lost.join(QLatin1Char('\n'))));
    setAvailableScreenArea(QRect());
}

// A dialog laid out taller than the screen gets a scroll area round its content, with all
// of its buttons inside; a dialog that fits stays as it is.
void tst_SmallScreen::tallDialogScrolls()
{
    QDialog tall;
    auto* layout = new QVBoxLayout(&tall);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* block = new QWidget;
    block->setMinimumSize(300, 900);
    layout->addWidget(block);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(ok);
    QVERIFY(scrollWhenTooLarge(&tall, QRect(0, 0, 800, 600)));
    auto* scroll = tall.findChild<QScrollArea*>();
    QVERIFY(scroll != nullptr);
    QVERIFY(scroll->widget()->isAncestorOf(ok));
    QVERIFY(fits(smallestSize(&tall), QRect(0, 0, 800, 600)));
    QVERIFY(tall.height() <= 600);

    QDialog small;
    auto* smallLayout = new QVBoxLayout(&small);
    smallLayout->addWidget(new QPushButton(QStringLiteral("OK")));
    QVERIFY(!scrollWhenTooLarge(&small, QRect(0, 0, 800, 600)));
    QVERIFY(small.findChild<QScrollArea*>() == nullptr);
}

// The editor docked under the list does not make the window taller than the screen.
void tst_SmallScreen::mainWindowWithEditorFits()
{
    const QString own = createListedDataFile(folder.filePath("window.ref"), 3);
    MainWindow window(0, false, true);
    QString file = own;
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.newRecord();
    QVERIFY(window.recordEditor() != nullptr);
    QCoreApplication::processEvents();
    const QRect area = availableScreenArea();
    const QSize smallest = smallestSize(&window);
    QVERIFY2(fits(smallest, QRect(0, 0, 800, 600)),
        qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    QVERIFY2(fits(window.frameGeometry().size(), area),
        qPrintable(QStringLiteral("%1 x %2")
                       .arg(window.frameGeometry().width())
                       .arg(window.frameGeometry().height())));
}

void tst_SmallScreen::grownFindStaysOnScreen_data()
{
    QTest::addColumn<bool>("multiFile");
    QTest::addColumn<QRect>("area");
    QTest::newRow("find, 800x600") << false << QRect(0, 0, 800, 600);
    QTest::newRow("find, 683x512") << false << QRect(0, 0, 683, 512);
    QTest::newRow("multi-file find, 800x600") << true << QRect(0, 0, 800, 600);
    QTest::newRow("multi-file find, 683x512") << true << QRect(0, 0, 683, 512);
    QTest::newRow("find, 533x400") << false << QRect(0, 0, 533, 400);
    QTest::newRow("multi-file find, 533x400") << true << QRect(0, 0, 533, 400);
}

namespace
{
// A find dialog with its first command typed and the second asked for.
template <typename Dialog> void growFind(Dialog& dialog)
{
    dialog.command1Edit->setText(QStringLiteral("smith"));
    QVERIFY(dialog.moreButton->isEnabled());
    dialog.moreButton->click();
    QVERIFY(dialog.moreGroupBox->isVisibleTo(&dialog));
}
} // namespace

// The find dialog grows by its second command when the user asks for it: it is fitted
// again, so that it stays inside the screen with its buttons reachable.
void tst_SmallScreen::grownFindStaysOnScreen()
{
    QFETCH(bool, multiFile);
    QFETCH(QRect, area);
    setAvailableScreenArea(area);
    std::unique_ptr<QDialog> shown;
    if (multiFile)
        shown = std::make_unique<MultifileFindDialog>(model.get(), path);
    else
        shown = std::make_unique<GuidedFindDialog>(model.get());
    QDialog& dialog = *shown;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int before = dialog.height();
    if (multiFile)
        growFind(static_cast<MultifileFindDialog&>(dialog));
    else
        growFind(static_cast<GuidedFindDialog&>(dialog));
    QTRY_VERIFY(dialog.height() > before || dialog.findChild<QScrollArea*>() != nullptr);
    // The fitting follows the growth in the next turns of the event loop.
    QTest::qWait(50);
    const QSize smallest = smallestSize(&dialog);
    QVERIFY2(fits(smallest, area),
        qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    QTRY_VERIFY2(unreachableButtons(&dialog, area).isEmpty(),
        qPrintable(unreachableButtons(&dialog, area).join(QLatin1Char('\n'))));
    const QRect placed(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
    QVERIFY2(placed.bottom() <= area.bottom(), qPrintable(QString::number(placed.bottom())));
    setAvailableScreenArea(QRect());
}

void tst_SmallScreen::toolkitDialogsFit_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QRect>("area");
    // 800 by 600 at 150%, and the test screen itself.
    for (const QRect& area : { QRect(0, 0, 533, 400), QRect(0, 0, 800, 600) }) {
        const QByteArray size
            = QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        QTest::newRow(("colour " + size).constData()) << 0 << area;
        QTest::newRow(("font " + size).constData()) << 1 << area;
        QTest::newRow(("About Qt " + size).constData()) << 2 << area;
    }
}

// The toolkit's own dialogs, which size themselves, are fitted too: on a screen of 533 by
// 400 pixels every button stays reachable.
void tst_SmallScreen::toolkitDialogsFit()
{
    QFETCH(int, dialog);
    QFETCH(QRect, area);
    setAvailableScreenArea(area);
    DialogCloser closer(area);
    if (dialog == 0)
        QColorDialog::getColor(Qt::red, nullptr, QString(), QColorDialog::DontUseNativeDialog);
    else if (dialog == 1)
        QFontDialog::getFont(
            nullptr, QFont(), nullptr, QString(), QFontDialog::DontUseNativeDialog);
    else
        QMessageBox::aboutQt(nullptr);
    QCOMPARE(closer.seen.size(), 1);
    QVERIFY2(closer.lost.isEmpty(), qPrintable(closer.lost.join(QLatin1Char('\n'))));
    setAvailableScreenArea(QRect());
}

// A dialog whose growth puts its content into a scroll area keeps the keyboard where it
// was: what the user types next still reaches the field.
void tst_SmallScreen::grownFindKeepsTheKeyboard()
{
    setAvailableScreenArea(QRect(0, 0, 533, 400));
    GuidedFindDialog dialog(model.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    QCOMPARE(dialog.focusWidget(), dialog.command1Edit);
    QTest::keyClicks(dialog.command1Edit, QStringLiteral("smith"));
    dialog.moreButton->click();
    QTRY_VERIFY(dialog.findChild<QScrollArea*>() != nullptr);
    QTest::qWait(50);
    QCOMPARE(dialog.focusWidget(), dialog.command1Edit);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("son"));
    QCOMPARE(dialog.command1Edit->text(), QStringLiteral("smithson"));
    setAvailableScreenArea(QRect());
}

void tst_SmallScreen::longMessagesFit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QRect>("area");
    QStringList ids;
    for (int p = 1; p <= 2500; ++p)
        ids << QString::number(p);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("Line %1 of a long report").arg(i);
    const QString path
        = QStringLiteral("/data/") + QString(600, QLatin1Char('x')) + QStringLiteral(".ref");
    for (const QRect& area : { QRect(0, 0, 800, 600), QRect(0, 0, 683, 512) }) {
        const QByteArray size
            = QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        QTest::newRow(("2,500 IDs, " + size).constData())
            << int(Messages::Information)
            << QStringLiteral("It has been taken back: the records with ID %1 are as they "
                              "were before it.")
                   .arg(ids.join(QStringLiteral(", ")))
            << QStringLiteral("scrolled") << area;
        QTest::newRow(("300 lines, " + size).constData())
            << int(Messages::Warning) << lines.join(QLatin1Char('\n')) << QStringLiteral("scrolled")
            << area;
        QTest::newRow(("long path, " + size).constData())
            << int(Messages::Critical) << QStringLiteral("%1 cannot be written.").arg(path)
            << QStringLiteral("scrolled") << area;
        // A plug-in's box, the toolkit's own: fitted as it shows.
        QTest::newRow(("plug-in's box, " + size).constData())
            << -1 << lines.join(QLatin1Char('\n')) << QStringLiteral("scrolled") << area;
        QTest::newRow(("question, " + size).constData())
            << int(Messages::Question) << lines.join(QLatin1Char('\n'))
            << QStringLiteral("scrolled") << area;
        QTest::newRow(("short, " + size).constData())
            << int(Messages::Information)
            << QStringLiteral("A change of s.ref was cut off when the program ended.")
            << QStringLiteral("whole") << area;
    }
}

// Every message fits the screen it opens on, however long its text: a text taller or wider
// than the screen has room for scrolls inside a box of the usual width, with the buttons
// below it; a short one is shown as the toolkit shows it.
void tst_SmallScreen::longMessagesFit()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QRect, area);
    setAvailableScreenArea(area);
    Messages::setHandler(nullptr);
    DialogCloser closer(area);
    const QString title = QStringLiteral("Opening data files");
    switch (Messages::Kind(kind)) {
    default:
        QMessageBox::information(nullptr, title, text);
        break;
    case Messages::Information:
        Messages::information(nullptr, title, text);
        break;
    case Messages::Warning:
        Messages::warning(nullptr, title, text);
        break;
    case Messages::Critical:
        Messages::critical(nullptr, title, text);
        break;
    case Messages::Question:
        Messages::question(nullptr, title, text);
        break;
    }
    Messages::setHandler([](const Messages::Request& request) {
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
    setAvailableScreenArea(QRect());
    QCOMPARE(closer.seen, QStringList { QStringLiteral("QMessageBox") });
    QVERIFY2(closer.lost.isEmpty(), qPrintable(closer.lost.join(QLatin1Char('\n'))));
    QCOMPARE(closer.texts, QStringList { shown });
    // Not squeezed to a sliver: a box of the usual width.
    if (shown == QLatin1String("scrolled"))
        QVERIFY2(closer.sizes.first().width() >= 300,
            qPrintable(QString::number(closer.sizes.first().width())));
}

void tst_SmallScreen::messagesNearTheLimitFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QString>("title");
    const QString title = QStringLiteral("Vorn data file");
    for (const QRect& area : { QRect(0, 0, 800, 600), QRect(0, 0, 683, 512) }) {
        const QByteArray size
            = QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        QStringList rich;
        for (int i = 1; i <= 200; ++i)
            rich << QStringLiteral("<b>Record %1</b> could not be read").arg(i);
        QTest::addRow("rich text, 200 lines, %s", size.constData())
            << rich.join(QStringLiteral("<br>")) << area << title;
        QTest::addRow("one word of 3,000 letters, %s", size.constData())
            << QString(3000, QLatin1Char('w')) << area << title;
        QTest::addRow("title of 2,000 letters, %s", size.constData())
            << QStringLiteral("Short text.") << area << QString(2000, QLatin1Char('t'));
        QTest::addRow("long lines without blanks, %s", size.constData())
            << QStringList(40, QString(300, QLatin1Char('v'))).join(QLatin1Char('\n')) << area
            << title;
        // Words that wrap, as many as take about the screen's height at the width the check
        // assumes and more at the width the toolkit wraps them to.
        for (int words = 100; words <= 700; words += 40) {
            QStringList text;
            for (int i = 0; i < words; ++i)
                text << QStringLiteral("record%1").arg(i % 10);
            QTest::addRow("%d words, %s", words, size.constData())
                << text.join(QLatin1Char(' ')) << area << title;
        }
        // Lines of a report, as many as the screen's height holds and a few more.
        for (int lines = 14; lines <= 30; lines += 2) {
            QStringList text;
            for (int i = 1; i <= lines; ++i)
                text << QStringLiteral("Line %1").arg(i);
            QTest::addRow("%d lines, %s", lines, size.constData())
                << text.join(QLatin1Char('\n')) << area << title;
        }
    }
}

// A text of any length in between fits too: the box and its buttons on the screen, its text
// whole or scrolled, never cut.
void tst_SmallScreen::messagesNearTheLimitFit()
{
    QFETCH(QString, text);
    QFETCH(QRect, area);
    QFETCH(QString, title);
    setAvailableScreenArea(area);
    Messages::setHandler(nullptr);
    DialogCloser closer(area);
    Messages::warning(nullptr, title, text);
    Messages::setHandler([](const Messages::Request& request) {
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
    setAvailableScreenArea(QRect());
    QCOMPARE(closer.seen, QStringList { QStringLiteral("QMessageBox") });
    QVERIFY2(closer.lost.isEmpty(), qPrintable(closer.lost.join(QLatin1Char('\n'))));
    QVERIFY2(closer.texts.first() != QLatin1String("cut"),
        qPrintable(QStringLiteral("%1 x %2")
                       .arg(closer.sizes.first().width())
                       .arg(closer.sizes.first().height())));
}

VORN_TEST_MAIN(tst_SmallScreen)
#include "tst_smallscreen.moc"
