/*
 * Adds one typed text to one item of the records that were selected when the dialog opened. The
 * constructor takes their numbers once; enterField() reads the options and hands FieldBatch a
 * function that changes a single record. That function picks the way of joining by item:
 * joinedNames() for item 1, plain joined() for the code in item 8, joinedItemText() for the rest.
 * joinedNames() builds on joinedItemText() and checks the result by counting names. The three
 * joining methods are static and use no dialog state.
 */
#include "enterfielddialog.h"

#include "buttonrow.h"
#include "dataitems.h"
#include "datamodel.h"
#include "dialogbuttons.h"
#include "fieldbatch.h"
#include "helpbrowser.h"
#include "longcommand.h"
#include "messages.h"
#include "names.h"
#include "plaintext.h"
#include "texttags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui_EnterFieldDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    numberEdit = new QLineEdit(dialog);
    numberEdit->setReadOnly(true);
    numberEdit->setAlignment(Qt::AlignRight);
    numberEdit->setMaximumWidth(80);
    label->setBuddy(numberEdit);
    label_2 = plainLabel(dialog);
    fieldBox = new QComboBox(dialog);
    label_2->setBuddy(fieldBox);
    label_3 = plainLabel(dialog);
    textEdit = new QLineEdit(dialog);
    textEdit->setMinimumWidth(280);
    label_3->setBuddy(textEdit);
    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(numberEdit, 0, 1, Qt::AlignLeft);
    grid->addWidget(label_2, 1, 0);
    grid->addWidget(fieldBox, 1, 1);
    grid->addWidget(label_3, 2, 0);
    grid->addWidget(textEdit, 2, 1);

    groupBox_3 = new QGroupBox(dialog);
    enterBeforeButton = new QRadioButton(groupBox_3);
    enterAfterButton = new QRadioButton(groupBox_3);
    auto* options = new QVBoxLayout(groupBox_3);
    options->addWidget(enterBeforeButton);
    options->addWidget(enterAfterButton);
    addCommaBox = new QCheckBox(dialog);

    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton, true);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addWidget(groupBox_3);
    layout->addWidget(addCommaBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_EnterFieldDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Enter string to a selected field"));
    label->setText(QDialog::tr("Number of selected records"));
    label_2->setText(QDialog::tr("Target field to enter string"));
    label_3->setText(QDialog::tr("&String to enter"));
    groupBox_3->setTitle(QDialog::tr("Option"));
    enterBeforeButton->setText(QDialog::tr("Enter at the h&ead"));
    enterAfterButton->setText(QDialog::tr("Enter at the &tail"));
    addCommaBox->setText(QDialog::tr("Connect string with &comma"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

EnterFieldDialog::EnterFieldDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , parentWindow(parent)
{
    setupUi(this);
    for (const short n : model->selectedRecords()) {
        // A selected record outside the list shown cannot be reached by its number.
        if (n > 0)
            records << n;
    }
    // Counts only the numbers kept above, which can be fewer than the records selected.
    numberEdit->setText(QString::number(records.size()));
    // Items are entered from 1 while rows count from 0, so row 0 is item 1; enterField() adds the
    // 1 back.
    for (int item = 1; item < StoredItemCount; ++item)
        fieldBox->addItem(model->itemHeader(item));
    fieldBox->setCurrentIndex(0);
    enterBeforeButton->setChecked(true);
    enterAfterButton->setChecked(false);
    connect(okButton, &QPushButton::clicked, this, &EnterFieldDialog::enterField);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &EnterFieldDialog::help);
    // The read-only count at the top takes no typing.
    focusFirstTextField(this);
}

QString EnterFieldDialog::joined(
    const QString& present, const QString& entered, bool head, const QString& separator)
{
    // With nothing present the separator is left out. Otherwise "dog" entered into "cat" with ", "
    // gives "dog, cat" at the head and "cat, dog" at the tail.
    if (present.isEmpty())
        return entered;
    return head ? entered + separator + present : present + separator + entered;
}

QString EnterFieldDialog::joinedItemText(
    const QString& present, const QString& entered, bool head, const QString& separator)
{
    // What is entered is typed text: a typed tag stays text, and no effect of the item
    // reaches into it.
    QList<ItemTextRun> runs = readItemText(present);
    // The separator is part of the added run, so it too stays free of the neighbouring text's
    // effects.
    const QString added = present.isEmpty() ? entered
        : head                              ? entered + separator
                                            : separator + entered;
    if (head)
        runs.prepend({ added, 0 });
    else
        runs.append({ added, 0 });
    return writeItemText(runs);
}

QString EnterFieldDialog::joinedNames(
    const QString& present, const QString& entered, bool head, const QString& separator, QChar mark)
{
    // A list ended with ";" goes on after it.
    const bool ended = !head && shownItemText(present).trimmed().endsWith(QLatin1Char(';'));
    // After a closing ";" a blank is enough: with ", " asked for, "A;" and "B" become "A; B", not
    // "A;, B".
    const QString joinedText
        = joinedItemText(present, entered, head, ended ? QStringLiteral(" ") : separator);
    // The names entered are added to those there, each read as it read alone.
    const auto names = [mark](const QString& item) {
        // Adds up both readings of namesReadIn(), so a name counts whichever of the two finds it.
        return namesReadIn(item, mark, false) + namesReadIn(item, mark, true);
    };
    // The count a joint has to reach: with two names present and one entered it is 3, and a joint
    // that reads as 2 or 4 is passed over for the next attempt.
    const int wanted = names(present) + names(typedItemText(entered));
    if (present.isEmpty() || names(joinedText) == wanted)
        return joinedText;
    // A name holding a comma: ";" parts the names whatever they hold.
    const QString apart = joinedItemText(present, entered, head, QStringLiteral("; "));
    // When "; " misses the count too, and the reading with true already finds names in the present
    // list, no rebuilding is tried and the joint asked for stands.
    if (names(apart) == wanted || namesReadIn(present, mark, true) > 0)
        return names(apart) == wanted ? apart : joinedText;
    // Lists of two forms: every name apart at ";".
    QStringList all = itemTextEntries(present, 1, mark, true);
    const QStringList added = itemTextEntries(typedItemText(entered), 1, mark, true);
    // The entered names go before or after the present ones as a block, each block keeping its own
    // order.
    all = head ? added + all : all + added;
    QString list;
    for (const QString& name : all)
        list = list.isEmpty() ? name : joinItemText(list, QStringLiteral("; "), name);
    endNameList(list, int(all.size()));
    // Even the rebuilt list must reach the count; failing that, the joint asked for is kept, so
    // the entered text is not lost.
    return names(list) == wanted ? list : joinedText;
}

void EnterFieldDialog::enterField()
{
    // OK clicked again while the records are being changed.
    if (LongCommand::running())
        return;
    const int item = fieldBox->currentIndex() + 1;
    const QString text = textEdit->text();
    const QString title = tr("Enter string to target field.");
    if (text.isEmpty()) {
        Messages::information(parentWindow, title, tr("Input text is empty."));
        return;
    }
    const bool head = enterBeforeButton->isChecked();
    const QString separator = addCommaBox->isChecked() ? QStringLiteral(", ") : QStringLiteral(" ");
    // The mask has the bit of the chosen item set, 1 << 1 = 2 for item 1. text, head and separator
    // are read beforehand, so each record gets the same values.
    FieldBatch batch(model, records, 1 << item, [&](tagDataItems& record) {
        // The group item holds a code, not item text.
        const QChar mark = record.item[8].isEmpty() ? QChar() : record.item[8].at(0);
        // Only the joining of names uses mark, a null character when the group item is empty.
        record.item[item] = item == 8 ? joined(record.item[item], text, head, separator)
            : item == 1               ? joinedNames(record.item[item], text, head, separator, mark)
                                      : joinedItemText(record.item[item], text, head, separator);
    });
    // The dialog closes only when run() returns true; otherwise it stays open with what was typed.
    if (batch.run(parentWindow, title))
        accept();
}

void EnterFieldDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("enterfielddialog.htm"));
}
