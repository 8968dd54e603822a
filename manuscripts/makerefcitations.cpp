#include "authorformat.h"
#include "authorformatdialog.h"
#include "authoroutput.h"
#include "characters.h"
#include "datamodel.h"
#include "makerefrun.h"
#include "makereftext.h"
#include "messages.h"
#include "numberformat.h"
#include "numberformatdialog.h"
#include "refheader.h"
#include "sortdialog.h"
#include "textoutput.h"
#include "texttags.h"
#include "verify.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace
{

using MakeRefText::tr;

// The items of a record that hold its UID and its source (with its DOI).
constexpr int CitedUidItem = 12;
constexpr int CitedSourceItem = 3;

// The UID of a cited record as the index compares it; empty when its data file keeps none.
QString citedUid(DataModel* model, int record)
{
    if (!model || record < 1 || !model->useUID())
        return QString();
    tagDataItems items;
    model->clearItems(&items, PlainAccess);
    if (model->getRawRecord(record, &items, 1u << CitedUidItem) != 0)
        return QString();
    // As the index keys it: what the user sees.
    return shownItemText(items.item[CitedUidItem]).trimmed().toUpper();
}

// The duplicate-check key length of a data file, as its index cuts keys.
int citedKeyLength(DataModel* model)
{
    const int length = model->indexKeylen();
    return (length > 1 && length < IndexKeyLength ? length : int(IndexKeyLength)) - 1;
}

// The DOI of a cited record as records are compared by it; empty when it has none.
QString citedDoi(DataModel* model, int record)
{
    if (!model || record < 1)
        return QString();
    tagDataItems items;
    model->clearItems(&items, PlainAccess);
    if (model->getRawRecord(record, &items, 1u << CitedSourceItem) != 0)
        return QString();
    return recordDoi(&items);
}

// Whether two records of two data files are copies of one paper, by the rule the program
// finds twins by everywhere (DataBase::verifyData): one DOI is one work, whatever the years
// and pages of its print and online versions; DOIs that differ are two works. Without that
// answer: the same authors, title, source, year and keywords (spaces around them aside), or
// the same bibliographic duplicate-check key with the same year, first author and title
// start and no other identifier that tells them apart.
bool sameCitedPaper(DataModel* a, int recordA, DataModel* b, int recordB)
{
    tagDataItems first;
    tagDataItems second;
    a->clearItems(&first, PlainAccess);
    b->clearItems(&second, PlainAccess);
    if (a->getRawRecord(recordA, &first) != 0 || b->getRawRecord(recordB, &second) != 0)
        return false;
    const IdentifierMatch identifiers = identifierMatch(&first, &second);
    if (identifiers == IdentifierMatch::Same)
        return true;
    if (identifiers == IdentifierMatch::Different)
        return false;
    // Compared as the user sees them: a tag in another letter case is the same effect.
    bool same = true;
    for (int item = 1; item <= 5 && same; ++item)
        same = shownItemText(first.item[item]).trimmed()
            == shownItemText(second.item[item]).trimmed();
    if (same)
        return true;
    const int length = qMin(citedKeyLength(a), citedKeyLength(b));
    const QString key = makeVerify(&first, length, false);
    return !key.isEmpty() && key == makeVerify(&second, length, false)
        && verifyRecord(&first, &second);
}

// For each model, the first of the models that is the same data file (by device and inode),
// so that two names of one file cite one record.
QHash<DataModel*, DataModel*> sameDataFiles(const QVector<DataModel*>& models)
{
    QHash<DataModel*, DataModel*> owners;
    QHash<QPair<quint64, quint64>, DataModel*> byFile;
    for (DataModel* model : models) {
        if (!model || owners.contains(model))
            continue;
        struct stat st;
        if (::stat(QFile::encodeName(model->databaseFileName()).constData(), &st) != 0) {
            owners.insert(model, model);
            continue;
        }
        const QPair<quint64, quint64> file(quint64(st.st_dev), quint64(st.st_ino));
        owners.insert(model, byFile.value(file, model));
        byFile.insert(file, owners.value(model));
    }
    return owners;
}

} // namespace

