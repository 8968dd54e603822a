#include "pluginimport.h"

#include "linereader.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

int storedImportBits(const QString& pluginPath)
{
    const QString key = QFileInfo(pluginPath).baseName();
    return Settings().read(QStringLiteral("import/plugin"), key, 0).toInt();
}

void storeImportBits(const QString& pluginPath, int answer)
{
    if (answer <= 0)
        return;
    const QString key = QFileInfo(pluginPath).baseName();
    Settings().write(QStringLiteral("import/plugin"), key, (answer - 1) / 2);
}

int feedPluginLines(LineReader* reader, ImportInterface* plugin, QObject* root,
    tagDataItems* record, bool* finished)
{
    if (*finished)
        return ImportEnd;
    QString line;
    while (reader->readLine(&line)) {
        const int answer = plugin->importText(line, record);
        if (answer != 0)
            return answer;
    }
    *finished = true;
    if (root)
        root->setProperty(EndOfInputProperty, true);
    QString last;
    const int answer = plugin->importText(last, record);
    // A failure goes up as the plug-in gave it.
    return answer < 0 ? answer : (answer | ImportEnd);
}

PluginImport::PluginImport(DataModel* model, tagPlugin* plugin, QWidget* parent)
    : model(model)
    , parent(parent)
{
    if (!plugin)
        return;
    if (!PluginAccess::open(loader, QStringLiteral("import"), plugin->path))
        return;
    interface = static_cast<ImportInterface*>(
        PluginAccess::kindInterface(loader.instance(), QStringLiteral("import")));
    if (!interface) {
        loader.unload();
        return;
    }
    const int bits = storedImportBits(plugin->path);
    const int answer = interface->pluginOption(plugin->showOption, bits, parent);
    if (answer > 0) {
        storeImportBits(plugin->path, answer);
        ready = true;
        notReady = NoFailure;
    } else {
        notReady = answer < 0 ? OptionsCancelled : OptionsRefused;
    }
}

PluginImport::~PluginImport()
{
    stream.reset();
    file.reset();
    interface = nullptr;
    if (loader.isLoaded())
        loader.unload();
}

void PluginImport::prepare(QString& dataFile, QString& settingsFolder)
{
    if (interface)
        interface->pluginSetting(dataFile, settingsFolder);
}

int PluginImport::startImport(QString& fileName, tagDataItems* record, int codecIndex)
{
    if (!ready || stream)
        return -1;
    if (!fileName.isEmpty()) {
        file = std::make_unique<QFile>(fileName);
        if (!QFileInfo(fileName).isFile() || !file->open(QIODevice::ReadOnly)) {
            file.reset();
            notReady = OpenFailed;
            return -1;
        }
        stream = std::make_unique<LineReader>(file.get(), codecIndex);
    } else {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        clipboardText = clipboard ? clipboard->text() : QString();
        stream = std::make_unique<LineReader>(&clipboardText);
    }
    loader.instance()->setProperty(EndOfInputProperty, false);
    return readFile(record);
}

int PluginImport::startImport(QString& text, tagDataItems* record)
{
    if (!ready || stream)
        return -2;
    clipboardText = text;
    stream = std::make_unique<LineReader>(&clipboardText);
    loader.instance()->setProperty(EndOfInputProperty, false);
    return readFile(record);
}

int PluginImport::readFile(tagDataItems* record)
{
    if (!ready || !stream)
        return -1;
    return feedPluginLines(stream.get(), interface, loader.instance(), record, &finished);
}

int PluginImport::codeUsed()
{
    return stream && file ? stream->codeUsed() : -1;
}

QString importFileFilter(const QString& pluginPath)
{
    QString name = QFileInfo(pluginPath).completeBaseName().toLower();
    if (name.startsWith(QLatin1String("lib")))
        name.remove(0, 3);
    if (name == QLatin1String("ris"))
        return QStringLiteral("RIS file (*.ris *.txt)");
    if (name == QLatin1String("pubmed"))
        return QStringLiteral("MEDLINE file (*.nbib *.txt)");
    if (name == QLatin1String("endnoteexport") || name == QLatin1String("google"))
        return QStringLiteral("EndNote file (*.enw *.txt)");
    if (name == QLatin1String("webofscience"))
        return QStringLiteral("Web of Science file (*.ciw *.txt)");
    return QString();
}

QStringList importFilterSuffixes(const QString& filter)
{
    QStringList suffixes;
    const int open = filter.indexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return suffixes;
    for (const QString& pattern : filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '))) {
        if (pattern.startsWith(QLatin1String("*.")))
            suffixes << pattern.mid(2).toLower();
    }
    return suffixes;
}
