/*
 * Runs the dialog in which the user picks how citations and the reference list are made, and
 * stores that choice. getFormat moves the set from the settings file or a format file into
 * members, buttons and the detail dialogs' format records; setFormat moves the buttons' state back
 * into the members and a file. startMakeRef loads the set and keeps a copy of it, OK writes the
 * set and loads it again, and reject puts the copied values back. Slots on the radio buttons keep
 * choices that exclude each other apart.
 */
#include "makerefdialog.h"

#include "authorformatdialog.h"
#include "characters.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "settings.h"
#include "settingsfile.h"
#include "sortdialog.h"
#include "writetarget.h"

#include <QFileInfo>

namespace
{
// Both texts are shared through static getters and outlive the dialog object, so reject has to put
// the old values back.
QString title;
QString repeatedFormat;

// This group goes into the settings file and into exported format files alike; dialogGroup holds
// only this window's folder choices.
const QString formatGroup = QStringLiteral("format");
const QString dialogGroup = QStringLiteral("makerefFormat");
const QString listCategory = QStringLiteral("listFormat");

} // namespace

MakeRefDialog::MakeRefDialog(const QString& programDataFolder, QWidget* parent)
    : QDialog(parent)
    , programDataFolder(programDataFolder)
{
    // Widgets and layout exist only after setupUi, so it must come before the layout call and the
    // connections.
    setupUi(this);
    // The window is held at the layout's size hint, so it grows by itself when setOption shows the
    // hidden box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(sortingButton, &QRadioButton::toggled, this, &MakeRefDialog::sortingOn);
    connect(noSortingButton, &QRadioButton::toggled, this, &MakeRefDialog::sortingOff);
    // Citation by number needs a numbered list: choosing numbers turns numbering on, and choosing
    // no numbering turns citation to author names. Author names with a numbered list stay
    // possible, so the other two buttons need no slot.
    connect(byNumberButton, &QRadioButton::toggled, this, &MakeRefDialog::setNumbering);
    connect(withoutNumberingButton, &QRadioButton::toggled, this, &MakeRefDialog::setByAuthor);
    connect(groupCitationButton, &QRadioButton::toggled, this, &MakeRefDialog::setGroupCitation);
    connect(repeatedCitationButton, &QRadioButton::toggled, this, &MakeRefDialog::setRepeatFormat);
    connect(sortDetailButton, &QToolButton::clicked, this, &MakeRefDialog::setSort);
    connect(citeDetailButton, &QToolButton::clicked, this, &MakeRefDialog::setCite);
    connect(listDetailButton, &QToolButton::clicked, this, &MakeRefDialog::setList);
    connect(importButton, &QPushButton::clicked, this, &MakeRefDialog::importFormat);
    connect(copyButton, &QPushButton::clicked, this, &MakeRefDialog::copyFormat);
    connect(exportButton, &QPushButton::clicked, this, &MakeRefDialog::exportFormat);
    connect(okButton, &QPushButton::clicked, this, &MakeRefDialog::setMakeRef);
    connect(optionButton, &QPushButton::clicked, this, &MakeRefDialog::setOption);
    connect(cancelButton, &QPushButton::clicked, this, &MakeRefDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &MakeRefDialog::help);

    Settings settings;
    // With no stored folder, the file choosers start in the program data folder.
    formatFolder
        = settings.read(dialogGroup, QStringLiteral("formatFolder"), programDataFolder).toString();
    programDataBox->setChecked(
        settings.read(dialogGroup, QStringLiteral("useProgramData"), true).toBool());
    optionBox->hide();
}

void MakeRefDialog::startMakeRef(DataModel* model, int currentRecord)
{
    // The record and the model are only handed on to the detail dialogs. keepOpeningState must
    // follow getFormat, or Cancel would bring back the values from before the load.
    this->model = model;
    this->currentRecord = currentRecord;
    getFormat();
    keepOpeningState();
}

// Gives the members, not the buttons as they stand: a click on a radio button alone does not
// change them. OK stores and reloads the set before accepting, so after an accepted run they hold
// the stored choice.
QVector<bool> MakeRefDialog::options() const
{
    return { sorting, citationByNumber, listWithNumber, groupCitation, repeatedCitation };
}

QString MakeRefDialog::formatForRepeatedCitation()
{
    return repeatedFormat;
}

QString MakeRefDialog::makeRefTitle()
{
    return title;
}

