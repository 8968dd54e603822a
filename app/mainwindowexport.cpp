// The Export command: the export dialog, the plug-in chooser, the file, and the writer.
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "exchangeoutput.h"
#include "getwritefiledialog.h"
#include "listformatdialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "plugin.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "targetfile.h"
#include "textoutput.h"
#include "transferformatdialog.h"
#include "transferoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace
{
const QString richTextType = QStringLiteral("Rich text file (*.rtf)");
// The pattern of the BibTeX plug-in's file type; bibtex cannot read UTF-16.
const QString bibtexType = QStringLiteral("(*.bib)");

QStringList textTypes()
{
    return { QStringLiteral("Text file (*.txt)"), richTextType,
        QStringLiteral("HTML text file (*.htm)") };
}

// The file types the write-file chooser offers for an export kind, and the one preselected.
QStringList exportTypes(int fileType, DataModel* model, const tagPlugin& plugin, int* preset)
{
    if (fileType == 0) {
        // An index 3 is left by a plug-in export's longer list.
        if (*preset < 0 || *preset > 2)
            *preset = 0;
        return textTypes();
    }
    *preset = 0;
    if (fileType == 1) {
        if (TransferFormatDialog::format(model)->itemSeparator == 3)
            return { QStringLiteral("CSV file (*.csv)"), QStringLiteral("Text file (*.txt)"),
                QStringLiteral("All files (*.*)") };
        return { QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)") };
    }
    QStringList types = plugin.setting.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (types.isEmpty())
        types = textTypes() << QStringLiteral("BibTeX database file (*.bib)");
    return types;
}

// The text-export output kind of a file type: 1 RTF, 2 HTML, 3 TeX, else plain text.
int textKind(int typeIndex)
{
    return typeIndex >= 1 && typeIndex <= 3 ? typeIndex : 0;
}

// The rows to write, as logical numbers, for the dialog's record choice.
QVector<short> exportRows(DataModel* model, int method, int current)
{
    QVector<short> rows;
    if (method == 0) {
        if (current >= 1 && current <= model->recordNumber())
            rows << short(current);
    } else if (method == 1) {
        rows = model->selectedRecords();
    } else {
        for (int row = 1; row <= model->recordNumber(); ++row)
            rows << short(row);
    }
    return rows;
}

} // namespace

