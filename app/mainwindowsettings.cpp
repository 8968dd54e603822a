// The main window's settings: what it reads when it is built, where it opens, what it
// writes back when it closes, and the recent-file entries of the File menu.
#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "displayfont.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "settingsfile.h"
#include "sortdialog.h"
#include "sortinformationdialog.h"
#include "startupfiledialog.h"
#include "windowgeometry.h"
#include "windowplacement.h"
#include "windowreaders.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

namespace
{

const QString display = QStringLiteral("display");
const QString files = QStringLiteral("files");

QColor readColor(Settings& settings, const QString& key, const QColor& fallback)
{
    // A stored text that names no colour gives an invalid colour, as stored.
    return settings.read(display, key, fallback).value<QColor>();
}

// Where this window stands (its place and size, its data file): written only when it changed
// here, and the last window to close decides without a message (SettingsFile::setOwnValue).
void writeOwn(Settings& settings, const QString& group, const QString& key, const QVariant& value)
{
    SettingsFile::open(settings.fileName())->setOwnValue(group + QLatin1Char('/') + key, value);
}

QSize desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry().size() : QSize(1024, 768);
}

} // namespace

void MainWindow::initializeSettings()
{
    // What this window reads and writes is its own, whichever window is active meanwhile.
    readSettingsByWindow();
    const SettingsFile::ReaderScope reader(windowReaders(this));
    Settings settings;
    settings.initialize();
    nativeMenuBar = settings.read(display, QStringLiteral("nativeMenuBar"), true).toBool();
    // A damaged size would make list rows vanish or fill the screen.
    commonFont = DisplayFont::fromStored(
        settings.value(display + QStringLiteral("/commonFont"), DisplayFont::defaultFont()));
    Settings::setNumberColor(
        readColor(settings, QStringLiteral("colorForNumber"), QColor(0, 128, 0)));
    Settings::setIDColor(readColor(settings, QStringLiteral("colorForID"), QColor(0, 0, 128)));
    Settings::setSelectionColor(
        readColor(settings, QStringLiteral("colorForSelection"), QColor(192, 192, 192)));
    Settings::setBackgroundColor(
        readColor(settings, QStringLiteral("colorForBackground"), QColor(220, 220, 220)));
}

void MainWindow::readSettings()
{
    const SettingsFile::ReaderScope reader(windowReaders(this));
    Settings settings;
    const QSize desktop = desktopSize();
    const QPoint stored = settings.read(display, QStringLiteral("pos"), QPoint(100, 100)).toPoint();
    const QSize size
        = settings.read(display, QStringLiteral("size"), defaultWindowSize(desktop)).toSize();
    const QRect placed = mainWindowGeometry(
        stored, size, desktop, availableScreenArea(), returnHome, windowOffset);
    resize(placed.size());
    move(placed.topLeft());

    dataFilePath = settings.read(files, QStringLiteral("currentFile"), QString()).toString();
    recentFiles = settings.read(files, QStringLiteral("recentFiles"), QStringList()).toStringList();
    updateRecentFileActions();

    showToolBar = settings.read(display, QStringLiteral("showToolBar"), true).toBool();
    showAddinToolBar = settings.read(display, QStringLiteral("showAddinToolBar"), true).toBool();
    showHeader = settings.read(display, QStringLiteral("showHeader"), true).toBool();
    showStatusBar = settings.read(display, QStringLiteral("showStatusBar"), true).toBool();

    const bool grid = settings.read(display, QStringLiteral("showGrid"), false).toBool();
    {
        const QSignalBlocker blocker(showGridAct);
        showGridAct->setChecked(grid);
    }
    listView->setShowGrid(grid);

    // Only the tick and the painter's flag: the key itself is already as read.
    const bool paint
        = settings.read(display, QStringLiteral("paintLineAlternatively"), false).toBool();
    {
        const QSignalBlocker blocker(paintLineAct);
        paintLineAct->setChecked(paint);
    }
    Settings::setPaintLine(paint);

    confirmExit
        = settings.read(QStringLiteral("exit"), QStringLiteral("confirmExit"), true).toBool();
}

