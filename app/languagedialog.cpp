/*
 * Lets the user pick the translation file for the next start. setTranslationFiles() has to run
 * before the dialog is shown: it displays the stored choice, lists the files of both folders and
 * returns false when there is nothing to choose. The set button, activation and a double click on
 * a name all end in setLanguage(item), which checks the file, stores its full path and closes the
 * dialog; resetLanguage() clears the stored path instead. The running program keeps its language.
 */
#include "languagedialog.h"

#include "bundlepaths.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "translationcheck.h"

#include <QDir>
#include <QFileInfo>

LanguageDialog::LanguageDialog(DataModel* dataModel, QString& folder, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
    , settingsFolder(folder)
    , messageParent(parent)
{
    setupUi(this);
    // Pairs of language code and shown name; languageName() looks codes up here, and a file whose
    // code is missing is listed as unknown.
    languages = { { QStringLiteral("de"), tr("German") }, { QStringLiteral("fr"), tr("French") },
        { QStringLiteral("ja"), tr("Japanese") }, { QStringLiteral("ko"), tr("Korean") },
        { QStringLiteral("ru"), tr("Russhian") }, { QStringLiteral("zh"), tr("Chinese") } };
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(fileTreeWidget, &QTreeWidget::itemActivated, this, &LanguageDialog::itemSelected);
    connect(fileTreeWidget, &QTreeWidget::itemDoubleClicked, this, &LanguageDialog::columnSelected);
    // qOverload picks the slot without arguments; the name alone would be ambiguous.
    connect(okButton, &QPushButton::clicked, this, qOverload<>(&LanguageDialog::setLanguage));
    connect(resetButton, &QPushButton::clicked, this, &LanguageDialog::resetLanguage);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &LanguageDialog::help);
}

// An executable folder of .../Contents/MacOS gives .../Contents/Resources/language.
QString LanguageDialog::languageFolder()
{
    QDir folder(BundlePaths::executableFolder());
    if (!folder.cdUp())
        return QString();
    return folder.absolutePath() + QStringLiteral("/Resources/language");
}

QStringList LanguageDialog::translationFiles(
    const QString& languageFolder, const QString& settingsFolder)
{
    QStringList found;
    for (const QString& folder : { languageFolder, settingsFolder }) {
        // An empty name would make QDir stand for the current directory, so it is skipped.
        if (folder.isEmpty())
            continue;
        const QFileInfoList entries
            = QDir(folder).entryInfoList({ QStringLiteral("vorn_??.qm") }, QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries)
            found << entry.absoluteFilePath();
    }
    return found;
}

QString LanguageDialog::languageName(const QString& fileName) const
{
    // The two letters follow the five characters of vorn_, so vorn_de.qm gives de.
    const QString code = fileName.mid(5, 2);
    for (const auto& language : languages) {
        if (language.first == code)
            return language.second;
    }
    return QString();
}

bool LanguageDialog::setTranslationFiles()
{
    QString stored;
    {
        Settings settings;
        stored
            = settings.read(QStringLiteral("files"), QStringLiteral("translationFile"), QString())
                  .toString();
    }
    QString current = tr("default(English)");
    // Only the name of the stored file is looked at, so its language is shown even when the file
    // itself is gone.
    const QString storedName = QFileInfo(stored).fileName();
    if (!storedName.isEmpty() && !languageName(storedName).isEmpty())
        current = languageName(storedName);
    languageEdit->setText(tr("Current language is [%1]").arg(current));

    programLanguageFolder = languageFolder();
    if (programLanguageFolder.isEmpty()) {
        Messages::information(messageParent, tr("Selecting Language for this program."),
            tr("Failure in directory structure in the program."));
        return false;
    }
    fileTreeWidget->clear();
    bool found = false;
    // These labels are not translated: setLanguage() compares the group's text with Program folder
    // to find the path again.
    const QList<QPair<QString, QString>> folders { { QStringLiteral("Program folder"),
                                                       programLanguageFolder },
        { QStringLiteral("Folder for program settings"), settingsFolder } };
    for (const auto& folder : folders) {
        auto* folderItem = new QTreeWidgetItem(fileTreeWidget, { folder.first });
        QTreeWidgetItem* first = setFiles(folder.second, folderItem);
        if (first == nullptr) {
            // Deleting the item also takes it out of the tree, so a folder without files leaves no
            // empty group.
            delete folderItem;
            continue;
        }
        // When both folders have files the second call wins, so the first entry of the settings
        // folder is the one preselected.
        fileTreeWidget->setCurrentItem(first);
        folderItem->setExpanded(true);
        found = true;
    }
    if (!found) {
        Messages::information(messageParent, tr("Selecting Language for this program."),
            tr("Language files not found.\nNow closing this function."));
        return false;
    }
    return true;
}

// Returns the first item made, or null for an empty folder name or no match. The items belong to
// folderItem.
QTreeWidgetItem* LanguageDialog::setFiles(QString folder, QTreeWidgetItem* folderItem)
{
    if (folder.isEmpty())
        return nullptr;
    const QFileInfoList entries = QDir(folder).entryInfoList({ QStringLiteral("vorn_??.qm") },
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    QTreeWidgetItem* first = nullptr;
    for (const QFileInfo& entry : entries) {
        const QString name = languageName(entry.fileName());
        auto* item = new QTreeWidgetItem(
            folderItem, { entry.fileName(), name.isEmpty() ? QStringLiteral("unknown") : name });
        if (first == nullptr)
            first = item;
    }
    return first;
}

void LanguageDialog::setLanguage(QTreeWidgetItem* fileItem)
{
    // The group headings have no parent and stand for a folder, not a file; they are ignored, as
    // is no selection at all.
    if (fileItem == nullptr || fileItem->parent() == nullptr || fileItem == storedItem)
        return;
    // Set before the file is read and any message is shown, and taken back on failure so that the
    // file can be chosen again.
    storedItem = fileItem;
    const QString folder = fileItem->parent()->text(0) == QLatin1String("Program folder")
        ? programLanguageFolder
        : settingsFolder;
    const QString path = folder + QLatin1Char('/') + fileItem->text(0);
    // A file the next start could not use is not chosen: it is named with what is wrong.
    QByteArray bytes;
    const QString problem = readTranslation(path, &bytes);
    if (!problem.isEmpty()) {
        storedItem = nullptr;
        Messages::warning(this, tr("Setting Language for this program."),
            tr("The translation file %1 cannot be used: %2.").arg(path, problem));
        return;
    }
    {
        Settings settings;
        settings.write(QStringLiteral("files"), QStringLiteral("translationFile"), path);
    }
    QString text = tr("Language [%1] has been selected.\nThe change is effective next time the "
                      "program is executed.");
    text.replace(QLatin1String("%1"), fileItem->text(1));
    Messages::information(this, tr("Setting Language for this program."), text);
    accept();
}

void LanguageDialog::setLanguage()
{
    setLanguage(fileTreeWidget->currentItem());
}

void LanguageDialog::itemSelected(QTreeWidgetItem* item)
{
    setLanguage(item);
}

void LanguageDialog::columnSelected(QTreeWidgetItem* item, int column)
{
    if (column == 0)
        setLanguage(item);
}

void LanguageDialog::resetLanguage()
{
    {
        Settings settings;
        settings.write(QStringLiteral("files"), QStringLiteral("translationFile"), QString());
    }
    Messages::information(this, tr("Resetting Language for this program."),
        tr("Language has been initialized to default setting.\nThe change is effective next "
           "time the program is executed."));
    accept();
}

void LanguageDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("languagedialog.htm"));
}
