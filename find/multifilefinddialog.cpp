/*
 * Searches several data files with one command and shows the number of hits for each in a table.
 * The OK button drives this in steps through startFind: it first picks the files and fills the
 * table, then runs the search, and after a finished search closes the dialog. For each file
 * executeFind gets a model from prepareModel, counts with find and gives the model back through
 * releaseModel. The file already open in the window is searched on the window's own model. The
 * option flags are file-level variables, so they outlast a dialog and preset the next one.
 */
#include "multifilefinddialog.h"

#include "datamodel.h"
#include "findcommand.h"
#include "findform.h"
#include "helpbrowser.h"
#include "lineedit.h"
#include "messages.h"
#include "multifiledialog.h"
#include "opennotes.h"
#include "plaintext.h"
#include "search.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// What the last multi-file find used, for the life of the program; apart from the flags of
// the other find dialogs.
int caseSensitive = 0;
bool wordSearch = false;
// Takes precedence over the two flags above: when it is set, the constructor clears both.
bool useRegularExpression = false;

// The static inside the function is built on the first call, so the runner can be set at any time,
// even during program start. It begins empty, which prepareFind takes as the sign to show the real
// dialog.
MultifileFindDialog::FileListRunner& fileListRunner()
{
    static MultifileFindDialog::FileListRunner runner;
    return runner;
}

// Box index i stands for item i of the model, with index 0 as all items, so setCommand can pass
// currentIndex() on unchanged. For a total of 5 the loop adds items 1 to 4.
void multifileFillItems(QComboBox* box, DataModel* model)
{
    box->addItem(QStringLiteral("All Items"));
    for (int item = 1; item < model->totalItemNumber(); ++item)
        box->addItem(model->itemHeader(item));
    box->setCurrentIndex(0);
}

