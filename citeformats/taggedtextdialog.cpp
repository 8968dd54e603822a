#include "taggedtextdialog.h"

#include "characters.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "messages.h"
#include "separatormatcher.h"
#include "settings.h"
#include "settingsfile.h"
#include "writetarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

tagTaggedTextFormat defFmt;
bool ready = false;
// The format as this process last read it from the settings file.
tagTaggedTextFormat storedFmt;
bool storedKnown = false;

const QString taggedFormatGroup = QStringLiteral("taggedTextFormat");

// The slots that can hold a tag, with their keys and defaults, in the order of the file.
struct TagKey {
    int slot;
    const char* key;
    const char* defaultTag;
};
const TagKey tagKeys[] = { { 1, "auTag", "AU" }, { 2, "titleTag", "TI" }, { 3, "sourceTag", "SO" },
    { 4, "yearTag", "DP" }, { 5, "keywordsTag", "" }, { 6, "commentTag", "AB" },
    { 10, "memoTag", "" }, { 11, "noteTag", "" }, { 12, "uidTag", "" }, { 18, "journalTag", "TA" },
    { 19, "volumeTag", "VI" }, { 20, "issueTag", "" }, { 21, "pageTag", "PG" },
    { 22, "endPageTag", "" } };

const char* const defaultTitle = "default format";
const char* const defaultSeparator = "-|:";

// Writes the 23 keys of the format to the ini file at path (the settings file when empty);
// false when the file could not be written (a failure of the settings file is told).
bool writeFormat(const QString& path)
{
    Settings s(path);
    s.write(taggedFormatGroup, QStringLiteral("formatTitle"), defFmt.formatTitle);
    for (const TagKey& t : tagKeys)
        s.write(taggedFormatGroup, QLatin1String(t.key), defFmt.tag[t.slot]);
    s.write(taggedFormatGroup, QStringLiteral("dataSeparator"), defFmt.dataSeparator);
    s.write(taggedFormatGroup, QStringLiteral("authorInOneLine"), defFmt.authorInOneLine);
    s.write(taggedFormatGroup, QStringLiteral("removePunctuation"), defFmt.removePunctuation);
    s.write(taggedFormatGroup, QStringLiteral("changeAuthorName"), defFmt.changeAuthorName);
    s.write(taggedFormatGroup, QStringLiteral("journalShorten"), defFmt.journalShorten);
    s.write(taggedFormatGroup, QStringLiteral("removeInUID"), defFmt.removeInUID);
    s.write(taggedFormatGroup, QStringLiteral("dataExtraction"), defFmt.dataExtraction);
    s.write(taggedFormatGroup, QStringLiteral("neglectSpace"), defFmt.neglectSpace);
    return s.save();
}

// Writes the format into the file target as one checked save: an existing file is changed
// only when the new one is whole, and otherwise stays as it was. A file this program read is
// laid on: what another program stored there since and this one did not change stays. One it
// never read is laid on as it is now: each value of the format is written, others stay.
bool writeFormatFile(const QString& target, QString* reason)
{
    SettingsBatch batch(target);
    batch.baseOnFileUnlessRead();
    writeFormat(target);
    return batch.commit(reason);
}

} // namespace

TaggedTextDialog::TaggedTextDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &TaggedTextDialog::setFormat);
    connect(defaultButton, &QPushButton::clicked, this, &TaggedTextDialog::setDefault);
    connect(cancelButton, &QPushButton::clicked, this, &TaggedTextDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &TaggedTextDialog::help);
}

void TaggedTextDialog::startTaggedText(DataModel* model, QString& programDataFolder)
{
    Q_UNUSED(model);
    this->programDataFolder = programDataFolder;
    connect(importButton, &QPushButton::clicked, this, &TaggedTextDialog::importFormat);
    connect(exportButton, &QPushButton::clicked, this, &TaggedTextDialog::exportFormat);
    openedLoaded = ready;
    // The dialog shows what the file holds now, unless the format holds a change of this
    // process's own not stored yet.
    format(QString());
    openedFormat = defFmt;
    {
        Settings s;
        formatFolder = s.read(taggedFormatGroup, QStringLiteral("formatFolder"), programDataFolder)
                           .toString();
        programDataBox->setChecked(
            s.read(taggedFormatGroup, QStringLiteral("useProgramData"), true).toBool());
    }
    initializeFormat();
}

