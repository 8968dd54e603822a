/*
 * Writes the keys of the index with their record numbers or counts as a text listing, to a file or
 * to the clipboard. listup drives it: it writes the header, walks the index once to count the
 * entries and a second time to group them by key, and passes each finished group to setList, which
 * formats it and hands it to writeList. A file is put in place by commit only at the very end, so
 * earlier failures cancel the writing. Failures return -1 with the cause in failed.
 */
#include "indexlist.h"

#include "characters.h"
#include "datamodel.h"
#include "plaintext.h"
#include "targetfile.h"
#include "today.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QProgressDialog>

namespace IndexListText
{

QString header(const QString& dataFile, bool authors, bool keywords, const QString& date)
{
    QStringList fields;
    if (authors)
        fields << QStringLiteral("authors");
    if (keywords)
        fields << QStringLiteral("keywords");
    return QStringLiteral("Data File = ") + dataFile + QStringLiteral("\nIndexed fields = ")
        + fields.join(QStringLiteral(" + ")) + QStringLiteral("\nDate = ") + date
        + QStringLiteral("\n\nTotal number of keywords and entries is written at the end.\n\n");
}

QString footer(int keywords, int entries)
{
    return QStringLiteral("\n\nTotal number of keywords = ") + QString::number(keywords)
        + QStringLiteral("\nTotal number of entries  = ") + QString::number(entries)
        + QStringLiteral("\n\n");
}

// Pads the key with periods so that the numbers line up: "smith" gets 21 periods and fills 28
// places with its two spaces. Keys of 26 units or more get no periods and push the numbers to the
// right.
QString keywordField(const QString& key)
{
    return key + QLatin1Char(' ') + QString(qMax(0, 26 - int(key.size())), QLatin1Char('.'))
        + QLatin1Char(' ');
}

// Right-aligns in width + 1 places, so a number that fits has at least one space before it: 7 with
// width 3 becomes three spaces and "7". A longer number is never cut.
QString numberField(int number, int width)
{
    const QString digits = QString::number(number);
    return QString(qMax(0, width - int(digits.size()) + 1), QLatin1Char(' ')) + digits;
}

// Each block starts with its own line break. Format 1 gives key and count, 2 count and key, any
// other value the key with all its numbers. For "cat" with 3 and 17 at width 2 that is "cat", 23
// periods, then "  3,  17".
QString block(int format, const QString& key, const QVector<int>& numbers, int width)
{
    const int count = int(numbers.size());
    if (format == 1)
        return QLatin1Char('\n') + keywordField(key) + numberField(count, width);
    if (format == 2)
        return QLatin1Char('\n') + numberField(count, width) + QStringLiteral(": ") + key;
    QStringList fields;
    for (int n : numbers)
        fields << numberField(n, width);
    return QLatin1Char('\n') + keywordField(key) + fields.join(QStringLiteral(", "));
}

// The number of digits: 250 gives 3, while 0 and negative counts give 1.
int numberWidth(int count)
{
    return int(QString::number(qMax(count, 0)).size());
}

} // namespace IndexListText

IndexList::IndexList(DataModel* recordModel, QVector<int> options, QWidget* parent)
    : QObject(parent)
    , model(recordModel)
    , parentWidget(parent)
{
    // Missing options become 0 and surplus ones are cut, so the four reads below stay in range.
    options.resize(4);
    logicalNumbers = options.at(0) > 0;
    format = options.at(1);
    toClipboard = options.at(2) >= 1;
    // The clipboard takes the place of the chosen code; a code outside the known range falls back
    // to Shift-JIS.
    code = toClipboard ? int(CodeUtf16) : options.at(3);
    if (code < 0 || code > CodeEucJp)
        code = CodeShiftJis;
}

// Defined where TargetFile is a complete type, as deleting the owned file needs.
IndexList::~IndexList() = default;

bool IndexList::writeList(const QString& piece)
{
    if (!toFile) {
        clipboardText += piece;
        return true;
    }
    // What the code cannot hold goes out as "?": counted here, asked about before the file
    // is put in place.
    int lostHere = 0;
    const QByteArray bytes = encodeCounting(piece, code, &lostHere, firstPiece);
    lostCharacters += lostHere;
    // One for each piece with a loss, however many characters it lost. setList sends a key's whole
    // block as one piece.
    lostKeys += lostHere > 0 ? 1 : 0;
    firstPiece = false;
    if (file->device().write(bytes) != bytes.size()) {
        reason = file->errorString();
        file->cancelWriting();
        return false;
    }
    return true;
}