// Loads members first, then the buttons, then the four format records. The kept opening state is
// left alone, so Cancel also undoes an imported file.
void MakeRefDialog::getFormat(QString file)
{
    {
        // The inner block ends this Settings object before the detail dialogs read the same file.
        Settings settings(file);
        auto flag = [&](const char* key, bool byDefault) {
            return settings.read(formatGroup, QLatin1String(key), byDefault).toBool();
        };
        title
            = settings.read(formatGroup, QStringLiteral("title"), QStringLiteral("default format"))
                  .toString();
        sorting = flag("sorting", true);
        citationByNumber = flag("citationByNumber", true);
        // Citation by number overrules a stored false: citationByNumber true with listWithNumber
        // false gives a numbered list.
        listWithNumber = flag("listWithNumber", true) || citationByNumber;
        groupCitation = flag("groupCitation", false);
        repeatedCitation = flag("repeatedCitation", false);
        // The key must match the one setFormat writes, spelling included, or the stored text is
        // not found.
        repeatedFormat
            = settings.read(formatGroup, QStringLiteral("fomatForRepeatedRecord"), QString())
                  .toString();
    }

    // setChecked runs the connected slots, so the order counts. Checking the sorting button
    // selects standard citation; the group and repeated buttons therefore come later, where they
    // can switch sorting off again.
    currentFormatEdit->setText(title);
    (sorting ? sortingButton : noSortingButton)->setChecked(true);
    (citationByNumber ? byNumberButton : byAuthorButton)->setChecked(true);
    (listWithNumber ? withNumberingButton : withoutNumberingButton)->setChecked(true);
    // If a file sets several of these flags, group citation wins over repeated citation, and
    // either one wins over sorting.
    if (groupCitation) {
        sorting = false;
        repeatedCitation = false;
    } else if (repeatedCitation) {
        sorting = false;
        groupCitation = false;
    } else {
        // The three citation buttons exclude each other, so this also clears an option left
        // checked by an earlier load.
        standardCitationButton->setChecked(true);
    }
    if (groupCitation)
        groupCitationButton->setChecked(true);
    if (repeatedCitation)
        repeatedCitationButton->setChecked(true);
    repeatedCitationEdit->setText(repeatedFormat);
    // toggled fires only on a change. On a first load with standard citation the repeated button
    // was never checked, its slot does not run, and the edit would stay enabled without this line.
    repeatedCitationEdit->setEnabled(repeatedCitationButton->isChecked());
    sortDetailButton->setEnabled(sortingButton->isChecked());

    // This must come before the reads below; afterwards it would mark the fresh records as unread.
    if (file.isEmpty())
        forgetFormats();
    // The pointers lead to records shared with the detail dialogs; this class neither owns nor
    // deletes them.
    sortOptions = SortDialog::listFormat();
    SortDialog::readSettings(file);
    numberFormat = NumberFormatDialog::format(QString());
    NumberFormatDialog::readSettings(file);
    authorFormat = AuthorFormatDialog::format(QString());
    AuthorFormatDialog::readSettings(file);
    listFormat = ListFormatDialog::listFormat();
    ListFormatDialog::readSettings(file, QString());
}

// Takes the state of the buttons into the members and writes it to the file, or to the settings
// file when the name is empty. It changes the shared title and list format too, even when the set
// is only exported; reject restores them.
void MakeRefDialog::setFormat(QString file)
{
    title = currentFormatEdit->text();
    sorting = sortingButton->isChecked();
    citationByNumber = byNumberButton->isChecked();
    listWithNumber = withNumberingButton->isChecked() || citationByNumber;
    // The pointer is null until getFormat, setList or copyFormat has run.
    if (listFormat == nullptr)
        listFormat = ListFormatDialog::listFormat();
    // Keeps the list format in step with the numbering choice, where 0 means no number. Without
    // numbering any value becomes 0; with numbering 0 becomes 2, while a value such as 3 stays as
    // it is.
    if (!listWithNumber)
        listFormat->numberFormat = 0;
    else if (listFormat->numberFormat == 0)
        listFormat->numberFormat = 2;
    groupCitation = groupCitationButton->isChecked();
    repeatedCitation = repeatedCitationButton->isChecked();
    // With the option off, the edit's text is ignored and the stored text stays untouched in the
    // file.
    if (repeatedCitation)
        repeatedFormat = repeatedCitationEdit->text();

    Settings settings(file);
    // The adjusted value is written straight away, because the list format is read again after
    // this call.
    settings.write(listCategory, QStringLiteral("standard/numberFormat"), listFormat->numberFormat);
    settings.write(formatGroup, QStringLiteral("title"), title);
    settings.write(formatGroup, QStringLiteral("sorting"), sorting);
    settings.write(formatGroup, QStringLiteral("citationByNumber"), citationByNumber);
    settings.write(formatGroup, QStringLiteral("listWithNumber"), listWithNumber);
    settings.write(formatGroup, QStringLiteral("groupCitation"), groupCitation);
    settings.write(formatGroup, QStringLiteral("repeatedCitation"), repeatedCitation);
    if (repeatedCitation)
        settings.write(formatGroup, QStringLiteral("fomatForRepeatedRecord"), repeatedFormat);
}

