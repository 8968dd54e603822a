/*
 * Lets the user pick up to three sort keys and, for the data file, sorts the records as well.
 * Three choices live at file scope for the whole run, and one pointer and one category name the
 * active one, on which reading, writing and the key boxes work. A start method comes first: it
 * saves the state for Cancel, makes its choice active, fills the widgets and connects OK. OK
 * copies the widgets back with setFormat and then sorts or only keeps the choice, while Cancel
 * restores the saved copy.
 */
#include "sortdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "sortexecute.h"
#include "standin.h"

namespace
{

tagSortOption routineOption;
tagSortOption selectOption;
tagSortOption listOption;
// The active choice, null until one of the three format methods runs. It is shared, so making
// another choice active while a dialog is open changes what that dialog reads and edits.
tagSortOption* sortOption = nullptr;
QString currentCategory;
bool autoSave = false;
// Whether autoSave holds the stored value yet: a choice can be loaded (from a data file)
// before the tick was ever read.
bool autoSaveRead = false;
// Whether the data-sort choice holds the keys a data file stored with its order: those
// are the file's, not a copy of the settings, and an opening of the dialog shows them.
bool routineFromDataFile = false;

const QString sortGroup = QStringLiteral("sort");
// The index of -1 in keyTable and of the last text in the second and third box. The first box gets
// only the 18 texts before it, 0 to 17, and so offers no empty key.
const int noneIndex = 18;

tagSortOption* selectSet(tagSortOption* set, const QString& category)
{
    // The pointer and the category must be set before the read, because readSettings uses both.
    sortOption = set;
    currentCategory = category;
    if (!set->loaded)
        SortDialog::readSettings(QString());
    return set;
}

int readInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

SortDialog::SortDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The order of the entries fixes the choice numbers used in setFormat: 1 ends at the current
    // record, 2 starts at it and 3 shows the field for a typed range.
    sortRangeBox->addItems({ tr("All records"), tr("From top to current"),
        tr("From current to bottom"), tr("Enter sort range") });
    sortRangeBox->setCurrentIndex(0);
    sortRangeLabel->hide();
    sortRangeEdit->hide();
    progressBar->hide();
    connect(sortRangeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SortDialog::sortRangeChanged);
    connect(defaultButton, &QPushButton::clicked, this, &SortDialog::defaultSetting);
    connect(cancelButton, &QPushButton::clicked, this, &SortDialog::resetFormat);
    connect(helpButton, &QPushButton::clicked, this, &SortDialog::help);
}

// ---- The process-wide choices ----

tagSortOption* SortDialog::routineFormat()
{
    return selectSet(&routineOption, QStringLiteral("outputFormat"));
}

tagSortOption* SortDialog::selectFormat()
{
    return selectSet(&selectOption, QStringLiteral("select"));
}

tagSortOption* SortDialog::listFormat()
{
    return selectSet(&listOption, QStringLiteral("listFormat"));
}

void SortDialog::setRoutinFormat(tagSortOption options)
{
    // Only the stored copy changes; the active choice and the category stay as they are. Options
    // not marked loaded make the next routineFormat call read the settings.
    routineOption = options;
    routineFromDataFile = options.loaded;
}

void SortDialog::setCategory(const QString& category)
{
    currentCategory = category;
}