// Accepts an empty key as nothing to write: listup calls it that way when it meets the first key,
// before any group exists.
bool IndexList::setList(const QString& key, const QVector<int>& physical)
{
    if (key.isEmpty())
        return true;
    QVector<int> numbers;
    numbers.reserve(physical.size());
    for (int p : physical)
        numbers << (logicalNumbers ? model->logicalNumber(p) : p);
    return writeList(IndexListText::block(format, key, numbers, width));
}

// Returns the number of keywords listed. An empty fileName sends the text to the clipboard; what
// an earlier call left behind is reset first, so the object can be used again.
int IndexList::listup(const QString& dataFile, const QString& fileName)
{
    failed = NoFailure;
    reason.clear();
    toFile = !fileName.isEmpty();
    firstPiece = true;
    lostCharacters = 0;
    lostKeys = 0;
    clipboardText.clear();
    if (toFile) {
        // The listing replaces a file only when it was written whole, is written into a
        // pipe or a device, and never replaces a file of an open data-file set.
        file = std::make_unique<TargetFile>(fileName);
        if (!file->open()) {
            reason = file->errorString();
            failed = CannotOpen;
            return -1;
        }
    }
    const QString date = Today::date().toString(QStringLiteral("yy/MM/dd"));
    if (!writeList(
            IndexListText::header(dataFile, model->isIndexed(1), model->isIndexed(5), date))) {
        failed = WriteFailed;
        return -1;
    }
    // Must be known before the first block, as setList formats with it.
    width = IndexListText::numberWidth(model->recordNumber());

    // This first walk gives the total for the progress display and finds an unreadable or empty
    // index before any key is written.
    int total = 0;
    model->clearIndexKey(QString());
    int step = 0;
    while ((step = model->nextKey()) > 0)
        ++total;
    // The end of the index, not a page it cannot read.
    if (step < 0) {
        if (toFile)
            file->cancelWriting();
        failed = IndexUnreadable;
        return -1;
    }
    if (total == 0) {
        // Nothing but the header: the old file stays as it was.
        if (toFile)
            file->cancelWriting();
        failed = NoEntry;
        return -1;
    }

    QProgressDialog progress(parentWidget);
    makePlain(&progress);
    progress.setLabelText(tr("Listing up indexes..."));
    progress.setRange(0, 100);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    progress.setCancelButton(nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    int keywords = 0;
    int entries = 0;
    QString current;
    QString previous;
    QVector<int> numbers;
    bool ok = true;
    // The counting walk ended behind the last key, so the walk is started over.
    model->clearIndexKey(QString());
    int p = model->nextKey();
    for (; p > 0; p = model->nextKey()) {
        const QString key = model->foundKey();
        // The 64-bit product matters: entries * 100 would overflow an int from 21,474,837 entries
        // on.
        if (entries % 256 == 0)
            progress.setValue(int(qint64(entries) * 100 / total));
        if (key.startsWith(QLatin1Char('!')))
            continue;
        // A new key closes the group before it. Entries a:4, a:9, b:2 write a with 4 and 9 when b
        // is met; b itself is written after the loop, and the footer tells 2 keywords and 3
        // entries. Keys are compared exactly, letter case included.
        if (key != previous || current.isEmpty()) {
            if (!setList(current, numbers)) {
                ok = false;
                break;
            }
            ++keywords;
            current = key;
            numbers.clear();
        }
        previous = key;
        ++entries;
        numbers << p;
    }
    const bool unreadable = ok && p < 0;
    if (ok && !unreadable)
        ok = setList(current, numbers) && writeList(IndexListText::footer(keywords, entries));
    progress.setValue(100);
    // Done before any return below and before the question, since an override cursor stays until
    // it is restored.
    QApplication::restoreOverrideCursor();
    if (unreadable) {
        if (toFile)
            file->cancelWriting();
        failed = IndexUnreadable;
        return -1;
    }
    // Asked only after the whole listing is written, when the losses are fully counted. With no
    // lostQuestion set, the file goes out with its "?" characters.
    if (ok && toFile && lostCharacters > 0 && lostQuestion
        && !lostQuestion(lostKeys, lostCharacters)) {
        // Not wanted with "?": the old file stays as it was.
        file->cancelWriting();
        failed = Declined;
        return -1;
    }
    if (ok && toFile)
        ok = file->commit(&reason);
    if (!ok) {
        failed = WriteFailed;
        return -1;
    }
    // The clipboard is touched only here, so a failed listing leaves its old contents alone.
    if (!toFile)
        QApplication::clipboard()->setText(clipboardText);
    if (keywords == 0)
        failed = NoEntry;
    return keywords;
}
