/*
 * Builds a small form in code and declares the dialog that edits three group names with it.
 * setUserDefinedGroups loads the stored names into the boxes and has to be called before the
 * dialog is shown, or the boxes start empty. setupGroups, run by OK, puts the number before each
 * name, writes the list to the settings, reads it back and passes the result to the model and to
 * the defaults for later models. groups then returns that same result; Cancel skips all of this.
 */
#ifndef USERDEFINEDGROUPDIALOG_H
#define USERDEFINEDGROUPDIALOG_H

#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

class DataModel;

// The form of the user-defined groups dialog.
class Ui_UserDefinedGroupDialog
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* label_4;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QLabel* label;
    QLineEdit* group1Edit;
    QLabel* label_2;
    QLineEdit* group2Edit;
    QLabel* label_3;
    QLineEdit* group3Edit;
    QHBoxLayout* buttonLayout;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // The widget pointers are unset until this runs. The name boxes and their labels are children
    // of groupBox, not of the dialog, and sit in its own grid.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("UserDefinedGroupDialog"));
        verticalLayout = new QVBoxLayout(dialog);
        label_4 = new QLabel(dialog);
        label_4->setTextFormat(Qt::RichText); // the program's own text, bold
        label_4->setObjectName(QStringLiteral("label_4"));
        label_4->setWordWrap(true);
        label_4->setFrameShape(QFrame::Panel);
        label_4->setFrameShadow(QFrame::Sunken);
        label_4->setMinimumHeight(40);
        verticalLayout->addWidget(label_4);
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        gridLayout = new QGridLayout(groupBox);
        label = new QLabel(groupBox);
        label->setTextFormat(Qt::RichText); // the program's own text, bold
        label->setObjectName(QStringLiteral("label"));
        group1Edit = field(groupBox, QStringLiteral("group1Edit"));
        label_2 = new QLabel(groupBox);
        label_2->setTextFormat(Qt::RichText); // the program's own text, bold
        label_2->setObjectName(QStringLiteral("label_2"));
        group2Edit = field(groupBox, QStringLiteral("group2Edit"));
        label_3 = new QLabel(groupBox);
        label_3->setTextFormat(Qt::RichText); // the program's own text, bold
        label_3->setObjectName(QStringLiteral("label_3"));
        group3Edit = field(groupBox, QStringLiteral("group3Edit"));
        gridLayout->addWidget(label, 0, 0);
        gridLayout->addWidget(group1Edit, 0, 1);
        gridLayout->addWidget(label_2, 1, 0);
        gridLayout->addWidget(group2Edit, 1, 1);
        gridLayout->addWidget(label_3, 2, 0);
        gridLayout->addWidget(group3Edit, 2, 1);
        // With a buddy set, Qt takes the ampersand in the label's text as a shortcut to the box,
        // such as Alt+2 for group2Edit.
        label->setBuddy(group1Edit);
        label_2->setBuddy(group2Edit);
        label_3->setBuddy(group3Edit);
        verticalLayout->addWidget(groupBox);
        buttonLayout = new QHBoxLayout();
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setDefault(true);
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        buttonLayout->addWidget(okButton);
        buttonLayout->addWidget(cancelButton);
        buttonLayout->addWidget(helpButton);
        verticalLayout->addLayout(buttonLayout);
        // Each call starts from the widget the previous one ended with, which gives one chain: the
        // three buttons, then the three boxes.
        QWidget::setTabOrder(okButton, cancelButton);
        QWidget::setTabOrder(cancelButton, helpButton);
        QWidget::setTabOrder(helpButton, group1Edit);
        QWidget::setTabOrder(group1Edit, group2Edit);
        QWidget::setTabOrder(group2Edit, group3Edit);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Set user-defined groups"));
        label_4->setText(tr("When a group is defined in this dialog: ex.<b>1:Unpublished data</b>, "
                            "this group is classified as \"Unpublished data\" in record display "
                            "and in output formats."));
        groupBox->setTitle(tr("User-define groups"));
        label->setText(tr("<b>&1:</b> "));
        label_2->setText(tr("<b>&2:</b>"));
        label_3->setText(tr("<b>&3:</b>"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // The form is not a QObject, so the translation context is given by hand; it is the dialog's
    // class name, which the dialog's own tr uses too.
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("UserDefinedGroupDialog", text);
    }

    static QLineEdit* field(QWidget* parent, const QString& name)
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(name);
        edit->setMinimumHeight(20);
        return edit;
    }
};

// Names the three user-defined record groups (group types 7, 8 and 9).
class UserDefinedGroupDialog : public QDialog, public Ui_UserDefinedGroupDialog
{
    Q_OBJECT

public:
    explicit UserDefinedGroupDialog(QWidget* parent = nullptr);

    // The model may be null: the names from Settings::extraGroups then serve as defaults in place
    // of the model's groups 7, 8 and 9. The pointer is kept for setupGroups and not owned, so the
    // model must still exist when OK is pressed.
    void setUserDefinedGroups(DataModel* model);
    // Empty until setupGroups has run, so after Cancel on a fresh dialog there are no names to
    // take.
    QStringList groups();

    // A group name as stored: it always begins with its number and a colon, so that the
    // group's type letter stays that number.
    static QString groupName(int number, const QString& typed);

public slots:
    // Writes first and takes the names from the settings afterwards, because the write may keep a
    // name changed elsewhere. "Drafts" typed in the first box is written as "1:Drafts", and a
    // typed "1:Drafts" goes unchanged; an empty box gives "1:", and "2:Drafts" there becomes
    // "1:2:Drafts".
    void setupGroups();

private slots:
    void help();

private:
    // The three names the settings file holds now (byDefault where it holds none).
    static QStringList storedNames(const QStringList& byDefault);

    DataModel* model = nullptr;
    QStringList names;
    // The names as this dialog showed them.
    QStringList shown;
};

#endif
