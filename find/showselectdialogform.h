/*
 * Builds the form of the review dialog: two read-only fields, the record view, a check box and a
 * row of buttons. setupUi makes the widgets, orders them for the Tab key and lets retranslateUi
 * set the texts. Signals are not connected here; that is left to the class that inherits the form.
 */
#ifndef SHOWSELECTDIALOGFORM_H
#define SHOWSELECTDIALOGFORM_H

#include "selectview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The form of the review of selected records.
class Ui_ShowSelectDialog
{
public:
    // These pointers have no value until setupUi has run, and the dialog owns the widgets.
    // selectedListEdit stands beside "Selection memory" and selectedNumberEdit beside "Record
    // number selected".
    QLabel* label;
    QLineEdit* selectedListEdit;
    QLabel* label_3;
    QLineEdit* selectedNumberEdit;
    SelectView* recordView;
    QCheckBox* synchronizeBox;
    QPushButton* okButton;
    QPushButton* sortButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ShowSelectDialog"));
        dialog->resize(518, 363);
        auto* layout = new QVBoxLayout(dialog);

        auto* fields = new QHBoxLayout;
        label = named<QLabel>(dialog, "label");
        label->setTextFormat(Qt::PlainText);
        selectedListEdit = named<QLineEdit>(dialog, "selectedListEdit");
        // The user can select and copy this text but not change it, so only code fills the field.
        selectedListEdit->setReadOnly(true);
        selectedListEdit->setMinimumWidth(40);
        selectedListEdit->setMaximumWidth(50);
        selectedListEdit->setFixedHeight(24);
        label->setBuddy(selectedListEdit);
        label_3 = named<QLabel>(dialog, "label_3");
        label_3->setTextFormat(Qt::PlainText);
        selectedNumberEdit = named<QLineEdit>(dialog, "selectedNumberEdit");
        selectedNumberEdit->setReadOnly(true);
        selectedNumberEdit->setMinimumWidth(60);
        selectedNumberEdit->setMaximumWidth(70);
        selectedNumberEdit->setFixedHeight(24);
        label_3->setBuddy(selectedNumberEdit);
        fields->addWidget(label);
        fields->addWidget(selectedListEdit);
        fields->addSpacing(20);
        fields->addWidget(label_3);
        fields->addWidget(selectedNumberEdit);
        fields->addStretch();
        layout->addLayout(fields);

        recordView = named<SelectView>(dialog, "recordView");
        // Through the layout this minimum also keeps the dialog from becoming smaller than the
        // view needs.
        recordView->setMinimumSize(500, 250);
        layout->addWidget(recordView);

        synchronizeBox = named<QCheckBox>(dialog, "synchronizeBox");
        layout->addWidget(synchronizeBox);

        auto* buttons = new QHBoxLayout;
        okButton = named<QPushButton>(dialog, "okButton");
        sortButton = named<QPushButton>(dialog, "sortButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        okButton->setDefault(true);
        buttons->addWidget(helpButton);
        // The stretch takes the spare width, so Help stays left and the other buttons right.
        buttons->addStretch();
        buttons->addWidget(sortButton);
        buttons->addWidget(cancelButton);
        buttons->addWidget(okButton);
        layout->addLayout(buttons);

        // Each call links one pair, so the calls must run as one chain, here from the view through
        // the buttons to the check box and the two fields.
        QWidget::setTabOrder(recordView, okButton);
        QWidget::setTabOrder(okButton, sortButton);
        QWidget::setTabOrder(sortButton, cancelButton);
        QWidget::setTabOrder(cancelButton, helpButton);
        QWidget::setTabOrder(helpButton, synchronizeBox);
        QWidget::setTabOrder(synchronizeBox, selectedListEdit);
        QWidget::setTabOrder(selectedListEdit, selectedNumberEdit);
        // The texts go into the widgets made above, so this call has to come last.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        // The context equals the class name ShowSelectDialog; under another one the translations
        // would not be found.
        auto tr = [](const char* text) {
            return QCoreApplication::translate("ShowSelectDialog", text);
        };
        dialog->setWindowTitle(tr("Review selected records"));
        label->setText(tr("Selection memory"));
        label_3->setText(tr("Record number selected"));
        synchronizeBox->setText(
            tr("S&ynchornize the list window and record window (if displayed)"));
        okButton->setText(tr("OK"));
        sortButton->setText(tr("&Sort"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        // The parent deletes the widget, so the caller only has to place it.
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
// The namespace lets the form carry the same name as the dialog class that inherits it.
class ShowSelectDialog : public Ui_ShowSelectDialog
{
};
} // namespace Ui

#endif