QVector<tagRecordTable> MakeRefRun::sortRecordPosition()
{
    for (const tagRecordPosition& mark : recordPositions) {
        if (mark.recordNumber >= 1 || !sorting)
            continue;
        if (++invalidForSortCount == 1)
            Messages::information(parentWidget, tr("Sorting cited records"),
                tr("Cited records are not valid for sorting.\nRetry sorting after revising the "
                   "text."));
    }
    if (invalidForSortCount > 0)
        sorting = false;

    QVector<tagRecordTable> rows;
    // The first row of each cited record, by model and record number, and by UID: a record
    // cited through two data files that hold copies of it (a set and its working copy) is
    // one record, as is one data file named twice.
    QHash<QPair<DataModel*, int>, int> firstRow;
    // Each UID with the first rows of the different records cited under it, and each DOI
    // with the first rows of the records of different data files that carry it.
    QHash<QString, QVector<int>> uidRows;
    QHash<QString, QVector<int>> doiRows;
    const QHash<DataModel*, DataModel*> owners = sameDataFiles(dataModels);
    for (tagRecordPosition& mark : recordPositions) {
        DataModel* cited = dataModels.value(mark.fileIndex);
        const QPair<DataModel*, int> key(owners.value(cited, cited), mark.recordNumber);
        auto found = mark.recordNumber >= 1 ? firstRow.constFind(key) : firstRow.constEnd();
        const QString uid
            = found == firstRow.constEnd() ? citedUid(cited, mark.recordNumber) : QString();
        if (!uid.isEmpty()) {
            // Two records of one file with one UID are two records: only copies of one paper
            // in two files are one.
            for (const int twin : uidRows.value(uid)) {
                const tagRecordTable& first = rows.at(twin);
                if (owners.value(first.model, first.model) == key.first)
                    continue;
                const bool same
                    = sameCitedPaper(first.model, first.record, cited, mark.recordNumber);
                const QString firstFile = dataFileNames.value(dataModels.indexOf(first.model));
                const QString note = same
                    ? tr("Record %1 of %2 and record %3 of %4 carry the same UID %5: they are "
                         "listed as one entry.")
                          .arg(QString::number(first.record), firstFile,
                              QString::number(mark.recordNumber),
                              dataFileNames.value(mark.fileIndex), uid)
                    : tr("Record %1 of %2 and record %3 of %4 carry the same UID %5 but are "
                         "not the same paper (doubtful twins): they are listed as two "
                         "entries. Give one of them a UID of its own.")
                          .arg(QString::number(first.record), firstFile,
                              QString::number(mark.recordNumber),
                              dataFileNames.value(mark.fileIndex), uid);
                if (!listNotes.contains(note)) {
                    listNotes << note;
                    writeLog(note);
                }
                if (same) {
                    firstRow.insert(key, twin);
                    found = firstRow.constFind(key);
                    break;
                }
            }
        }
        // Copies of one paper in two data files under no UID (or two) are one by their DOI.
        const QString doi = found == firstRow.constEnd() && mark.recordNumber >= 1
            ? citedDoi(cited, mark.recordNumber)
            : QString();
        if (!doi.isEmpty()) {
            for (const int twin : doiRows.value(doi)) {
                const tagRecordTable& first = rows.at(twin);
                if (owners.value(first.model, first.model) == key.first)
                    continue;
                const QString note = tr("Record %1 of %2 and record %3 of %4 carry the same DOI "
                                        "%5: they are listed as one entry.")
                                         .arg(QString::number(first.record),
                                             dataFileNames.value(dataModels.indexOf(first.model)),
                                             QString::number(mark.recordNumber),
                                             dataFileNames.value(mark.fileIndex), doi);
                if (!listNotes.contains(note)) {
                    listNotes << note;
                    writeLog(note);
                }
                firstRow.insert(key, twin);
                found = firstRow.constFind(key);
                break;
            }
        }
        tagRecordTable row;
        row.model = cited;
        row.record = short(mark.recordNumber);
        if (found != firstRow.constEnd()) {
            if (!groupCitation && !repeatedCitation) {
                mark.listIndex = found.value();
                continue;
            }
            row.repeatOf = found.value() + 1;
        } else if (mark.recordNumber >= 1) {
            firstRow.insert(key, int(rows.size()));
            if (!uid.isEmpty())
                uidRows[uid].append(int(rows.size()));
            if (!doi.isEmpty())
                doiRows[doi].append(int(rows.size()));
        }
        mark.listIndex = int(rows.size());
        rows << row;
    }

    const int count = int(rows.size());
    QVector<int> order;
    if (sorting && count >= 2) {
        tagSortOption* options = SortDialog::listFormat();
        options->rangeStart = 0;
        options->rangeEnd = count - 1;
        const QVector<short> sorted = SortExecute(rows, options, progressBar).execSort();
        // No order (a row that cannot be read) leaves the order of first citation.
        if (sorted.size() >= count) {
            for (int k = 0; k < count; ++k)
                order << sorted.at(k);
        }
    }
    if (order.size() != count) {
        order.clear();
        for (int k = 0; k < count; ++k)
            order << k;
    }
    QVector<tagRecordTable> result;
    QVector<int> positionOf(count, 0);
    for (int k = 0; k < count; ++k) {
        result << rows.at(order.at(k));
        positionOf[order.at(k)] = k;
    }
    for (tagRecordPosition& mark : recordPositions)
        mark.listIndex = positionOf.value(mark.listIndex);
    rowPositions = positionOf;
    return result;
}

