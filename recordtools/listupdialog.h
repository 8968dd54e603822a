/*
 * Builds the form of the found-records review in code and declares the dialog that runs it.
 * setupUi() creates the widgets, lays them out and ends with retranslateUi(), which needs them all
 * to exist. The dialog inherits the form, so its slots and its callers reach the widgets directly
 * as members.
 */
#ifndef LISTUPDIALOG_H
#define LISTUPDIALOG_H

#include "dialogbuttons.h"
#include "findview.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTextEdit>
#include <QVBoxLayout>

class DataModel;
class ListupProxyModel;
class QModelIndex;
class QResizeEvent;

// The form of the found-records review.
class Ui_ListupDialog
{
public:
    // These pointers are unset until setupUi() runs. The widgets belong to the dialog, which
    // deletes them.
    QLabel* label_2;
    QTextEdit* findStringEdit;
    QLabel* label;
    QLineEdit* findTurnEdit;
    QLabel* label_3;
    QLineEdit* recordNumberFound;
    QLabel* unsearchedLabel;
    FindView* recordView;
    QCheckBox* synchronizeBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* selectAllButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ListupDialog"));
        auto* layout = new QVBoxLayout(dialog);
        auto* fields = new QGridLayout;
        label_2 = plainLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        findStringEdit = new QTextEdit(dialog);
        findStringEdit->setObjectName(QStringLiteral("findStringEdit"));
        findStringEdit->setReadOnly(true);
        // The fixed height and the missing scroll bars make the text editor look like a one-line
        // field.
        findStringEdit->setFixedHeight(24);
        findStringEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        findStringEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        label = plainLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        findTurnEdit = numberField(dialog, QStringLiteral("findTurnEdit"), 40, 50);
        label_3 = plainLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        recordNumberFound = numberField(dialog, QStringLiteral("recordNumberFound"), 60, 70);
        fields->addWidget(label_2, 0, 0);
        fields->addWidget(findStringEdit, 0, 1, 1, 3);
        fields->addWidget(label, 1, 0);
        fields->addWidget(findTurnEdit, 1, 1);
        fields->addWidget(label_3, 1, 2, Qt::AlignRight);
        fields->addWidget(recordNumberFound, 1, 3);
        // Spare width goes to column 2, whose label is right-aligned and so stays next to its
        // number.
        fields->setColumnStretch(2, 1);
        layout->addLayout(fields);
        unsearchedLabel = plainLabel(dialog);
        unsearchedLabel->setObjectName(QStringLiteral("unsearchedLabel"));
        unsearchedLabel->setWordWrap(true);
        // Hidden until showUnsearched() gets a count above 0, so it takes no room in the layout.
        unsearchedLabel->hide();
        layout->addWidget(unsearchedLabel);
        recordView = new FindView(dialog);
        recordView->setObjectName(QStringLiteral("recordView"));
        recordView->setMinimumSize(500, 250);
        // The stretch of 1 gives the extra height of an enlarged dialog to the list.
        layout->addWidget(recordView, 1);
        synchronizeBox = new QCheckBox(dialog);
        synchronizeBox->setObjectName(QStringLiteral("synchronizeBox"));
        layout->addWidget(synchronizeBox);
        // Qt's default Tab order follows creation, so among the buttons Tab goes Help, Select all,
        // Cancel, OK.
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        selectAllButton = new QPushButton(dialog);
        selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setDefault(true);
        auto* buttons = helpCancelOkRow(helpButton, cancelButton, okButton);
        // Position 1 is directly after the first item of the row.
        buttons->insertWidget(1, selectAllButton);
        layout->addLayout(buttons);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        // The form class is no QObject, so the translation context is given by hand; it matches
        // the one ListupDialog::tr() uses, as in showUnsearched().
        const char* context = "ListupDialog";
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Review records found by search"));
        label_2->setText(tr("String to find"));
        label->setText(tr("Find number"));
        label_3->setText(tr("Record number found"));
        synchronizeBox->setText(
            tr("S&ynchornize the list window and record window (if displayed)"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        selectAllButton->setText(tr("&Select all"));
        helpButton->setText(tr("&Help"));
    }

private:
    // Makes a read-only number field that the layout can stretch only between the two widths, for
    // example from 40 to 50 pixels for findTurnEdit.
    static QLineEdit* numberField(QDialog* dialog, const QString& name, int least, int most)
    {
        auto* field = new QLineEdit(dialog);
        field->setObjectName(name);
        field->setReadOnly(true);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setMinimumWidth(least);
        field->setMaximumWidth(most);
        field->setFixedHeight(24);
        return field;
    }
};

namespace Ui
{
// Gives the form the dialog's own name inside Ui, so ListupDialog can inherit it without a clash.
class ListupDialog : public Ui_ListupDialog
{
};
} // namespace Ui

// Reviews the records that one find marked: toggles their selection, selects them all, lets
// the main list follow the current row, and hands back the record picked.
class ListupDialog : public QDialog, public Ui::ListupDialog
{
    Q_OBJECT

public:
    // Neither model nor proxy is deleted by the dialog, and both must outlive it. The constructor
    // sets no model on recordView; the one shown there has to be proxy, because logicalNumber()
    // maps the view's indexes through it.
    ListupDialog(DataModel* model, ListupProxyModel* proxy, const QString& helpPage,
        QWidget* parent = nullptr);
    // The list number of the record picked in the review; 0 when none.
    int result() const;
    // Says under the count how many records the find could not search to the end; nothing
    // when there are none.
    void showUnsearched(int count);

public slots:
    void synchronize(bool on);
    void rowChanged();
    void rowActivated(const QModelIndex& index);
    // Acts on the current row as activating its first column does.
    void select();
    void selectAll();
    void help();

signals:
    // Emitted only while synchronizing is on, and with a number of at least 1.
    void currentChanged(int logical);
    void selectionChanged(const QModelIndex& index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int logicalNumber(const QModelIndex& index) const;

    DataModel* model;
    ListupProxyModel* proxy;
    QString helpPage;
    int picked = 0;
};

#endif
