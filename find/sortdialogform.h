/*
 * Builds the widgets and layouts of the sort dialog and sets their translated texts. setupUi
 * creates the widgets through named, places them, chains the tab order and ends with
 * retranslateUi, which needs the widgets to exist. The entries of the combo boxes and the signal
 * connections are left to the dialog class that inherits the form.
 */
#ifndef SORTDIALOGFORM_H
#define SORTDIALOGFORM_H

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The form of the sort dialog.
class Ui_SortDialog
{
public:
    // These pointers have no value until setupUi has run. The widgets belong to their Qt parents,
    // so nothing here deletes them.
    QLabel* label_1;
    QLabel* label_2;
    QLabel* label_3;
    QComboBox* priority1Box;
    QComboBox* priority2Box;
    QComboBox* priority3Box;
    QCheckBox* reversed1Box;
    QCheckBox* reversed2Box;
    QCheckBox* reversed3Box;
    QLabel* label_4;
    QComboBox* sortRangeBox;
    QLabel* sortRangeLabel;
    QLineEdit* sortRangeEdit;
    QGroupBox* groupBox;
    QCheckBox* caseSensitiveBox;
    QCheckBox* autoSaveBox;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* defaultButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("SortDialog"));
        dialog->resize(399, 263);
        auto* layout = new QVBoxLayout(dialog);
        // The dialog keeps the size its layout asks for and the user cannot resize it. It
        // therefore grows and shrinks when sortRangeChanged shows or hides the range row.
        layout->setSizeConstraint(QLayout::SetFixedSize);

        auto* keys = new QGridLayout;
        label_1 = named<QLabel>(dialog, "label_1");
        // Plain text keeps a translation from being read as rich text.
        label_1->setTextFormat(Qt::PlainText);
        label_2 = named<QLabel>(dialog, "label_2");
        label_2->setTextFormat(Qt::PlainText);
        label_3 = named<QLabel>(dialog, "label_3");
        label_3->setTextFormat(Qt::PlainText);
        priority1Box = named<QComboBox>(dialog, "priority1Box");
        priority2Box = named<QComboBox>(dialog, "priority2Box");
        priority3Box = named<QComboBox>(dialog, "priority3Box");
        reversed1Box = named<QCheckBox>(dialog, "reversed1Box");
        reversed2Box = named<QCheckBox>(dialog, "reversed2Box");
        reversed3Box = named<QCheckBox>(dialog, "reversed3Box");
        QLabel* labels[] = { label_1, label_2, label_3 };
        QComboBox* boxes[] = { priority1Box, priority2Box, priority3Box };
        QCheckBox* reversed[] = { reversed1Box, reversed2Box, reversed3Box };
        // The three arrays run in step, so one row holds the label, box and check box of one
        // priority. As the buddy of its label, a box takes the focus when the label's shortcut is
        // pressed, Alt+2 for the second.
        for (int row = 0; row < 3; ++row) {
            labels[row]->setMaximumHeight(24);
            labels[row]->setBuddy(boxes[row]);
            keys->addWidget(labels[row], row, 0);
            keys->addWidget(boxes[row], row, 1);
            keys->addWidget(reversed[row], row, 2);
        }
        layout->addLayout(keys);

        auto* range = new QGridLayout;
        label_4 = named<QLabel>(dialog, "label_4");
        label_4->setTextFormat(Qt::PlainText);
        sortRangeBox = named<QComboBox>(dialog, "sortRangeBox");
        label_4->setBuddy(sortRangeBox);
        sortRangeLabel = named<QLabel>(dialog, "sortRangeLabel");
        sortRangeLabel->setTextFormat(Qt::PlainText);
        sortRangeEdit = named<QLineEdit>(dialog, "sortRangeEdit");
        sortRangeEdit->setFixedHeight(24);
        sortRangeLabel->setBuddy(sortRangeEdit);
        range->addWidget(label_4, 0, 0);
        range->addWidget(sortRangeBox, 0, 1);
        range->addWidget(sortRangeLabel, 1, 0);
        range->addWidget(sortRangeEdit, 1, 1);
        layout->addLayout(range);

        groupBox = named<QGroupBox>(dialog, "groupBox");
        auto* options = new QVBoxLayout(groupBox);
        // These two boxes have the group box as parent because its own layout places them.
        caseSensitiveBox = named<QCheckBox>(groupBox, "caseSensitiveBox");
        autoSaveBox = named<QCheckBox>(groupBox, "autoSaveBox");
        options->addWidget(caseSensitiveBox);
        options->addWidget(autoSaveBox);
        layout->addWidget(groupBox);

        progressBar = named<QProgressBar>(dialog, "progressBar");
        progressBar->setMaximumHeight(10);
        progressBar->setValue(0);
        layout->addWidget(progressBar);

        auto* buttons = new QHBoxLayout;
        okButton = named<QPushButton>(dialog, "okButton");
        defaultButton = named<QPushButton>(dialog, "defaultButton");
        defaultButton->setMinimumWidth(100);
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        // Return pressed in a text field triggers the default button.
        okButton->setDefault(true);
        buttons->addWidget(helpButton);
        buttons->addStretch();
        buttons->addWidget(defaultButton);
        buttons->addWidget(cancelButton);
        buttons->addWidget(okButton);
        layout->addLayout(buttons);

        // Each call puts its second widget right after its first, so the pairs must form one chain
        // in this order. A widget added to the form needs its own link here.
        QWidget::setTabOrder(okButton, defaultButton);
        QWidget::setTabOrder(defaultButton, cancelButton);
        QWidget::setTabOrder(cancelButton, helpButton);
        QWidget::setTabOrder(helpButton, priority1Box);
        QWidget::setTabOrder(priority1Box, priority2Box);
        QWidget::setTabOrder(priority2Box, priority3Box);
        QWidget::setTabOrder(priority3Box, reversed1Box);
        QWidget::setTabOrder(reversed1Box, reversed2Box);
        QWidget::setTabOrder(reversed2Box, reversed3Box);
        QWidget::setTabOrder(reversed3Box, sortRangeBox);
        QWidget::setTabOrder(sortRangeBox, sortRangeEdit);
        QWidget::setTabOrder(sortRangeEdit, caseSensitiveBox);
        QWidget::setTabOrder(caseSensitiveBox, autoSaveBox);

        retranslateUi(dialog);
    }

    // This can run again after a change of language. It does not touch the combo box entries,
    // which SortDialog fills itself.
    void retranslateUi(QDialog* dialog)
    {
        // The context is the class name that tr uses in SortDialog, so the texts of both are
        // looked up together. A text changed here no longer matches its translation.
        auto tr = [](const char* text) { return QCoreApplication::translate("SortDialog", text); };
        dialog->setWindowTitle(tr("Set sorting method"));
        label_1->setText(tr("&1st priority"));
        label_2->setText(tr("&2nd priority"));
        label_3->setText(tr("&3rd priority"));
        reversed1Box->setText(tr("Reversed"));
        reversed2Box->setText(tr("Reversed"));
        reversed3Box->setText(tr("Reversed"));
        label_4->setText(tr("&Range of records to be sorted"));
        sortRangeLabel->setText(tr("Enter &Sorting range"));
        groupBox->setTitle(tr("Sort options"));
        caseSensitiveBox->setText(tr("&Case sensitive"));
        autoSaveBox->setText(tr("&Automatic saving of sort result"));
        okButton->setText(tr("OK"));
        defaultButton->setText(tr("&Default setting"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        // The parent owns the new widget and deletes it. The name makes the widget reachable
        // through findChild and style sheets and must be Latin-1.
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
// The namespace lets the form share the name of the dialog class, which inherits from it.
class SortDialog : public Ui_SortDialog
{
};
} // namespace Ui

#endif
