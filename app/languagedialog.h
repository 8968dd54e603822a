#ifndef LANGUAGEDIALOG_H
#define LANGUAGEDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QLabel;
class QListWidget;
class QPushButton;

// Chooses the translation the program loads at its next start: one of the files
// "vorn_??.qm" of the bundle's language folder or of the settings folder, or the built-in
// English. The choice is stored as "files"/"translationFile" (a full path, or empty).
class LanguageDialog : public QDialog
{
    Q_OBJECT
public:
    LanguageDialog(DataModel* model, QString& settingsFolder, QWidget* parent = nullptr);

    // Fills the list. False, after telling the user why, when there is nothing to choose:
    // no translation files, or no settings folder to look in.
    bool setTranslationFiles();

    // The translation files of the two folders, language folder first, each sorted.
    static QStringList translationFiles(
        const QString& languageFolder, const QString& settingsFolder);
    // The bundle's language folder.
    static QString languageFolder();

    QLabel* label;
    QListWidget* list;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

private slots:
    void setLanguage();
    void help();

private:
    DataModel* model;
    QString settingsFolder;
};

#endif
