// The record editor's commands on the record as a whole.
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "linkfolders.h"
#include "linkoptiondialog.h"
#include "messages.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "texttags.h"
#include "today.h"
#include "transfertext.h"
#include "verifydialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace
{

QString header(const QString& colour, const QString& align, const QString& text)
{
    return QStringLiteral("<Font Color=\"%1\"><Div Align=\"%2\" VAlign=\"middle\">")
               .arg(colour, align)
        + text + QStringLiteral("</Div></Font>");
}

enum class AddinFit { Whole, ReceivedCut, KeptTooLong };

// An updated item: the received text with the user's kept text behind it, within capacity
// units. The received text gives way, never the kept text; a kept text that does not fit
// alone gives KeptTooLong and no result.
AddinFit fitAddinItem(const QString& got, const QString& own, int capacity, QString* result)
{
    const QLatin1String joiner("<br>");
    if (own.size() > capacity)
        return AddinFit::KeptTooLong;
    if (own.isEmpty() || got.isEmpty()) {
        const QString& text = own.isEmpty() ? got : own;
        *result = DataModel::cutToLength(text, capacity);
        return result->size() < text.size() ? AddinFit::ReceivedCut : AddinFit::Whole;
    }
    if (got.size() + joiner.size() + own.size() <= capacity) {
        *result = got + joiner + own;
        return AddinFit::Whole;
    }
    QString head
        = DataModel::cutToLength(got, capacity - own.size() - int(joiner.size())).trimmed();
    *result = head.isEmpty() ? own : head + joiner + own;
    return AddinFit::ReceivedCut;
}

// The kept text less an earlier answer of the service that an update put in front of it:
// the received text whole, or cut as the update cuts it to make room, followed by the
// joiner. So a second update keeps what the user had, not the first answer with it.
QString withoutEarlierAnswer(const QString& own, const QString& got, int capacity)
{
    const QLatin1String joiner("<br>");
    if (got.isEmpty() || own.isEmpty())
        return own;
    if (own == got)
        return QString();
    if (own.startsWith(got + joiner))
        return own.mid(got.size() + joiner.size());
    // An answer cut to make room filled the field: its head is a cut of this answer.
    const qsizetype at = own.indexOf(joiner);
    if (at <= 0 || own.size() + 64 < capacity)
        return own;
    const QString head = own.left(at);
    const QString rest = own.mid(at + joiner.size());
    const QString cut
        = DataModel::cutToLength(got, capacity - int(rest.size()) - int(joiner.size()));
    return cut.trimmed() == head ? rest : own;
}

// Whether the kept text holds the received text as whole lines somewhere: an earlier
// update's answer the user moved or wrote in front of. Adding it again would only repeat it.
bool holdsAnswer(const QString& own, const QString& got)
{
    if (got.isEmpty() || own.isEmpty())
        return false;
    const QString joiner = QStringLiteral("<br>");
    return own == got || own.startsWith(got + joiner) || own.endsWith(joiner + got)
        || own.contains(joiner + got + joiner);
}

// The List as typed names make it: their first line (split as Memo lines are), for names
// in the Latin alphabet.
QString addinListOf(DataModel* model, const QString& names)
{
    return DataModel::cutToLength(storedMemoLines(names).value(0), model->itemCapacity(7));
}

// A List that only repeats the old Latin names follows the new Latin names, as it does when
// names are typed; one of the user's own stays.
bool addinListFollowsNames(
    DataModel* model, const QString& oldNames, const QString& list, const QString& newNames)
{
    return !list.isEmpty() && !model->isKString(newNames) && !model->isKString(oldNames)
        && list == addinListOf(model, oldNames);
}

} // namespace

void RecordView::updateRecordView(int logical)
{
    setRecordShown(true);
    currentLogical = logical;
    currentPhysical
        = logical >= 1 && logical <= model->recordNumber() ? model->physicalNumber(logical) : 0;
    numberEdit->setHtml(
        header(QStringLiteral("#008800"), QStringLiteral("right"), QString::number(logical)));
    if (currentPhysical != 0)
        idEdit->setHtml(header(
            QStringLiteral("#0000cc"), QStringLiteral("right"), QString::number(currentPhysical)));
    else
        idEdit->setHtml(tr("<Font Color=\"#880000\"><Div Align=\"center\" "
                           "VAlign=\"middle\">new</Div>"));
    if (!LinkOptionDialog::enableButton()) {
        showLinkAct->setEnabled(true);
        return;
    }
    const QDir folder(linkFolder());
    // A record folder reached through a symbolic link is not looked into.
    const QString top = QFileInfo(model->databaseFileName()).absolutePath();
    const bool behindLink = !LinkFolders::symbolicLinkBelow(top, folder.path()).isEmpty();
    if (!behindLink && folder.exists()) {
        showLinkAct->setEnabled(
            !folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        return;
    }
    bool linked = false;
    const QStringList parts = memoLines(memoEdit->toSimpleHtml());
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1String("Link:"), Qt::CaseInsensitive)
            || part.startsWith(QLatin1String("http://"))
            || part.startsWith(QLatin1String("https://")))
            linked = true;
    }
    showLinkAct->setEnabled(linked);
}

