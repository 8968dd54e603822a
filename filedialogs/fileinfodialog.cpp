/*
 * Shows a data file's or partial file's properties in a two-column table and writes back a changed
 * comment or date option. After construction, setFileInfo must run first: it stores the model and
 * paths that the other methods read, then builds the table from heading and getItemData, which
 * share one row numbering. The comment editor's enabled state doubles as the flag that a new
 * comment is wanted. OK runs setComment, which writes only values that differ from the current
 * ones; a partial file's comment goes through writePartialComment, all else through the model's
 * database.
 */
#include "fileinfodialog.h"

#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "linkfolders.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "partialfile.h"
#include "savepartialfiledialog.h"
#include "textedit.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

void Ui_FileInfoDialog::setupUi(QDialog* dialog)
{
    fileInfoView = new QTableView(dialog);
    fileInfoView->setMinimumSize(450, 220);
    fileInfoView->setShowGrid(false);
    autoUpdateBox = new QCheckBox(dialog);
    commentEditButton = new QCommandLinkButton(dialog);
    commentEditButton->setFixedHeight(32);
    // Without this, Enter pressed while the button has the focus would press it instead of the
    // default OK button.
    commentEditButton->setAutoDefault(false);
    commentEdit = new TextEdit(dialog);
    commentEdit->setFixedHeight(24);
    commentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commentEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The comment is stored and compared as plain text, so pasted formatting is dropped on entry.
    commentEdit->setAcceptRichText(false);
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(commentEditButton);
    commentRow->addWidget(commentEdit, 1);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    helpButton = new QPushButton(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(fileInfoView);
    layout->addWidget(autoUpdateBox);
    layout->addLayout(commentRow);
    layout->addLayout(buttons);
    // The dialog follows its layout's size hint, so the minimum sizes set later by fitTableWidth
    // enlarge the whole window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The texts must be in place before the button's width is taken, because its size hint depends
    // on the title.
    retranslateUi(dialog);
    // At least 120 pixels, wider when the (translated) title needs it.
    commentEditButton->setFixedWidth(qMax(120, commentEditButton->sizeHint().width()));
}

void Ui_FileInfoDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Information on data file"));
    autoUpdateBox->setText(
        QDialog::tr("Automatically renew &Date field everytime when record is updated"));
    commentEditButton->setText(QDialog::tr("Edit comment"));
    okButton->setText(QDialog::tr("OK"));
    helpButton->setText(QDialog::tr("Help"));
}

FileInfoDialog::FileInfoDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Twelve rows suit a data file: of the 14 numbered rows, 4 and 5 have no heading. A partial
    // file lacks only row 9 and needs 13, so setFileInfo adjusts the count.
    table = new QStandardItemModel(12, 2);
    table->setHorizontalHeaderLabels({ tr("Headings"), tr("Data") });
    fileInfoView->setModel(table);
    fileInfoView->setSortingEnabled(false);
    fileInfoView->setSelectionMode(QAbstractItemView::NoSelection);
    fileInfoView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* rows = fileInfoView->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the same fixed height, which lets fitTableWidth compute the table's height by
    // multiplication.
    rows->setDefaultSectionSize(fileInfoView->fontMetrics().height() + 2);
    QHeaderView* columns = fileInfoView->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    fileInfoView->setColumnWidth(0, 160);

    commentEdit->setEnabled(false);
    connect(okButton, &QPushButton::clicked, this, &FileInfoDialog::setComment);
    connect(commentEditButton, &QAbstractButton::clicked, this, &FileInfoDialog::commentTextEdit);
    connect(helpButton, &QPushButton::clicked, this, &FileInfoDialog::help);
}

FileInfoDialog::~FileInfoDialog()
{
    // The model was created without a parent and setModel does not take ownership, so it is
    // deleted here.
    delete table;
}

// An empty text means that the row does not apply to this kind of file; setFileInfo then leaves it
// out. The row numbers must stay in step with getItemData.
QString FileInfoDialog::heading(int row, bool partial) const
{
    switch (row) {
    case 0:
        return tr("File location");
    case 1:
        return tr("File name");
    case 2:
        return tr("File type");
    case 3:
        return tr("File permission");
    case 4:
        return partial ? tr("Partial file name") : QString();
    case 5:
        return partial ? tr("Partial file permisson") : QString();
    case 6:
        return partial ? tr("Last updated on") : tr("Date of creation");
    case 7:
        return tr("Comment");
    case 8:
        return partial ? tr("Total record number") : tr("Active record number");
    case 9:
        return partial ? QString() : tr("Deleted record number");
    case 10:
        return tr("Index registered");
    case 11:
        return tr("Index usage");
    case 12:
        return partial ? tr("Sort at startup") : tr("Sort on startup");
    case 13:
        return tr("Use UID for verification");
    }
    return QString();
}

