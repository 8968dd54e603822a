#ifndef PLUGINDOWNLOAD_H
#define PLUGINDOWNLOAD_H

#include "importsource.h"
#include "plugin.h"
#include "pluginaccess.h"

#include <QObject>
#include <QString>
#include <memory>

class DataModel;
class DownloadInterface;
class ImportInterface;
class LineReader;
class QWidget;

// Has a download plug-in fetch a text and feeds it line by line to the import plug-in
// that the download plug-in names. Both stay loaded until the source is destroyed.
class PluginDownload : public QObject, public ImportSource
{
    Q_OBJECT

public:
    PluginDownload(DataModel* model, tagPlugin* plugin, QWidget* parent);
    ~PluginDownload() override;

    bool isReady() const { return ready; }
    int failure() const override { return notReady; }
    // Why the download plug-in or its reader was refused, naming it (LoadFailed).
    QString failureDetail() const override { return refusal; }
    // query: the run's query text, which the download plug-in may change.
    int startImport(QString& query, tagDataItems* record, int codecIndex) override;
    int readFile(tagDataItems* record) override;

private:
    DataModel* model;
    QWidget* parent;
    PluginLoader downloadLoader;
    PluginLoader readerLoader;
    DownloadInterface* download = nullptr;
    ImportInterface* reader = nullptr;
    bool ready = false;
    int notReady = LoadFailed;
    QString refusal;
    bool finished = false;
    QString replyText;
    std::unique_ptr<LineReader> stream;
};

#endif