qint64 MakeRefRun::repeatNumber(int repeatOf, const QVector<int>& rowGroups) const
{
    // A row table made without sortRecordPosition is in citation order.
    const int row = repeatOf - 1;
    const int position = row >= 0 && row < rowPositions.size() ? rowPositions.at(row) : row;
    const int counted = groupCitation && position >= 0 && position < rowGroups.size()
        ? rowGroups.at(position)
        : position;
    // A format file may hold any start number: the number is written as the list writes it.
    return qint64(firstNumber()) + counted;
}

QVector<tagCitePosition> MakeRefRun::alignCitations()
{
    citedTexts.clear();
    QVector<tagCitePosition> result;
    // Never more groups than marks: the list is not copied as it grows.
    result.reserve(recordPositions.size());
    QVector<tagCiteInformation> group;
    int previous = -1;
    for (const tagRecordPosition& mark : recordPositions) {
        if (!group.isEmpty() && mark.groupIndex <= previous) {
            result << setCitations(group, int(result.size()));
            group.clear();
        }
        previous = mark.groupIndex;
        tagCiteInformation information;
        information.startOffset = mark.startOffset;
        information.endOffset = mark.endOffset;
        information.model = dataModels.value(mark.fileIndex);
        information.listIndex = mark.listIndex;
        information.recordNumber = mark.recordNumber;
        information.markText = mark.markText;
        information.keptText = mark.keptText;
        information.leadText = mark.leadText;
        information.bracketed = mark.bracketed;
        group << information;
    }
    if (!group.isEmpty())
        result << setCitations(group, int(result.size()));
    return result;
}

tagCitePosition MakeRefRun::setCitations(const QVector<tagCiteInformation>& group, int groupNumber)
{
    tagCitePosition position;
    if (group.isEmpty())
        return position;
    position.startOffset = group.first().startOffset;
    position.endOffset = group.last().endOffset;
    QVector<int> values;
    QStringList authors;
    for (const tagCiteInformation& information : group) {
        position.marksText += information.markText;
        position.keptText += information.keptText;
        position.leadText += information.leadText;
        position.bracketed = position.bracketed || information.bracketed;
        values << information.listIndex;
        QString author = setEachCitation(information);
        if (!citationByNumber)
            author = visibleCitation(information, author);
        if (!author.isEmpty())
            authors << author;
    }
    if (!citationByNumber) {
        const tagAuthorFormat* format = AuthorFormatDialog::format(QString());
        if (!authors.isEmpty() && format)
            position.citeText
                = QString(format->citeEnclosure)
                      .replace(QLatin1String("%1"), authors.join(QStringLiteral("; ")));
        return position;
    }
    if (groupCitation)
        values = { groupNumber };
    else if (values.size() >= 2 && invalidForSortCount == 0)
        std::sort(values.begin(), values.end());
    const tagNumberFormat* format = NumberFormatDialog::format(QString());
    static const char* const enclosures[] = { "", "%1", "(%1)", "[%1]", "{%1}" };
    const int style = format ? format->formatNumber : 0;
    const QString enclosure
        = QString::fromLatin1(style >= 1 && style <= 4 ? enclosures[style] : enclosures[0]);
    position.citeText = QString(enclosure).replace(
        QLatin1String("%1"), setNumbers(values, firstNumber(), format && format->setSerialNumber));
    return position;
}

QString MakeRefRun::setNumbers(QVector<int> values, int start, bool serial)
{
    QStringList parts;
    int i = 0;
    const int count = int(values.size());
    while (i < count) {
        int j = i + 1;
        while (j < count && values.at(j) == values.at(j - 1) + 1)
            ++j;
        const int length = j - i;
        if (length >= 3 && serial) {
            parts << QString::number(qint64(values.at(i)) + start) + QLatin1Char('-')
                    + QString::number(qint64(values.at(j - 1)) + start);
        } else {
            for (int k = i; k < j; ++k)
                parts << QString::number(qint64(values.at(k)) + start);
        }
        i = j;
    }
    return parts.join(QStringLiteral(", "));
}

namespace
{
// Text as a reader sees it: the item tags' formatting dropped, a typed tag the characters
// typed, a line break a blank.
QString withoutItemTags(const QString& text)
{
    return shownItemText(text).replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
}
} // namespace

