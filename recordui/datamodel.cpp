#include "datamodel.h"

#include "database.h"
#include "deriveditems.h"
#include "listdisplaysettings.h"
#include "messages.h"
#include "opennotes.h"
#include "opensets.h"
#include "sortkeys.h"
#include "storetally.h"
#include "texttags.h"

#include <QComboBox>
#include <utility>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextDocument>
#include <QTextEdit>

namespace
{

bool confirmSave = false;

// The item text of a rich-text editor; editors that offer no item-text form give their
// plain text as typed text.
QString itemTextOf(QTextEdit* editor)
{
    QString text;
    const int method = editor->metaObject()->indexOfMethod("toSimpleHtml()");
    if (method >= 0
        && QMetaObject::invokeMethod(
            editor, "toSimpleHtml", Qt::DirectConnection, Q_RETURN_ARG(QString, text)))
        return text;
    return typedItemText(editor->toPlainText());
}

// Cuts a text to at most length units as every item text is cut.
QString cutText(const QString& text, int length)
{
    return cutItemText(text, length);
}

QString refusalText(int code)
{
    QString why;
    switch (code) {
    case -1:
        why = DataModel::tr("The record is no longer at its place in the list.");
        break;
    case -2:
        why = DataModel::tr("The data file is full (30000 records).");
        break;
    case -3:
        why = DataModel::tr("The overflow file could not be written.");
        break;
    default:
        why = DataModel::tr("The data file could not be written.");
        break;
    }
    return DataModel::tr("The record has not been saved.\n%1\nThe changes are kept in the editor.")
        .arg(why);
}

} // namespace

DataModel::DataModel(QObject* parent)
    : QAbstractTableModel(parent)
    , store(new DataBase)
{
    headerTexts = store->itemHeaders();
    itemLetters = store->itemHeaderAbbreviations();
    itemCount = itemLetters.length();
    for (int width : store->headerWidths())
        itemWidths << width;
    displayBuffer = new tagDataItems;
    editBuffer = new tagDataItems;
    store->clearItems(displayBuffer, DisplayAccess);
    store->clearItems(editBuffer, EditAccess);
    connectStore();
    columnItems.resize(ColumnCount);
    columnWidths.resize(ColumnCount);
    buildColumnMap();
}

DataModel::~DataModel()
{
    OpenSets::remove(registeredSet);
    delete store;
    delete displayBuffer;
    delete editBuffer;
}

void DataModel::connectStore()
{
    connect(store, &DataBase::findTurnChanged, this, &DataModel::findTurnChanged);
    connect(store, &DataBase::recordSelected, this, &DataModel::recordSelected);
    connect(store, &DataBase::recordRegistered, this, &DataModel::recordRegistered);
    connect(store, &DataBase::markNotKept, this, &DataModel::markNotKept);
    connect(store, &DataBase::changesLeftUnsure, this, &DataModel::changesLeftUnsure);
}

void DataModel::buildColumnMap()
{
    int items[ListDisplaySettings::ColumnCount];
    int widths[ListDisplaySettings::ColumnCount];
    idForDisplay = ListDisplaySettings::getUseIdForDisplay(false);
    columnItems[0] = 0;
    columnWidths[0] = ListDisplaySettings::getDisplaySettings(items, widths, false);
    for (int c = 1; c <= ListDisplaySettings::ColumnCount; ++c) {
        columnItems[c] = items[c - 1];
        columnWidths[c] = items[c - 1] < 0 ? 0 : widths[c - 1];
    }
    for (int c = ListDisplaySettings::ColumnCount + 1; c < ColumnCount; ++c) {
        columnItems[c] = -1;
        columnWidths[c] = 0;
    }
}

// A table has no children: a valid parent has neither rows nor columns.
int DataModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : store->recordNumber() + 1;
}

int DataModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0)
        return QVariant();
    const int n = index.row() + 1;
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (n > store->recordNumber() || store->getData(n, displayBuffer) != 0)
            return QVariant();
        return getItemData(c, displayBuffer, n);
    case Qt::EditRole:
        return editData(n, c);
    case IdDisplayRole:
        return idForDisplay;
    case FoundRole:
        return n <= store->recordNumber() && store->getvfind(n, 0) != 0;
    case SelectedRole:
        return store->getvselect(n) != 0;
    case SelectionOrderRole:
        if (n > store->selectedNumber() || store->getSelectedData(n, displayBuffer) != 0)
            return QVariant();
        if (c == 0)
            return tr("%1").arg(
                idForDisplay ? displayBuffer->physicalNumber : displayBuffer->logicalNumber);
        return getItemData(c, displayBuffer, 0);
    case SelectionLinkRole:
        if (n > store->selectedNumber())
            return QVariant();
        return store->getsselect(n);
    default:
        return QVariant();
    }
}

QVariant DataModel::editData(int n, int item) const
{
    if (item >= StoredItemCount)
        return QVariant();
    int r = store->getData(n, editBuffer);
    if (r > 0) {
        // The buffer still holds unsaved changes of another read: save or drop them first.
        if (confirmationNeeded()
            && Messages::question(nullptr, tr("Vorn data file"), tr("Save the current data?"))
                != QMessageBox::Ok)
            editBuffer->modifiedItems = 0;
        else if (saveData() < 0 && !refusedSaveDropped())
            return QVariant();
        r = store->getData(n, editBuffer);
    }
    if (r != 0)
        return QVariant();
    return editBuffer->item[item];
}

// After a refused save the user decides whether the kept changes go; they are never
// dropped without asking.
bool DataModel::refusedSaveDropped() const
{
    if (refusedSave == 0)
        return false;
    if (Messages::question(nullptr, tr("Vorn data file"),
            tr("The changes of the current record could not be saved.\n"
               "Discard them and show the other record?"))
        != QMessageBox::Ok)
        return false;
    editBuffer->modifiedItems = 0;
    refusedSave = 0;
    return true;
}

QVariant DataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int item = getItemID(section);
    if (item == 0)
        return idForDisplay ? QStringLiteral("ID") : headerTexts.value(0);
    if (section <= 5 && item >= 1)
        return headerTexts.value(item);
    return QVariant();
}

int DataModel::getItemID(int column) const
{
    if (column < 0 || column >= columnItems.size() || columnItems.at(column) < 0)
        return -1;
    return columnItems.at(column);
}

int DataModel::maxColumnNumber() const
{
    return ColumnCount;
}

int DataModel::getColumnWidth(int column) const
{
    return column >= 0 && column <= 5 ? columnWidths.at(column) : 0;
}

int DataModel::itemWidth(int item) const
{
    return item >= 0 && item < itemWidths.size() ? itemWidths.at(item) : 0;
}

int DataModel::totalItemNumber() const
{
    return itemCount;
}

bool DataModel::usingIDForDisplay()
{
    return idForDisplay;
}

QString DataModel::itemHeader(int item) const
{
    return headerTexts.value(item);
}

QChar DataModel::itemHeaderChar(int item) const
{
    return item >= 0 && item < itemCount ? itemLetters.at(item) : QLatin1Char(' ');
}

int DataModel::headerID(QChar letter) const
{
    return itemLetters.indexOf(letter.toUpper());
}

QString DataModel::fieldName(int item) const
{
    return store->fieldNameList().value(item);
}

int DataModel::fieldID(QString name) const
{
    const QStringList names = store->fieldNameList();
    for (int item = 0; item < ItemCount && item < names.size(); ++item) {
        if (names.at(item) == name)
            return item;
    }
    return -1;
}

QVariant DataModel::getItemData(int column, tagDataItems* record, int row) const
{
    const int item = getItemID(column);
    if (item < 0)
        return QVariant();
    // A list shows what the editor shows: the characters, a typed tag as typed.
    return shownItemText(getItemString(item, record, row));
}