void SortDialog::readSettings(const QString& path)
{
    // A loaded choice is left alone unless a path is given; the ini file at that path then
    // replaces it.
    if (sortOption == nullptr || (sortOption->loaded && path.isEmpty()))
        return;
    Settings settings(path);
    const QStringList targets
        = settings
              .receive(currentCategory, sortGroup, QStringLiteral("targets"),
                  QStringList { QStringLiteral("25"), QStringLiteral("4"), QStringLiteral("7") })
              .toStringList();
    const QStringList reversed
        = settings
              .receive(currentCategory, sortGroup, QStringLiteral("reversed"),
                  QStringList { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") })
              .toStringList();
    // A short list leaves the missing keys unused and ascending.
    for (int k = 0; k < 3; ++k) {
        sortOption->targets[k] = k < targets.size() ? readInt(targets.at(k)) : -1;
        sortOption->reversed[k] = k < reversed.size() && readInt(reversed.at(k)) != 0;
    }
    sortOption->caseSensitive
        = settings.receive(currentCategory, sortGroup, QStringLiteral("caseSensitive"), false)
              .toBool()
        ? 1
        : 0;
    sortOption->loaded = true;
}

bool SortDialog::writeSettings(const QString& path)
{
    if (sortOption == nullptr)
        return false;
    Settings settings(path);
    QStringList targets;
    QStringList reversed;
    for (int k = 0; k < 3; ++k) {
        targets << QString::number(sortOption->targets[k]);
        reversed << QString::number(sortOption->reversed[k] ? 1 : 0);
    }
    settings.send(currentCategory, sortGroup, QStringLiteral("targets"), targets);
    settings.send(currentCategory, sortGroup, QStringLiteral("reversed"), reversed);
    settings.send(currentCategory, sortGroup, QStringLiteral("sortAutoSave"), autoSave);
    settings.send(currentCategory, sortGroup, QStringLiteral("caseSensitive"),
        sortOption->caseSensitive != 0 ? 1 : 0);
    return settings.save();
}

bool SortDialog::getSortAutoSave()
{
    // The cached tick counts only once it was read and while a loaded choice is active.
    // startDataSort clears the flag to force a fresh read, which uses the category active at that
    // moment.
    if (sortOption != nullptr && sortOption->loaded && autoSaveRead)
        return autoSave;
    autoSave = Settings(QString())
                   .receive(currentCategory, sortGroup, QStringLiteral("sortAutoSave"), false)
                   .toBool();
    autoSaveRead = true;
    return autoSave;
}

void SortDialog::resetOptions()
{
    routineOption = selectOption = listOption = tagSortOption();
    sortOption = nullptr;
    currentCategory.clear();
    autoSave = false;
    autoSaveRead = false;
    routineFromDataFile = false;
}

// ---- Pure helpers ----

QVector<int> SortDialog::keyTable()
{
    // The position in this list is the box index; 0 is Record ID and -1 is no key. Moving an entry
    // also means changing noneIndex and the fixed indexes in defaultSetting, and showKeys relies
    // on 0 and -1 standing last, in that order.
    return { 25, 7, 26, 23, 13, 24, 4, 15, 3, 5, 28, 6, 8, 9, 10, 11, 12, 0, -1 };
}

void SortDialog::compactKeys(int targets[3], bool reversed[3])
{
    // The used keys first move to the front in their order: -1, 4, 7 becomes 4, 7, -1.
    int keys[3] = { -1, -1, -1 };
    bool down[3] = { false, false, false };
    int used = 0;
    for (int k = 0; k < 3; ++k) {
        if (targets[k] < 0)
            continue;
        keys[used] = targets[k];
        down[used] = reversed[k];
        ++used;
    }
    auto drop = [&keys, &down](int k) {
        keys[k] = -1;
        down[k] = false;
    };
    // When the second key repeats the first, the third moves up: 7, 7, 3 becomes 7, 3, -1. In 25,
    // 4, 25 the third repeats the first and is dropped, which leaves 25, 4, -1.
    if (keys[1] >= 0 && keys[1] == keys[0]) {
        keys[1] = keys[2];
        down[1] = down[2];
        drop(2);
    } else if (keys[2] >= 0 && keys[2] == keys[0]) {
        drop(2);
    }
    if (keys[2] >= 0 && keys[2] == keys[1])
        drop(2);
    for (int k = 0; k < 3; ++k) {
        targets[k] = keys[k];
        reversed[k] = down[k];
    }
}

bool SortDialog::typedRange(const QString& text, int count, int& start, int& end)
{
    const QString range = text.trimmed();
    const QStringList parts = range.split(QLatin1Char('-'));
    // The incoming end serves as the default for an open range: with end 80, "50" and "50-" both
    // give 50 to 80.
    int first = 0;
    int last = 0;
    // A leading minus splits off an empty first part, so "-20" finds its bound in part 1 and
    // starts at record 1.
    if (range.startsWith(QLatin1Char('-'))) {
        first = 1;
        last = readInt(parts.value(1));
    } else if (parts.size() == 1) {
        first = readInt(range);
        last = end;
    } else if (parts.size() == 2) {
        first = readInt(parts.at(0));
        last = parts.at(1).trimmed().isEmpty() ? end : readInt(parts.at(1));
    } else {
        return false;
    }
    // Nothing is written before this test, so a refused text leaves the caller's range intact.
    // With 100 records "20-20" is refused for holding one record and "50-120" for passing the end.
    if (first <= 0 || last <= 0 || first >= last || last > count)
        return false;
    start = first;
    end = last;
    return true;
}

void SortDialog::currentRange(int choice, int current, int count, int& start, int& end)
{
    // All records are the fallback. With 10 records, current 4 gives 1 to 4 for choice 1 and 4 to
    // 10 for choice 2, but current 1 with choice 1, or current 10 with choice 2, leaves 1 to 10.
    start = 1;
    end = count;
    if (current < 1 || current > count)
        return;
    if (choice == 1 && current >= 2)
        end = current;
    else if (choice == 2 && count - current >= 1)
        start = current;
}

bool SortDialog::isKeyChoice(const tagSortOption& options)
{
    // Three zeros must be refused first, because 0 is itself an offered key and would pass the
    // test below. That test also checks the sign, since the table contains -1.
    if (options.targets[0] == 0 && options.targets[1] == 0 && options.targets[2] == 0)
        return false;
    const QVector<int> offered = keyTable();
    return offered.indexOf(options.targets[0]) >= 0 && options.targets[0] >= 0;
}

// ---- The dialog ----

void SortDialog::keepOpeningState(tagSortOption* set)
{
    // This has to run before a start method clears loaded or reads the tick again, or Cancel would
    // restore the altered state.
    editedSet = set;
    openedSet = *set;
    openedAutoSave = autoSave;
    openedAutoSaveRead = autoSaveRead;
}

void SortDialog::disableRange()
{
    sortRangeBox->setEnabled(false);
    sortRangeLabel->hide();
    sortRangeEdit->hide();
}

void SortDialog::startDataSort(DataModel* model, int count, int current)
{
    keepOpeningState(&routineOption);
    // The dialog shows what the file holds now: another program may have changed it.
    if (!routineFromDataFile)
        routineOption.loaded = false;
    autoSaveRead = false;
    mode = DataMode;
    dataModel = model;
    recordCount = count;
    currentLogical = current;
    // The physical number stays with the record while sorting changes its logical one, so
    // currentRecnum can find the record's new place from it.
    currentPhysical
        = current >= 1 && current <= model->recordNumber() ? model->physicalNumber(current) : 0;
    // routineFormat has to come before getSortAutoSave, which reads from the category set here.
    tagSortOption* set = routineFormat();
    set->rangeStart = 1;
    set->rangeEnd = count;
    autoSaveBox->setChecked(getSortAutoSave());
    progressBar->hide();
    initializeSort(model, QString());
    if (count == 0)
        disableRange();
    connect(okButton, &QPushButton::clicked, this, &SortDialog::execSort);
}

void SortDialog::startSelectSort(DataModel* model)
{
    keepOpeningState(&selectOption);
    selectOption.loaded = false;
    mode = SelectMode;
    dataModel = model;
    tagSortOption* set = selectFormat();
    set->rangeStart = 1;
    set->rangeEnd = 0;
    autoSaveBox->setEnabled(false);
    disableRange();
    progressBar->hide();
    initializeSort(model, QString());
    connect(okButton, &QPushButton::clicked, this, &SortDialog::setSortSettings);
}

void SortDialog::startReferenceSort(DataModel* model, const QString& path)
{
    keepOpeningState(&listOption);
    mode = ListMode;
    dataModel = model;
    // The first use loads the settings here; with a path, initializeSort then reads that file over
    // them.
    tagSortOption* set = listFormat();
    set->rangeStart = 1;
    set->rangeEnd = 0;
    autoSaveBox->setEnabled(false);
    disableRange();
    progressBar->hide();
    initializeSort(model, path);
    connect(okButton, &QPushButton::clicked, this, &SortDialog::setSortSettings);
}

int SortDialog::currentRecnum() const
{
    if (currentPhysical == 0 || dataModel == nullptr)
        return 0;
    return dataModel->logicalNumber(currentPhysical);
}

void SortDialog::initializeSort(DataModel* model, const QString& path)
{
    dataModel = model;
    keyItems = keyTable();
    readSettings(path);
    showKeys();
}

void SortDialog::showKeys()
{
    QStringList texts;
    for (int item : keyItems) {
        if (item > 0)
            texts << (dataModel != nullptr ? dataModel->itemHeader(item) : QString::number(item));
    }
    // Fixed names, the same in every language.
    texts << QStringLiteral("Record ID") << QStringLiteral("==nothing==");
    QComboBox* boxes[] = { priority1Box, priority2Box, priority3Box };
    QCheckBox* reversed[] = { reversed1Box, reversed2Box, reversed3Box };
    priority1Box->clear();
    priority1Box->addItems(texts.mid(0, noneIndex));
    priority2Box->clear();
    priority2Box->addItems(texts);
    priority3Box->clear();
    priority3Box->addItems(texts);
    for (int k = 0; k < 3; ++k) {
        reversed[k]->setChecked(sortOption != nullptr && sortOption->reversed[k]);
        if (sortOption == nullptr) {
            boxes[k]->setCurrentIndex(k == 0 ? 0 : noneIndex);
            continue;
        }
        // A stored key the box does not offer stays the key until the user picks another in
        // that box. Any negative number is no key; the first box, which offers none, shows
        // its first entry for it.
        const int target = sortOption->targets[k];
        // Key 4 gives index 6, any negative key gives 18, and a key missing from the table gives
        // -1.
        int index = int(keyItems.indexOf(target < 0 ? -1 : target));
        if (k == 0 && index == noneIndex)
            index = 0;
        const QString name = dataModel != nullptr ? dataModel->itemHeader(target) : QString();
        StandIn::showChoice(boxes[k], index, target, name);
    }
    caseSensitiveBox->setChecked(sortOption != nullptr && sortOption->caseSensitive == 1);
}

void SortDialog::setFormat()
{
    if (sortOption == nullptr)
        return;
    QComboBox* boxes[] = { priority1Box, priority2Box, priority3Box };
    QCheckBox* reversed[] = { reversed1Box, reversed2Box, reversed3Box };
    int keys[3];
    bool down[3];
    for (int k = 0; k < 3; ++k) {
        // The lambda turns a box index into its item number, 6 into 4 for instance, and an index
        // outside the table into no key.
        keys[k] = StandIn::value(boxes[k], boxes[k]->currentIndex(), [this](int index) {
            return keyItems.value(index, -1);
        }).toInt();
        down[k] = reversed[k]->isChecked();
    }
    compactKeys(keys, down);
    for (int k = 0; k < 3; ++k) {
        sortOption->targets[k] = keys[k];
        sortOption->reversed[k] = down[k];
    }
    // Choice 0 keeps the range startDataSort set, which is all records; so does a typed text that
    // typedRange refuses.
    if (mode == DataMode && sortRangeBox->isEnabled()) {
        const int count = dataModel->recordNumber();
        const int choice = sortRangeBox->currentIndex();
        if (choice == 1 || choice == 2)
            currentRange(
                choice, currentLogical, count, sortOption->rangeStart, sortOption->rangeEnd);
        else if (choice == 3)
            typedRange(sortRangeEdit->text(), count, sortOption->rangeStart, sortOption->rangeEnd);
    }
    sortOption->caseSensitive = caseSensitiveBox->isChecked() ? 1 : 0;
    if (mode == DataMode) {
        autoSave = autoSaveBox->isChecked();
        autoSaveRead = true;
    }
}

void SortDialog::sortRangeChanged(int index)
{
    sortRangeLabel->setVisible(index == 3);
    sortRangeEdit->setVisible(index == 3);
}

void SortDialog::execSort()
{
    setFormat();
    const int count = dataModel->recordNumber();
    // The range is cut to the records there are now. With no records it runs from 1 to 0, the
    // table stays empty and the sort is skipped.
    const int first = qMax(1, sortOption->rangeStart);
    const int last = qMin(count, sortOption->rangeEnd);
    QVector<tagRecordTable> table;
    for (int i = first; i <= last; ++i)
        table.append({ dataModel, short(dataModel->physicalNumber(i)) });
    bool refused = false;
    if (table.size() >= 2) {
        SortExecute engine(table, sortOption, progressBar);
        // The result holds indexes into table, and one shorter than the table counts as a refused
        // sort.
        const QVector<short> order = engine.execSort();
        refused = order.size() < table.size();
        if (!refused) {
            // The table took the physical numbers beforehand, so locations can be overwritten in
            // turn. With first 10 and order 2, 0, 1, location 10 gets the record that was at 12,
            // 11 the one from 10 and 12 the one from 11.
            for (int k = 0; k < table.size(); ++k)
                dataModel->setRecordLocation(first + k, table.at(order.at(k)).record);
            dataModel->setRecordAlignment();
            dataModel->invalidate();
        }
    }
    // The tick keeps sorted orders: the data file then stores its order when it is closed
    // and shows it again at the next opening.
    if (autoSave && !refused && dataModel->databaseWritable() && !dataModel->fileAutoSort())
        dataModel->setFileAutoSort(true);
    // The keys are stored even after a refused sort. From here on they are the settings' own, so
    // the flag is cleared and the next opening reads them from there.
    writeSettings(QString());
    routineFromDataFile = false;
    if (refused) {
        Messages::warning(this, windowTitle(),
            tr("The records could not be sorted: a record could not be read.\n"
               "The order of the list is unchanged."));
        // The base class version closes without restoring; this class's reject would bring back
        // the old choice although the new one is already stored.
        QDialog::reject();
        return;
    }
    accept();
}

void SortDialog::setSortSettings()
{
    setFormat();
    // The sort of the selected records is read again at the next opening: what was chosen
    // here is kept in the file.
    if (mode == SelectMode)
        writeSettings(QString());
    accept();
}

void SortDialog::resetFormat()
{
    reject();
}

void SortDialog::reject()
{
    // Cancel undoes: the choice goes back to what it was before this dialog opened.
    if (editedSet != nullptr) {
        *editedSet = openedSet;
        autoSave = openedAutoSave;
        autoSaveRead = openedAutoSaveRead;
    }
    QDialog::reject();
}

void SortDialog::defaultSetting()
{
    if (sortOption == nullptr)
        return;
    // These are also the keys readSettings falls back on, and they sit at box indexes 0, 6 and 1.
    // The active choice changes at once, but Cancel still brings the old one back.
    const int defaults[3] = { 25, 4, 7 };
    for (int k = 0; k < 3; ++k) {
        sortOption->targets[k] = defaults[k];
        sortOption->reversed[k] = false;
    }
    sortOption->caseSensitive = 0;
    autoSave = false;
    priority1Box->setCurrentIndex(0);
    priority2Box->setCurrentIndex(6);
    priority3Box->setCurrentIndex(1);
    reversed1Box->setChecked(false);
    reversed2Box->setChecked(false);
    reversed3Box->setChecked(false);
    caseSensitiveBox->setChecked(false);
}

void SortDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("sortdialog.htm"));
}