QString MakeRefRun::setEachCitation(const tagCiteInformation& information)
{
    if (citationByNumber)
        return QString();
    if (information.recordNumber <= 0 || !information.model)
        return setExceptionMessage(information.recordNumber);
    tagAuthorFormat* format = AuthorFormatDialog::format(QString());
    if (!format)
        return QString();
    DataModel* cited = information.model;
    tagDataItems record;
    cited->clearItems(&record, FullAccess);
    if (cited->getRecord(cited->logicalNumber(information.recordNumber), &record) != 0)
        return QString();
    // A record without authors (an editorial, a partial import) is cited by the first words
    // of its title, or by its number, where the format writes authors: never by nothing.
    const QString body = format->citeCommand;
    bool literal = false;
    bool authorsUsed = false;
    for (const QChar c : body) {
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            literal = c == QLatin1Char('{');
        else if (!literal && QStringView(u"AFZWafzw").contains(c))
            authorsUsed = true;
    }
    // Stored items: 1 the authors, 2 the title; a full read derives 13 (authors), 23 and 24
    // (first and last author) from them.
    if (authorsUsed && record.item[1].trimmed().isEmpty() && record.item[13].trimmed().isEmpty()
        && record.item[23].trimmed().isEmpty()) {
        // The words a reader sees: a tag cut off with them would leave its formatting open.
        QStringList words = withoutItemTags(record.item[2])
                                .simplified()
                                .remove(QLatin1Char('"'))
                                .split(QLatin1Char(' '));
        words.removeAll(QString());
        const bool titled = !words.isEmpty();
        QString standIn = titled ? QStringList(words.mid(0, 4)).join(QLatin1Char(' '))
                                 : QStringLiteral("#") + QString::number(information.recordNumber);
        // A word can be long: the citation stays short.
        const int longest = 60;
        if (standIn.size() > longest)
            standIn
                = standIn.left(standIn.at(longest - 1).isHighSurrogate() ? longest - 1 : longest)
                + QChar(0x2026);
        else if (titled && words.size() > 4)
            standIn += QChar(0x2026);
        // Written whole, as a name in double quotes is; it is item text again, so a typed
        // tag of the title stays typed.
        const QString name = typedItemText(QLatin1Char('"') + standIn + QLatin1Char('"'));
        record.item[13] = name;
        record.item[23] = name;
        record.item[24] = name;
        const QString file = strippedNode(cited->databaseFileName());
        const QString note = titled
            ? tr("Record %1 of %2 has no author: it is cited by the first words of its title, "
                 "\"%3\".")
                  .arg(QString::number(information.recordNumber), file, standIn)
            : tr("Record %1 of %2 has neither author nor title: it is cited by its number, %3.")
                  .arg(QString::number(information.recordNumber), file, standIn);
        if (!listNotes.contains(note)) {
            listNotes << note;
            writeLog(note);
        }
    }
    AuthorOutput output;
    output.setFormat(format);
    // As the list's entries: where the manuscript's code can hold the closing marks.
    output.setClosesDirections(manuscriptKind == RichText || manuscriptKind == Html
        || (manuscriptKind == PlainText
            && lostCharacterCount(QString(QChar(0x202C)), codecIndex) == 0));
    return output.cite(&record);
}

QString MakeRefRun::visibleCitation(const tagCiteInformation& information, const QString& text)
{
    const QString file
        = information.model ? strippedNode(information.model->databaseFileName()) : QString();
    bool visible = false;
    for (const QChar c : withoutItemTags(text)) {
        if (c.isLetterOrNumber()) {
            visible = true;
            break;
        }
    }
    if (!visible) {
        // Nothing a reader could find the entry by: the mark stands in for the citation.
        const QString note
            = tr("The citation of record %1 of %2 would show nothing under this citation "
                 "format: the mark %3 was written in its place.")
                  .arg(QString::number(information.recordNumber), file, information.markText);
        if (!listNotes.contains(note)) {
            listNotes << note;
            writeLog(note);
        }
        return information.markText;
    }
    if (information.recordNumber <= 0 || !information.model)
        return text;
    // Two records cited alike cannot be told apart by a reader of the text.
    const QPair<DataModel*, int> self(information.model, information.recordNumber);
    auto found = citedTexts.constFind(text);
    if (found == citedTexts.constEnd()) {
        citedTexts.insert(text, { self });
        return text;
    }
    if (found->contains(self))
        return text;
    for (const auto& other : *found) {
        const QString otherFile = strippedNode(other.first->databaseFileName());
        const QString note
            = tr("Record %1 of %2 and record %3 of %4 are both cited as \"%5\": a reader cannot "
                 "tell them apart. Change the citation format, or tell them apart in the records "
                 "(a letter after the year).")
                  .arg(QString::number(other.second), otherFile,
                      QString::number(information.recordNumber), file, text);
        if (!listNotes.contains(note)) {
            listNotes << note;
            writeLog(note);
        }
    }
    citedTexts[text].append(self);
    return text;
}

QVector<tagTextTable> MakeRefRun::setCitePhrases(const QString& text, bool superscript)
{
    QVector<tagTextTable> runs;
    if (superscript)
        runs.append({ 4, QStringLiteral("<sup>") });
    runs.append({ -1, text });
    if (superscript)
        runs.append({ 9, QStringLiteral("</sup>") });
    return runs;
}