QString DataModel::getItemString(int item, tagDataItems* record, int row) const
{
    if (item == 0) {
        if (!idForDisplay)
            return tr("%1").arg(row);
        const int physical = row >= 1 && row <= store->recordNumber() ? store->getloc(row) : 0;
        return tr("%1").arg(short(physical));
    }
    if (item == 4)
        return record->item[4].left(4);
    // Only the first ten names are ever looked up, and a missing one reads as empty.
    return modifyString(record, item, store->groupStrings(), store->groupTypeLetters());
}

void DataModel::resetListItems()
{
    beginResetModel();
    buildColumnMap();
    endResetModel();
}

void DataModel::watchHeader(QHeaderView* header)
{
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this,
        [this](int column, int, int newSize) { storeWidth(column, newSize, headerPressed); });
}

bool DataModel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        headerPressed = true;
        break;
    case QEvent::MouseButtonRelease:
        headerPressed = false;
        break;
    default:
        break;
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

void DataModel::resizeSection(int column, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    storeWidth(column, newSize, true);
}

void DataModel::storeWidth(int column, int newSize, bool byUser)
{
    if (column < 0 || column >= ColumnCount)
        return;
    int items[ListDisplaySettings::ColumnCount];
    int widths[ListDisplaySettings::ColumnCount];
    // The other columns' widths are carried as the file holds them: the one resized here is
    // laid on what this window read, and where another program resized it too the user is
    // told.
    columnWidths[0] = ListDisplaySettings::getDisplaySettings(items, widths, false, true);
    for (int c = 1; c <= ListDisplaySettings::ColumnCount; ++c)
        columnWidths[c] = widths[c - 1];
    for (int c = ListDisplaySettings::ColumnCount + 1; c < ColumnCount; ++c)
        columnWidths[c] = 0;
    columnWidths[column] = newSize;
    if (column >= 1 && column <= ListDisplaySettings::ColumnCount) {
        widths[column - 1] = newSize;
        ListDisplaySettings::setDisplaySettings(widths, byUser);
    }
}

void DataModel::invalidate()
{
    beginResetModel();
    endResetModel();
}

void DataModel::setEachItemData(QWidget* editor, const QModelIndex& index)
{
    if (editor == nullptr)
        return;
    const int c = index.column();
    if (c == 8)
        takeGroup(editor);
    else if (c == 9)
        takeRemark(editor);
    else if (c >= 0 && c < StoredItemCount)
        takeText(editor, c);
}

void DataModel::takeGroup(QWidget* editor)
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (box == nullptr || box->currentIndex() < 0 || box->currentIndex() > 9)
        return;
    const QChar type = store->getGroupTypeChar(box->currentIndex());
    QString& group = editBuffer->item[8];
    // The group item is always the language mark and the type letter.
    if (group.isEmpty())
        group = QString(alphabetical());
    if (group.length() < 2)
        group.append(store->getGroupTypeChar(0));
    if (group.at(1) != type) {
        group[1] = type;
        editBuffer->modifiedItems |= 1 << 8;
    }
}

bool DataModel::cutToCapacity(QString& text, int item)
{
    const int limit = item >= 0 && item < StoredItemCount ? maxItemLengths().value(item) - 1 : -1;
    if (limit < 0 || text.length() <= limit)
        return false;
    text = cutText(text, limit);
    return true;
}

void DataModel::noteDropped(const QString& typed, const QString& kept)
{
    const QString before = shownItemText(typed);
    const QString after = shownItemText(kept);
    qsizetype same = 0;
    while (same < before.size() && same < after.size() && before.at(same) == after.at(same))
        ++same;
    if (same > 0 && before.at(same - 1).isHighSurrogate())
        --same;
    droppedText = before.mid(same);
}

QString DataModel::takeDroppedText()
{
    return std::exchange(droppedText, QString());
}