void RecordView::bindRow(const QModelIndex& index)
{
    delegate->keepFields(true);
    mapper->setCurrentModelIndex(index);
    delegate->keepFields(false);
}

void RecordView::showNoRecord()
{
    currentLogical = 0;
    currentPhysical = 0;
    for (QWidget* field : centralwidget->findChildren<QWidget*>()) {
        const QSignalBlocker quiet(field);
        if (auto* edit = qobject_cast<DataEdit*>(field))
            edit->clear();
    }
    {
        const QSignalBlocker quiet(remarkBox);
        remarkBox->setEditText(QString());
    }
    // Nothing typed here could belong to a record.
    model->clearBuffer();
    setRecordShown(false);
}

void RecordView::setRecordShown(bool shown)
{
    if (recordShown == shown)
        return;
    recordShown = shown;
    // New Record and Exit stay: a new record can be typed on the empty list.
    for (QWidget* w : { static_cast<QWidget*>(authorEdit), static_cast<QWidget*>(listEdit),
             static_cast<QWidget*>(titleEdit), static_cast<QWidget*>(sourceEdit),
             static_cast<QWidget*>(yearEdit), static_cast<QWidget*>(keywordsEdit),
             static_cast<QWidget*>(commentEdit), static_cast<QWidget*>(memoEdit),
             static_cast<QWidget*>(noteEdit), static_cast<QWidget*>(uidEdit),
             static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(groupBox),
             static_cast<QWidget*>(remarkBox), static_cast<QWidget*>(numberEdit),
             static_cast<QWidget*>(idEdit), static_cast<QWidget*>(abortListButton),
             static_cast<QWidget*>(commentLinkButton), static_cast<QWidget*>(noteLinkButton),
             static_cast<QWidget*>(backwardButton), static_cast<QWidget*>(forwardButton),
             static_cast<QWidget*>(saveButton) })
        w->setEnabled(shown);
}

QString RecordView::linkFolder() const
{
    return LinkFolders::recordFolder(model->databaseFileName(), currentPhysical);
}

QString RecordView::groupCode()
{
    const QChar language = model->isKString(authorEdit->toSimpleHtml())
        ? DataModel::nonAlphabetical()
        : DataModel::alphabetical();
    return QString(language) + model->groupTypeChar(qMax(0, groupBox->currentIndex()));
}

void RecordView::setFieldData(tagDataItems* record)
{
    dateEdit->setPlainText(shownItemText(record->item[0]));
    dateEdit->document()->setModified(false);
    const QChar type = record->item[8].length() >= 2 ? record->item[8].at(1)
        : record->item[8].isEmpty()                  ? QLatin1Char('J')
                                                     : QChar();
    {
        // Showing a record is no change of its group.
        const QSignalBlocker blocker(groupBox);
        for (int i = 0; i < groupBox->count(); ++i) {
            if (!type.isNull() && groupBox->itemText(i).startsWith(type)) {
                groupBox->setCurrentIndex(i);
                break;
            }
        }
    }
    const QList<QPair<DataEdit*, int>> editors { { authorEdit, 1 }, { titleEdit, 2 },
        { sourceEdit, 3 }, { yearEdit, 4 }, { keywordsEdit, 5 }, { commentEdit, 6 },
        { listEdit, 7 }, { memoEdit, 10 }, { noteEdit, 11 }, { uidEdit, 12 } };
    // The List shows its line breaks as the record editor's mapper shows them.
    for (const auto& e : editors)
        RecordDelegate::showItem(e.first, record->item[e.second]);
    remarkBox->lineEdit()->setText(shownItemText(record->item[9]));
}