void MainWindow::writeSettings(bool flush)
{
    // Clearing the selection option drops the stored sort order, which is stored again at
    // the end when the file sorts automatically: both go to the data file as one change,
    // so that a kill or a failed write leaves the order stored before.
    DataBase* store = model->database();
    const bool oneChange
        = fileState != 0 && storesAutoSortOrder() && store != nullptr && !store->batching();
    if (oneChange)
        store->beginBatch();
    storeLastSelection();
    const bool autoSelect = model->fileAutoSelect();

    {
        const SettingsFile::ReaderScope reader(windowReaders(this));
        Settings settings;
        if (viewState == 2 && recordDock != nullptr) {
            const QString record = QStringLiteral("record");
            writeOwn(settings, record, QStringLiteral("pos"), recordDock->pos());
            writeOwn(settings, record, QStringLiteral("size"), recordDock->size());
            writeOwn(settings, record, QStringLiteral("floating"), recordDock->isFloating());
        }
        writeOwn(settings, display, QStringLiteral("pos"), pos());
        writeOwn(settings, display, QStringLiteral("size"), size());
        settings.write(display, QStringLiteral("nativeMenuBar"), nativeMenuBar);
        settings.write(display, QStringLiteral("showToolBar"), showToolBar);
        settings.write(display, QStringLiteral("showAddinToolBar"), showAddinToolBar);
        settings.write(display, QStringLiteral("showHeader"), showHeader);
        settings.write(display, QStringLiteral("showStatusBar"), showStatusBar);
        settings.write(display, QStringLiteral("showGrid"), showGridAct->isChecked());
        // Another program on this home keeps its own list: what either added or took away
        // stays so.
        settings.writeEntries(files, QStringLiteral("recentFiles"), recentFiles);
        writeOwn(settings, files, QStringLiteral("currentFile"), dataFilePath);
        settings.write(QStringLiteral("exit"), QStringLiteral("confirmExit"), confirmExit);
        // Through the checked save, so a full disk leaves the old file whole and is told.
        if (flush)
            settings.save();
    }
    // The window holds both programs' lists from now on.
    recentFiles = Settings().read(files, QStringLiteral("recentFiles"), QStringList()).toStringList();

    storeAutoSortOrder();
    // The order's save committed the change and told a failure.
    if (!oneChange)
        return;
    store->endBatch();
    // A failed save took the option's change back with it. A selection that could not be
    // stored must not come back by itself in place of this one: the option goes off alone,
    // and the order stored before, which the failed save left whole, stays with it.
    if (model->fileAutoSelect() != autoSelect)
        model->setFileAutoSelect(autoSelect, true);
}

bool MainWindow::storesAutoSortOrder() const
{
    // A partial file shows only part of the data file: its order is not the file's. A file
    // opened only for reading keeps the order it has; writing would only fail.
    return viewState != 0 && fileState == 1 && model->fileAutoSort() && model->databaseWritable();
}

void MainWindow::storeAutoSortOrder()
{
    if (storesAutoSortOrder())
        SortInformationDialog::saveSortLink(model, this, SortDialog::routineFormat());
}

void MainWindow::updateRecentFileActions()
{
    recentFiles.erase(std::remove_if(recentFiles.begin(), recentFiles.end(),
                          [](const QString& path) { return !QFileInfo::exists(path); }),
        recentFiles.end());
    for (int i = 0; i < MaxRecentFiles; ++i) {
        QAction* entry = recentFileActs[i];
        if (i < recentFiles.size()) {
            // A "&" in a file name is shown, not taken for a shortcut letter.
            QString name = strippedName(recentFiles.at(i));
            name.replace(QLatin1Char('&'), QLatin1String("&&"));
            entry->setText(tr("&%1 %2").arg(i + 1).arg(name));
            entry->setData(recentFiles.at(i));
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
    recentFileSeparator->setVisible(!recentFiles.isEmpty());
}

void MainWindow::openRecentFile()
{
    const auto* entry = qobject_cast<const QAction*>(sender());
    if (entry == nullptr)
        return;
    const int answer = closeCheck();
    if (answer < 0)
        return;
    const int count = model->recordNumber();
    QString path = entry->data().toString();
    reopenFile(path, count, answer);
}

void MainWindow::clearFileList()
{
    const auto answer = Messages::question(this,
        tr("Clearing the list of recently used data files."), tr("Clear and reset the list?"));
    if (answer != QMessageBox::Ok)
        return;
    recentFiles.clear();
    {
        Settings settings;
        settings.writeEntries(files, QStringLiteral("recentFiles"), recentFiles);
    }
    for (QAction* entry : recentFileActs)
        entry->setVisible(false);
}

void MainWindow::startupFile()
{
    StartupFileDialog dialog(this);
    dialog.setStartupFile(dataFilePath);
    dialog.exec();
}
