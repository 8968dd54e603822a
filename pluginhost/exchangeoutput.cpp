/*
 * Carries out an export run from the choice of plug-in to the finished file or clipboard. output()
 * loads the plug-in, lets it ask its options, and then hands it one record after another; the text
 * that comes back goes through textConvert() and save() to the target, or is gathered in a string
 * for the clipboard. The outcome is kept in members that the accessors read afterwards, and each
 * early end passes through stop(), which fills them and returns -1. The plug-in stays loaded after
 * output() returns, and the destructor clears away what it left before unloading it.
 */
#include "exchangeoutput.h"

#include "characters.h"
#include "datamodel.h"
#include "opensets.h"
#include "plaintext.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "savefilecommit.h"
#include "settings.h"
#include "targetfile.h"
#include "waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTextCodec>
#include <QWidget>
#include <algorithm>

namespace
{
// As every long command's: a progress window soon, not after a second of nothing.
int progressDelay = 100;
// Until the window shows, the windows repaint this often at least (milliseconds).
constexpr int eventPeriod = 20;

// Settings group of the plug-ins' option bits, one number for each plug-in.
const QString bitsGroup = QStringLiteral("export/plugin");
} // namespace

ExchangeOutput::ExchangeOutput(DataModel* model, QWidget* parent)
    : model(model)
    , parent(parent)
{
}

ExchangeOutput::~ExchangeOutput()
{
    // The order matters: deleting a widget may run a destructor that lies in the plug-in's
    // library, so the library has to be loaded still. The instance is gone after the unload, hence
    // the pointer is cleared first.
    dropPluginWidgets();
    pluginObject = nullptr;
    if (loader.isLoaded())
        loader.unload();
}

void ExchangeOutput::setProgressDelay(int milliseconds)
{
    // The value is shared by the whole process, so it holds for later runs of other objects too.
    progressDelay = milliseconds;
}

// Widgets the plug-in left under the parent would outlive its code.
void ExchangeOutput::dropPluginWidgets()
{
    // Without a loaded plug-in there is no snapshot in childrenBefore either, and each child of
    // the parent would pass for a new one.
    if (!parent || !pluginObject)
        return;
    // A copy, because each delete takes the child out of the parent's own list while the loop
    // runs.
    const QObjectList now = parent->children();
    for (QObject* child : now) {
        bool old = false;
        // A QPointer turns null when its object dies, so a new widget at the address of a deleted
        // one is not mistaken for an old one.
        for (const QPointer<QObject>& before : childrenBefore)
            old = old || before == child;
        if (!old)
            delete child;
    }
}

QVariant ExchangeOutput::textConvert(QString text, int codecIndex, int* lost)
{
    *lost = 0;
    // UTF-16 can hold whatever a QString holds, so nothing is counted as lost and the string goes
    // on as it is; save() encodes it.
    if (codecIndex == CodeUtf16 || codecIndex == CodeUtf16Bom)
        return text;
    // ISO 8859-1 and the Japanese codes write "?" for what they lack: counted.
    return encodeCounting(text, codecIndex, lost);
}

int ExchangeOutput::save(QIODevice& file, QVariant data)
{
    QByteArray bytes;
    // The type tells what is left to do: bytes are already in the chosen code, a string still has
    // to become UTF-16. A byte order mark is not added here, since output() writes it once before
    // the first record.
    if (data.typeId() == QMetaType::QByteArray)
        bytes = data.toByteArray();
    else if (data.typeId() == QMetaType::QString)
        bytes = encodeText(data.toString(), CodeUtf16, false);
    // A record without text is no failure: nothing is written and the run goes on.
    if (bytes.isEmpty())
        return 0;
    return writeWhole(file, bytes) ? 0 : -1;
}

int ExchangeOutput::stop(Failure why, const QString& text)
{
    // Returns -1 so that output() can end with "return stop(...)". The target file is not touched
    // here, so an exit from the record loop has to call cancelWriting() first.
    failed = why;
    failureText = text;
    return -1;
}

