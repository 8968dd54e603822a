/*
 * Chains two plug-ins: one fetches a text, the other turns its lines into records. The constructor
 * loads the download plug-in, finds the reader through its setting, loads that too and asks it for
 * options; only a positive answer makes the source ready. startImport then fetches the whole reply
 * and delivers the first record, and readFile delivers the following ones from the same stream.
 */
#include "plugindownload.h"

#include "linereader.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "settings.h"

#include <QFileInfo>

PluginDownload::PluginDownload(DataModel* model, tagPlugin* plugin, QWidget* parent)
    : model(model)
    , parent(parent)
{
    // Without a plug-in, notReady keeps its initial LoadFailed and refusal stays empty.
    if (!plugin)
        return;
    const QString downloadKind = QStringLiteral("download");
    QString problem;
    if (!PluginAccess::open(
            downloadLoader, downloadKind, plugin->path, nullptr, nullptr, nullptr, &problem)) {
        refusal = PluginAccess::refusal(plugin->path, problem);
        return;
    }
    download = static_cast<DownloadInterface*>(
        PluginAccess::kindInterface(downloadLoader.instance(), downloadKind));
    QString empty;
    const QString setting = download->pluginSetting(empty, empty);
    // The reader must be an import plug-in inside PlugIns/import.
    const QString readerFile
        = PluginAccess::readerPath(setting, QFileInfo(plugin->path).suffix(), &refusal);
    if (readerFile.isEmpty())
        return;
    if (!PluginAccess::open(readerLoader, QStringLiteral("import"), readerFile, nullptr, nullptr,
            nullptr, &problem)) {
        refusal = PluginAccess::refusal(readerFile, problem);
        return;
    }
    reader = static_cast<ImportInterface*>(
        PluginAccess::kindInterface(readerLoader.instance(), QStringLiteral("import")));
    // The option bits are kept under the download plug-in's path, not the reader's.
    const int bits = storedImportBits(plugin->path);
    const int answer = reader->pluginOption(plugin->showOption, bits, parent);
    if (answer > 0) {
        storeImportBits(plugin->path, answer);
        ready = true;
        notReady = NoFailure;
    } else {
        // A negative answer counts as cancelled, zero as refused.
        notReady = answer < 0 ? OptionsCancelled : OptionsRefused;
    }
}

PluginDownload::~PluginDownload()
{
    // The stream and both interface pointers go before the libraries they depend on are unloaded.
    stream.reset();
    download = nullptr;
    reader = nullptr;
    if (readerLoader.isLoaded())
        readerLoader.unload();
    if (downloadLoader.isLoaded())
        downloadLoader.unload();
}

int PluginDownload::startImport(QString& query, tagDataItems* record, int)
{
    // A source runs one import: once a stream exists, a second start answers -1.
    if (!ready || stream)
        return -1;
    Settings settings;
    const QString network = QStringLiteral("network");
    const QString proxy = settings.read(network, QStringLiteral("proxy"), QString()).toString();
    if (!proxy.isEmpty()) {
        const int port = settings.read(network, QStringLiteral("port"), 0).toInt();
        const QString user = settings.read(network, QStringLiteral("user"), QString()).toString();
        const QString password = user.isEmpty()
            ? QString()
            : settings.read(network, QStringLiteral("password"), QString()).toString();
        download->setProxy(proxy, port, user, password);
    }
    // A failed fetch leaves stream null, so readFile answers -1 but startImport may be called
    // again.
    if (download->start(query, parent) < 1) {
        notReady = DownloadFailed;
        return -1;
    }
    replyText = download->reply(nullptr);
    if (replyText.isEmpty()) {
        notReady = DownloadFailed;
        return -1;
    }
    // The reader of lines gets the address of replyText, so the text is a member that outlasts
    // this call.
    stream = std::make_unique<LineReader>(&replyText);
    readerLoader.instance()->setProperty(EndOfInputProperty, false);
    return readFile(record);
}

int PluginDownload::readFile(tagDataItems* record)
{
    if (!ready || !stream)
        return -1;
    // Like a file, the text ends with one empty line so its last record is delivered.
    return feedPluginLines(stream.get(), reader, readerLoader.instance(), record, &finished);
}
