/*
 * Builds in code a dialog for editing a list of remark strings and declares the class that runs
 * it. The form class creates the widgets and their layout; the dialog inherits them and connects
 * the buttons. Stored strings are loaded into remarkWidget, text typed in remarkEdit joins them
 * through addItem, and saveRemarks writes the rows back, so Cancel leaves the stored list as it
 * was. The rows are the working state: they are cut to length when read out, not inside the list.
 */
#ifndef REMARKDIALOG_H
#define REMARKDIALOG_H

#include "customlistwidget.h"
#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

// The form of the remark strings dialog.
class Ui_RemarkDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* aboutLabel;
    CustomListWidget* remarkWidget;
    QVBoxLayout* buttonColumn;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;
    QHBoxLayout* newLayout;
    QLabel* label_7;
    QLineEdit* remarkEdit;
    QPushButton* addButton;

    // Must run before a widget pointer is used, since the pointers have no initial value. The
    // texts come last because retranslateUi reaches into the finished widgets.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("RemarkDialog"));
        gridLayout = new QGridLayout(dialog);
        aboutLabel = plainLabel(dialog);
        aboutLabel->setObjectName(QStringLiteral("aboutLabel"));
        aboutLabel->setWordWrap(true);
        aboutLabel->setFrameShape(QFrame::StyledPanel);
        aboutLabel->setFrameShadow(QFrame::Sunken);
        aboutLabel->setMaximumWidth(280);
        aboutLabel->setMinimumHeight(30);
        gridLayout->addWidget(aboutLabel, 0, 0, 1, 2);
        remarkWidget = new CustomListWidget(dialog);
        remarkWidget->setObjectName(QStringLiteral("remarkWidget"));
        // Dropped rows bypass remarkEdit and its length limit, so the rows are cut again when they
        // are read for saving.
        remarkWidget->setAcceptDrops(true);
        remarkWidget->setMinimumWidth(160);
        remarkWidget->setMaximumSize(QSize(180, 120));
        gridLayout->addWidget(remarkWidget, 1, 0);
        buttonColumn = new QVBoxLayout();
        okButton = button(dialog, QStringLiteral("okButton"));
        cancelButton = button(dialog, QStringLiteral("cancelButton"));
        helpButton = button(dialog, QStringLiteral("helpButton"));
        buttonColumn->addWidget(okButton);
        buttonColumn->addWidget(cancelButton);
        buttonColumn->addWidget(helpButton);
        buttonColumn->addStretch();
        gridLayout->addLayout(buttonColumn, 1, 1);
        newLayout = new QHBoxLayout();
        label_7 = plainLabel(dialog);
        label_7->setObjectName(QStringLiteral("label_7"));
        newLayout->addWidget(label_7);
        remarkEdit = new QLineEdit(dialog);
        remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
        remarkEdit->setFixedWidth(100);
        remarkEdit->setMinimumHeight(24);
        newLayout->addWidget(remarkEdit);
        label_7->setBuddy(remarkEdit);
        gridLayout->addLayout(newLayout, 2, 0);
        addButton = button(dialog, QStringLiteral("addButton"));
        gridLayout->addWidget(addButton, 2, 1);
        QWidget::setTabOrder(okButton, cancelButton);
        QWidget::setTabOrder(cancelButton, helpButton);
        QWidget::setTabOrder(helpButton, remarkEdit);
        QWidget::setTabOrder(remarkEdit, addButton);
        QWidget::setTabOrder(addButton, remarkWidget);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Edit, modify or add Remark strings"));
        aboutLabel->setText(tr("Remarks are defined as strings within 11 characters. (To delete "
                               "entries, use delete key)"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
        label_7->setText(tr("&New remark"));
        addButton->setText(tr("&Add"));
    }

private:
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("RemarkDialog", text);
    }

    // Auto-default is off so that focus alone does not make a button the default; the constructor
    // moves that role between okButton and addButton as remarkEdit fills and empties.
    static QPushButton* button(QDialog* dialog, const QString& name)
    {
        auto* b = new QPushButton(dialog);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    }
};

// Edits the list of remark strings that the record editor's remark box offers. The
// strings are kept in the settings, each at most 12 characters long.
class RemarkDialog : public QDialog, public Ui_RemarkDialog
{
    Q_OBJECT

public:
    explicit RemarkDialog(QWidget* parent = nullptr);

    // Gives "copied", "not copied" and "linked" when the settings hold no list.
    static QStringList getRemarks();
    // The most units a record's remark holds (its stored capacity less the terminator).
    static int remarkCapacity();
    // A box that takes no more than a record's remark holds, and no half character.
    static void holdToRemarkCapacity(QLineEdit* box);
    // Reads the rows without changing them: returns their texts in list order, each cut to
    // capacity. Empty and duplicate rows are kept.
    QStringList setRemarks();
    QStringList remarkStrings();

public slots:
    void addItem();
    void removeItem();
    void saveRemarks();

protected:
    // Enter with text in remarkEdit adds it; a second Enter, the box now being empty, saves and
    // closes. Delete removes the current row, and other keys keep QDialog's handling, such as
    // Escape to cancel.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void help();

private:
    // Works on copies with the same cut as setRemarks, so the pairs shown match what that returns;
    // silent when nothing is cut.
    void tellCutRemarks();
};

#endif