int ExchangeOutput::output(QString& fileName, tagPlugin plugin, QVector<short> rows, int codecIndex)
{
    failed = NoFailure;
    failureText.clear();
    skipped = 0;
    leftOut.clear();
    changed.clear();
    // An index outside the known codes falls back to UTF-16 without a byte order mark instead of
    // ending the run.
    if (codecIndex < CodeAscii || codecIndex > CodeEucJp)
        codecIndex = CodeUtf16;
    codec = codecIndex == CodeUtf16 || codecIndex == CodeUtf16Bom ? nullptr
                                                                  : codecForCode(codecIndex);
    // A file of an open data-file set is never replaced by an export.
    if (!fileName.isEmpty()) {
        // Asked before the plug-in is loaded, so the user does not answer its options for a file
        // that is refused anyway.
        const QString refused = OpenSets::refusal(fileName);
        if (!refused.isEmpty())
            return stop(OpenFailed, refused);
    }

    // baseName() ends at the first dot and drops the folder, so plug-ins in different folders with
    // the same base name share one entry.
    const QString key = QFileInfo(plugin.path).baseName();
    int bits = 0;
    {
        Settings settings;
        bits = settings.read(bitsGroup, key, 0).toInt();
    }
    const QString kind = QStringLiteral("export");
    if (loader.isLoaded())
        loader.unload();
    QString problem;
    if (!PluginAccess::open(loader, kind, plugin.path, nullptr, nullptr, nullptr, &problem))
        return stop(PluginUnusable,
            tr("the plugin %1 cannot be used: %2").arg(QFileInfo(plugin.path).fileName(), problem));
    pluginObject = loader.instance();
    // The cast is unchecked. It relies on open() and kindInterface() being given the same kind.
    auto* exporter = static_cast<ExportInterface*>(PluginAccess::kindInterface(pluginObject, kind));

    // Taken before pluginOption(), the first call that hands the parent to the plug-in. What is
    // added under the parent later counts as the plug-in's and is deleted with it.
    childrenBefore.clear();
    if (parent) {
        for (QObject* child : parent->children())
            childrenBefore << QPointer<QObject>(child);
    }
    const int answer = exporter->pluginOption(plugin.showOption, bits, parent);
    // A positive answer carries the new bits as (answer - 1) / 2: 7 stores 3, and 1 stores 0. An
    // answer of 0 goes on and leaves the stored bits alone; a negative one cancels.
    if (answer > 0) {
        Settings settings;
        settings.write(bitsGroup, key, (answer - 1) / 2);
    } else if (answer < 0) {
        return stop(OptionsCancelled, tr("the plug-in's options were cancelled"));
    }

    const bool toFile = !fileName.isEmpty();
    // An old file is replaced only by a run that wrote every record; a pipe or a device is
    // written into, never replaced.
    TargetFile file(fileName);
    if (toFile && !file.open())
        return stop(OpenFailed, file.errorString());
    const QFileInfo target(fileName);
    // exists() follows a link and is false when its target is gone, so isSymLink() is asked too:
    // such a link also counts as something to be replaced.
    const bool replacing = toFile && !file.isDirect() && (target.exists() || target.isSymLink());
    auto writeFailed = [&]() {
        // Fetched before the cancel, so the message tells of the failed write.
        const QString why = file.errorString();
        file.cancelWriting();
        return stop(WriteFailed, why);
    };

    WaitCursor wait;
    QProgressDialog progress(parent);
    makePlain(&progress);
    progress.setLabelText(tr("Exporting..."));
    progress.setCancelButtonText(tr("Stop"));
    progress.setRange(0, rows.size());
    progress.setMinimumDuration(progressDelay);
    progress.setWindowModality(Qt::WindowModal);
    // Otherwise the window would reset and hide itself as soon as the last value is set.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    if (toFile) {
        // The mark has to come before the first record. The clipboard takes a QString and needs
        // none.
        if (codecIndex == CodeUtf8Bom && !writeWhole(file.device(), QByteArray("\xEF\xBB\xBF", 3)))
            return writeFailed();
        if (codecIndex == CodeUtf16Bom && !writeWhole(file.device(), QByteArray("\xFF\xFE", 2)))
            return writeFailed();
    }
    QString clip;
    int lostRecords = 0;
    int lostCharacters = 0;
    tagDataItems record;
    record.accessKind = FullAccess;
    // The value starts the window's timer; it is set again now and then, since a shown
    // window-modal progress window turns every event at each new value.
    progress.setValue(0);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int i = 0; i < rows.size(); ++i) {
        if (sinceEvents.elapsed() >= eventPeriod) {
            progress.setValue(i);
            // Before it shows, its timer and the windows' painting need a turn of their own.
            if (!progress.isVisible())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // Restarted after the events are handled, so the time they took does not count towards
            // the next period.
            sinceEvents.restart();
        }
        const int row = rows.at(i);
        // Rows count from 1. The range is tested first, so getRecord() is not called for a row
        // outside it; whether a left-out row spoils the run is decided after the loop.
        if (row < 1 || row > model->recordNumber() || model->getRecord(row, &record) < 0) {
            ++skipped;
            leftOut << short(row);
            continue;
        }
        // A successful read of another record ends the run, since its text would otherwise stand
        // under the wrong number.
        if (record.logicalNumber != row) {
            if (toFile)
                file.cancelWriting();
            return stop(WrongRecord,
                tr("record %1 came back as record %2")
                    .arg(QString::number(row), QString::number(record.logicalNumber)));
        }
        // Emptied before each call, or a note from the record before would be put down to this
        // row.
        pluginObject->setProperty(ExportChangedProperty, QString());
        QString text = exporter->exportText(&record);
        addChangedRow(
            &changed, pluginObject->property(ExportChangedProperty).toString(), short(row));
        // Half a surrogate pair is no character in any code: a blank, and the record named.
        BlankedCharacters blanked;
        blankForReader(text, OutputReader::PluginExport, &blanked);
        addChangedRow(&changed, blankedNote(blanked), short(row));
        // Stays 0 for the clipboard, whose text is not converted, so the question about lost
        // characters does not arise there.
        int lost = 0;
        if (!toFile)
            clip += text;
        else if (save(file.device(), textConvert(text, codecIndex, &lost)) < 0)
            return writeFailed();
        // Records and characters are counted apart: a text with three lost characters adds 1 and
        // 3.
        lostRecords += lost > 0 ? 1 : 0;
        lostCharacters += lost;
        // A press on Stop is noticed when events are handled, so the record in hand is still
        // exported before the run ends.
        if (progress.wasCanceled()) {
            if (toFile)
                file.cancelWriting();
            return stop(Cancelled, tr("the export was cancelled"));
        }
    }
    progress.setValue(rows.size());
    // Only an old file is protected this way. A new file, a device or the clipboard keeps the
    // records that could be read, and leftOutRows() names the others.
    if (replacing && skipped > 0) {
        file.cancelWriting();
        return stop(UnreadableRecords, tr("%1 records could not be read").arg(skipped));
    }
    // Asked only now because the totals are known only after the last record. Without a question
    // set, the \"?\" are accepted.
    if (toFile && lostCharacters > 0 && lostQuestion
        && !lostQuestion(lostRecords, lostCharacters)) {
        file.cancelWriting();
        return stop(LostCharactersDeclined, tr("the export was not wanted with \"?\""));
    }
    if (toFile) {
        QString reason;
        if (!file.commit(&reason))
            return stop(WriteFailed, reason);
    } else {
        QApplication::clipboard()->setText(clip);
    }
    // Ten rows with two unreadable give 8. An empty list gives 0, which is not a failure.
    return rows.size() - skipped;
}