// The remark is taken at every keystroke: past its capacity the box is given back what
// is kept, so that it shows what will be stored, and the user is told.
void DataModel::takeRemark(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr)
        return;
    // The box shows the remark as the user sees it: shown unchanged, the record keeps what
    // it holds (effects an import stored too).
    if (line->text() == shownItemText(editBuffer->item[9]))
        return;
    QString text = plainItemText(line->text());
    const QString typed = text;
    const bool cut = cutToCapacity(text, 9);
    if (cut)
        noteDropped(typed, text);
    const QString shown = shownItemText(text);
    if (cut || shown != line->text())
        line->setText(shown);
    if (text != editBuffer->item[9]) {
        editBuffer->item[9] = text;
        editBuffer->modifiedItems |= 1 << 9;
    }
    if (cut)
        emit fieldOverflow(9);
}

void DataModel::takeText(QWidget* editor, int c)
{
    auto* edit = qobject_cast<QTextEdit*>(editor);
    if (edit == nullptr || !edit->document()->isModified())
        return;
    QString text;
    if (c == 0) {
        text = plainItemText(edit->toPlainText());
        editBuffer->modifiedItems |= StoredItemMask;
    } else {
        // The List is plain text; it is held to its capacity like every other item.
        text = c == 7 ? plainItemText(edit->toPlainText()) : itemTextOf(edit);
        const QString typed = text;
        if (cutToCapacity(text, c)) {
            noteDropped(typed, text);
            emit fieldOverflow(editor->property("editorID").toInt());
        }
        if (c == 1)
            takeAuthors(text);
    }
    editBuffer->modifiedItems |= 1 << c;
    editBuffer->item[c] = text;
    edit->document()->setModified(false);
}

void DataModel::takeAuthors(const QString& text)
{
    QString& group = editBuffer->item[8];
    if (group.isEmpty())
        group = QString(alphabetical()) + store->getGroupTypeChar(0);
    if (store->iskstring(text)) {
        group[0] = nonAlphabetical();
        emit renewList();
        return;
    }
    group[0] = alphabetical();
    // The List is plain text: the first author line as the user sees it, typed tags as typed.
    const QStringList lines
        = shownItemText(text).split(QChar(QChar::LineSeparator), Qt::SkipEmptyParts);
    QString list = plainItemText(lines.value(0));
    const QString typed = list;
    // A first author line longer than the List holds is cut with a word, as typing is.
    const bool cut = cutToCapacity(list, 7);
    editBuffer->item[7] = list;
    editBuffer->modifiedItems |= 1 << 7;
    if (cut) {
        noteDropped(typed, list);
        emit fieldOverflow(7);
    }
}

int DataModel::saveData() const
{
    if (editBuffer->logicalNumber <= 0 || editBuffer->modifiedItems <= 0)
        return NotSaved;
    refusedSave = 0;
    if (!store->databaseWritable()) {
        refusedSave = ReadOnly;
        Messages::information(nullptr, tr("Data file is read only"),
            tr("Updating data failed (file writing is prohibited).") + QStringLiteral("\n\n")
                + OpenNotes::readOnlyReason(*store, store->databaseFileName()));
        return NotSaved;
    }
    const int countBefore = store->recordNumber();
    // A record the user saves is on the disk before the editor calls it stored.
    store->setSyncEachStore(true);
    const int r = store->putData(editBuffer->logicalNumber, editBuffer);
    store->setSyncEachStore(false);
    if (!DataBase::isStored(r)) {
        refusedSave = r;
        StoreTally tally(const_cast<DataModel*>(this));
        tally.note(r, editBuffer->logicalNumber, *editBuffer);
        QString text = tally.overflowFull()
            ? tr("The record has not been saved.\n%1\nThe changes are kept in the editor.")
                  .arg(tally.report())
            : refusalText(r);
        if ((r == DataBase::PutWriteFailed || r == DataBase::PutOverflowFailed)
            && !store->lastWriteFailure().isEmpty())
            text
                += QLatin1Char('\n') + tr("The system's reason: %1").arg(store->lastWriteFailure());
        if (store->changesNotPutBack())
            text += QLatin1Char('\n')
                + tr("What was written could not be put back either: until the data file is "
                     "opened again, which puts it back, the record may read as new or damaged.");
        Messages::warning(nullptr, tr("Vorn data file"), text);
        return NotSaved;
    }
    if (store->recordNumber() > countBefore)
        emit const_cast<DataModel*>(this)->rowCountChanged(1);
    editBuffer->modifiedItems = 0;
    if (r == DataBase::PutIndexFailed && store->indexFull())
        Messages::warning(nullptr, tr("Vorn data file"),
            tr("The record has been saved, but the index is full: the index file holds as "
               "many pages as it can (30,000), and not all of the record's index entries "
               "could be added.\n%1\nRebuilding the index does not make room; a rebuild "
               "with fewer kinds of key (Tools > Rebuild index) may.")
                .arg(indexFullConsequence()));
    else if (r == DataBase::PutIndexFailed)
        Messages::warning(nullptr, tr("Vorn data file"),
            tr("The record has been saved, but its index entries could not be "
               "updated.\nPlease rebuild the index of the data file."));
    return editBuffer->logicalNumber;
}

