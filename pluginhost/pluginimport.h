#ifndef PLUGINIMPORT_H
#define PLUGINIMPORT_H

#include "importsource.h"
#include "plugin.h"
#include "pluginaccess.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class DataModel;
class ImportInterface;
class LineReader;
class QFile;
class QWidget;

// The read-file chooser's entry for the file kinds an import plug-in's service writes,
// with "*.txt" beside them ("RIS file (*.ris *.txt)"); empty for a plug-in without its own.
QString importFileFilter(const QString& pluginPath);
// The suffixes a chooser entry names: "RIS file (*.ris *.txt)" gives "ris" and "txt".
QStringList importFilterSuffixes(const QString& filter);

// Feeds a file, the clipboard's text or a text in memory line by line to an import
// plug-in and hands back the records it assembles. The plug-in is loaded and asked for
// its options on construction and stays loaded until the source is destroyed.
// A file goes on being read by a thread of its own after the first record when the
// plug-in allows it (ReadsOffGuiThreadProperty): records then wait in a short queue, in
// order, while the caller stores the ones before them.
class PluginImport : public QObject, public ImportSource
{
    Q_OBJECT

public:
    PluginImport(DataModel* model, tagPlugin* plugin, QWidget* parent);
    ~PluginImport() override;

    bool isReady() const { return ready; }
    int failure() const override { return notReady; }
    // Why the plug-in was refused, naming it (LoadFailed).
    QString failureDetail() const override { return refusal; }
    int codeUsed() override;
    QString leftOutAtEnd() const override;
    // Hands the plug-in the open data file and the settings folder before a file or
    // clipboard run.
    void prepare(QString& dataFile, QString& settingsFolder) override;
    int startImport(QString& fileName, tagDataItems* record, int codecIndex) override;
    // A text in memory (the update add-in's reply); the source reads its own copy.
    // -2 when the source is not ready.
    int startImport(QString& text, tagDataItems* record);
    int readFile(tagDataItems* record) override;
    void giveBack(tagDataItems& record) override;

private:
    struct ReadAhead;
    void startReadingAhead(const tagDataItems& blank);
    void readAhead();
    void stopReadingAhead();

    DataModel* model;
    QWidget* parent;
    PluginLoader loader;
    ImportInterface* interface = nullptr;
    bool ready = false;
    int notReady = LoadFailed;
    QString refusal;
    bool finished = false;
    QString clipboardText;
    std::unique_ptr<QFile> file;
    std::unique_ptr<LineReader> stream;
    int usedCode = -1;
    std::unique_ptr<ReadAhead> ahead;
};

// Option bits of an import plug-in file: settings "import/plugin"/<base name>.
int storedImportBits(const QString& pluginPath);
void storeImportBits(const QString& pluginPath, int answer);

// Feeds the lines of a reader to an import plug-in until it answers; at the end of the
// input the plug-in gets one empty line (with its end-of-input property set) and the
// answer gains bit 1. Shared by the plug-in sources.
// With stop given, a record cut short by it answers -1.
int feedPluginLines(LineReader* reader, ImportInterface* plugin, QObject* root,
    tagDataItems* record, bool* finished, const std::atomic<bool>* stop = nullptr);

#endif