// Fills the table and sets the controls for one file. It can run again for another file, as the
// table is refilled from the top and cut to the new length.
void FileInfoDialog::setFileInfo(
    DataModel* recordModel, QString path, QString partialName, QString partialText)
{
    model = recordModel;
    dataFilePath = path;
    partialFilePath = partialName;
    partialComment = partialText;
    // An empty partial file name is what marks the dialog as showing the data file itself.
    partialFile = !partialFilePath.isEmpty();

    int shown = 0;
    for (int row = 0; row < 14; ++row) {
        const QString title = heading(row, partialFile);
        if (title.isEmpty())
            continue;
        if (shown >= table->rowCount())
            table->insertRow(shown);
        auto* left = new QStandardItem(title);
        auto* right
            = new QStandardItem(getItemData(dataFilePath, partialFilePath, row, partialFile));
        // With only this flag an item is neither selectable nor editable. The model owns the items
        // after setItem and deletes those they replace.
        left->setFlags(Qt::ItemIsEnabled);
        right->setFlags(Qt::ItemIsEnabled);
        table->setItem(shown, 0, left);
        table->setItem(shown, 1, right);
        ++shown;
    }
    // Removes lines left from an earlier, longer listing, such as the 13th after a partial file is
    // followed by a data file.
    table->setRowCount(shown);
    fitTableWidth();
    autoUpdateBox->setChecked(model->fileAutoDate());
    // Nothing can be written to a data file opened read-only.
    const bool writable = model->databaseWritable();
    autoUpdateBox->setEnabled(writable);
    // A partial file's comment is kept in the partial file, so it stays editable even when the
    // data file is read-only.
    commentEditButton->setEnabled(writable || partialFile);
}

// The dialog has a fixed size: the view is made large enough for every heading and value.
void FileInfoDialog::fitTableWidth()
{
    QHeaderView* columns = fileInfoView->horizontalHeader();
    // A stretched last column would report the width it was given, not the width its contents
    // need, so stretching is off while measuring.
    columns->setStretchLastSection(false);
    fileInfoView->resizeColumnsToContents();
    fileInfoView->setColumnWidth(0, qMax(160, fileInfoView->columnWidth(0)));
    // With columns of 160 and 400, a frame of 1 and a scroll bar of 16 pixels this gives 160 + 400
    // + 2 + 16 = 578, which then replaces the minimum of 450.
    const int needed = fileInfoView->columnWidth(0) + fileInfoView->columnWidth(1)
        + 2 * fileInfoView->frameWidth() + fileInfoView->verticalScrollBar()->sizeHint().width();
    columns->setStretchLastSection(true);
    fileInfoView->setMinimumWidth(qMax(450, needed));
    const int rows = table->rowCount() * fileInfoView->verticalHeader()->defaultSectionSize();
    fileInfoView->setMinimumHeight(
        qMax(220, columns->sizeHint().height() + rows + 2 * fileInfoView->frameWidth()));
}