void MakeRefDialog::sortingOn(bool on)
{
    // The slot also runs when the button is switched off; acting then would select standard
    // citation just as a group or repeated choice turns sorting off.
    if (!on)
        return;
    sortDetailButton->setEnabled(true);
    // Sorting excludes group and repeated citation. Unchecking the repeated button disables its
    // edit through setRepeatFormat.
    standardCitationButton->setChecked(true);
}

void MakeRefDialog::sortingOff(bool on)
{
    if (on)
        sortDetailButton->setEnabled(false);
}

void MakeRefDialog::setNumbering(bool on)
{
    // No loop arises: this switches the no-numbering button off, and setByAuthor ignores that
    // signal.
    if (on)
        withNumberingButton->setChecked(true);
}

void MakeRefDialog::setByAuthor(bool on)
{
    if (on)
        byAuthorButton->setChecked(true);
}

void MakeRefDialog::setGroupCitation(bool on)
{
    if (!on)
        return;
    // The counterpart of sortingOn: sorting cannot stay on beside group citation.
    noSortingButton->setChecked(true);
    byNumberButton->setChecked(true);
    withoutNumberingButton->setChecked(true);
}

void MakeRefDialog::setRepeatFormat(bool on)
{
    if (on)
        noSortingButton->setChecked(true);
    // Outside the test on purpose, so leaving the repeated option disables the edit again.
    repeatedCitationEdit->setEnabled(on);
}

void MakeRefDialog::setOption()
{
    // This goes one way: the box stays shown for the rest of this dialog's life, so the button has
    // no further use.
    optionBox->show();
    optionButton->setEnabled(false);
}

void MakeRefDialog::setSort()
{
    SortDialog dialog(this);
    dialog.startReferenceSort(model, QString());
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    SortDialog::readSettings(QString());
    sortOptions = SortDialog::listFormat();
    // Options confirmed in the detail dialog become part of the opening state, so a later Cancel
    // here does not take them back.
    if (opening.kept)
        opening.sortOptions = *sortOptions;
}

void MakeRefDialog::setCite()
{
    // The member may lag behind a click on the radio buttons, so the button decides which editor
    // opens.
    citationByNumber = byNumberButton->isChecked();
    if (citationByNumber) {
        NumberFormatDialog dialog(this);
        dialog.initializeFormat();
        if (DialogRunner::exec(dialog) == QDialog::Accepted && opening.kept)
            opening.numberFormat = *NumberFormatDialog::format(QString());
        return;
    }
    AuthorFormatDialog dialog(model, this);
    dialog.initializeFormat();
    if (DialogRunner::exec(dialog) == QDialog::Accepted && opening.kept)
        opening.authorFormat = *AuthorFormatDialog::format(QString());
}

void MakeRefDialog::setList()
{
    // Read from the button for the same reason as in setCite; the list editor is started with the
    // numbering now shown.
    listWithNumber = withNumberingButton->isChecked();
    ListFormatDialog dialog(model, this);
    dialog.startListFormat(currentRecord, listWithNumber);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    listFormat = ListFormatDialog::listFormat();
    if (opening.kept)
        opening.listFormat = *listFormat;
}

QString MakeRefDialog::chooserFolder() const
{
    return programDataBox->isChecked() ? programDataFolder : formatFolder;
}

// Called only once a file was accepted or written, so a failed attempt changes neither the
// remembered folder nor the check box setting.
void MakeRefDialog::storeFolderSettings(const QString& chosenFile)
{
    formatFolder = QFileInfo(chosenFile).absolutePath();
    Settings settings;
    settings.write(dialogGroup, QStringLiteral("formatFolder"), formatFolder);
    settings.write(dialogGroup, QStringLiteral("useProgramData"), programDataBox->isChecked());
}

void MakeRefDialog::importFormat()
{
    const QString caption = tr("Open format file for making up references");
    const QString file
        = FileChooser::getOpenFileName(this, caption, chooserFolder(), tr("Format files (*.fmt)"));
    if (file.isEmpty())
        return;
    QString reason;
    // The check comes before anything is changed: an unreadable file leaves the shown set as it
    // was.
    if (!isReadableFormatFile(file, &reason)) {
        Messages::warning(this, caption,
            tr("The format file %1 cannot be read.").arg(file) + QLatin1Char('\n') + reason);
        return;
    }
    storeFolderSettings(file);
    getFormat(file);
}

