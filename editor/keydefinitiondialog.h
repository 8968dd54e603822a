/*
 * Lays out the form that chooses between the plain key and its Ctrl combination for Enter and for
 * Tab, and declares the dialog built on it. The dialog inherits the form, so its code reaches the
 * buttons as its own members once setupUi() has run. Each key has its own group box with two radio
 * buttons, of which the Ctrl one stands for the default. The texts are set apart from the widgets,
 * at the end of the setup.
 */
#ifndef KEYDEFINITIONDIALOG_H
#define KEYDEFINITIONDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVector>

// The form of the Enter and Tab key definition dialog.
class Ui_KeyDefinitionDialog
{
public:
    QVBoxLayout* verticalLayout;
    QGroupBox* groupBox;
    QRadioButton* ctrlEnterButton;
    QRadioButton* enterButton;
    QGroupBox* groupBox_2;
    QRadioButton* ctrlTabButton;
    QRadioButton* tabButton;
    QHBoxLayout* buttonLayout;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Must run once, before any other use of the form's pointers, which hold nothing valid until
    // then. Every widget gets a parent here, so the dialog deletes them all.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("KeyDefinitionDialog"));
        verticalLayout = new QVBoxLayout(dialog);
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        auto* enterColumn = new QVBoxLayout(groupBox);
        ctrlEnterButton = radio(groupBox, QStringLiteral("ctrlEnterButton"), enterColumn);
        enterButton = radio(groupBox, QStringLiteral("enterButton"), enterColumn);
        verticalLayout->addWidget(groupBox);
        groupBox_2 = new QGroupBox(dialog);
        groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
        auto* tabColumn = new QVBoxLayout(groupBox_2);
        ctrlTabButton = radio(groupBox_2, QStringLiteral("ctrlTabButton"), tabColumn);
        tabButton = radio(groupBox_2, QStringLiteral("tabButton"), tabColumn);
        verticalLayout->addWidget(groupBox_2);
        buttonLayout = new QHBoxLayout();
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        // As the default button, OK is pressed by Return in the dialog.
        okButton->setDefault(true);
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        buttonLayout->addWidget(okButton);
        buttonLayout->addWidget(cancelButton);
        buttonLayout->addWidget(helpButton);
        verticalLayout->addLayout(buttonLayout);
        // Comes last because it writes to every labelled widget made above.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Enter and Tab key definition"));
        groupBox->setTitle(tr("Definition of Enter key"));
        ctrlEnterButton->setText(tr("Ctrl+Enter (default: Enter key moves the input focus)"));
        enterButton->setText(tr("Enter (Ctrl+Enter moves the input focus)"));
        groupBox_2->setTitle(tr("Definition of Tab key"));
        ctrlTabButton->setText(tr("Ctr+Tab (default: Tab key moves the input focus)"));
        tabButton->setText(tr("Tab (Ctrl+Tab moves the input focus)"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // The form is no QObject and so has no tr() of its own; the fixed context name puts its texts
    // with those of the dialog class.
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("KeyDefinitionDialog", text);
    }

    // Radio buttons exclude each other among the children of one parent, so the group box must be
    // the parent: the Enter choice then leaves the Tab choice alone.
    static QRadioButton* radio(QWidget* parent, const QString& name, QVBoxLayout* column)
    {
        auto* button = new QRadioButton(parent);
        button->setObjectName(name);
        column->addWidget(button);
        return button;
    }
};

// Chooses what Enter and Tab do in the record editor's fields: true for each key is the
// default, the plain key moves the input focus and Ctrl with it types a line break or tab.
class KeyDefinitionDialog : public QDialog, public Ui_KeyDefinitionDialog
{
    Q_OBJECT

public:
    KeyDefinitionDialog(bool enterDefinition, bool tabDefinition, QWidget* parent = nullptr);
    QVector<bool> result();

public slots:
    void setKeyDefinition();

private slots:
    void help();
};

#endif