// The same file whatever way its path is written; letter case counts, as in the file system.
QString multifileCanonical(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist. The cleaned absolute path then
    // still removes "." and ".." but does not resolve symbolic links.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QTableWidgetItem* multifileCell(const QString& text, bool right)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable makes the cell read-only.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

void Ui_MultifileFindDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("MultifileFindDialog"));
    // Returns the widget with its own type, so that it can be created, named and stored in its
    // member in one expression.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(dialog);

    commandGroupBox = named(new QGroupBox(dialog), "commandGroupBox");
    auto* commandGrid = new QGridLayout(commandGroupBox);
    label_7 = named(plainLabel(commandGroupBox), "label_7");
    command1Edit = named(new LineEdit(commandGroupBox), "command1Edit");
    label_4 = named(plainLabel(commandGroupBox), "label_4");
    item1Box = named(new QComboBox(commandGroupBox), "item1Box");
    label_5 = named(plainLabel(commandGroupBox), "label_5");
    logic1Box = named(new QComboBox(commandGroupBox), "logic1Box");
    label_3 = named(plainLabel(commandGroupBox), "label_3");
    moreButton = named(new QCommandLinkButton(commandGroupBox), "moreButton");
    moreButton->setIcon(QIcon(QStringLiteral(":/images/indicator.png")));
    commandGrid->addWidget(label_7, 0, 0);
    // Spans columns 1 to 3, the width of the item box, the logic label and the logic box in the
    // row below.
    commandGrid->addWidget(command1Edit, 0, 1, 1, 3);
    commandGrid->addWidget(label_4, 1, 0);
    commandGrid->addWidget(item1Box, 1, 1);
    commandGrid->addWidget(label_5, 1, 2);
    commandGrid->addWidget(logic1Box, 1, 3);
    commandGrid->addWidget(label_3, 2, 0, 1, 3);
    commandGrid->addWidget(moreButton, 2, 3);
    layout->addWidget(commandGroupBox);

    // The connector buttons and the second command each have a group box, so they can be shown and
    // hidden as a whole.
    connectGroupBox = named(new QGroupBox(dialog), "connectGroupBox");
    auto* connectRow = new QHBoxLayout(connectGroupBox);
    andButton = named(new QPushButton(connectGroupBox), "andButton");
    orButton = named(new QPushButton(connectGroupBox), "orButton");
    notButton = named(new QPushButton(connectGroupBox), "notButton");
    connectRow->addWidget(andButton);
    connectRow->addWidget(orButton);
    connectRow->addWidget(notButton);
    layout->addWidget(connectGroupBox);

    moreGroupBox = named(new QGroupBox(dialog), "moreGroupBox");
    auto* moreGrid = new QGridLayout(moreGroupBox);
    label_2 = named(plainLabel(moreGroupBox), "label_2");
    command2Edit = named(new LineEdit(moreGroupBox), "command2Edit");
    label = named(plainLabel(moreGroupBox), "label");
    item2Box = named(new QComboBox(moreGroupBox), "item2Box");
    label_6 = named(plainLabel(moreGroupBox), "label_6");
    logic2Box = named(new QComboBox(moreGroupBox), "logic2Box");
    moreGrid->addWidget(label_2, 0, 0);
    moreGrid->addWidget(command2Edit, 0, 1, 1, 3);
    moreGrid->addWidget(label, 1, 0);
    moreGrid->addWidget(item2Box, 1, 1);
    moreGrid->addWidget(label_6, 1, 2);
    moreGrid->addWidget(logic2Box, 1, 3);
    layout->addWidget(moreGroupBox);

    optionGroupBox = named(new QGroupBox(dialog), "optionGroupBox");
    auto* optionRow = new QHBoxLayout(optionGroupBox);
    caseBox = named(new QCheckBox(optionGroupBox), "caseBox");
    wordBox = named(new QCheckBox(optionGroupBox), "wordBox");
    regularExpressionBox = named(new QCheckBox(optionGroupBox), "regularExpressionBox");
    optionRow->addWidget(caseBox);
    optionRow->addWidget(wordBox);
    optionRow->addWidget(regularExpressionBox);
    layout->addWidget(optionGroupBox);

    targetFileLabel = named(plainLabel(dialog), "targetFileLabel");
    tableWidget = named(new QTableWidget(dialog), "tableWidget");
    tableWidget->setMinimumSize(400, 160);
    progressBar = named(new QProgressBar(dialog), "progressBar");
    progressBar->setValue(0);
    layout->addWidget(targetFileLabel);
    layout->addWidget(tableWidget);
    layout->addWidget(progressBar);

    okButton = named(new QPushButton(dialog), "okButton");
    cancelButton = named(new QPushButton(dialog), "cancelButton");
    helpButton = named(new QPushButton(dialog), "helpButton");
    okButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(helpButton);
    row->addStretch();
    row->addWidget(cancelButton);
    row->addWidget(okButton);
    layout->addLayout(row);
    // Has to come last, because it writes to the widgets created above.
    retranslateUi(dialog);
}

