// The record editor's add-in commands: update the record from the outside database, and
// show its page there.
#include "addin.h"
#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "plugin.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "recordview.h"
#include "settings.h"
#include "sourceparser.h"

#include <QFileInfo>
#include <QPluginLoader>

namespace
{
// The query the add-ins search with: year, UID, journal, volume and page from the
// editor's Source, Year, UID and group code.
bool addinQuery(RecordView* view, DataModel* model, tagDataItems* record)
{
    if (!view)
        return false;
    const QStringList values = view->prepareAddinUpdate();
    if (values.size() != 4)
        return false;
    model->clearItems(record, 0);
    const QString& source = values.at(0);
    const QChar group = values.at(3).size() > 1 ? values.at(3).at(1) : QChar();
    record->item[4] = values.at(1);
    record->item[12] = values.at(2);
    for (int item : { 18, 19, 21 })
        record->item[item] = getNameVolPage(source, item, group);
    return true;
}

// The add-in of the function, checked again as a plug-in of the add-in folder.
AddinInterface* loadAddin(QPluginLoader& loader, const QString& function)
{
    const tagAddin addin = Addin::addinRecord(function);
    if (addin.path.isEmpty() || !PluginAccess::open(loader, QStringLiteral("addin"), addin.path))
        return nullptr;
    return static_cast<AddinInterface*>(
        PluginAccess::kindInterface(loader.instance(), QStringLiteral("addin")));
}
} // namespace

void MainWindow::addinUpdate()
{
    tagDataItems query;
    if (!addinQuery(recordView, model, &query))
        return;
    const QVector<bool> options = addinStartUpdate();
    if (options.isEmpty())
        return;
    QString text = addinReadUpdate(&query, options.value(0));
    if (!text.isEmpty())
        addinSetUpdate(text, options);
}

QString MainWindow::addinReadUpdate(tagDataItems* record, bool useUID)
{
    // The loader is dropped without unloading: the update add-in stays in memory, and
    // later updates reach the same object.
    QPluginLoader loader;
    AddinInterface* addin = loadAddin(loader, QStringLiteral("update"));
    if (!addin)
        return QString();
    QString host;
    int port = 0;
    QString user;
    QString password;
    {
        const QString group = QStringLiteral("network");
        Settings settings;
        host = settings.read(group, QStringLiteral("proxy"), QString()).toString();
        port = settings.read(group, QStringLiteral("port"), 0).toInt();
        user = settings.read(group, QStringLiteral("user"), QString()).toString();
        if (!user.isEmpty())
            password = settings.read(group, QStringLiteral("password"), QString()).toString();
    }
    if (!host.isEmpty())
        addin->setProxy(host, port, user, user.isEmpty() ? QString() : password);
    const int found = addin->start(record, useUID, this);
    if (found == 0) {
        Messages::information(this, tr("Updating current record by retrieving database."),
            tr("No corresponding record found in the database."));
        return QString();
    }
    return found == 1 ? addin->reply(nullptr) : QString();
}

void MainWindow::addinSetUpdate(QString& text, QVector<bool> options)
{
    const tagAddin addin = Addin::addinRecord(QStringLiteral("update"));
    tagPlugin plugin;
    plugin.path = PluginAccess::readerPath(addin.setting, QFileInfo(addin.path).suffix());
    plugin.showOption = options.value(5);
    tagDataItems record;
    model->clearItems(&record, 0);
    int answer = -2;
    {
        // Dropping the source unloads the reader.
        PluginImport source(model, &plugin, this);
        // The reader learns the user's field separators, as in an import run.
        QString dataFile = dataFilePath;
        QString folder = settingsFolder;
        source.prepare(dataFile, folder);
        answer = source.startImport(text, &record);
    }
    const QString title = tr("Updating the current record.");
    if (answer == -2) {
        Messages::information(
            this, title, tr("Updating failure (Plugin is not installed properly."));
        return;
    }
    if (answer < 0) {
        Messages::information(this, title, tr("Updating falure"));
        return;
    }
    if ((answer & 1) && recordView)
        recordView->setAddinUpdate(&record, options, model->fileAutoDate());
}

void MainWindow::addinShow()
{
    tagDataItems query;
    if (!addinQuery(recordView, model, &query))
        return;
    QPluginLoader loader;
    AddinInterface* addin = loadAddin(loader, QStringLiteral("show"));
    if (!addin)
        return;
    addin->start(&query, model->useUID(), this);
    loader.unload();
}