QString DataModel::indexFullConsequence()
{
    return tr("The author and keyword lookups, Check duplication, UID citations and the "
              "import's duplicate check do not find such records under the missing keys.");
}

int DataModel::itemCapacity(int item) const
{
    return qMax(0, store->maxItemLen(item) - 1);
}

QString DataModel::cutToLength(const QString& text, int length)
{
    return cutText(text, length);
}

QString DataModel::plainItemText(const QString& text)
{
    return typedItemText(text);
}

int DataModel::itemModified()
{
    return editBuffer->logicalNumber > 0 ? editBuffer->modifiedItems : 0;
}

void DataModel::clearBuffer()
{
    editBuffer->modifiedItems = 0;
}

int DataModel::dataModified(tagDataItems* record)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (record->modifiedItems & (1 << i))
            editBuffer->item[i] = record->item[i];
    }
    editBuffer->modifiedItems = record->modifiedItems;
    return record->modifiedItems;
}

int DataModel::resetItemModified()
{
    editBuffer->modifiedItems = 0;
    refusedSave = 0;
    const int n = editBuffer->logicalNumber;
    editBuffer->logicalNumber = 0;
    displayBuffer->logicalNumber = 0;
    if (n <= 0)
        return -1;
    return store->getData(n, editBuffer);
}

void DataModel::restoreDatabase()
{
    beginResetModel();
    OpenSets::remove(registeredSet);
    registeredSet.clear();
    delete store;
    store = new DataBase;
    // Both buffers belonged to the closed data file; nothing in them can be stored into
    // the next one.
    store->clearItems(displayBuffer, DisplayAccess);
    store->clearItems(editBuffer, EditAccess);
    refusedSave = 0;
    connectStore();
    endResetModel();
}

bool DataModel::confirmationNeeded()
{
    return confirmSave;
}

void DataModel::setConfirmationNeeded(bool confirm)
{
    confirmSave = confirm;
}

tagDataItems* DataModel::clearItems(tagDataItems* record, int kind)
{
    return store->clearItems(record, kind);
}

QChar DataModel::groupTypeChar(int type)
{
    return store->getGroupTypeChar(type);
}

QChar DataModel::alphabetical()
{
    return DataBase::alphabetical();
}

QChar DataModel::nonAlphabetical()
{
    return DataBase::nonAlphabetical();
}

int DataModel::getRecord(int row, tagDataItems* record)
{
    return store->getData(row, record);
}

int DataModel::getRawRecord(int record, tagDataItems* buffer)
{
    return store->getRawData(record, buffer);
}

int DataModel::getRawRecord(int record, tagDataItems* buffer, quint32 items)
{
    return store->getRawData(record, buffer, items);
}

int DataModel::putRecord(int row, tagDataItems* record)
{
    return store->putData(row, record);
}