// Needs the model from setFileInfo. Rows 4 and 5 make sense only with a partial path, and row 9
// only for a data file; heading suppresses them otherwise.
QString FileInfoDialog::getItemData(QString& path, QString& partialPath, int row, bool partial)
{
    const auto records = [](int n) { return QStringLiteral("%1 records").arg(n); };
    switch (row) {
    case 0:
        return QFileInfo(path).absolutePath();
    case 1:
        return strippedNode(path);
    case 2:
        return partial ? QStringLiteral("partial file (*.prt)")
                       : QStringLiteral("data file (*.ref)");
    case 3:
        // This is the data file's permission for both kinds; the partial file's own one is row 5.
        return model->databaseWritable() ? QStringLiteral("file is writable")
                                         : QStringLiteral("file is read only");
    case 4:
        return partialPath;
    case 5:
        return QFileInfo(partialPath).isWritable() ? QStringLiteral("partail file is writable")
                                                   : QStringLiteral("partial file is read only");
    case 6:
        return partial ? QFileInfo(partialPath).lastModified().toString(QStringLiteral("yy/MM/dd"))
                       : model->databaseDate();
    case 7:
        return partial ? partialComment : model->databaseComment();
    case 8:
        return records(model->recordNumber());
    case 9:
        // Deleted records still occupy a physical place: 120 physical and 100 active records give
        // 20 deleted.
        return records(model->totalPhysicalRecordNumber() - model->recordNumber());
    case 10:
        // The numbers 1, 5 and 3 must keep the order of indexKinds's parameters: authors,
        // keywords, verification.
        return indexKinds(model->isIndexed(1), model->isIndexed(5), model->isIndexed(3));
    case 11:
        return indexCondition(model->indexSectors(), model->totalPhysicalRecordNumber());
    case 12:
        return model->fileAutoSort() ? QStringLiteral("on") : QStringLiteral("off");
    case 13:
        return model->useUID() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    return QString();
}

QString FileInfoDialog::indexKinds(bool authors, bool keywords, bool verification)
{
    QStringList kinds;
    if (authors)
        kinds << QStringLiteral("author(s)");
    if (keywords)
        kinds << QStringLiteral("keywords");
    if (verification)
        kinds << QStringLiteral("verification keys");
    return kinds.join(QStringLiteral(" + "));
}

// The tests run in order: more than 20000 sectors count as heavy use whatever the percentage.
// Below that, 5000 sectors for 2000 records (250%) are still good because the file is small, while
// 12000 for 10500 (114%) are overregistered.
QString FileInfoDialog::indexCondition(int sectors, int records)
{
    QString condition;
    qint64 percent = 0;
    // Guards the division; with no records the percentage stays 0.
    if (records >= 1) {
        // The product is formed in 64 bits, since sectors * 100 could exceed an int. The division
        // drops the fraction, so 100.9% counts as 100 and passes the test for less than 101.
        percent = qint64(sectors) * 100 / records;
        if (sectors > 20000)
            condition = QStringLiteral("Index is heavily used");
        else if (percent < 101 || records < 10001)
            condition = QStringLiteral("Index is in good condition");
        else
            condition = QStringLiteral("Index is overregistered");
    }
    return condition + QStringLiteral(". (") + QString::number(percent)
        + QStringLiteral("% of data file.)");
}

void FileInfoDialog::commentTextEdit()
{
    // Each click loads the stored comment again and so replaces what was typed but not confirmed.
    commentEdit->setPlainText(partialFile ? partialComment : model->databaseComment());
    // Enabling comes before setFocus, as a disabled widget cannot take the focus; it also tells
    // setComment to look at the text.
    commentEdit->setEnabled(true);
    commentEdit->setFocus();
}

// Runs on OK. An overlong comment leaves the dialog open with nothing written, not even the date
// option. A failed write is reported, but the dialog still closes.
void FileInfoDialog::setComment()
{
    QStringList failed;
    if (commentEdit->isEnabled()) {
        const QString text = commentEdit->toPlainText();
        // The data file's header and the partial file keep the same comment field: a longer
        // comment is given back to shorten, never cut where nobody sees it.
        const int capacity = PartialFile::CommentUnits - 1;
        if (text.size() > capacity) {
            QString message = tr("The comment has %1 characters; the file keeps at most %2. "
                                 "Please shorten it.");
            message.replace(QStringLiteral("%1"), QString::number(text.size()))
                .replace(QStringLiteral("%2"), QString::number(capacity));
            Messages::information(this, windowTitle(), message);
            commentEdit->setFocus();
            return;
        }
        if (partialFile) {
            if (text != partialComment) {
                // The member is set first because writePartialComment takes the text from it, and
                // comment() returns it even if the writing fails.
                partialComment = text;
                writePartialComment();
            }
        } else if (text != model->databaseComment()) {
            if (model->database()->setDatabaseComment(text) != 0)
                failed << tr("comment");
        }
    }
    // The box is disabled for a read-only data file, so no write is attempted there.
    if (autoUpdateBox->isEnabled() && autoUpdateBox->isChecked() != model->fileAutoDate()) {
        if (model->database()->setFileAutoDate(autoUpdateBox->isChecked()) != 0)
            failed << tr("automatic date option");
    }
    if (!failed.isEmpty()) {
        QString message = tr("The %1 could not be written to %2.");
        message.replace(QStringLiteral("%1"), failed.join(tr(" and ")));
        // The path is inserted last, so a "%1" within a file name is left as it is.
        message.replace(QStringLiteral("%2"), dataFilePath);
        Messages::warning(this, windowTitle(), message);
    }
    accept();
}

// The partial file takes the new comment with the list as shown; a file removed meanwhile
// is not made again.
void FileInfoDialog::writePartialComment()
{
    if (partialWriter) {
        partialWriter(partialComment);
        return;
    }
    QVector<short> positions;
    // Records are numbered from 1 in the order shown, and their physical numbers are collected in
    // that same order.
    for (int i = 1; i <= model->recordNumber(); ++i)
        positions << short(model->physicalNumber(i));
    QString base = strippedNode(dataFilePath);
    QString path = partialFilePath;
    // Nothing in the data file's folders is written through a symbolic link.
    const QString top = QFileInfo(dataFilePath).absolutePath();
    // The link test applies only when the partial file lies below the data file's folder;
    // elsewhere link stays empty and the writing goes on.
    const QString link
        = LinkFolders::isBelow(top, path) ? LinkFolders::symbolicLinkBelow(top, path) : QString();
    if (!link.isEmpty()) {
        Messages::warning(this, windowTitle(), LinkFolders::symbolicLinkRefusal(path, link));
        return;
    }
    if (SavePartialFileDialog::writePartialFile(
            base, path, partialComment, positions, true, OpenPartialFileDialog::setIdOf(model))
        == 0)
        return;
    QString message = tr("The partial file %1 could not be written.\n%2");
    message.replace(QStringLiteral("%1"), path)
        .replace(QStringLiteral("%2"), SavePartialFileDialog::lastError());
    // The window still takes the new comment: closing the partial file then finds the
    // file different and offers to write it again.
    Messages::warning(this, windowTitle(), message);
}

void FileInfoDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("fileinfodialog.htm"));
}
