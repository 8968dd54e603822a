#include "languagedialog.h"

#include "bundlepaths.h"
#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QStringList filesIn(const QString& folder)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        { QStringLiteral("vorn_??.qm") }, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : entries)
        found.append(info.absoluteFilePath());
    return found;
}

// "vorn_de.qm" shows as the language's own name with its code.
QString languageName(const QString& path)
{
    const QString code = QFileInfo(path).completeBaseName().mid(5);
    const QLocale locale(code);
    QString name = locale.language() == QLocale::C ? code : locale.nativeLanguageName();
    return QStringLiteral("%1 (%2)  %3").arg(name, code, path);
}

} // namespace

LanguageDialog::LanguageDialog(DataModel* dataModel, QString& folder, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
    , settingsFolder(folder)
{
    setWindowTitle(tr("Language"));
    label = new QLabel(tr("Select a language. The choice takes effect when the program is "
                          "started next time."),
        this);
    label->setWordWrap(true);
    list = new QListWidget(this);
    okButton = new QPushButton(tr("OK"), this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    helpButton = new QPushButton(tr("&Help"), this);

    auto* buttons = helpCancelOkRow(helpButton, cancelButton, okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &LanguageDialog::setLanguage);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &LanguageDialog::help);
    connect(list, &QListWidget::itemDoubleClicked, this, &LanguageDialog::setLanguage);
}

QString LanguageDialog::languageFolder()
{
    return BundlePaths::resourcesFolder() + QStringLiteral("/language");
}

QStringList LanguageDialog::translationFiles(
    const QString& languageFolder, const QString& settingsFolder)
{
    return filesIn(languageFolder) + filesIn(settingsFolder);
}

bool LanguageDialog::setTranslationFiles()
{
    const QString title = tr("Language setting");
    if (settingsFolder.isEmpty() || !QFileInfo(settingsFolder).isDir()) {
        Messages::information(this, title,
            tr("The program's folders are not as expected.\nThe settings folder %1 was not "
               "found.")
                .arg(settingsFolder));
        return false;
    }
    const QStringList files = translationFiles(languageFolder(), settingsFolder);
    if (files.isEmpty()) {
        Messages::information(this, title,
            tr("No translation files found.\nTranslation files (vorn_??.qm) are kept in\n%1\n"
               "or in\n%2")
                .arg(QDir::toNativeSeparators(languageFolder()),
                    QDir::toNativeSeparators(settingsFolder)));
        return false;
    }

    QString current;
    {
        Settings settings;
        current
            = settings.read(QStringLiteral("files"), QStringLiteral("translationFile"), QString())
                  .toString();
    }
    list->clear();
    auto* english = new QListWidgetItem(tr("English (built-in)"), list);
    english->setData(Qt::UserRole, QString());
    list->setCurrentItem(english);
    for (const QString& path : files) {
        auto* item = new QListWidgetItem(languageName(path), list);
        item->setData(Qt::UserRole, path);
        if (path == current)
            list->setCurrentItem(item);
    }
    return true;
}

void LanguageDialog::setLanguage()
{
    const QListWidgetItem* item = list->currentItem();
    const QString path = item != nullptr ? item->data(Qt::UserRole).toString() : QString();
    {
        Settings settings;
        settings.write(QStringLiteral("files"), QStringLiteral("translationFile"), path);
    }
    accept();
}

void LanguageDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("languagedialog.htm"));
}