void Ui_MultifileFindDialog::retranslateUi(QDialog* dialog)
{
    // The context equals the dialog's class name, which tr() in its methods uses too, so form and
    // messages share their translations.
    auto tr
        = [](const char* text) { return QCoreApplication::translate("MultifileFindDialog", text); };
    dialog->setWindowTitle(tr("Find from multiple data files"));
    commandGroupBox->setTitle(tr("Search Command"));
    label_7->setText(tr("Command"));
    label_4->setText(tr("Target item"));
    label_5->setText(tr("Logic"));
    label_3->setText(tr("Additional search command to connect"));
    // With no text the button shows just the icon set in setupUi.
    moreButton->setText(QString());
    connectGroupBox->setTitle(tr("Connect search commands with ....."));
    andButton->setText(tr("AND"));
    orButton->setText(tr("OR"));
    notButton->setText(tr("NOT"));
    moreGroupBox->setTitle(tr("Additional search command"));
    label_2->setText(tr("Command"));
    label->setText(tr("Target item"));
    label_6->setText(tr("Logic"));
    optionGroupBox->setTitle(tr("Options"));
    caseBox->setText(tr("&Case-sensitive search"));
    wordBox->setText(tr("&Word search"));
    regularExpressionBox->setText(tr("Use &Regular expression"));
    targetFileLabel->setText(tr("Target files"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

// Replaces the file dialog for every MultifileFindDialog of the program, and an empty runner
// brings the dialog back. A runner has to return the flat list that setTargetFiles reads, with
// four strings for each file.
void MultifileFindDialog::setFileListRunner(FileListRunner runner)
{
    fileListRunner() = std::move(runner);
}

// Acts on dialogs created later. One that is already open took the flags in its constructor and
// writes its own check boxes back when its search starts.
void MultifileFindDialog::resetOptions()
{
    caseSensitive = 0;
    wordSearch = false;
    useRegularExpression = false;
}

MultifileFindDialog::MultifileFindDialog(DataModel* dataModel, QString dataFile, QWidget* parent)
    : QDialog(parent)
    , operatorHeadings(logicHeadings())
    , model(dataModel)
    , currentDataFile(dataFile)
    , parentWidget(parent)
{
    setupUi(this);
    multifileFillItems(item1Box, model);
    multifileFillItems(item2Box, model);
    // Both logic boxes get the same headings in the same order, so an index means the same
    // operator in either.
    logic1Box->addItems(operatorHeadings);
    logic2Box->addItems(operatorHeadings);

    connector = 0;
    andButton->setCheckable(true);
    orButton->setCheckable(true);
    notButton->setCheckable(true);
    setButtons();

    // A regular expression search excludes the case and word options, so their flags are cleared
    // and their boxes disabled.
    if (useRegularExpression) {
        caseSensitive = 0;
        wordSearch = false;
        caseBox->setEnabled(false);
        wordBox->setEnabled(false);
        logic1Box->setEnabled(false);
    } else {
        caseBox->setChecked(caseSensitive == 1);
        wordBox->setChecked(wordSearch);
    }
    regularExpressionBox->setChecked(useRegularExpression);

    connectGroupBox->hide();
    moreGroupBox->hide();
    moreButton->setEnabled(false);
    targetFileLabel->hide();
    tableWidget->hide();
    progressBar->hide();
    // The fixed size constraint ties the dialog to its layout's size hint. It therefore grows and
    // shrinks by itself as the groups and the table are shown or hidden.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the boxes have been set, so restoring the options above runs none of the
    // change slots.
    connect(command1Edit, &QLineEdit::textChanged, this, &MultifileFindDialog::commandTextChanged);
    connect(moreButton, &QAbstractButton::clicked, this, &MultifileFindDialog::moreCommand);
    connect(andButton, &QAbstractButton::clicked, this, &MultifileFindDialog::setAnd);
    connect(orButton, &QAbstractButton::clicked, this, &MultifileFindDialog::setOr);
    connect(notButton, &QAbstractButton::clicked, this, &MultifileFindDialog::setNot);
    connect(wordBox, &QCheckBox::stateChanged, this, &MultifileFindDialog::wordBoxChanged);
    connect(regularExpressionBox, &QCheckBox::stateChanged, this,
        &MultifileFindDialog::regularExpressionBoxChanged);
    connect(okButton, &QAbstractButton::clicked, this, &MultifileFindDialog::startFind);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &MultifileFindDialog::help);
}

// The choice is held in connector (0 AND, 1 OR, 2 NOT) and the buttons only mirror it. A click
// flips a checkable button before its slot runs, so each slot calls this even when the choice
// stays the same.
void MultifileFindDialog::setButtons()
{
    FindForm::showConnector(andButton, orButton, notButton, connector);
}

// Only ever enables the button. Clearing the field leaves it enabled, which is why moreCommand
// tests for empty text again.
void MultifileFindDialog::commandTextChanged(const QString& text)
{
    if (!text.isEmpty())
        moreButton->setEnabled(true);
}

void MultifileFindDialog::moreCommand()
{
    if (command1Edit->text().isEmpty())
        return;
    connectGroupBox->show();
    moreGroupBox->show();
    moreButton->setEnabled(false);
}

void MultifileFindDialog::setAnd()
{
    connector = 0;
    setButtons();
}

void MultifileFindDialog::setOr()
{
    connector = 1;
    setButtons();
}

void MultifileFindDialog::setNot()
{
    connector = 2;
    setButtons();
}

// The state arrives as a Qt::CheckState in an int, and anything but Unchecked counts as on.
void MultifileFindDialog::wordBoxChanged(int state)
{
    FindForm::wordSearchChanged(state != Qt::Unchecked, logic1Box, logic2Box, regularExpressionBox);
}

void MultifileFindDialog::regularExpressionBoxChanged(int state)
{
    FindForm::regularExpressionChanged(
        state != Qt::Unchecked, logic1Box, logic2Box, caseBox, wordBox);
}

// Builds one command from both fields. The indexes of the item and logic boxes go to join as they
// are, so the order in which the boxes were filled must not change.
QString MultifileFindDialog::setCommand(QString& value1, QString& value2, QString& connectorWord)
{
    const QString first = makeFindString(value1);
    const QString second = makeFindString(value2);
    return FindCommand::join(model, item1Box->currentIndex(), logic1Box->currentIndex(), first,
        item2Box->currentIndex(), logic2Box->currentIndex(), second, connectorWord);
}

// An empty command or too few files leave the phase at 0, so the user can press OK again. The step
// from 1 to 2 is made in executeFind, and only after a search has run.
void MultifileFindDialog::startFind()
{
    if (phaseValue == 0) {
        if (command1Edit->text().isEmpty()) {
            Messages::information(
                parentWidget, tr("Find command is empty"), tr("Find command is not entered."));
            return;
        }
        QStringList files = prepareFind();
        // A file takes four strings, so a size of 4 or less means one file at most, while two
        // files give 8. The empty list from a cancelled file dialog ends here too.
        if (files.size() <= 4) {
            Messages::information(
                parentWidget, tr("Opening data files"), tr("Multiple data files not selected."));
            return;
        }
        phaseValue = 1;
        // The second command is only hidden: its text still counts, because the next phase reads
        // command2Edit.
        moreGroupBox->hide();
        moreButton->setEnabled(false);
        targetFileLabel->show();
        tableWidget->show();
        progressBar->show();
        setTargetFiles(files);
        return;
    }
    if (phaseValue == 1) {
        static const char* const words[] = { "AND", "OR", "NOT" };
        // qBound keeps the index within the three words whatever connector holds; 1 gives "OR".
        QString connectorWord = QLatin1String(words[qBound(0, connector, 2)]);
        // The options are read when the search starts, so changes made after the files were picked
        // still count. They are kept for the next dialog even if the command is then refused.
        caseSensitive = caseBox->isChecked() ? 1 : 0;
        wordSearch = wordBox->isChecked();
        useRegularExpression = regularExpressionBox->isChecked();
        // Named copies are needed because setCommand takes its strings by non-const reference, to
        // which the result of text() cannot bind.
        QString value1 = command1Edit->text();
        QString value2 = command2Edit->text();
        QString command = setCommand(value1, value2, connectorWord);
        executeFind(command);
        return;
    }
    accept();
}

// Returns a flat list with four strings for each file: folder, file name, record count and a
// fourth that setTargetFiles does not read. The list is empty when the dialog was cancelled.
QStringList MultifileFindDialog::prepareFind()
{
    if (fileListRunner())
        return fileListRunner()(model, currentDataFile, this);
    MultifileDialog dialog(model, currentDataFile, this);
    dialog.setPartialList(partialList);
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QStringList();
}

// Fills the table and targetPaths in step, so that row k and path k belong to the same file.
// executeFind relies on this when it writes its counts.
void MultifileFindDialog::setTargetFiles(QStringList& files)
{
    tableWidget->clear();
    // clear() removes cells and headers but keeps the row count, so old rows have to be dropped
    // separately.
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(4);
    tableWidget->setHorizontalHeaderLabels({ QStringLiteral("Directory"),
        QStringLiteral("Data file"), QStringLiteral("Found"), QStringLiteral("Records") });
    const int widths[] = { 100, 90, 60, 140 };
    for (int column = 0; column < 4; ++column)
        tableWidget->setColumnWidth(column, widths[column]);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->horizontalHeader()->setHighlightSections(false);
    // Sorting would move rows away from their entries in targetPaths, and counts would land beside
    // the wrong file.
    tableWidget->setSortingEnabled(false);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setShowGrid(false);
    tableWidget->verticalHeader()->hide();
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableWidget->verticalHeader()->setDefaultSectionSize(tableWidget->fontMetrics().height() + 2);

    targetPaths.clear();
    const QColor green(128, 255, 128);
    // Testing the last index of a group drops an incomplete one at the end: 8 strings give two
    // files, and so do 10, since 4 * 2 + 3 = 11 is past the end.
    for (int k = 0; 4 * k + 3 < files.size(); ++k) {
        const QString folder = files.at(4 * k);
        const QString name = files.at(4 * k + 1);
        const QString path = folder + QLatin1Char('/') + name;
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        tableWidget->setItem(row, 0, multifileCell(folder, false));
        tableWidget->setItem(row, 1, multifileCell(name, false));
        // Empty for now, but the cell has to exist: executeFind fetches it with item(row, 2),
        // which gives null for a cell never set.
        tableWidget->setItem(row, 2, multifileCell(QString(), true));
        tableWidget->setItem(row, 3, multifileCell(files.at(4 * k + 2), true));
        if (isCurrentFile(path)) {
            // Searched on the window's list: a partial list is not the whole data file.
            const QString partial = partialListNote(files.at(4 * k + 2));
            // With the whole data file in the window the note is empty, and the row is marked by
            // its colour alone.
            if (!partial.isEmpty()) {
                tableWidget->item(row, 1)->setText(
                    name + QStringLiteral(" : ") + QFileInfo(partialList).fileName());
                tableWidget->item(row, 3)->setText(
                    tr("%1 (partial list)").arg(files.at(4 * k + 2)));
            }
            for (int column = 0; column < 4; ++column) {
                tableWidget->item(row, column)->setBackground(green);
                tableWidget->item(row, column)->setToolTip(plainToolTip(partial));
            }
        }
        targetPaths << path;
    }
}

// Chooses between two wordings: with a count it describes the search to come, and with an empty
// count the result already shown. Without a partial list it returns an empty string, which callers
// use as the test for one.
QString MultifileFindDialog::partialListNote(const QString& count) const
{
    if (partialList.isEmpty())
        return QString();
    const QString name = QFileInfo(partialList).fileName();
    return count.isEmpty()
        ? tr("Counted in the partial list %1 shown in the window, not in the whole data file.")
              .arg(name)
        : tr("The %1 records of the partial list %2 shown in the window are searched, not the "
             "whole data file.")
              .arg(count, name);
}

// Decides whether prepareModel shares the window's model or opens the file itself. Two spellings
// of one path must compare equal, or the open file would be opened a second time and searched
// whole in place of the partial list.
bool MultifileFindDialog::isCurrentFile(const QString& path) const
{
    return !currentDataFile.isEmpty()
        && multifileCanonical(path) == multifileCanonical(currentDataFile);
}

void MultifileFindDialog::executeFind(QString& command)
{
    // One check before any file is opened: a bad command is reported once, not per file.
    {
        Search check(model, nullptr, this);
        check.setParameters(false, caseSensitive == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive,
            wordSearch, useRegularExpression);
        // The phase is still 1 on this return, so the user can correct the command and press OK
        // again.
        if (check.checkCommand(command) != 0)
            return;
    }
    const QColor darkRed(128, 0, 0);
    QStringList unsearched;
    for (int row = 0; row < targetPaths.size(); ++row) {
        QString path = targetPaths.at(row);
        DataModel* target = prepareModel(path);
        // prepareModel clears lastNotSearched before each opening, so a text found here belongs to
        // this file. After a plain failure to open, it is empty and the cell stays blank.
        if (target == nullptr) {
            // A file whose change is not over is not counted: its cell says why.
            if (!lastNotSearched.isEmpty()) {
                QTableWidgetItem* cell = tableWidget->item(row, 2);
                cell->setText(tr("not searched"));
                cell->setForeground(darkRed);
                cell->setToolTip(plainToolTip(lastNotSearched));
            }
            continue;
        }
        const int count = find(target, command);
        QTableWidgetItem* cell = tableWidget->item(row, 2);
        cell->setText(QString::number(count));
        cell->setForeground(darkRed);
        // A note on unfinished records goes before the one on the partial list. For other files
        // without such a note the tool tip becomes empty.
        QString tip = lastUnfinished > 0 ? Search::unfinishedText(lastUnfinished) : QString();
        if (tip.isEmpty() && target == model)
            tip = partialListNote(QString());
        cell->setToolTip(plainToolTip(tip));
        // Collected here and shown in a single message after the loop, so the search does not stop
        // at every file concerned.
        if (lastUnfinished > 0)
            unsearched << QFileInfo(path).fileName() + QStringLiteral(": ")
                    + Search::unfinishedText(lastUnfinished);
        releaseModel(target);
    }
    progressBar->setValue(100);
    // From here on OK closes the dialog.
    phaseValue = 2;
    if (!unsearched.isEmpty())
        Messages::warning(
            parentWidget, tr("Finding strings in the records"), unsearched.join(QLatin1Char('\n')));
}

// Returns the window's model for the file open there, otherwise a new model that the caller must
// pass to releaseModel. On null the new model has already been deleted, and the caller goes on
// with the next file.
DataModel* MultifileFindDialog::prepareModel(QString& path)
{
    if (isCurrentFile(path))
        return model;
    auto* target = new DataModel(parentWidget);
    target->setDatabaseFileNames(path);
    // Only read: a file searched from here is never written.
    lastNotSearched.clear();
    const int opened = target->openDatabase(QIODevice::ReadOnly);
    if (opened != 0) {
        Messages::information(
            parentWidget, tr("Opening data files"), OpenNotes::openFailure(path, opened, false));
        delete target;
        return nullptr;
    }
    // What the opening found is told before the count; a file whose change is not over
    // would be searched half written.
    const QString notDone
        = tr("%1 is not searched: its count would be wrong.").arg(QFileInfo(path).fileName());
    if (!OpenNotes::tellReader(
            parentWidget, tr("Opening data files"), *target->database(), path, notDone)) {
        lastNotSearched = notDone;
        // The database is open at this point, so it is closed before its model is deleted; the
        // failed opening above had nothing to close.
        target->closeDatabase();
        delete target;
        return nullptr;
    }
    target->initializeDatabase();
    target->setRecordAlignment();
    return target;
}

void MultifileFindDialog::releaseModel(DataModel* target)
{
    // The window's model is only borrowed: closing or deleting it here would take the open file
    // away from the window.
    if (target == nullptr || target == model)
        return;
    target->closeDatabase();
    delete target;
}

int MultifileFindDialog::find(DataModel* target, QString& command)
{
    Search search(target, progressBar, this);
    // These have to match the parameters of the check in executeFind, or a command accepted there
    // would be run here under other rules.
    search.setParameters(false, caseSensitive == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive,
        wordSearch, useRegularExpression);
    const int count = search.execSearch(command, false);
    // A negative count is no result, so no unfinished records are noted for it. The value is kept
    // in a member because executeFind needs it after this Search is gone.
    lastUnfinished = count < 0 ? 0 : search.unfinishedRecords();
    // The count marked the open file's records in the slot of the next stored find; this
    // dialog stores no result, so those marks are cleared again.
    if (target == model)
        model->setFound(0);
    return count;
}

void MultifileFindDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("multifilefinddialog.htm"));
}