void MakeRefDialog::copyFormat()
{
    const QString caption = tr("Copy format for text export");
    const QString file = FileChooser::getOpenFileName(
        this, caption, chooserFolder(), tr("Format files for text export (*.exp)"));
    if (file.isEmpty())
        return;
    QString reason;
    if (!isReadableFormatFile(file, &reason)) {
        Messages::warning(this, caption,
            tr("The format file %1 cannot be read.").arg(file) + QLatin1Char('\n') + reason);
        return;
    }
    storeFolderSettings(file);
    // Only the list format is replaced, from the file's own category for text export; the title,
    // the buttons and the other three formats stay. The opening state is not updated, so Cancel
    // undoes the copy.
    listFormat = ListFormatDialog::listFormat();
    ListFormatDialog::readSettings(file, QStringLiteral("outputFormat"));
}

void MakeRefDialog::exportFormat()
{
    const QString caption = tr("Save format file for making up references");
    const QString chosen
        = FileChooser::getSaveFileName(this, caption, chooserFolder(), tr("Format files (*.fmt)"));
    if (chosen.isEmpty())
        return;
    // Made absolute so that the comparison with the derived name below does not differ merely
    // because a relative path was chosen.
    const QString chosenPath = QFileInfo(chosen).absoluteFilePath();
    const QString target = makeFirstNodeFileName(chosenPath, QStringLiteral(".fmt"));
    // The chooser asked only about the name it showed; the derived name may be another file.
    if (target != chosenPath && QFileInfo::exists(target)
        && Messages::question(this, caption,
               tr("The file %1 already exists.\nDo you want to replace it?").arg(target))
            != QMessageBox::Ok)
        return;
    if (!WriteTarget::mayWrite(this, caption, target, WriteTarget::RefusesSpecial))
        return;
    QString reason;
    if (!writeFormatFile(target, &reason)) {
        Messages::warning(this, caption,
            tr("The format file %1 could not be written.").arg(target) + QLatin1Char('\n')
                + reason);
        return;
    }
    storeFolderSettings(target);
}

// The whole set goes into the file as one checked save (keys of other groups stay): the file
// is replaced only when every part of the new one was written, and otherwise stays as it was.
bool MakeRefDialog::writeFormatFile(const QString& target, QString* reason)
{
    SettingsBatch batch(target);
    // A file this program read is laid on; one it never read is laid on as it is now: each
    // value of the set is written, others stay.
    batch.baseOnFileUnlessRead();
    // The batch has to be open before this first write. setFormat goes ahead of the list format's
    // own write, since it adjusts the number format.
    setFormat(target);
    SortDialog::listFormat();
    SortDialog::writeSettings(target);
    NumberFormatDialog::writeSettings(target);
    AuthorFormatDialog::writeSettings(target);
    ListFormatDialog::listFormat();
    ListFormatDialog::writeSettings(target, QString());
    return batch.commit(reason);
}

void MakeRefDialog::setMakeRef()
{
    // Only what was changed here is laid on the file (SettingsFile): a format another program
    // changed since this window read it stays, and the run uses what the file holds now. The
    // choices of this window go first: the list format is read again once written.
    setFormat(QString());
    SortDialog::setCategory(listCategory);
    SortDialog::listFormat();
    SortDialog::writeSettings(QString());
    NumberFormatDialog::writeSettings(QString());
    AuthorFormatDialog::writeSettings(QString());
    ListFormatDialog::setCategory(listCategory);
    ListFormatDialog::listFormat();
    ListFormatDialog::writeSettings(QString(), QString());
    // Reading back brings members and records in line with the file before accept lets the caller
    // ask for them.
    getFormat(QString());
    accept();
}

void MakeRefDialog::forgetFormats()
{
    // The formats of this run are read again from the file when next asked for.
    SortDialog::listFormat()->loaded = false;
    NumberFormatDialog::clearReady();
    AuthorFormatDialog::clearReady();
    ListFormatDialog::clearReady();
}

void MakeRefDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("makerefdialog.htm"));
}

void MakeRefDialog::keepOpeningState()
{
    opening.title = title;
    opening.repeatedFormat = repeatedFormat;
    // The records are copied by value; keeping the pointers would follow each later edit and leave
    // nothing to restore.
    opening.sortOptions = *SortDialog::listFormat();
    opening.numberFormat = *NumberFormatDialog::format(QString());
    opening.authorFormat = *AuthorFormatDialog::format(QString());
    opening.listFormat = *ListFormatDialog::listFormat();
    opening.kept = true;
}

void MakeRefDialog::reject()
{
    // Without startMakeRef nothing was kept, and restoring would overwrite the shared records with
    // empty defaults.
    if (opening.kept) {
        title = opening.title;
        repeatedFormat = opening.repeatedFormat;
        *SortDialog::listFormat() = opening.sortOptions;
        *NumberFormatDialog::format(QString()) = opening.numberFormat;
        *AuthorFormatDialog::format(QString()) = opening.authorFormat;
        *ListFormatDialog::listFormat() = opening.listFormat;
    }
    // The base class closes the dialog with the rejected result; calling reject() unqualified
    // would recurse.
    QDialog::reject();
}
