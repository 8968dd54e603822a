#include "characters.h"
#include "datamodel.h"
#include "makerefrun.h"
#include "makereftext.h"
#include "messages.h"
#include "opennotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace
{

using MakeRefText::tr;

QString filled(QString text, const QString& value)
{
    return text.replace(QLatin1String("%1"), value);
}

// The data file of the name directly inside the folder: the exact name, else the one
// file whose name differs from it only in letter case.
// A file of the folder; a symbolic link counts only when it leads to a file inside it.
bool insideFolder(const QFileInfo& file, const QString& folder)
{
    if (!file.isFile())
        return false;
    if (!file.isSymLink())
        return true;
    const QString target = file.canonicalFilePath();
    const QString scope = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty() && !scope.isEmpty() && target.startsWith(scope + QLatin1Char('/'));
}

QString dataFileIn(const QString& folder, const QString& fileName)
{
    const QString exact = combineFileName(folder, fileName, QString());
    if (insideFolder(QFileInfo(exact), folder))
        return exact;
    QString hit;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (file.fileName().compare(fileName, Qt::CaseInsensitive) != 0
            || !insideFolder(file, folder))
            continue;
        if (!hit.isEmpty())
            return QString();
        hit = file.filePath();
    }
    return hit;
}

// Visible sub-folders that are folders of their own, not links to folders elsewhere.
QFileInfoList subFolders(const QString& folder)
{
    QFileInfoList result;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink())
            result << entry;
    }
    return result;
}

} // namespace

QString MakeRefRun::findFile(const QString& folder, const QString& name)
{
    // A name from a manuscript names a data file, never a path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString fileName = name + QStringLiteral(".ref");
    const QString direct = dataFileIn(folder, fileName);
    if (!direct.isEmpty())
        return direct;

    QStringList hits;
    QStringList scopes { folder };
    QDir parent(folder);
    if (parent.cdUp() && QFileInfo(parent.path()) != QFileInfo(folder))
        scopes << parent.path();
    for (const QString& scope : scopes) {
        for (const QFileInfo& sub : subFolders(scope)) {
            const QString hit = dataFileIn(sub.filePath(), fileName);
            if (!hit.isEmpty() && !hits.contains(hit))
                hits << hit;
        }
    }
    return hits.size() == 1 ? hits.first() : QString();
}

DataModel* MakeRefRun::prepareModel(const QString& name)
{
    const QString title = tr("Opening data files");
    const QString folder = model ? strippedPath(model->databaseFileName()) : QString();
    const QString path = findFile(folder, name);
    if (path.isEmpty()) {
        Messages::information(parentWidget, title,
            filled(tr("Data file [%1] does not exist within the scope."), name));
        return nullptr;
    }
    auto* opened = new DataModel(parentWidget);
    opened->setDatabaseFileNames(path);
    // Only read: a cited data file is never written.
    const int result = opened->openDatabase(QIODevice::ReadOnly);
    if (result != 0) {
        // Which file and why: gone since it was found, not readable, no data file.
        const bool gone = result == -1 && !QFileInfo::exists(path);
        Messages::information(parentWidget, title,
            gone ? filled(tr("Data file [%1] does not exist."), path)
                 : OpenNotes::openFailure(path, result, false));
        delete opened;
        return nullptr;
    }
    // What the opening found is told before any citation is resolved; a file whose change
    // is not over would be cited half written.
    if (!OpenNotes::tellReader(parentWidget, title, *opened->database(), path,
            filled(tr("The reference list is not made: citations of %1 would be wrong."),
                QFileInfo(path).fileName()))) {
        opened->closeDatabase();
        delete opened;
        return nullptr;
    }
    opened->initializeDatabase();
    opened->setRecordAlignment();
    return opened;
}

QVector<DataModel*> MakeRefRun::setDataModels()
{
    QVector<DataModel*> models { model };
    for (int i = 1; i < dataFileNames.size(); ++i) {
        DataModel* opened = prepareModel(dataFileNames.at(i));
        if (!opened) {
            for (int k = 1; k < models.size(); ++k)
                delete models.at(k);
            return {};
        }
        models << opened;
    }
    return models;
}

bool MakeRefRun::checkRecordPositions(QVector<tagRecordPosition> marks)
{
    recordPositions.clear();
    int n = 0;
    // Checked in place: the marks are not held twice.
    for (tagRecordPosition& mark : marks) {
        ++n;
        DataModel* cited = dataModels.value(mark.fileIndex);
        const QString title
            = filled(tr("Verifying record number in file %1"), dataFileNames.value(mark.fileIndex));
        const int total = cited ? cited->totalPhysicalRecordNumber() : 0;
        if (mark.recordNumber > total) {
            const auto answer = Messages::question(dialogWidget ? dialogWidget : parentWidget,
                title, tr("Record number is above the total record number."),
                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort);
            writeLog(title + QStringLiteral(": ") + mark.markText + QStringLiteral(": ")
                + tr("Record number is above the total record number."));
            if (answer != QMessageBox::Ok) {
                recordPositions.clear();
                return false;
            }
            mark.recordNumber = -3;
        } else if (mark.recordNumber == -1) {
            const QString text
                = filled(tr("Citation number = %1 is not defined."), QString::number(n));
            Messages::information(parentWidget, title, text);
            writeLog(text);
        } else if (mark.recordNumber == 0) {
            // A mark that names no record is never replaced silently.
            const QString text = filled(tr("Citation %1 names no record number."), mark.markText);
            Messages::information(parentWidget, title, text);
            writeLog(text);
        } else if (mark.recordNumber > 0 && cited->logicalNumber(mark.recordNumber) <= 0) {
            const QString text = filled(
                tr("Record id = %1 is deleted from the file."), QString::number(mark.recordNumber));
            Messages::information(parentWidget, title, text);
            writeLog(text);
            mark.recordNumber = -2;
        }
    }
    recordPositions = std::move(marks);
    return true;
}

QString MakeRefRun::setExceptionMessage(int code)
{
    if (code == -1)
        return QStringLiteral("[unknown record]");
    if (code == -2)
        return QStringLiteral("[record deleted]");
    return QStringLiteral("[record out of range]");
}

void MakeRefRun::releaseModels()
{
    for (int i = 1; i < dataModels.size(); ++i)
        delete dataModels.at(i);
    if (dataModels.size() > 1)
        dataModels.resize(1);
}