void RecordView::copyItems(tagDataItems* record)
{
    record->item[0] = DataModel::plainItemText(dateEdit->toPlainText());
    record->item[1] = authorEdit->toSimpleHtml();
    record->item[2] = titleEdit->toSimpleHtml();
    record->item[3] = sourceEdit->toSimpleHtml();
    record->item[4] = yearEdit->toSimpleHtml();
    record->item[5] = keywordsEdit->toSimpleHtml();
    record->item[6] = commentEdit->toSimpleHtml();
    record->item[7] = DataModel::plainItemText(listEdit->toPlainText());
    record->item[9] = DataModel::plainItemText(remarkBox->lineEdit()->text());
    record->item[10] = memoEdit->toSimpleHtml();
    record->item[11] = noteEdit->toSimpleHtml();
    record->item[12] = uidEdit->toSimpleHtml();
    record->item[8] = groupCode();
}

void RecordView::copyRecord()
{
    tagDataItems record;
    model->clearItems(&record, 0);
    copyItems(&record);
    // Items are written as Send writes them, so that a line break inside one cannot shift
    // the items after it.
    QString text = QStringLiteral("TransferFile 1\n");
    for (int i = 0; i < StoredItemCount; ++i)
        text += TransferText::writeItem(record.item[i]) + QLatin1Char('\n');
    text += QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void RecordView::pasteRecord()
{
    // With no record shown there is none to paste into.
    if (!recordShown)
        return;
    if (Messages::question(
            this, tr("Pasting clipboard data"), tr("Paste data stored in clipboard?"))
        != QMessageBox::Ok)
        return;
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // What was typed and not yet taken by the model goes into the edit buffer first, so
    // the paste cannot hide it.
    mapper->submit();
    tagDataItems record;
    model->clearItems(&record, 0);
    // Items the text does not supply keep what the form shows, as the edit buffer does.
    copyItems(&record);
    record.modifiedItems = 0;
    int n = 0;
    // Pasted items are held to their capacities as typed ones are, with the same word.
    QList<int> cut;
    for (int i = 1; i < lines.size() && n < StoredItemCount; ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        record.item[n] = TransferText::readItem(line);
        if (DataModel::cutToCapacity(record.item[n], n))
            cut << n;
        record.modifiedItems |= 1 << n;
        ++n;
    }
    // Earlier edits of items the text does not supply stay marked for saving; the form
    // holds their text.
    record.modifiedItems |= model->itemModified();
    emit recordModified(&record);
    setFieldData(&record);
    for (int item : std::as_const(cut))
        tellFieldOverflow(item);
}

void RecordView::eraseRecord()
{
    if (!recordShown)
        return;
    if (Messages::question(this, tr("Erasing current data"), tr("Erase all data on the display?"))
        != QMessageBox::Ok)
        return;
    tagDataItems record;
    model->clearItems(&record, 0);
    record.item[0] = Today::date().toString(QStringLiteral("yy/MM/dd"));
    dateEdit->setPlainText(record.item[0]);
    {
        const QSignalBlocker blocker(groupBox);
        groupBox->setCurrentIndex(0);
    }
    record.item[8] = QStringLiteral("EJ");
    for (DataEdit* edit : { authorEdit, titleEdit, sourceEdit, yearEdit, keywordsEdit, commentEdit,
             listEdit, memoEdit, noteEdit, uidEdit }) {
        edit->clear();
        edit->document()->setModified(false);
    }
    remarkBox->lineEdit()->clear();
    record.modifiedItems = StoredItemMask;
    emit recordModified(&record);
}

void RecordView::checkDuplication()
{
    tagDataItems record;
    model->clearItems(&record, 0);
    record.item[1] = authorEdit->toSimpleHtml();
    record.item[2] = titleEdit->toSimpleHtml();
    record.item[3] = sourceEdit->toSimpleHtml();
    record.item[4] = yearEdit->toSimpleHtml();
    record.item[12] = uidEdit->toSimpleHtml();
    record.item[8] = groupCode();
    const int d = model->verifyData(&record, currentPhysical);
    if (d < 1) {
        Messages::information(this, tr("Duplication of records has been examined."),
            tr("No duplication found in the data file."));
        return;
    }
    VerifyDialog dialog(model->logicalNumber(d), recordPreviewHtml(record), this);
    DialogRunner::exec(dialog);
}

QStringList RecordView::prepareAddinUpdate()
{
    return { sourceEdit->toSimpleHtml(), yearEdit->toSimpleHtml(), uidEdit->toSimpleHtml(),
        groupCode() };
}

void RecordView::setAddinUpdate(tagDataItems* received, QVector<bool> keep, bool newDate)
{
    if (!recordShown)
        return;
    tagDataItems current;
    model->clearItems(&current, 0);
    copyItems(&current);
    tagDataItems record;
    model->clearItems(&record, 0);
    QVector<bool> kept(StoredItemCount, false);
    kept[5] = keep.value(1);
    kept[6] = keep.value(2);
    kept[10] = keep.value(3);
    kept[11] = keep.value(4);
    // The user's own fields, which the service's record does not carry: an answer without
    // them leaves them as they are.
    kept[7] = kept[9] = kept[12] = true;
    record.item[0] = newDate ? Today::date().toString(QStringLiteral("yy/MM/dd")) : current.item[0];
    record.modifiedItems = 0;
    QStringList shortened;
    for (int i = 1; i < StoredItemCount; ++i) {
        record.modifiedItems |= 1 << i;
        if (i == 8)
            continue;
        QString own = kept[i] ? current.item[i] : QString();
        QString got = received->item[i];
        if (i == 5 || i == 6 || i == 10 || i == 11) {
            // Kept whole where the answer is in it whole; otherwise less a cut earlier answer.
            if (holdsAnswer(own, got))
                got.clear();
            else
                own = withoutEarlierAnswer(own, got, model->itemCapacity(i));
        }
        // The user's fields are replaced by what the answer brings; the appended ones keep
        // the old text behind the new.
        if ((i == 7 || i == 9 || i == 12) && !received->item[i].isEmpty())
            own.clear();
        if (i == 7 && received->item[7].isEmpty()
            && addinListFollowsNames(model, current.item[1], current.item[7], received->item[1]))
            own = addinListOf(model, received->item[1]);
        const AddinFit fit = fitAddinItem(got, own, model->itemCapacity(i), &record.item[i]);
        if (fit == AddinFit::KeptTooLong) {
            // Nothing is taken: what the user kept would not fit whatever gave way.
            Messages::information(this, tr("Updating the current record."),
                tr("The record was not updated: the text kept in field [%1] is longer than the "
                   "field holds (%2 of %3 characters). Nothing was changed; shorten the field "
                   "and update again.")
                    .arg(model->fieldName(i), QString::number(own.size()),
                        QString::number(model->itemCapacity(i))));
            return;
        }
        if (fit == AddinFit::ReceivedCut)
            shortened << QLatin1Char('[') + model->fieldName(i) + QLatin1Char(']');
    }
    // The group's language mark follows the new names, as it does for typed ones; its type
    // stays the one chosen unless the answer names one.
    const QChar type = received->item[8].size() >= 2 ? received->item[8].at(1)
        : current.item[8].size() >= 2                ? current.item[8].at(1)
                                                     : model->groupTypeChar(0);
    record.item[8] = QString(model->isKString(record.item[1]) ? DataModel::nonAlphabetical()
                                                              : DataModel::alphabetical())
        + type;
    if (!shortened.isEmpty())
        Messages::information(this, tr("Data field overflow"),
            tr("The text received for %1 is longer than the field holds: the received text "
               "was shortened to fit. Nothing you kept was cut.")
                .arg(shortened.join(QStringLiteral(", "))));
    emit recordModified(&record);
    setFieldData(&record);
}

QString RecordView::shownMemo() const
{
    return memoEdit->toSimpleHtml();
}

bool RecordView::setMemo(QStringList& lines, bool add, int logical)
{
    if (logical == 0) {
        // The fields of an editor that shows no record take no link.
        if (!recordShown)
            return false;
        for (const QString& line : lines) {
            if (add) {
                memoEdit->setItemText(memoWithLineOnTop(memoEdit->toSimpleHtml(), line));
            } else {
                // Only whole memo lines that show the line go, never part of a longer one.
                const QString whole = shownItemText(memoLineText(line));
                QStringList parts = storedMemoLines(memoEdit->toSimpleHtml());
                parts.removeIf(
                    [&whole](const QString& part) { return shownItemText(part) == whole; });
                memoEdit->clear();
                memoEdit->setItemText(joinMemoLines(parts));
            }
            memoEdit->document()->setModified(true);
        }
        emit recordDataChanged(memoEdit);
        return false;
    }
    // Only a stored record takes link lines: a number past the last one would read, and
    // then store, a new record.
    if (logical < 0 || logical > model->recordNumber())
        return false;
    tagDataItems record;
    model->clearItems(&record, 3);
    if (model->getRecord(logical, &record) != 0)
        return false;
    for (const QString& line : lines) {
        record.item[10] = memoWithLineOnTop(record.item[10], line);
    }
    record.modifiedItems |= 1 << 10;
    const int r = model->putRecord(logical, &record);
    return r == 0 || r == 1;
}
