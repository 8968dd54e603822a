/*
 * Takes a text of transferred records apart and stores them one after another at the end of the
 * open list, with the user deciding on look-alikes. examineText must come first: it checks the
 * header line, fills the counters and reads the first record. From then on one record at a time
 * waits in receivedRecord; the buttons store or drop it, clear it and read the next. Its
 * modifiedItems bits say whether anything is waiting, so they are cleared before each further
 * read. runOver marks the end of the run, after which the buttons store nothing more.
 */
#include "receiverecorddialog.h"

#include "database.h"
#include "datamodel.h"
#include "displayfont.h"
#include "helpbrowser.h"
#include "linereader.h"
#include "messages.h"
#include "plaintext.h"
#include "settings.h"
#include "transfertext.h"
#include "verify.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

// Shared by the dialogs of this class, so a choice made in one run is the starting value of the
// next.
bool ReceiveRecordDialog::autoExclude = true;

namespace
{

QLineEdit* receiveNumberField(QDialog* dialog)
{
    auto* edit = new QLineEdit(dialog);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFixedSize(60, 24);
    return edit;
}

// Fills "%1" and then "%2". A null two leaves "%2" standing, while an empty but non-null one
// removes it.
QString receiveFilled(QString text, const QString& one, const QString& two = QString())
{
    text.replace(QStringLiteral("%1"), one);
    if (!two.isNull())
        text.replace(QStringLiteral("%2"), two);
    return text;
}

// A field that is not a whole decimal number gives 0: "12" is 12, "12x" is 0. As a record count 0
// announces nothing, and as a position it is dropped by recPos, which starts at 1.
int decimalOrZero(const QString& field)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void Ui_ReceiveRecordDialog::setupUi(QDialog* dialog)
{
    label_2 = plainLabel(dialog);
    importFileNameEdit = new QLineEdit(dialog);
    importFileNameEdit->setReadOnly(true);
    importFileNameEdit->setFixedHeight(24);
    label_2->setBuddy(importFileNameEdit);
    label_3 = plainLabel(dialog);
    readNumberEdit = receiveNumberField(dialog);
    label_3->setBuddy(readNumberEdit);
    label_4 = plainLabel(dialog);
    writtenNumberEdit = receiveNumberField(dialog);
    label_4->setBuddy(writtenNumberEdit);
    label_5 = plainLabel(dialog);
    totalNumberEdit = receiveNumberField(dialog);
    label_5->setBuddy(totalNumberEdit);
    recordEdit = new QTextEdit(dialog);
    recordEdit->setReadOnly(true);
    recordEdit->setMinimumHeight(100);
    recordEdit->setMaximumHeight(220);
    verifyLabel = new QLabel(dialog);
    verifyLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    verifyEdit = new QTextEdit(dialog);
    verifyEdit->setReadOnly(true);
    verifyEdit->setFixedHeight(100);
    verifyLabel->setBuddy(verifyEdit);
    autoExcludeBox = new QCheckBox(dialog);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    abortButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* grid = new QGridLayout;
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(importFileNameEdit, 0, 1, 1, 3);
    grid->addWidget(label_3, 1, 0);
    grid->addWidget(readNumberEdit, 1, 1);
    grid->addWidget(label_4, 2, 0);
    grid->addWidget(writtenNumberEdit, 2, 1);
    grid->addWidget(label_5, 2, 2);
    grid->addWidget(totalNumberEdit, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch(1);
    buttons->addWidget(abortButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addWidget(recordEdit);
    layout->addWidget(verifyLabel);
    layout->addWidget(verifyEdit);
    layout->addWidget(autoExcludeBox);
    layout->addLayout(buttons);
    // The window grows with the similar-record pane and shrinks back without it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The texts come last because retranslateUi writes into the widgets created above.
    retranslateUi(dialog);
}

void Ui_ReceiveRecordDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Received record"));
    label_2->setText(QDialog::tr("Origin of the data"));
    label_3->setText(QDialog::tr("Read record number"));
    label_4->setText(QDialog::tr("Written record number"));
    label_5->setText(QDialog::tr("Total records"));
    // This wording stands only until expand replaces it with one that names the row.
    verifyLabel->setText(
        QDialog::tr("<b>A record exists that is similar to the imported record!</b>"));
    autoExcludeBox->setText(QDialog::tr("Automatically &exclude  duplicated records"));
    okButton->setText(QDialog::tr("&Accept"));
    cancelButton->setText(QDialog::tr("&Reject"));
    abortButton->setText(QDialog::tr("A&bort"));
    helpButton->setText(QDialog::tr("&Help"));
}

ReceiveRecordDialog::ReceiveRecordDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , tally(recordModel)
{
    setupUi(this);
    const QFont font = DisplayFont::read();
    recordEdit->setFont(font);
    verifyEdit->setFont(font);
    // Set before the toggled signal is connected, so taking over the remembered choice does not
    // run onAutoExcludeBox.
    autoExcludeBox->setChecked(autoExclude);
    verifyLabel->hide();
    verifyEdit->hide();
    connect(okButton, &QPushButton::clicked, this, &ReceiveRecordDialog::nextRecord);
    connect(cancelButton, &QPushButton::clicked, this, &ReceiveRecordDialog::rejectData);
    connect(abortButton, &QPushButton::clicked, this, &ReceiveRecordDialog::abortReceive);
    connect(helpButton, &QPushButton::clicked, this, &ReceiveRecordDialog::help);
    connect(autoExcludeBox, &QCheckBox::toggled, this, &ReceiveRecordDialog::onAutoExcludeBox);
}

// The dialog owns the reader; examineText deletes the previous one whenever it starts on a new
// text.
ReceiveRecordDialog::~ReceiveRecordDialog()
{
    delete stream;
}

// Starts a run on text. Refused means the first line is no usable header, or single was asked for
// and the text announces two or more records or holds none. OwnFile means the sender has
// ownBaseName: no record is read, but receivedPositions is filled, which is what recPos works
// from. Accepted without single may still have no first record; the next click then ends the run.
int ReceiveRecordDialog::examineText(QString& ownBaseName, QString& text, bool single)
{
    delete stream;
    // The shared line reader: lines end at LF, CRLF, LF CR and CR, as in every reader.
    stream = new LineReader(&text);
    QString line;
    stream->readLine(&line);
    if (!line.startsWith(transferFile(), Qt::CaseSensitive))
        return Refused;
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The fields used are 1 (record count), 3 (sender's base name) and 4 onward (record numbers),
    // so five fields are the least that name one record. "A 2 B C 7 9" gives a count of 2, the
    // sender "C" and the positions 7 and 9.
    if (fields.size() < 5)
        return Refused;
    announced = decimalOrZero(fields.at(1));
    if (single && announced >= 2)
        return Refused;

    // Our own writer's line is read whole, so a base name with blanks stays one name; a
    // line it would not write is taken field by field.
    sender = fields.at(3);
    receivedPositions.clear();
    TransferHeader header;
    if (TransferText::readFirstLine(line, &header) == TransferText::ReadOk
        && !header.baseName.isEmpty() && !header.records.isEmpty()) {
        sender = header.baseName;
        receivedPositions = header.records;
    } else {
        for (int i = 4; i < fields.size(); ++i)
            receivedPositions << decimalOrZero(fields.at(i));
    }

    totalNumberEdit->setText(QString::number(announced));
    readCount = 0;
    writtenCount = 0;
    importFileNameEdit->setText(sender + QStringLiteral(".ref"));
    readNumberEdit->setText(QStringLiteral("0"));
    writtenNumberEdit->setText(QStringLiteral("0"));
    if (sender == ownBaseName)
        return OwnFile;

    // Nothing from an earlier text may remain, since readText judges by modifiedItems whether a
    // record was found.
    model->clearItems(&receivedRecord, PlainAccess);
    pendingCuts.clear();
    receivedRecord.modifiedItems = 0;
    if (readText() & RecordComplete) {
        readCount = 1;
        showImport(recordEdit, &receivedRecord);
    } else if (single) {
        // A drop brings exactly one record; a header alone is nothing to store.
        return Refused;
    }
    return Accepted;
}

// Only bits within StoredItemMask count, so a record made up of other items is passed over without
// being stored.
bool ReceiveRecordDialog::hasItems() const
{
    return (receivedRecord.modifiedItems & StoredItemMask) != 0;
}

// Reads lines into receivedRecord up to an empty line or the end of the text. The result is a set
// of flags: RecordComplete at an empty line, both flags when the text ends behind a record that
// has items, TextEnded alone when nothing was found. The caller must have cleared modifiedItems;
// otherwise the last record would be reported again at the end of the text and the run would not
// finish.
int ReceiveRecordDialog::readText()
{
    if (stream == nullptr)
        return TextEnded;
    int item = 0;
    while (!stream->atEnd()) {
        QString line;
        if (!stream->readLine(&line))
            break;
        // An empty line completes a record even when no item came before it. Such a record counts
        // as read, but hasItems is false and nextRecord goes straight on.
        if (setString(line, item) == 1)
            return RecordComplete;
        ++item;
    }
    return hasItems() ? RecordComplete | TextEnded : TextEnded;
}

// Returns 1 at the empty line that ends a record, otherwise 0. The line's place in the record is
// its item number, 0 to 12; further lines are read past, so the next record still starts at the
// right line.
int ReceiveRecordDialog::setString(QString& line, int item)
{
    if (line.isEmpty())
        return 1;
    if (item > 12)
        return 0;
    // Our writer's escapes come back as they were sent; " " is an empty item.
    receivedRecord.item[item] = TransferText::readItem(line);
    // One bit per item: the line for item 3 sets bit value 8.
    receivedRecord.modifiedItems |= 1 << item;
    fitReceivedItem(item);
    return 0;
}

// Brings an item down to the model's capacity, first by shortening line breaks and only then by
// cutting. With a capacity of 10, "abcd<br>efghij" (14 characters) becomes 11 with a line end and
// is still cut; with a capacity of 11 it would fit whole. A capacity of 0 or less sets no limit.
void ReceiveRecordDialog::fitReceivedItem(int item)
{
    QString& text = receivedRecord.item[item];
    const int capacity = model->itemCapacity(item);
    if (capacity <= 0 || text.length() <= capacity)
        return;
    // The writer spelled each of the sender's line ends as "<br>": a line end again is the
    // same break in less room.
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    if (text.length() <= capacity)
        return;
    const QString kept = DataModel::cutToLength(text, capacity);
    QString lost = text.mid(kept.length());
    // Counted before the excerpt is shortened: of 100 lost characters the note shows 30, an
    // ellipsis and 30, but still says 100.
    const int count = int(lost.size());
    // Where the cut begins and where the item ended.
    if (lost.size() > 60)
        lost = lost.left(30) + QChar(0x2026) + lost.right(30);
    lost.replace(QLatin1Char('\n'), QChar(0x21B5));
    QString note = tr("%1 was cut to %2 characters: the last %3 (\"%4\") are not stored.");
    note.replace(QStringLiteral("%1"), fieldNames().value(item));
    note.replace(QStringLiteral("%2"), QString::number(capacity));
    note.replace(QStringLiteral("%3"), QString::number(count));
    // The cut text goes in last, so that nothing in it is taken for a placeholder.
    note.replace(QStringLiteral("%4"), lost);
    // Only pending: saveData passes the note on once the record is stored, and a record that is
    // dropped takes its notes with it.
    pendingCuts << note;
    text = kept;
}

// Also refreshes both counters, so readCount and writtenCount must be up to date before the call.
void ReceiveRecordDialog::showImport(QTextEdit* pane, tagDataItems* record)
{
    // Effects are shown; every other tag a record holds is text, so nothing it names is
    // opened.
    pane->setHtml(recordPreviewHtml(*record));
    readNumberEdit->setText(QString::number(readCount));
    writtenNumberEdit->setText(QString::number(writtenCount));
}

// Returns the row of a similar record, or 0 when there is none, when it cannot be read or when the
// shown list lacks it; the callers then store the received record. On a positive result
// similarRecord holds the record that expand shows.
int ReceiveRecordDialog::verifyData()
{
    // The store looks as its index files keys (without case), under today's key and the
    // keys an earlier build filed. A record the shown list does not hold has no row.
    const int p = model->verifyData(&receivedRecord, 0);
    if (p <= 0)
        return 0;
    model->clearItems(&similarRecord, RawAccess);
    if (model->getRawRecord(p, &similarRecord) != 0)
        return 0;
    const int row = model->logicalNumber(p);
    return row > 0 && row <= model->recordNumber() ? row : 0;
}

// Appends receivedRecord behind the last row. On failure it reports, ends the run and closes the
// dialog, so a caller that gets false must return without reading on.
bool ReceiveRecordDialog::saveData()
{
    const int n = model->recordNumber() + 1;
    receivedRecord.logicalNumber = n;
    const int result = model->putRecord(n, &receivedRecord);
    // Noted whatever the result, because both the failure text below and the closing report are
    // drawn from the tally.
    tally.note(result, n, receivedRecord);
    // A record stored without all its index entries is stored: the run goes on, as the
    // import's does, and the end tells what the index lacks.
    if (DataBase::isStored(result)) {
        ++writtenCount;
        for (const QString& cut : std::as_const(pendingCuts)) {
            // By its ID: a dropped record moves to its row after the store.
            QString line = tr("ID %1: %2");
            line.replace(QStringLiteral("%1"), QString::number(model->physicalNumber(n)));
            line.replace(QStringLiteral("%2"), cut);
            cutNotes << line;
        }
        pendingCuts.clear();
        return true;
    }
    failureText = receiveFilled(tr("Receiving records stopped: %1.\n%2 records have been stored."),
        tally.lastRefusal(), QString::number(writtenCount));
    const QString trouble = tally.report();
    if (!trouble.isEmpty())
        failureText += QLatin1Char('\n') + trouble;
    Messages::warning(this, tr("Receiving records"), failureText);
    writtenNumberEdit->setText(QString::number(writtenCount));
    runOver = true;
    reject();
    return false;
}

// Shows the index trouble and the cuts of stored records in one message, or nothing when there are
// none. Cuts move to toldCuts, so a later call does not show them again.
void ReceiveRecordDialog::tellIndexTrouble()
{
    QString trouble = tally.report();
    if (!cutNotes.isEmpty()) {
        trouble += (trouble.isEmpty() ? QString() : QStringLiteral("\n"))
            + cutNotes.join(QLatin1Char('\n'));
        toldCuts += cutNotes;
        cutNotes.clear();
    }
    if (trouble.isEmpty())
        return;
    failureText = receiveFilled(
        tr("%1 records have been stored.\n%2"), QString::number(writtenCount), trouble);
    Messages::warning(this, tr("Receiving records"), failureText);
}

void ReceiveRecordDialog::expand(int logicalNumber)
{
    verifyLabel->setText(
        receiveFilled(tr("<b>The record %1 is similar to the received record!</b>"),
            QString::number(logicalNumber)));
    verifyLabel->show();
    verifyEdit->show();
    showImport(verifyEdit, &similarRecord);
    // While this is set, nextRecord takes a click on Accept as the answer to the question and
    // stores without comparing again.
    expanded = true;
    okButton->show();
    cancelButton->show();
    // With the focus on Reject, a plain key press drops the look-alike; storing it takes a
    // deliberate Accept.
    cancelButton->setFocus();
}

void ReceiveRecordDialog::shrink()
{
    if (!expanded)
        return;
    expanded = false;
    verifyLabel->hide();
    verifyEdit->hide();
    okButton->setFocus();
}

// Stores the waiting record although a similar one exists, then moves on. The pane is closed
// first, so it is gone even if the store fails.
void ReceiveRecordDialog::acceptData()
{
    shrink();
    if (hasItems() && !saveData())
        return;
    model->clearItems(&receivedRecord, PlainAccess);
    pendingCuts.clear();
    receivedRecord.modifiedItems = 0;
    readNext();
}

// Accept has two meanings: with the similar-record pane open it confirms the store, otherwise it
// starts the comparison. No similar record: stored. A similar one with autoExclude off: the pane
// opens and the record keeps waiting. A similar one with autoExclude on: neither branch below
// applies, and the record is cleared unstored.
void ReceiveRecordDialog::nextRecord()
{
    if (runOver)
        return;
    if (expanded) {
        acceptData();
        return;
    }
    if (hasItems()) {
        model->clearItems(&similarRecord, RawAccess);
        const int similar = verifyData();
        if (similar > 0 && !autoExclude) {
            expand(similar);
            return;
        }
        if (similar == 0 && !saveData())
            return;
        model->clearItems(&receivedRecord, PlainAccess);
    pendingCuts.clear();
        receivedRecord.modifiedItems = 0;
    }
    readNext();
}

// A record that ends the text without its empty line is shown and decided on like any
// other; the run ends only at a read that finds no record.
void ReceiveRecordDialog::readNext()
{
    if (readText() & RecordComplete) {
        // Counted before showImport, which writes the number into its field.
        ++readCount;
        showImport(recordEdit, &receivedRecord);
        update();
        return;
    }
    finishText();
}

// Reached when a read finds no further record. If 5 were announced and 3 read, the shortfall is
// told first, then any index trouble and cuts; the dialog is accepted either way.
void ReceiveRecordDialog::finishText()
{
    runOver = true;
    if (readCount < announced) {
        failureText = receiveFilled(tr("The received text announced %1 records but held only %2."),
            QString::number(announced), QString::number(readCount));
        Messages::information(this, tr("Receiving records"), failureText);
    }
    tellIndexTrouble();
    accept();
}

// Drops the waiting record together with its cut notes. It remains in readCount, which counts
// records read, not stored.
void ReceiveRecordDialog::rejectData()
{
    if (runOver)
        return;
    shrink();
    model->clearItems(&receivedRecord, PlainAccess);
    pendingCuts.clear();
    receivedRecord.modifiedItems = 0;
    readNext();
}

// Ends the run without undoing it: records already stored stay, which is why their troubles are
// still told here. The waiting record is not stored.
void ReceiveRecordDialog::abortReceive()
{
    if (!runOver)
        tellIndexTrouble();
    runOver = true;
    reject();
}

void ReceiveRecordDialog::onAutoExcludeBox(bool checked)
{
    autoExclude = checked;
}

void ReceiveRecordDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("receiverecorddialog.htm"));
}

// Decides on the record examineText left waiting without a click on Accept. Without a similar
// record it is stored and its troubles are told at once; with one, the pane opens, or nothing is
// stored when autoExclude is on.
void ReceiveRecordDialog::read()
{
    if (runOver || !hasItems())
        return;
    model->clearItems(&similarRecord, RawAccess);
    const int similar = verifyData();
    if (similar == 0) {
        if (saveData())
            tellIndexTrouble();
        return;
    }
    if (!autoExclude) {
        expand(similar);
    }
}

// Builds the list's new order, with the received records inserted before row position. With rows
// 4, 7, 9, position 2 and received numbers 7, 12, 12, 5 (all live) the result is 4, 12, 5, 7, 9.
QVector<short> ReceiveRecordDialog::recPos(int position)
{
    const int count = model->recordNumber();
    QSet<int> listed;
    for (int i = 1; i <= count; ++i)
        listed.insert(model->physicalNumber(i));
    // Only live records that the list lacks, each once: a number from the text that
    // names no record, or a deleted one, would leave a row without a record.
    QSet<int> deleted;
    for (short p : model->deletedChain())
        deleted.insert(p);
    const int total = model->totalPhysicalRecordNumber();
    QVector<int> added;
    for (int p : receivedPositions) {
        if (p < 1 || p > total || deleted.contains(p) || listed.contains(p))
            continue;
        // Entering the number at once is what drops its repeats later in the received text.
        listed.insert(p);
        added << p;
    }

    QVector<short> order;
    order.reserve(count + added.size());
    for (int i = 1; i <= count; ++i) {
        if (i == position) {
            for (int p : added)
                order << short(p);
        }
        order << short(model->physicalNumber(i));
    }
    // One past the last row means append; the loop above cannot reach that place, nor any place in
    // an empty list.
    if (position == count + 1) {
        for (int p : added)
            order << short(p);
    }
    // From here on receivedPositions holds the whole new order, no longer just the sender's
    // numbers.
    receivedPositions.clear();
    for (short p : order)
        receivedPositions << p;
    return order;
}
