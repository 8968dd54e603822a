// Start-up hand-over, the Help menu, the language command, the list's context menu,
// second windows and the window's close request.
#include "datamodel.h"
#include "desktop.h"
#include "helpbrowser.h"
#include "languagedialog.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "mainwindowhelpers.h"
#include "messages.h"
#include "settings.h"
#include "startupoptions.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QTimer>
#include <QUrl>

QMenu* createListContextMenu(MainWindow* window, bool writable)
{
    auto* menu = new QMenu;
    QAction* select = menu->addAction(
        QIcon(QStringLiteral(":/images/select.png")), MainWindow::tr("Select current record"));
    select->setStatusTip(MainWindow::tr("Select current record"));
    QObject::connect(select, &QAction::triggered, window, qOverload<>(&MainWindow::select));

    QAction* number = menu->addAction(QIcon(QStringLiteral(":/images/writenumber.png")),
        MainWindow::tr("Write reocord number to clipboard"));
    number->setStatusTip(MainWindow::tr("Write current record number to clipboard"));
    QObject::connect(number, &QAction::triggered, window, &MainWindow::writeNumber);

    if (writable) {
        menu->addSeparator();
        QAction* remove = menu->addAction(MainWindow::tr("Delete current record"));
        remove->setStatusTip(MainWindow::tr("Delete current record"));
        QObject::connect(remove, &QAction::triggered, window, &MainWindow::delrecord);
    }
    return menu;
}

void MainWindow::setProgramDirectory(QString& path, QString& folder)
{
    programPath = path;
    settingsFolder = folder;
}

void MainWindow::setProgramOptions(int argc, char** argv)
{
    QString startup;
    {
        Settings settings;
        startup = settings.read(QStringLiteral("files"), QStringLiteral("startupFile"), QString())
                      .toString();
    }
    QString path = dataFileArgument(localArguments(argc, argv));
    if (path.isEmpty())
        path = startup;
    if (path.isEmpty())
        return;
    openDataFiles(path, true, 0);
    jump(1);
}

void MainWindow::setConfirmExit(bool on)
{
    confirmExit = on;
}

void MainWindow::homepage()
{
    Desktop::openUrl(QUrl(homepageAddress()));
}

void MainWindow::help()
{
    HelpBrowser::showPage(
        viewState == 0 ? QStringLiteral("mainwindow.htm") : QStringLiteral("listview.htm"));
}

void MainWindow::inputFormat()
{
    HelpBrowser::showPage(QStringLiteral("inputformat.htm"));
}

void MainWindow::personalMemo()
{
    const QString memo = personalMemoFile(settingsFolder);
    if (memo.isEmpty()) {
        Messages::information(this, tr("Displaying a personal memo file."),
            tr("No personal memo found.\nMemo file is one of vorn.pdf, vorn.doc, or "
               "vorn.txt\n\t(The newest one is displayed)"));
        return;
    }
    Desktop::openUrl(QUrl::fromLocalFile(memo));
}

void MainWindow::setLanguage()
{
    LanguageDialog dialog(model, settingsFolder, this);
    if (dialog.setTranslationFiles())
        dialog.exec();
}

void MainWindow::about()
{
    Messages::information(this, tr("Version information"),
        tr("Vorn %1\n\nA reference manager for scientific literature.\n"
           "Records, lists and citations of your own data files.")
            .arg(QCoreApplication::applicationVersion()));
}

void MainWindow::contextMenu(QContextMenuEvent* event)
{
    QMenu* menu = createListContextMenu(this, model->databaseWritable());
    menu->exec(event->globalPos());
    delete menu;
}

void MainWindow::openNew()
{
    QString title = tr("Open a new data file (current file stays opened)");
    QString path;
    getFileName(title, path, 1, false);
    if (path.isEmpty())
        return;
    writeSettings(true);
    Desktop::startDetached(programPath, { path, QStringLiteral("-shift") });
}

void MainWindow::receiveFileName(const QString& path)
{
    // Not while a command over many records runs: the file is taken once it has ended.
    if (LongCommand::running()) {
        QTimer::singleShot(250, this, [this, path]() { receiveFileName(path); });
        return;
    }
    if (viewState == 0) {
        QString file = path;
        reopenFile(file, 0, 0);
        return;
    }
    // The file goes to a window of its own and this one keeps its file, so the question
    // offers just that.
    updateRecord();
    const QString text = tr("File %1 is already open!\nDo you want to open %2 in a new window?")
                             .arg(QFileInfo(dataFilePath).fileName(), QFileInfo(path).fileName());
    if (Messages::question(this, tr("Opening a new data file"), text) != QMessageBox::Ok)
        return;
    writeSettings(true);
    Desktop::startDetached(programPath, { path, QStringLiteral("-shift") });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (LongCommand::running()) {
        event->ignore();
        return;
    }
    if (!okToContinue()) {
        event->ignore();
        return;
    }
    listView->setFocus();
    // A save the store refused for a writable file (full file, failed write) keeps the
    // edits in the editor: the window closes without them only when the user says so, and
    // a disk that stays full never holds the window open against the user's will.
    if (!saveEditedRecordLeaving()
        && Messages::question(this, tr("Vorn data file"),
               tr("The edited record could not be stored.\nClose the window and lose the edits?"))
            != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    writeSettings(false);
    closeDatabase();
    event->accept();
}
