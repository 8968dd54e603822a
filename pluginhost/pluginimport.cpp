#include "pluginimport.h"

#include "identifiers.h"
#include "linereader.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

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
    tagDataItems* record, bool* finished, const std::atomic<bool>* stop)
{
    if (*finished)
        return ImportEnd;
    QString line;
    while (reader->readLine(&line)) {
        const int answer = plugin->importText(line, record);
        if (answer != 0) {
            if (answer > 0 && (answer & ImportRecord))
                trimStoredItems(record);
            return answer;
        }
        if (stop && stop->load(std::memory_order_relaxed))
            return -1;
    }
    *finished = true;
    if (root)
        root->setProperty(EndOfInputProperty, true);
    QString last;
    const int answer = plugin->importText(last, record);
    // A failure goes up as the plug-in gave it.
    if (answer < 0)
        return answer;
    // No item of a record handed over begins or ends with a blank, whatever the plug-in:
    // a blank after the source defeats finds and the duplicate check.
    if (answer & ImportRecord)
        trimStoredItems(record);
    return answer | ImportEnd;
}

PluginImport::PluginImport(DataModel* model, tagPlugin* plugin, QWidget* parent)
    : model(model)
    , parent(parent)
{
    if (!plugin)
        return;
    QString problem;
    if (!PluginAccess::open(
            loader, QStringLiteral("import"), plugin->path, nullptr, nullptr, nullptr, &problem)) {
        refusal = PluginAccess::refusal(plugin->path, problem);
        return;
    }
    interface = static_cast<ImportInterface*>(
        PluginAccess::kindInterface(loader.instance(), QStringLiteral("import")));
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

// The reading thread's side: records read ahead, oldest first, in a ring that is never
// reallocated, records the caller is done with, and the state both sides wait on.
// Strings are freed on the thread that made them: a string made on one thread and freed
// on the other takes a lock of the allocator that both would then fight over.
struct PluginImport::ReadAhead {
    // Enough to keep the caller busy, little enough to hold in memory.
    static constexpr int MaxQueued = 64;
    std::mutex lock;
    std::condition_variable changed;
    using Answered = std::pair<int, tagDataItems>;
    std::vector<Answered> ring = std::vector<Answered>(MaxQueued);
    int first = 0;
    int count = 0;
    std::vector<tagDataItems> spent;
    tagDataItems blank;
    std::atomic<bool> stop { false };
    bool done = false;
    // Each side wakes the other only when it waits, and a full queue is let to drain by
    // half before reading goes on: one thread switch per record would cost more than the
    // reading it moves.
    bool callerWaiting = false;
    bool readerWaiting = false;
    std::thread worker;
};

PluginImport::~PluginImport()
{
    stopReadingAhead();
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
    // Records read ahead begin as the caller's empty buffer does.
    const tagDataItems blank = *record;
    if (!fileName.isEmpty()) {
        file = std::make_unique<QFile>(fileName);
        if (!QFileInfo(fileName).isFile() || !file->open(QIODevice::ReadOnly)) {
            file.reset();
            notReady = OpenFailed;
            return -1;
        }
        if (!checkCode(file.get(), codecIndex)) {
            file.reset();
            notReady = codeFailure();
            return -1;
        }
        stream = checkedReader(file.get());
        usedCode = stream->codeUsed();
    } else {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        clipboardText = clipboard ? clipboard->text() : QString();
        stream = std::make_unique<LineReader>(&clipboardText);
    }
    loader.instance()->setProperty(EndOfInputProperty, false);
    loader.instance()->setProperty(RecordLeftOutProperty, QString());
    const int answer = readFile(record);
    // The first record is read here, so that whatever the plug-in says about the input
    // as a whole is said on this thread.
    if (file && answer > 0 && (answer & ImportRecord) && !(answer & ImportEnd)
        && loader.instance()->property(ReadsOffGuiThreadProperty).toBool())
        startReadingAhead(blank);
    return answer;
}

int PluginImport::startImport(QString& text, tagDataItems* record)
{
    if (!ready || stream)
        return -2;
    clipboardText = text;
    stream = std::make_unique<LineReader>(&clipboardText);
    loader.instance()->setProperty(EndOfInputProperty, false);
    loader.instance()->setProperty(RecordLeftOutProperty, QString());
    return readFile(record);
}

int PluginImport::readFile(tagDataItems* record)
{
    if (!ready || !stream)
        return -1;
    if (!ahead)
        return feedPluginLines(stream.get(), interface, loader.instance(), record, &finished);
    std::unique_lock<std::mutex> hold(ahead->lock);
    ahead->callerWaiting = true;
    ahead->changed.wait(hold, [this] { return ahead->count > 0 || ahead->done; });
    ahead->callerWaiting = false;
    if (ahead->count == 0)
        return ImportEnd;
    ReadAhead::Answered& next = ahead->ring[size_t(ahead->first)];
    // The caller's empty buffer takes the slot's place, to be filled again over there.
    std::swap(*record, next.second);
    const int answer = next.first;
    ahead->first = (ahead->first + 1) % ReadAhead::MaxQueued;
    --ahead->count;
    const bool wake = ahead->readerWaiting && ahead->count <= ReadAhead::MaxQueued / 2;
    hold.unlock();
    if (wake)
        ahead->changed.notify_all();
    return answer;
}

void PluginImport::giveBack(tagDataItems& record)
{
    if (!ahead)
        return;
    tagDataItems done;
    std::swap(done, record);
    std::lock_guard<std::mutex> hold(ahead->lock);
    ahead->spent.push_back(std::move(done));
}

void PluginImport::startReadingAhead(const tagDataItems& blank)
{
    ahead = std::make_unique<ReadAhead>();
    ahead->blank = blank;
    ahead->worker = std::thread([this] { readAhead(); });
}

// The reading thread: one record after another until the input ends, the plug-in fails
// or the source is destroyed; a full queue waits for the caller.
void PluginImport::readAhead()
{
    std::vector<tagDataItems> spent;
    tagDataItems record = ahead->blank;
    for (;;) {
        const int answer = feedPluginLines(
            stream.get(), interface, loader.instance(), &record, &finished, &ahead->stop);
        const bool last = answer < 0 || (answer & ImportEnd);
        bool wake = false;
        {
            std::unique_lock<std::mutex> hold(ahead->lock);
            if (ahead->count >= ReadAhead::MaxQueued) {
                ahead->readerWaiting = true;
                ahead->changed.wait(hold, [this] {
                    return ahead->stop.load() || ahead->count <= ReadAhead::MaxQueued / 2;
                });
                ahead->readerWaiting = false;
            }
            if (ahead->stop.load()) {
                ahead->done = true;
                return;
            }
            ReadAhead::Answered& slot
                = ahead->ring[size_t((ahead->first + ahead->count) % ReadAhead::MaxQueued)];
            slot.first = answer;
            // The slot takes the record; the empty buffer the caller left there comes back
            // and starts the next record below.
            std::swap(slot.second, record);
            ++ahead->count;
            ahead->done = last;
            wake = ahead->callerWaiting;
            spent.swap(ahead->spent);
        }
        if (wake)
            ahead->changed.notify_all();
        if (last)
            return;
        spent.clear();
        record = ahead->blank;
    }
}

void PluginImport::stopReadingAhead()
{
    if (!ahead)
        return;
    {
        std::lock_guard<std::mutex> hold(ahead->lock);
        ahead->stop = true;
    }
    ahead->changed.notify_all();
    if (ahead->worker.joinable())
        ahead->worker.join();
    ahead.reset();
}

QString PluginImport::leftOutAtEnd() const
{
    // Read once the run has ended: the reading thread, if any, is done with the object.
    QObject* root = loader.isLoaded() ? loader.instance() : nullptr;
    return root ? root->property(RecordLeftOutProperty).toString() : QString();
}

int PluginImport::codeUsed()
{
    return stream && file ? usedCode : -1;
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