void MainWindow::exportData()
{
    // The stored record lacks the edits the store refused: nothing is exported without them.
    if (!updateRecord())
        return;
    bringListUpToDate();
    // A record another window's pending change touches may read as neither version.
    const QString pending = model->pendingChangeRefusal();
    if (!pending.isEmpty()) {
        Messages::warning(this, tr("Data export"), pending);
        return;
    }
    const QScopedValueRollback<bool> hold(listHeld, true);
    const int current = listView->currentIndex().row() + 1;
    const QVector<int> choices = exportSetting(current);
    if (choices.size() < 4)
        return;
    const int fileType = choices.at(0);
    const bool toClipboard = choices.at(2) != 0;
    const bool richText = choices.at(3) != 0;
    const QString title = tr("Data export");

    tagPlugin plugin;
    if (fileType == 2) {
        plugin = selectPlugin(QStringLiteral("export"), 0);
        if (plugin.path.isEmpty())
            return;
    }

    const bool bibtex = fileType == 2 && plugin.setting.contains(bibtexType);
    QString fileName;
    QString shownName = QStringLiteral("clipboard");
    int kind = 0;
    int code = CodeUtf16;
    bool replacing = false;
    if (toClipboard) {
        kind = richText ? TextOutput::RichText : TextOutput::PlainText;
        code = richText ? CodeUtf8 : CodeUtf16;
    } else {
        const QString group = QStringLiteral("export");
        QString folder;
        int typeIndex = 0;
        {
            Settings settings;
            folder = settings.read(group, QStringLiteral("directory"), QString()).toString();
            typeIndex = settings.read(group, QStringLiteral("selectedFilter"), 0).toInt();
            code = settings.read(group, QStringLiteral("characterCode"), -1).toInt();
        }
        if (code < CodeAscii || code > CodeEucJp)
            code = bibtex ? CodeUtf8 : CodeUtf16;
        // bibtex reads no UTF-16: a BibTeX file starts from UTF-8 instead.
        if (bibtex && (code == CodeUtf16 || code == CodeUtf16Bom))
            code = CodeUtf8;
        QStringList types = exportTypes(fileType, model, plugin, &typeIndex);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QFileInfo(dataFilePath).absolutePath();
        QString caption = tr("Enter the export file name");
        GetWriteFileDialog chooser(folder, caption, types, typeIndex, code, this);
        chooser.setWritesIntoPipes(true);
        if (DialogRunner::exec(chooser) != QDialog::Accepted || chooser.fileName().isEmpty())
            return;
        typeIndex = chooser.fileType();
        code = chooser.characterCode();
        if (types.value(typeIndex).contains(bibtexType)
            && (code == CodeUtf16 || code == CodeUtf16Bom)) {
            Messages::warning(this, title,
                tr("BibTeX cannot read a file in UTF-16. Export it again in another character "
                   "code, such as UTF-8."));
            return;
        }
        fileName = chooser.fileName();
        shownName = fileName;
        // An old file is replaced only by a run that writes every record; a pipe or a
        // device is written into.
        const QFileInfo target(fileName);
        replacing = (target.exists() || target.isSymLink()) && !TargetFile::isWrittenInto(fileName);
        {
            Settings settings;
            settings.write(group, QStringLiteral("directory"), QFileInfo(fileName).absolutePath());
            settings.write(group, QStringLiteral("selectedFilter"), typeIndex);
            settings.write(group, QStringLiteral("characterCode"), code);
        }
        // RTF carries its own escapes for characters beyond its one-byte code.
        if (types.value(typeIndex) == richTextType)
            code = CodeAscii;
        kind = textKind(typeIndex);
    }

    const QVector<short> rows = exportRows(model, choices.at(1), current);
    if (rows.isEmpty()) {
        Messages::information(this, title, tr("There is no record to export."));
        return;
    }

    // Characters the file's code cannot hold go out as "?": counted as the writer encodes
    // them, after its own case, TeX letters and entities, and the user decides before the
    // file is put in place, as for transfer text. RTF lists write them as escapes.
    bool declined = false;
    const auto askAboutLost = [&](int records, int characters) {
        QString text = tr("%1 of the %2 records hold %3 characters that the character code "
                          "%4 cannot hold; they are written as \"?\".\nDo you want to "
                          "export them anyway?");
        text.replace(QStringLiteral("%1"), QString::number(records));
        text.replace(QStringLiteral("%2"), QString::number(rows.size()));
        text.replace(QStringLiteral("%3"), QString::number(characters));
        text.replace(QStringLiteral("%4"), getCodecNames().value(code));
        declined = Messages::question(this, title, text) != QMessageBox::Ok;
        return !declined;
    };

    int result = -1;
    QString cause;
    int skipped = 0;
    // The records left out, by name, where the writer tells them.
    QStringList leftOut;
    const auto rowNames = [&](const QVector<short>& someRows) {
        QStringList named;
        for (const short row : someRows) {
            const int id
                = row >= 1 && row <= model->recordNumber() ? model->physicalNumber(row) : 0;
            named << (id > 0
                    ? tr("record %1 (ID %2)").arg(QString::number(row), QString::number(id))
                    : tr("record %1").arg(row));
        }
        return named;
    };
    const auto nameRows
        = [&](const QVector<short>& leftOutRows) { leftOut << rowNames(leftOutRows); };
    // What the plug-in or the list changed so that its output can be read, told with the
    // outcome.
    QString changedText;
    // Physical rows (a transfer run that writes deleted records) are named by their IDs.
    const auto nameChanged = [&](const QList<QPair<QString, QVector<short>>>& changed,
                                 bool physical = false) {
        for (const auto& [note, noteRows] : changed) {
            QStringList named;
            if (physical) {
                for (const short row : noteRows)
                    named << tr("ID %1").arg(row);
            } else {
                named = rowNames(noteRows);
            }
            QString list = named.mid(0, 10).join(QStringLiteral(", "));
            if (named.size() > 10)
                list += QLatin1Char(' ') + tr("and %1 more").arg(named.size() - 10);
            QString line = tr("In %1: %2.");
            // The note goes in last, so that nothing in it is taken for a placeholder.
            line.replace(QStringLiteral("%1"), list);
            line.replace(QStringLiteral("%2"), note);
            changedText += QLatin1Char('\n') + line;
        }
    };
    bool cancelled = false;
    // A transfer run to a new file keeps the records before the first unreadable one.
    bool partialTransfer = false;
    if (fileType == 0) {
        TextOutput output(model, code, this);
        output.startList(ListFormatDialog::outputFormat(), 0, RichTextFontDialog::fontSize());
        output.setLostCharacterQuestion(askAboutLost);
        result = output.output(fileName, rows, kind);
        cause = output.errorString();
        if (cause.isEmpty())
            cause = tr("the records could not all be written");
        nameRows(output.leftOutRows());
        nameChanged(output.changedRecords());
        skipped = int(leftOut.size());
    } else if (fileType == 1) {
        if (code < CodeUtf8 || code > CodeUtf16Bom) {
            const auto answer = Messages::question(this, tr("Exporting transfer file"),
                tr("Unicode is not used for export.  This may potentially cause loss of "
                   "some data!\nDo you want to change?"),
                QMessageBox::Ok | QMessageBox::No | QMessageBox::Abort, QMessageBox::No);
            if (answer == QMessageBox::Ok)
                code = CodeUtf16;
            else if (answer != QMessageBox::No)
                return;
        }
        // The clipboard's first line names the set, as the record list's own does.
        QString setName = strippedNode(dataFilePath);
        TransferOutput output(model, setName, fileName, this);
        output.setLostCharacterQuestion(askAboutLost);
        result = output.output(rows, code);
        cause = output.errorString();
        cancelled = output.stopped();
        // With deleted records written, the rows are physical numbers.
        if (TransferFormatDialog::format(model)->exportDeleted) {
            for (const short row : output.leftOutRows())
                leftOut << tr("ID %1").arg(row);
            nameChanged(output.changedRecords(), true);
        } else {
            nameRows(output.leftOutRows());
            nameChanged(output.changedRecords());
        }
        partialTransfer = !replacing && !fileName.isEmpty() && !leftOut.isEmpty();
    } else {
        ExchangeOutput output(model, this);
        output.setLostCharacterQuestion(askAboutLost);
        result = output.output(fileName, plugin, rows, code);
        cause = output.errorString();
        skipped = output.skippedRecords();
        nameRows(output.leftOutRows());
        nameChanged(output.changedRecords());
        cancelled = output.failure() == ExchangeOutput::Cancelled
            || output.failure() == ExchangeOutput::OptionsCancelled;
    }

    // Made while another window changed the data file: the user hears of it with the outcome.
    const QString outOfDate = outOfDateOutputText();
    const auto withOutOfDate = [&outOfDate, &changedText](QString text) {
        text += changedText;
        if (!outOfDate.isEmpty())
            text += QLatin1Char('\n') + outOfDate;
        return text;
    };
    // A few names: a box naming thousands of records would not fit on the screen.
    const int named = 10;
    QString names = leftOut.mid(0, named).join(QStringLiteral(", "));
    if (leftOut.size() > named)
        names += QLatin1Char(' ') + tr("and %1 more").arg(leftOut.size() - named);
    if (result > 0 && skipped == 0) {
        Messages::information(this, title,
            withOutOfDate(tr("%1 records have been exported successfully to %2.")
                              .arg(QString::number(result), shownName)));
    } else if (result > 0) {
        // Not a success: say what was written and what was left out.
        QString text
            = tr("%1 of %2 records have been exported to %3.")
                  .arg(QString::number(result), QString::number(result + skipped), shownName)
            + QLatin1Char('\n');
        if (leftOut.isEmpty())
            text += tr("%1 records could not be read and were left out.").arg(skipped);
        else
            text += tr("%1 records could not be read and were left out: %2.")
                        .arg(QString::number(skipped), names);
        Messages::warning(this, title, withOutOfDate(text));
    } else if (result == 0 && skipped > 0) {
        Messages::warning(this, title,
            tr("Nothing has been exported to %1: none of the %2 records could be read.")
                .arg(shownName, QString::number(skipped)));
    } else if (result < 0 && !cancelled && !declined) {
        if (!leftOut.isEmpty())
            cause = tr("%1 of %2 records could not be read: %3")
                        .arg(QString::number(leftOut.size()), QString::number(rows.size()), names);
        else if (skipped > 0)
            cause = tr("%1 of %2 records could not be read")
                        .arg(QString::number(skipped), QString::number(rows.size()));
        QString text = tr("The export to %1 failed: %2.").arg(shownName, cause);
        if (replacing)
            text += QLatin1Char('\n') + tr("Nothing was replaced: %1 is as it was.").arg(fileName);
        else if (partialTransfer)
            text += QLatin1Char('\n')
                + tr("%1 holds only the records before the first that could not be read.")
                      .arg(fileName);
        Messages::warning(this, title, text);
    }
}
