#ifndef SORTINFORMATIONDIALOG_H
#define SORTINFORMATIONDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

class DataModel;
struct tagSortOption;

// The form of the sort-information dialog.
class Ui_SortInformationDialog
{
public:
    QLabel* label_2;
    QLabel* currentStatusLabel;
    QGroupBox* groupBox;
    QRadioButton* readButton;
    QRadioButton* writeButton;
    QRadioButton* autoButton;
    QRadioButton* clearButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("SortInformationDialog"));
        dialog->resize(315, 219);
        auto* layout = new QVBoxLayout(dialog);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        label_2 = named<QLabel>(dialog, "label_2");
        label_2->setTextFormat(Qt::PlainText);
        currentStatusLabel = named<QLabel>(dialog, "currentStatusLabel");
        currentStatusLabel->setTextFormat(Qt::PlainText);
        currentStatusLabel->setMinimumHeight(24);
        currentStatusLabel->setFrameShape(QFrame::Panel);
        currentStatusLabel->setFrameShadow(QFrame::Sunken);
        layout->addWidget(label_2);
        layout->addWidget(currentStatusLabel);

        groupBox = named<QGroupBox>(dialog, "groupBox");
        auto* choices = new QVBoxLayout(groupBox);
        readButton = named<QRadioButton>(groupBox, "readButton");
        writeButton = named<QRadioButton>(groupBox, "writeButton");
        autoButton = named<QRadioButton>(groupBox, "autoButton");
        clearButton = named<QRadioButton>(groupBox, "clearButton");
        choices->addWidget(readButton);
        choices->addWidget(writeButton);
        choices->addWidget(autoButton);
        choices->addWidget(clearButton);
        layout->addWidget(groupBox);

        auto* buttons = new QHBoxLayout;
        okButton = named<QPushButton>(dialog, "okButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        okButton->setDefault(true);
        buttons->addWidget(helpButton);
        buttons->addStretch();
        buttons->addWidget(cancelButton);
        buttons->addWidget(okButton);
        layout->addLayout(buttons);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        auto tr = [](const char* text) {
            return QCoreApplication::translate("SortInformationDialog", text);
        };
        dialog->setWindowTitle(tr("Select usage of sort information"));
        label_2->setText(tr("Current status of sort information"));
        currentStatusLabel->setText(tr("Sort informatin is currently not stored"));
        groupBox->setTitle(tr("Select"));
        readButton->setText(tr("&Read and incorporate sort information"));
        writeButton->setText(tr("&Write the result of sorting to sort information"));
        autoButton->setText(tr("&Automatic save and automatic restore on startup"));
        clearButton->setText(tr("&Clear current sort information"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
class SortInformationDialog : public Ui_SortInformationDialog
{
};
} // namespace Ui

// Keeps the list order of a data file from one opening to the next: every record holds
// the links to the records before and after it in that order, and the header holds the
// first record and the sort keys. The dialog writes or reads that chain by hand and
// switches the data file's automatic sort option.
class SortInformationDialog : public QDialog, public Ui::SortInformationDialog
{
    Q_OBJECT

public:
    SortInformationDialog(DataModel* model, QWidget* parent = nullptr);

    // Stores the list order (and the keys, when given) as one change of the data file;
    // false when it could not be written, which is reported with the file and the disk's
    // reason: the order stored before and the automatic sort option stay as they were.
    static bool saveSortLink(DataModel* model, QWidget* parent, tagSortOption* options);
    // Puts the stored order into the list; options, when given, receive the stored keys.
    // False, with the list unchanged, when no sound order of every record is stored.
    static bool restoreSortLink(DataModel* model, QWidget* parent, tagSortOption* options);

    void readSortLink();
    void writeSortLink();
    void setAutoread();
    void clearSortLink();

public slots:
    void executeFunction();
    void help();

private:
    DataModel* dataModel;
    QWidget* callerWidget;
};

#endif