void DataModel::beginBatch()
{
    store->beginBatch();
}

qint64 DataModel::batchBytes() const
{
    return store->batchBytes();
}

int DataModel::commitBatch()
{
    return store->commitBatch();
}

int DataModel::commitBatchLater()
{
    return store->commitBatchLater();
}

int DataModel::settleBatch()
{
    return store->settleBatch();
}

void DataModel::dropBatch()
{
    store->dropBatch();
}

int DataModel::failedSettles() const
{
    return store->failedSettles();
}

bool DataModel::batchSettling() const
{
    return store->batchSettling();
}

int DataModel::endBatch()
{
    return store->endBatch();
}

bool DataModel::databaseWritable()
{
    return store->databaseWritable();
}

int DataModel::createDatabase(QVector<bool> options, QString comment)
{
    return store->createDatabase(options, comment);
}

int DataModel::openDatabase(QIODevice::OpenMode mode)
{
    const int result = store->openDatabase(mode);
    // No output of this program replaces a file of the set while it is open.
    OpenSets::remove(registeredSet);
    registeredSet.clear();
    if (result == 0) {
        registeredSet = store->databaseFileName();
        OpenSets::add(registeredSet);
    }
    return result;
}

int DataModel::openNotes() const
{
    return store->openNotes();
}

QString DataModel::setDatabaseFileNames(QString name)
{
    return store->setDatabaseFileNames(name);
}

void DataModel::initializeDatabase()
{
    const int capacity = store->expandVectors(0);
    store->adjustRecordNumber(capacity);
    store->initializeloc();
    store->setxloc();
}

void DataModel::closeDatabase()
{
    OpenSets::remove(registeredSet);
    registeredSet.clear();
    store->closeDataBase();
}

int DataModel::flushDatabase()
{
    return store->flushDataBase();
}

QString DataModel::databaseFileName()
{
    return store->databaseFileName();
}

int DataModel::physicalNumber(int row)
{
    return short(store->getloc(row));
}

int DataModel::logicalNumber(int record)
{
    return short(store->getxloc(record));
}

int DataModel::setRecordLocation(int row, int record)
{
    return store->setloc(row, short(record));
}

void DataModel::setRecordAlignment()
{
    store->setxloc();
}

void DataModel::initializeRecordLocation()
{
    store->initializeloc();
}

int DataModel::recordNumber() const
{
    return store->recordNumber();
}

void DataModel::setRecordNumber(int count)
{
    store->setRecordNumber(count);
}

int DataModel::totalPhysicalRecordNumber()
{
    return store->totalPhysicalRecordNumber();
}

bool DataModel::isFound(int row, int turn)
{
    return store->getvfind(row, turn) != 0;
}

bool DataModel::isSelected(int row)
{
    return store->getvselect(row) != 0;
}

void DataModel::select(int row)
{
    store->execSelect(physicalNumber(row));
}

int DataModel::selectedNumber()
{
    return store->selectedNumber();
}

void DataModel::setSelectionDisplay(bool on)
{
    store->setsloc(on);
}

bool DataModel::startSort(int column, bool descending)
{
    const int item = getItemID(column);
    if (item < 0 || (item == 0 && !idForDisplay))
        return false;
    const int total = store->totalPhysicalRecordNumber();
    // Keys by physical number, from 1 on.
    SortKeys::KeyText keys(total + 1);
    keys.append(u"[sort start]");
    tagDataItems record;
    store->clearItems(&record, PlainAccess);
    const quint32 needed = storedItemsFor(item);
    for (int p = 1; p <= total; ++p) {
        if (item == 0)
            keys.append(logicalNumber(p) <= 0
                    ? QString()
                    : QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0')));
        else
            keys.append(store->getRawData(p, &record, needed) < 0
                    ? QString()
                    : shownItemText(getItemString(item, &record, p)));
    }
    SortKeys::execSort(store, keys, descending ? 1 : 0);
    return true;
}
