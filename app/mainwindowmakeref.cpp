// The reference-list command and the commands that write citation marks to the clipboard.
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "getreadfiledialog.h"
#include "listformatdialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "makerefcommand.h"
#include "makerefdialog.h"
#include "makerefexecutedialog.h"
#include "messages.h"
#include "settings.h"
#include "writenumberformatdialog.h"

#include <QFileInfo>

namespace
{
// getMakeRefFile reads and writes its remembered choices under this one group; the two sides must
// agree or the choices are lost.
const QString makeRefGroup = QStringLiteral("makeRef");
}

// Goes by the last suffix in any case: "paper.v2.RTF" gives 1. A missing or unknown suffix counts
// as plain text, 0. The numbers match the positions of the chooser's first four filters.
int makeRefKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf"))
        return 1;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return 2;
    if (suffix == QLatin1String("tex"))
        return 3;
    return 0;
}

bool runMakeRefExecution(DataModel* model, QString& manuscriptPath, int kind, int codecIndex,
    bool listNumbered, QString& repeatedFormat, const QVector<bool>& options, QWidget* parent)
{
    MakeRefExecuteDialog dialog(model, manuscriptPath, kind, codecIndex, listNumbered, parent);
    dialog.setOptions(repeatedFormat, options);
    return DialogRunner::exec(dialog) == QDialog::Accepted;
}

// An empty vector means the dialog was cancelled; makeRef stops on it.
QVector<bool> MainWindow::setMakeRef()
{
    MakeRefDialog dialog(settingsFolder, this);
    // Rows count from 0 and records from 1, so row 0 is passed as record 1.
    dialog.startMakeRef(model, listView->currentIndex().row() + 1);
    return DialogRunner::exec(dialog) == QDialog::Accepted ? dialog.options() : QVector<bool>();
}

// Returns an empty path on cancelling, with the two outputs and the stored settings left as they
// were.
QString MainWindow::getMakeRefFile(int* kind, int* codecIndex)
{
    QString folder;
    int filterIndex = 0;
    int code = CodeShiftJis;
    {
        Settings settings;
        folder = settings.read(makeRefGroup, QStringLiteral("directory"), QString()).toString();
        filterIndex = settings.read(makeRefGroup, QStringLiteral("selectedFilter"), 0).toInt();
        code = settings.read(makeRefGroup, QStringLiteral("characterCode"), CodeShiftJis).toInt();
    }
    // The remembered folder may have been removed since; the data file's folder takes its place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(dataFilePath).absolutePath();
    QString caption = tr("Enter the manuscript file name to make citations.");
    // In the order of the manuscript kinds, which the stored choice counts by.
    QStringList types = { QStringLiteral("Text file (*.txt)"),
        QStringLiteral("Rich text file (*.rtf)"), QStringLiteral("HTML text file (*.htm *.html)"),
        QStringLiteral("TeX source file (*.tex)"), QStringLiteral("All files (*)") };
    GetReadFileDialog chooser(folder, caption, types, filterIndex, code, this);
    if (DialogRunner::exec(chooser) != QDialog::Accepted || chooser.fileName().isEmpty())
        return QString();
    const QString path = chooser.fileName();
    const int chosenCode = chooser.characterCode();
    *kind = makeRefKind(path);
    // RTF keeps its own escapes; the user's code stays the default for the next time.
    *codecIndex = *kind == 1 ? int(CodeShiftJis) : chosenCode;
    Settings settings;
    settings.write(makeRefGroup, QStringLiteral("directory"), QFileInfo(path).absolutePath());
    settings.write(makeRefGroup, QStringLiteral("characterCode"), chosenCode);
    // The kind is stored, not the filter the user picked: "notes.tex" chosen under "All files"
    // stores 3, so the TeX filter comes up next time. A file of unknown suffix brings back the
    // text filter, 0.
    settings.write(makeRefGroup, QStringLiteral("selectedFilter"), *kind);
    return path;
}

// Asks for the options first, then for the manuscript, and runs the execution dialog with both.
// Cancelling either of the first two ends the command before the manuscript is handed on.
void MainWindow::makeRef()
{
    if (!recordReadable())
        return;
    QVector<bool> options = setMakeRef();
    if (options.isEmpty())
        return;
    int kind = 0;
    int codecIndex = 0;
    QString path = getMakeRefFile(&kind, &codecIndex);
    if (path.isEmpty())
        return;
    const bool listNumbered = ListFormatDialog::listFormat()->numberFormat > 0;
    QString repeatedFormat = MakeRefDialog::formatForRepeatedCitation();
    // Success is reported just for an accepted dialog; otherwise nothing is added here.
    if (runMakeRefExecution(
            model, path, kind, codecIndex, listNumbered, repeatedFormat, options, this))
        Messages::information(this, tr("Making up references."),
            tr("The manuscript has been successfully prepared and saved."));
}

void MainWindow::writeNumber()
{
    const QModelIndex index = listView->currentIndex();
    // The list can have a row past the stored records: with 10 records, rows 0 to 9 pass and row
    // 10 is refused.
    if (!index.isValid() || index.row() >= model->recordNumber()) {
        Messages::information(this, tr("Error in exporting record number!"),
            tr("Current record has not been written to clipboard!"));
        return;
    }
    QString base = strippedNode(dataFilePath);
    WriteNumberFormatDialog::writeNumber(model, base, index.row() + 1);
    if (selectWhenWritten)
        select();
}

// Unlike writeNumber, this hands over the whole selection without checking the current row, and
// leaves the selection alone.
void MainWindow::writeSelNumbers()
{
    QString base = strippedNode(dataFilePath);
    WriteNumberFormatDialog::writeNumbers(model, base, model->selectedRecords());
}
