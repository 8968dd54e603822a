#ifndef IMPORTFIXTURE_H
#define IMPORTFIXTURE_H

#include "addin.h"
#include "bundlepaths.h"
#include "datamodel.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

// What the import tests share: data files to import into, the import plug-ins, and the
// dialogs of an import driven as a user would drive them, without a modal loop.
namespace ImportFixture
{

// For init: a fresh folder whose ".vorn" the settings use; the path of that settings folder.
inline QString useFreshFolder(std::unique_ptr<QTemporaryDir>& folder)
{
    folder = std::make_unique<QTemporaryDir>();
    const QString settingsFolder = folder->filePath(QStringLiteral(".vorn"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder->path());
    return settingsFolder;
}

// Runs an import dialog's steps as pressing Start would, until it stops (or 20 seconds have
// passed); the dialog's result.
inline int runToEnd(TextImportDialog& dialog)
{
    dialog.loop();
    QElapsedTimer clock;
    clock.start();
    while (dialog.timer()->isActive() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return dialog.result();
}

// A new data file at path, authors, keywords and duplicate-check keys indexed, closed: its
// records file, or empty when it cannot be made.
inline QString createDataFile(const QString& path)
{
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")) != 0)
        return QString();
    model.closeDatabase();
    return file;
}

// The import plug-in of this file name among the program's import plug-ins.
inline tagPlugin importPlugin(const QString& fileName)
{
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("import")) + QLatin1Char('/') + fileName;
    return plugin;
}

// A dialog runner that presses OK; a dialog without one is rejected.
inline int pressOk(QDialog& dialog)
{
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    if (!ok)
        return int(QDialog::Rejected);
    ok->click();
    return dialog.result();
}

// The plug-in chooser picks the first plug-in whose entry holds part.
inline void choosePlugin(const QString& part)
{
    PluginDialog::setRunHandler([part](PluginDialog& dialog) {
        for (int r = 0; r < dialog.table()->rowCount(); ++r) {
            if (dialog.table()->item(r, 0)->text().contains(part)) {
                dialog.select(r, 0);
                return int(QDialog::Accepted);
            }
        }
        return int(QDialog::Rejected);
    });
}

// File > Import's stored options: the kind of input (0 a plug-in's file, 1 transfer text),
// continuous import, read from the clipboard or a file, and how duplicates are handled.
inline void writeImportOptions(int fileType, bool fromClipboard, int duplicates)
{
    Settings settings;
    settings.write(QStringLiteral("import"), QStringLiteral("fileType"), fileType);
    settings.write(QStringLiteral("import"), QStringLiteral("importMethod"), 2);
    settings.write(QStringLiteral("import"), QStringLiteral("readFromClipboard"), fromClipboard);
    settings.write(QStringLiteral("import"), QStringLiteral("automaticExclude"), duplicates);
}

// The three fixture add-ins (import, update, show) with icons and the import plug-ins given
// (their files), in a bundle the program now runs from; the add-ins name reader as theirs,
// and are registered.
inline void makeAddinBundle(
    QTemporaryDir& bundle, const QString& reader, const QStringList& importPlugins)
{
    const QString plugins = bundle.filePath(QStringLiteral("PlugIns"));
    QDir().mkpath(plugins + QStringLiteral("/addin/images"));
    QDir().mkpath(plugins + QStringLiteral("/import"));
    QDir().mkpath(bundle.filePath(QStringLiteral("bin")));
    for (const char* name : { "fixtureaddinimport", "fixtureaddin", "fixtureaddinshow" }) {
        QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + name + ".so",
            plugins + QStringLiteral("/addin/lib") + name + ".so");
        TestSupport::writeAll(plugins + QStringLiteral("/addin/images/") + name + ".png", "png");
    }
    for (const QString& file : importPlugins)
        QFile::copy(file, plugins + QStringLiteral("/import/") + QFileInfo(file).fileName());
    BundlePaths::setExecutableFolder(bundle.filePath(QStringLiteral("bin")));
    qputenv("VORN_FIXTURE_ADDIN_READER", reader.toLocal8Bit());
    Addin::clear();
    {
        Addin registration(nullptr);
    }
}

} // namespace ImportFixture

#endif
