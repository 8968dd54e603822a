#ifndef LANGUAGEDIALOG_H
#define LANGUAGEDIALOG_H

#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>

class DataModel;

// The form of the language dialog.
class Ui_LanguageDialog
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* label_3;
    QLabel* label_2;
    QLineEdit* languageEdit;
    QLabel* label;
    QTreeWidget* fileTreeWidget;
    QPushButton* okButton;
    QPushButton* resetButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("LanguageDialog"));
        verticalLayout = new QVBoxLayout(dialog);
        label_3 = plainLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        label_3->setWordWrap(true);
        verticalLayout->addWidget(label_3);
        auto* current = new QHBoxLayout();
        label_2 = plainLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        languageEdit = new QLineEdit(dialog);
        languageEdit->setObjectName(QStringLiteral("languageEdit"));
        languageEdit->setReadOnly(true);
        current->addWidget(label_2);
        current->addWidget(languageEdit);
        verticalLayout->addLayout(current);
        label = plainLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        verticalLayout->addWidget(label);
        fileTreeWidget = new QTreeWidget(dialog);
        fileTreeWidget->setObjectName(QStringLiteral("fileTreeWidget"));
        fileTreeWidget->setColumnCount(2);
        fileTreeWidget->header()->setDefaultSectionSize(200);
        fileTreeWidget->setMinimumWidth(420);
        verticalLayout->addWidget(fileTreeWidget);
        auto* buttons = new QHBoxLayout();
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        resetButton = new QPushButton(dialog);
        resetButton->setObjectName(QStringLiteral("resetButton"));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setDefault(true);
        buttons->addWidget(helpButton);
        buttons->addStretch();
        buttons->addWidget(cancelButton);
        buttons->addWidget(resetButton);
        buttons->addWidget(okButton);
        verticalLayout->addLayout(buttons);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Select language for the program"));
        label_3->setText(tr("The alteration of the language will be effective when the program "
                            "is activated next time."));
        label_2->setText(tr("Current language"));
        label->setText(
            tr("Language files in the program folder or in the folder for program settings"));
        fileTreeWidget->setHeaderLabels({ tr("Name"), tr("Language") });
        okButton->setText(tr("&Set"));
        resetButton->setText(tr("&Reset"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("LanguageDialog", text);
    }
};

// Chooses the translation the program loads at its next start: one of the files
// "vorn_??.qm" of the bundle's language folder or of the settings folder, or the built-in
// English (Reset). The choice is stored as "files"/"translationFile" (a full path, or empty).
class LanguageDialog : public QDialog, public Ui_LanguageDialog
{
    Q_OBJECT
public:
    LanguageDialog(DataModel* model, QString& settingsFolder, QWidget* parent = nullptr);

    // Fills the dialog. False, after telling the user why, when there is nothing to choose.
    bool setTranslationFiles();
    QTreeWidgetItem* setFiles(QString folder, QTreeWidgetItem* folderItem);
    void setLanguage(QTreeWidgetItem* fileItem);

    // The bundle's language folder, empty when the executable's folder has no parent.
    static QString languageFolder();
    // The translation files (regular files named vorn_??.qm) of the two folders,
    // language folder first, each sorted by name.
    static QStringList translationFiles(
        const QString& languageFolder, const QString& settingsFolder);

public slots:
    void setLanguage();
    void resetLanguage();
    void itemSelected(QTreeWidgetItem* item);
    void columnSelected(QTreeWidgetItem* item, int column = 0);
    void help();

private:
    QString languageName(const QString& fileName) const;

    QList<QPair<QString, QString>> languages;
    DataModel* model;
    QString programLanguageFolder;
    QString settingsFolder;
    QWidget* messageParent;
    // The file item stored last, so that a double click that also activates stores once.
    QTreeWidgetItem* storedItem = nullptr;
};

#endif
