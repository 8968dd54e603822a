/*
 * Lays out the display font dialog and declares the class that runs it. FontDialog inherits the
 * form, so the widgets are its own members, and setupUi() must run before any of them is touched.
 * setupUi() creates and names the widgets, then calls retranslateUi() for the visible texts. The
 * font accepted last is kept in one static member shared by all dialogs of the process.
 */
#ifndef FONTDIALOG_H
#define FONTDIALOG_H

#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

// The form of the display font dialog.
class Ui_FontDialog
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QFontComboBox* fontNameBox;
    QLabel* label_2;
    QSpinBox* fontSizeBox;
    QGroupBox* groupBox;
    QTextEdit* sampleEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("FontDialog"));
        verticalLayout = new QVBoxLayout(dialog);
        auto* boxes = new QHBoxLayout();
        label = plainLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        fontNameBox = new QFontComboBox(dialog);
        fontNameBox->setObjectName(QStringLiteral("fontNameBox"));
        // With a buddy set, the & in the label's text makes a shortcut key that moves the focus to
        // this box.
        label->setBuddy(fontNameBox);
        label_2 = plainLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        fontSizeBox = new QSpinBox(dialog);
        fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
        // The FontDialog constructor widens this to 8 to 16 after setupUi() has run.
        fontSizeBox->setRange(8, 14);
        label_2->setBuddy(fontSizeBox);
        boxes->addWidget(label);
        boxes->addWidget(fontNameBox, 1);
        boxes->addWidget(label_2);
        boxes->addWidget(fontSizeBox);
        verticalLayout->addLayout(boxes);
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        auto* sampleLayout = new QVBoxLayout(groupBox);
        sampleEdit = new QTextEdit(groupBox);
        sampleEdit->setObjectName(QStringLiteral("sampleEdit"));
        sampleEdit->setReadOnly(true);
        // Read only alone would still let the text be selected; without interaction the box merely
        // displays the font.
        sampleEdit->setTextInteractionFlags(Qt::NoTextInteraction);
        sampleEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sampleEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sampleEdit->setMinimumSize(QSize(360, 80));
        sampleEdit->setMaximumSize(QSize(380, 90));
        sampleLayout->addWidget(sampleEdit);
        verticalLayout->addWidget(groupBox);
        auto* buttons = new QHBoxLayout();
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        // Return in the dialog presses OK unless another auto-default button has the focus.
        okButton->setDefault(true);
        buttons->addWidget(helpButton);
        buttons->addStretch();
        buttons->addWidget(cancelButton);
        buttons->addWidget(okButton);
        verticalLayout->addLayout(buttons);
        // Comes last, since it writes texts into the widgets created above.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Select font"));
        label->setText(tr("&Font"));
        label_2->setText(tr("&Size"));
        groupBox->setTitle(tr("Sample"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // The translation context is fixed here, so translation files must list these texts under
    // FontDialog.
    static QString tr(const char* text) { return QCoreApplication::translate("FontDialog", text); }
};

// Chooses the common display font: a proportional Latin family and a size of 8 to 16
// points, with a sample drawn at 32 points. OK keeps the font for displayFont() and
// stores it in the settings ("display"/"commonFont").
class FontDialog : public QDialog, public Ui_FontDialog
{
    Q_OBJECT
public:
    FontDialog(const QFont& current, QWidget* parent = nullptr);

    // The font of the last OK in this process; the toolkit's default font before that.
    static QFont displayFont();

    // The same widgets under their shorter names.
    QFontComboBox*& fontBox = fontNameBox;
    // Bound to the pointer member, not to the widget, so it stays valid although setupUi() sets
    // the pointer only later, in the constructor body.
    QSpinBox*& sizeBox = fontSizeBox;

public slots:
    void showSample(const QString& family);
    void setNewFont();
    void help();

private:
    static QFont defFont;
};

#endif