void TaggedTextDialog::initializeFormat()
{
    formatNameEdit->setText(defFmt.formatTitle);
    const QList<QPair<QLineEdit*, int>> edits = tagEdits();
    for (const auto& edit : edits)
        edit.first->setText(defFmt.tag[edit.second]);
    QString separator = defFmt.dataSeparator;
    if (separator.contains(QLatin1Char(' ')))
        separator = QLatin1Char('"') + separator + QLatin1Char('"');
    dataSeparatorEdit->setText(separator);
    authorOneLineButton->setChecked(defFmt.authorInOneLine);
    authorSeparateButton->setChecked(!defFmt.authorInOneLine);
    removePunctuationBox->setChecked(defFmt.removePunctuation);
    changeAuthorNameBox->setChecked(defFmt.changeAuthorName);
    journalShortenBox->setChecked(defFmt.journalShorten);
    removeInUIDEdit->setText(defFmt.removeInUID);
    extractionOnButton->setChecked(defFmt.dataExtraction);
    extractionOffButton->setChecked(!defFmt.dataExtraction);
    neglectedSpaceBox->setRange(0, 30);
    neglectedSpaceBox->setValue(defFmt.neglectSpace);
}

QList<QPair<QLineEdit*, int>> TaggedTextDialog::tagEdits() const
{
    return { { authorTagEdit, 1 }, { titleTagEdit, 2 }, { sourceTagEdit, 3 }, { yearTagEdit, 4 },
        { keywordsTagEdit, 5 }, { commentTagEdit, 6 }, { memoTagEdit, 10 }, { noteTagEdit, 11 },
        { uidTagEdit, 12 }, { journalTagEdit, 18 }, { volumeTagEdit, 19 }, { issueTagEdit, 20 },
        { pageTagEdit, 21 }, { endPageTagEdit, 22 } };
}

bool TaggedTextDialog::takeForm(tagTaggedTextFormat* taken)
{
    // Blanks typed around a tag belong to it: nothing is trimmed.
    taken->formatTitle = formatNameEdit->text();
    const QList<QPair<QLineEdit*, int>> edits = tagEdits();
    for (const auto& edit : edits)
        taken->tag[edit.second] = edit.first->text();
    QString separator = dataSeparatorEdit->text();
    const int quote = int(separator.indexOf(QLatin1Char('"')));
    if (quote >= 0) {
        const int close = int(separator.indexOf(QLatin1Char('"'), quote + 1));
        separator
            = close < 0 ? separator.mid(quote + 1) : separator.mid(quote + 1, close - quote - 1);
    }
    QString reason;
    if (!SeparatorMatcher::check(separator, &reason)) {
        Messages::warning(this, windowTitle(),
            tr("The marker between tags and data is not a valid pattern:\n%1").arg(reason));
        tabWidget->setCurrentWidget(tagTab);
        dataSeparatorEdit->setFocus();
        return false;
    }
    taken->dataSeparator = separator;
    taken->authorInOneLine = authorOneLineButton->isChecked();
    taken->removePunctuation = removePunctuationBox->isChecked();
    taken->changeAuthorName = changeAuthorNameBox->isChecked();
    taken->journalShorten = journalShortenBox->isChecked();
    taken->removeInUID = removeInUIDEdit->text();
    taken->dataExtraction = extractionOnButton->isChecked();
    taken->neglectSpace = neglectedSpaceBox->value();
    return true;
}

void TaggedTextDialog::setFormat()
{
    tagTaggedTextFormat taken = defFmt;
    if (!takeForm(&taken))
        return;
    defFmt = taken;
    ready = true;
    writeSettings(QString());
    accept();
}

void TaggedTextDialog::setDefault()
{
    setDefaultFormat();
    initializeFormat();
}

QString TaggedTextDialog::startFolder() const
{
    return programDataBox->isChecked() ? programDataFolder : formatFolder;
}

void TaggedTextDialog::writeFolderSettings()
{
    Settings s;
    s.write(taggedFormatGroup, QStringLiteral("formatFolder"), formatFolder);
    s.write(taggedFormatGroup, QStringLiteral("useProgramData"), programDataBox->isChecked());
}

void TaggedTextDialog::importFormat()
{
    const QString file
        = FileChooser::getOpenFileName(this, tr("Open format file to import tagged text"),
            startFolder(), tr("Tagged text format files (*.tag)"));
    if (file.isEmpty())
        return;
    // Only a regular file is read (a pipe or a device could keep the reading waiting), and
    // only one whose every line reads as written.
    QString reason;
    if (!isReadableFormatFile(file, &reason)) {
        Messages::warning(this, tr("Open format file to import tagged text"),
            tr("The format file %1 cannot be read.").arg(QDir::toNativeSeparators(file))
                + QLatin1Char('\n') + reason);
        return;
    }
    formatFolder = QFileInfo(file).absolutePath();
    readSettings(file);
    writeFolderSettings();
    initializeFormat();
}

