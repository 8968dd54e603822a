/*
 * Builds the widgets and layouts of the list display dialog in code and gives them their texts.
 * setupUi() creates everything, sets the tab order and ends by calling retranslateUi(), which can
 * be called again later to renew the texts. No signals are connected here, so the dialog using the
 * form has to do that after setupUi(). The widgets are children of the dialog, which deletes them.
 */
#ifndef LISTSETTINGDIALOGFORM_H
#define LISTSETTINGDIALOGFORM_H

#include "plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The form of the list display settings dialog.
class Ui_ListSettingDialog
{
public:
    // These pointers have no value until setupUi() has run, so nothing may use them earlier.
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QComboBox* displayPatternBox;
    QGridLayout* gridLayout;
    QLabel* label_2;
    QLabel* label_3;
    QLabel* label_4;
    QLabel* label_5;
    QLabel* label_6;
    QComboBox* item1Box;
    QComboBox* item2Box;
    QComboBox* item3Box;
    QComboBox* item4Box;
    QComboBox* item5Box;
    QLabel* label_7;
    QHBoxLayout* horizontalLayout_3;
    QCheckBox* useIdForDisplayBox;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* okButton;
    QPushButton* defaultButton;
    QPushButton* prevButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given the dialog is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ListSettingDialog"));
        // Passing the dialog makes this its top-level layout. The inner layouts are created
        // without a parent and get one when addLayout() puts them in.
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        label = plainLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        horizontalLayout->addWidget(label);
        displayPatternBox = new QComboBox(dialog);
        displayPatternBox->setObjectName(QStringLiteral("displayPatternBox"));
        horizontalLayout->addWidget(displayPatternBox);
        // The expanding spacer takes the spare width, which keeps the label and the pattern box
        // together at the left.
        horizontalLayout->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout);

        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        // Both arrays hold the addresses of the members, so the loop can assign them. Their order
        // pairs label_2 with item1Box, and so on up to label_6 with item5Box.
        QLabel** labels[] = { &label_2, &label_3, &label_4, &label_5, &label_6 };
        QComboBox** boxes[] = { &item1Box, &item2Box, &item3Box, &item4Box, &item5Box };
        for (int i = 0; i < 5; ++i) {
            *labels[i] = plainLabel(dialog);
            (*labels[i])->setObjectName(QStringLiteral("label_%1").arg(i + 2));
            // Labels go in row 0 and their boxes in row 1 of the same grid column. The buddy link
            // set below makes the label's shortcut work: Alt+1 from "Item &1" moves the focus to
            // item1Box.
            gridLayout->addWidget(*labels[i], 0, i);
            *boxes[i] = new QComboBox(dialog);
            (*boxes[i])->setObjectName(QStringLiteral("item%1Box").arg(i + 1));
            (*boxes[i])->setMaximumWidth(100);
            gridLayout->addWidget(*boxes[i], 1, i);
            (*labels[i])->setBuddy(*boxes[i]);
        }
        verticalLayout->addLayout(gridLayout);

        label_7 = plainLabel(dialog);
        label_7->setObjectName(QStringLiteral("label_7"));
        label_7->setFrameShape(QFrame::StyledPanel);
        label_7->setFrameShadow(QFrame::Sunken);
        label_7->setLineWidth(3);
        label_7->setWordWrap(true);
        // The note wraps, and its height is held between 40 and 50 pixels, so a longer translation
        // does not stretch the dialog.
        label_7->setMinimumHeight(40);
        label_7->setMaximumHeight(50);
        verticalLayout->addWidget(label_7);

        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        // Equal expanding spacers on both sides centre the check box.
        horizontalLayout_3->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        useIdForDisplayBox = new QCheckBox(dialog);
        useIdForDisplayBox->setObjectName(QStringLiteral("useIdForDisplayBox"));
        horizontalLayout_3->addWidget(useIdForDisplayBox);
        horizontalLayout_3->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_3);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        // The two arrays run in parallel: a button added or moved in one needs the same change in
        // the other, and in the loop count. Their order is also the order on screen, from left to
        // right.
        QPushButton** buttons[]
            = { &okButton, &defaultButton, &prevButton, &cancelButton, &helpButton };
        const char* names[]
            = { "okButton", "defaultButton", "prevButton", "cancelButton", "helpButton" };
        for (int i = 0; i < 5; ++i) {
            // One spacer before each button and one after the last make six, which spread the five
            // buttons evenly.
            horizontalLayout_2->addItem(
                new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
            *buttons[i] = new QPushButton(dialog);
            (*buttons[i])->setObjectName(QLatin1String(names[i]));
            horizontalLayout_2->addWidget(*buttons[i]);
        }
        horizontalLayout_2->addItem(
            new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_2);

        // Each call puts its second widget right after its first, so the calls must stay in chain
        // order. Focus goes through the buttons first, then the item boxes, the pattern box and
        // the check box; without the chain it would follow the order of creation.
        QWidget::setTabOrder(okButton, defaultButton);
        QWidget::setTabOrder(defaultButton, prevButton);
        QWidget::setTabOrder(prevButton, cancelButton);
        QWidget::setTabOrder(cancelButton, helpButton);
        QWidget::setTabOrder(helpButton, item1Box);
        QWidget::setTabOrder(item1Box, item2Box);
        QWidget::setTabOrder(item2Box, item3Box);
        QWidget::setTabOrder(item3Box, item4Box);
        QWidget::setTabOrder(item4Box, item5Box);
        QWidget::setTabOrder(item5Box, displayPatternBox);
        QWidget::setTabOrder(displayPatternBox, useIdForDisplayBox);

        // This has to come last, because it uses the labels, buttons and check box created above.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        // The context and the English text together are the key for finding a translation. If
        // either changes, the lookup fails and the English text is shown.
        const char* context = "ListSettingDialog";
        dialog->setWindowTitle(
            QCoreApplication::translate(context, "Setup ITEMS for list display"));
        label->setText(QCoreApplication::translate(context, "Typical display pattern"));
        // Plain pointers are enough here, since the labels exist by now. The texts follow the
        // label order, so label_2 gets "Item &1".
        QLabel* labels[] = { label_2, label_3, label_4, label_5, label_6 };
        const char* texts[] = { "Item &1", "Item &2", "Item &3", "Item &4", "Item &5" };
        for (int i = 0; i < 5; ++i)
            labels[i]->setText(QCoreApplication::translate(context, texts[i]));
        label_7->setText(QCoreApplication::translate(context,
            "The width of each item display is adjusted by enlarging or reducing the "
            "header with mouse.\nOnce adjusted, the change is memorized by the "
            "program. "));
        useIdForDisplayBox->setText(QCoreApplication::translate(context,
            "Use &ID for number display ( The color of the number is changed for ID display)"));
        okButton->setText(QCoreApplication::translate(context, "OK"));
        defaultButton->setText(QCoreApplication::translate(context, "&Default setting"));
        prevButton->setText(QCoreApplication::translate(context, "&Previous setting"));
        cancelButton->setText(QCoreApplication::translate(context, "Cancel"));
        helpButton->setText(QCoreApplication::translate(context, "&Help"));
    }
};

namespace Ui
{
// The namespace lets the dialog class have the same name as the form it inherits from.
class ListSettingDialog : public Ui_ListSettingDialog
{
};
} // namespace Ui

#endif
