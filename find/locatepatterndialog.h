/*
 * Lays out a dialog with a pattern field, a framed explanation and three buttons, and declares the
 * dialog class that inherits this form. setupUi creates the widgets as children of the dialog and
 * ends by having retranslateUi fill in the texts. The widget pointers hold no value until setupUi
 * has run, so nothing may touch them earlier.
 */
#ifndef LOCATEPATTERNDIALOG_H
#define LOCATEPATTERNDIALOG_H

#include "dialogbuttons.h"
#include "lineedit.h"
#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

// The form of the pattern locating dialog.
class Ui_LocatePatternDialog
{
public:
    QLabel* label_3;
    LineEdit* commandEdit;
    QLabel* label;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("LocatePatternDialog"));
        auto* layout = new QVBoxLayout(dialog);
        auto* row = new QHBoxLayout;
        label_3 = plainLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        commandEdit = new LineEdit(dialog);
        commandEdit->setObjectName(QStringLiteral("commandEdit"));
        commandEdit->setMinimumWidth(300);
        // The label's text marks L with an ampersand, so with this buddy Alt+L moves the focus to
        // the field.
        label_3->setBuddy(commandEdit);
        row->addWidget(label_3);
        // The stretch factor gives spare width to the field, while the label keeps its own.
        row->addWidget(commandEdit, 1);
        layout->addLayout(row);
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        // The text carries br and b tags, so the format is fixed here and not left to Qt's
        // detection.
        label->setTextFormat(Qt::RichText);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Together with word wrap this limit breaks the long text into lines; without it the text
        // could widen the dialog.
        label->setMaximumWidth(420);
        layout->addWidget(label);
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setDefault(true);
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
        // Has to come last, because it writes to the labels and buttons created above.
        retranslateUi(dialog);
    }

    // Touches texts only, so it can be called again for another language without building the form
    // anew.
    void retranslateUi(QDialog* dialog)
    {
        const char* context = "LocatePatternDialog";
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Locate keyword pattern in this record"));
        label_3->setText(tr("&Look for"));
        label->setText(tr("The result is shown only in the fields currently displayed .<br><b>Full "
                          "Authors</b>, <b>Full Title</b>, <b>Source</b>, <b>Year</b>, "
                          "<b>Keywpords</b>, and <b>Comment</b> are always shown. The condition "
                          "in other fields depend on the setting.<br><b>Regular expression</b> "
                          "is accepted for find command."));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }
};

namespace Ui
{
class LocatePatternDialog : public Ui_LocatePatternDialog
{
};
} // namespace Ui

// Asks for a pattern to mark in the record being edited; the editor reads it from command().
class LocatePatternDialog : public QDialog, public Ui::LocatePatternDialog
{
    Q_OBJECT

public:
    explicit LocatePatternDialog(QWidget* parent = nullptr);
    // The text of the field as typed, blanks included.
    QString command();

public slots:
    void help();

private:
    QString lastPattern;
};

#endif