void TaggedTextDialog::exportFormat()
{
    const QString chosen
        = FileChooser::getSaveFileName(this, tr("Save format file to import tagged text"),
            startFolder(), tr("Tagged text format files (*.tag)"));
    if (chosen.isEmpty())
        return;
    tagTaggedTextFormat taken = defFmt;
    if (!takeForm(&taken))
        return;
    // Format files keep the name up to the first period.
    const QString path = makeFirstNodeFileName(chosen, QStringLiteral(".tag"));
    const QFileInfo target(path);
    if (target.exists() && target.absoluteFilePath() != QFileInfo(chosen).absoluteFilePath()
        && Messages::question(this, windowTitle(),
               tr("%1 already exists.\nDo you want to replace it?")
                   .arg(QDir::toNativeSeparators(path)))
            != QMessageBox::Ok)
        return;
    if (!WriteTarget::mayWrite(this, windowTitle(), path, WriteTarget::RefusesSpecial))
        return;
    const tagTaggedTextFormat before = defFmt;
    const bool wasReady = ready;
    defFmt = taken;
    ready = true;
    QString reason;
    if (!writeFormatFile(path, &reason)) {
        defFmt = before;
        ready = wasReady;
        Messages::warning(this, windowTitle(),
            tr("The format file could not be written:\n%1").arg(QDir::toNativeSeparators(path))
                + QLatin1Char('\n') + reason);
        return;
    }
    writeSettings(QString());
    formatFolder = target.absolutePath();
    writeFolderSettings();
    accept();
}

void TaggedTextDialog::help()
{
    static const char* const pages[]
        = { "taggedtextdialog.htm", "taggedtextdialog-1.htm", "taggedtextdialog-2.htm" };
    const int tab = qBound(0, tabWidget->currentIndex(), 2);
    HelpBrowser::showPage(QLatin1String(pages[tab]));
}

void TaggedTextDialog::reject()
{
    defFmt = openedFormat;
    ready = openedLoaded;
    if (!openedLoaded)
        defFmt = tagTaggedTextFormat();
    QDialog::reject();
}

tagTaggedTextFormat* TaggedTextDialog::format(const QString& file)
{
    // The definition as it is stored now, where the record holds no change of this
    // process's own: another program may have changed it.
    if (ready && file.isEmpty() && storedKnown && defFmt == storedFmt)
        ready = false;
    if (!ready)
        readSettings(file);
    return &defFmt;
}

void TaggedTextDialog::readSettings(const QString& file)
{
    if (ready && file.isEmpty())
        return;
    Settings s(file);
    auto text = [&](const char* key, const char* def) {
        const QVariant value
            = s.read(taggedFormatGroup, QLatin1String(key), QString::fromLatin1(def));
        // An unquoted value with commas, as a hand-edited file may hold, reads as a list.
        if (value.userType() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(','));
        return value.toString();
    };
    auto flag = [&](const char* key) {
        return s.read(taggedFormatGroup, QLatin1String(key), false).toBool();
    };
    tagTaggedTextFormat loaded;
    loaded.formatTitle = text("formatTitle", defaultTitle);
    for (const TagKey& t : tagKeys)
        loaded.tag[t.slot] = text(t.key, t.defaultTag);
    loaded.dataSeparator = text("dataSeparator", defaultSeparator);
    loaded.authorInOneLine = flag("authorInOneLine");
    loaded.removePunctuation = flag("removePunctuation");
    loaded.changeAuthorName = flag("changeAuthorName");
    loaded.journalShorten = flag("journalShorten");
    loaded.removeInUID = text("removeInUID", "");
    loaded.dataExtraction = flag("dataExtraction");
    loaded.neglectSpace = s.read(taggedFormatGroup, QStringLiteral("neglectSpace"), 0).toInt();
    defFmt = loaded;
    ready = true;
    storedKnown = file.isEmpty();
    storedFmt = loaded;
}

void TaggedTextDialog::writeSettings(const QString& file)
{
    // A format never loaded is empty; writing it would wipe the user's stored one.
    if (!ready)
        readSettings(QString());
    // Only what was changed here is laid on the file; the record then holds what the file
    // holds, another program's changes with it.
    if (writeFormat(file) && file.isEmpty()) {
        ready = false;
        readSettings(QString());
    }
}

void TaggedTextDialog::setDefaultFormat()
{
    tagTaggedTextFormat def;
    def.formatTitle = QString::fromLatin1(defaultTitle);
    for (const TagKey& t : tagKeys)
        def.tag[t.slot] = QString::fromLatin1(t.defaultTag);
    def.dataSeparator = QString::fromLatin1(defaultSeparator);
    defFmt = def;
    ready = true;
}

void TaggedTextDialog::resetFormat()
{
    defFmt = tagTaggedTextFormat();
    ready = false;
    storedKnown = false;
}
