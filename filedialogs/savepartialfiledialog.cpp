/*
 * Writes the positions of the selected records, with a comment, to a partial file and can then
 * load the same list into the model. preparePartialFile must come before save, which hands the
 * work to the static writePartialFile; moveToPartialFile follows and uses what that write left
 * behind. The outcome sits in variables at file level, not in the dialog, so it outlives the
 * dialog and is shared with callers that use the writer directly. Each new write replaces the
 * outcome of the one before.
 */
#include "savepartialfiledialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "partialfile.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Set by save before it writes, so the comment is there after a failed write too.
QString commentString;
bool toPartialFile = false;
// The list of the last successful write. It is emptied when a new write begins, when
// moveToPartialFile has used it, or when save finds nothing selected.
QVector<short> posSequence;
QString writeError;
// Unlike posSequence, this is left alone by moveToPartialFile.
QByteArray bytesWritten;
} // namespace

void Ui_SavePartialFileDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    label_2 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumWidth(320);
    label_2->setBuddy(directoryEdit);
    label_3 = plainLabel(dialog);
    fileNameEdit = new QLineEdit(dialog);
    fileNameEdit->setReadOnly(true);
    label_3->setBuddy(fileNameEdit);
    label_5 = plainLabel(dialog);
    recordNumberEdit = new QLineEdit(dialog);
    recordNumberEdit->setReadOnly(true);
    recordNumberEdit->setFixedWidth(50);
    label_6 = plainLabel(dialog);
    label_4 = new QLabel(dialog);
    label_4->setTextFormat(Qt::RichText); // the program's own text, bold
    commentEdit = new QLineEdit(dialog);
    // The box takes no more than the file's comment field keeps.
    commentEdit->setMaxLength(PartialFile::CommentUnits - 1);
    toPartialFileBox = new QCheckBox(dialog);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* grid = new QGridLayout;
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(directoryEdit, 0, 1);
    grid->addWidget(label_3, 1, 0);
    grid->addWidget(fileNameEdit, 1, 1);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(label_5);
    countRow->addWidget(recordNumberEdit);
    countRow->addWidget(label_6);
    countRow->addStretch(1);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addLayout(grid);
    layout->addLayout(countRow);
    layout->addWidget(label_4);
    layout->addWidget(commentEdit);
    layout->addWidget(toPartialFileBox);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_SavePartialFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Save as a partila file"));
    label->setText(QDialog::tr("Save selected records as a partial file to the current data file"));
    label_2->setText(QDialog::tr("&Directory of partial file"));
    label_3->setText(QDialog::tr("&Name of partial file"));
    label_5->setText(QDialog::tr("&Record number "));
    label_6->setText(QDialog::tr("records"));
    label_4->setText(QDialog::tr("<b>Enter comment to this partial file</b>"));
    toPartialFileBox->setText(QDialog::tr("&Move to this partial file after this"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

SavePartialFileDialog::SavePartialFileDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(okButton, &QPushButton::clicked, this, &SavePartialFileDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &SavePartialFileDialog::help);
}

// Stores what save needs later; the model is only pointed to, so it must still exist then. The
// name shown loses its last suffix alone: "a.b.ext" appears as "a.b".
void SavePartialFileDialog::preparePartialFile(
    DataModel* recordModel, QString& folder, QString& base, QString& path)
{
    model = recordModel;
    baseName = base;
    partialPath = path;
    directoryEdit->setText(folder);
    fileNameEdit->setText(QFileInfo(path).completeBaseName());
    recordNumberEdit->setText(QString::number(model->selectedNumber()));
}

void SavePartialFileDialog::save()
{
    // The box's limit may have kept the first half of a pair alone.
    commentString = commentEdit->text();
    // This happens when a character of two units starts at the last unit the box allows. Its lone
    // first half is not a valid character, so it is dropped.
    if (!commentString.isEmpty() && commentString.back().isHighSurrogate())
        commentString.chop(1);
    toPartialFile = toPartialFileBox->isChecked();
    // Read afresh here, so the list can differ from the count shown when the dialog was prepared.
    // Without a model it is empty and nothing is written.
    const QVector<short> positions = model != nullptr ? model->selectedIDs() : QVector<short>();
    if (positions.isEmpty()) {
        // Nothing selected any more: nothing is written, and no earlier list is shown.
        posSequence.clear();
    } else if (writePartialFile(baseName, partialPath, commentString, positions, false,
                   OpenPartialFileDialog::setIdOf(model))
        != 0) {
        QString text = tr("The partial file %1 could not be written.\n%2");
        text.replace(QStringLiteral("%1"), partialPath).replace(QStringLiteral("%2"), writeError);
        Messages::warning(this, tr("Saving selected records as a partial file"), text);
    }
    // The dialog is accepted after a failed write as well. posSequence is empty in that case, so
    // moveToPartialFile leaves the model as it was.
    accept();
}

QString SavePartialFileDialog::comment()
{
    return commentString;
}

// Does nothing unless the box was ticked at the last save and a written list is waiting.
int SavePartialFileDialog::moveToPartialFile(DataModel* recordModel)
{
    if (!toPartialFile)
        return 0;
    const int n = int(posSequence.size());
    if (n == 0)
        return 0;
    recordModel->clearDatabase();
    recordModel->setSelectionDisplay(false);
    recordModel->setRecordNumber(n);
    recordModel->setSelectedNumber(0);
    // Rows count from 1 and the vector from 0: positions 7 and 3 become row 1 at 7 and row 2 at 3,
    // which keeps the order of selection.
    for (int i = 1; i <= n; ++i)
        recordModel->setRecordLocation(i, posSequence.at(i - 1));
    recordModel->setRecordAlignment();
    // The list is used up, so a second call returns 0 and does not replace the model's list again.
    posSequence.clear();
    return recordModel->recordNumber();
}

int SavePartialFileDialog::writePartialFile(QString& baseName, QString& path, QString& comment,
    QVector<short> positions, bool mustExist, const QByteArray& setId)
{
    // Refused before anything is cleared, so the positions and bytes of an earlier write survive
    // this failure.
    if (positions.isEmpty()) {
        writeError = tr("There are no records to write.");
        return -1;
    }
    // Cleared before the attempt, so that after a failed write neither the old list nor the old
    // bytes can pass for the new result.
    posSequence.clear();
    bytesWritten.clear();
    const QByteArray bytes = PartialFile::encode(baseName, comment, positions, setId);
    // On failure the reason comes back through writeError, which lastError hands out.
    if (PartialFile::write(path, bytes, mustExist, &writeError) != 0)
        return -1;
    writeError.clear();
    posSequence = positions;
    bytesWritten = bytes;
    return 0;
}

QByteArray SavePartialFileDialog::writtenBytes()
{
    return bytesWritten;
}

QString SavePartialFileDialog::lastError()
{
    return writeError;
}

// Empty once moveToPartialFile has loaded the list, so a caller that needs the positions must
// fetch them before that.
QVector<short> SavePartialFileDialog::writtenPositions()
{
    return posSequence;
}

void SavePartialFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("savepartialfiledialog.htm"));
}
