/*
 * Turns a typed list of record numbers and ranges into one selection or deselection call on the
 * data model. A click on OK runs setSelect(), which has analyze() cut the text into tokenList and
 * then lets select() read each token through RecordNumbers::bounds(), clip it and collect row
 * numbers. The order matters: select() works on whatever tokenList the last analyze() left.
 */
#include "selectrecorddialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "plaintext.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <limits>
#include <utility>

// Splits at commas first and then each piece at white space, dropping empty parts, so "3, 5-7 10"
// gives "3", "5-7" and "10". A range must be written without blanks: "5 - 7" becomes three tokens,
// "5", "-" and "7".
QStringList RecordNumbers::tokens(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList list;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << piece.split(blanks, Qt::SkipEmptyParts);
    return list;
}

bool RecordNumbers::bounds(const QString& token, int lastNumber, qint64* low, qint64* high)
{
    // Empty parts are dropped, so "-3" and "98-" both give a single piece; the position of the
    // dash found below tells them apart. Pieces after the second are ignored: "5-7-9" reads as 5
    // to 7.
    const QStringList pieces = token.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    // A piece that is no number, or one too large for 64 bits, gives 0, which lies below the first
    // record and is later counted as left out.
    auto number = [](const QString& piece) {
        bool ok = false;
        // Beyond the int range no number names a record; capping keeps the counts in range.
        const qint64 value = piece.toLongLong(&ok);
        return ok ? qMin<qint64>(value, std::numeric_limits<int>::max()) : 0;
    };
    const int dash = token.indexOf(QLatin1Char('-'));
    qint64 first = number(pieces.at(0));
    qint64 last = first;
    if (pieces.size() >= 2)
        last = number(pieces.at(1));
    else if (dash == 0)
        first = 1, last = number(pieces.at(0));
    else if (dash > 0)
        last = lastNumber;
    // A range typed backwards is turned round: "7-5" becomes 5 to 7, as callers rely on low <=
    // high.
    if (first > last)
        std::swap(first, last);
    *low = first;
    *high = last;
    return true;
}

void Ui_SelectRecordDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SelectRecordDialog"));
    dialog->resize(287, 177);
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(dialog);
    label = named(plainLabel(dialog), "label");
    selectNumberEdit = named(new QLineEdit(dialog), "selectNumberEdit");
    label->setBuddy(selectNumberEdit);
    layout->addWidget(label);
    layout->addWidget(selectNumberEdit);

    auto* groups = new QHBoxLayout;
    // Radio buttons exclude each other among those with the same parent, so the two group boxes
    // keep the numbering choice independent of the select/deselect choice.
    groupBox = named(new QGroupBox(dialog), "groupBox");
    auto* numbering = new QVBoxLayout(groupBox);
    useNumberButton = named(new QRadioButton(groupBox), "useNumberButton");
    useIdButton = named(new QRadioButton(groupBox), "useIdButton");
    numbering->addWidget(useNumberButton);
    numbering->addWidget(useIdButton);
    groupBox_2 = named(new QGroupBox(dialog), "groupBox_2");
    auto* methods = new QVBoxLayout(groupBox_2);
    selectButton = named(new QRadioButton(groupBox_2), "selectButton");
    deselectButton = named(new QRadioButton(groupBox_2), "deselectButton");
    methods->addWidget(selectButton);
    methods->addWidget(deselectButton);
    groups->addWidget(groupBox);
    groups->addWidget(groupBox_2);
    layout->addLayout(groups);

    okButton = named(new QPushButton(dialog), "okButton");
    cancelButton = named(new QPushButton(dialog), "cancelButton");
    helpButton = named(new QPushButton(dialog), "helpButton");
    okButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton);
    row->addStretch();
    row->addWidget(cancelButton);
    row->addStretch();
    row->addWidget(helpButton);
    row->addStretch();
    layout->addLayout(row);

    QWidget::setTabOrder(selectNumberEdit, okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    QWidget::setTabOrder(helpButton, useNumberButton);
    QWidget::setTabOrder(useNumberButton, useIdButton);
    QWidget::setTabOrder(useIdButton, selectButton);
    QWidget::setTabOrder(selectButton, deselectButton);
    retranslateUi(dialog);
}

void Ui_SelectRecordDialog::retranslateUi(QDialog* dialog)
{
    auto tr
        = [](const char* text) { return QCoreApplication::translate("SelectRecordDialog", text); };
    dialog->setWindowTitle(tr("Select or deselect records by numbers"));
    label->setText(tr("Records to select/deselect"));
    groupBox->setTitle(tr("Numbering"));
    useNumberButton->setText(tr("Use record &Number"));
    useIdButton->setText(tr("Use record &ID"));
    groupBox_2->setTitle(tr("Methods"));
    selectButton->setText(tr("&Select"));
    deselectButton->setText(tr("&Deselect"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

SelectRecordDialog::SelectRecordDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
{
    setupUi(this);
    useNumberButton->setChecked(true);
    selectButton->setChecked(true);
    // The layout exists only after setupUi(). From here on it fixes the dialog at its size hint,
    // so the size set there no longer holds.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A pasted list of numbers is taken whole: a cut could leave half a number that names
    // a record the user never typed.
    selectNumberEdit->setMaxLength(std::numeric_limits<int>::max());
    connect(okButton, &QPushButton::clicked, this, &SelectRecordDialog::setSelect);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &SelectRecordDialog::help);
}

int SelectRecordDialog::analyze(QString& text)
{
    tokenList = RecordNumbers::tokens(text);
    return tokenList.size();
}

void SelectRecordDialog::setSelect()
{
    QString text = selectNumberEdit->text();
    // An entry without any token, such as blanks or commas alone, closes the dialog as cancelled
    // and leaves the selection untouched. A lone "-" does count as a token and goes on to
    // select().
    if (!text.isEmpty() && analyze(text) > 0) {
        select();
        accept();
    } else {
        reject();
    }
}

void SelectRecordDialog::select()
{
    const bool byId = useIdButton->isChecked();
    const bool deselect = deselectButton->isChecked();
    const int live = model->recordNumber();
    // Record IDs run up to the physical count; list positions up to the live count. Ranges
    // are clipped before the loop, so a huge range costs nothing.
    const qint64 top = byId ? model->totalPhysicalRecordNumber() : live;
    // Element 0 is a filler that names no row; the collected rows, counted from 1, follow it.
    QVector<short> rows(1, 0);
    skipped = 0;
    for (const QString& token : std::as_const(tokenList)) {
        qint64 low = 0;
        qint64 high = 0;
        if (!RecordNumbers::bounds(token, live, &low, &high))
            continue;
        const qint64 from = qMax<qint64>(low, 1);
        const qint64 to = qMin<qint64>(high, top);
        // The whole range is counted as left out first, and each row found takes one off again.
        // With 6 live records, "5-7" by position adds 3, passes on rows 5 and 6 and leaves 1.
        skipped += high - low + 1;
        for (qint64 k = from; k <= to; ++k) {
            // An ID need not belong to a live row; one mapped outside 1 to live stays in the
            // skipped count.
            const int row = byId ? model->logicalNumber(int(k)) : int(k);
            if (row < 1 || row > live)
                continue;
            rows << short(row);
            --skipped;
        }
    }
    if (deselect)
        model->multiDeselect(rows);
    else
        model->multiSelect(rows);
    if (skipped > 0)
        Messages::information(parentWidget(), tr("Select or deselect records by numbers"),
            tr("%1 of the numbers name no record of the list and were left out.").arg(skipped));
}

void SelectRecordDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("selectrecorddialog.htm"));
}
