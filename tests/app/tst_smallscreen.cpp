#include "authorformatdialog.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "exportdialog.h"
#include "getwritefiledialog.h"
#include "listformatdialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "printformatdialog.h"
#include "recordview.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"
#include "windowgeometry.h"

#include <QDockWidget>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Every dialog and the main window fit a screen of 800 by 600 pixels (the test screen):
// content taller than that scrolls, and the buttons stay reachable.
class tst_SmallScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogsFit_data();
    void dialogsFit();
    void tallDialogScrolls();
    void mainWindowWithEditorFits();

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
} // namespace

void tst_SmallScreen::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    path = createListedDataFile(folder.filePath("small.ref"), 3);
    model = std::make_unique<DataModel>();
    model->setDatabaseFileNames(path);
    QCOMPARE(model->openDatabase(QIODevice::ReadOnly), 0);
    model->initializeDatabase();
}

void tst_SmallScreen::cleanupTestCase()
{
    model.reset();
    Messages::setHandler(nullptr);
}

void tst_SmallScreen::dialogsFit_data()
{
    QTest::addColumn<int>("dialog");
    QTest::newRow("Format for reference list") << 0;
    QTest::newRow("Format for printing") << 1;
    QTest::newRow("Data export") << 2;
    QTest::newRow("Write-file chooser") << 3;
    QTest::newRow("Transfer format") << 4;
    QTest::newRow("Rich text fonts") << 5;
    QTest::newRow("Author format") << 6;
}

void tst_SmallScreen::dialogsFit()
{
    QFETCH(int, dialog);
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
    }
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QRect area = availableScreenArea();
    const QSize smallest = smallestSize(shown.get());
    QVERIFY2(fits(smallest, QRect(0, 0, 800, 600)),
        qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    QVERIFY2(fits(shown->size(), area),
        qPrintable(QStringLiteral("%1 x %2").arg(shown->width()).arg(shown->height())));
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

VORN_TEST_MAIN(tst_SmallScreen)
#include "tst_smallscreen.moc"
