// The record editor's add-in commands: update the record from the outside database, and
// show its page there.
#include "addin.h"
#include "datamodel.h"
#include "identifiers.h"
#include "mainwindow.h"
#include "messages.h"
#include "plugin.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "recordview.h"
#include "settings.h"
#include "sourceparser.h"
#include "texttags.h"

#include <QFileInfo>
#include <algorithm>

namespace
{
// The query the add-ins search with: year, UID, journal, volume and page from the
// editor's Source, Year, UID and group code.
bool addinQuery(RecordView* view, DataModel* model, tagDataItems* record)
{
    if (!view)
        return false;
    const QStringList values = view->prepareAddinUpdate();
    if (values.size() != 4)
        return false;
    model->clearItems(record, 0);
    const QString& source = values.at(0);
    const QChar group = values.at(3).size() > 1 ? values.at(3).at(1) : QChar();
    record->item[4] = values.at(1);
    record->item[12] = values.at(2);
    for (int item : { 18, 19, 21 })
        record->item[item] = getNameVolPage(source, item, group);
    return true;
}

// The add-in of the function, checked again as a plug-in of the add-in folder; when it is
// refused, refusal names it and says why.
AddinInterface* loadAddin(PluginLoader& loader, const QString& function, QString* refusal)
{
    const tagAddin addin = Addin::addinRecord(function);
    if (addin.path.isEmpty()) {
        *refusal = MainWindow::tr("No add-in is registered for this command.");
        return nullptr;
    }
    QString problem;
    if (!PluginAccess::open(
            loader, QStringLiteral("addin"), addin.path, nullptr, nullptr, nullptr, &problem)) {
        *refusal = PluginAccess::refusal(addin.path, problem);
        return nullptr;
    }
    return static_cast<AddinInterface*>(
        PluginAccess::kindInterface(loader.instance(), QStringLiteral("addin")));
}

// The identifiers of a MEDLINE answer: the PMID of its first record and those of all its
// records, and the DOIs its "LID" and "AID" lines name.
struct AnswerIds {
    QString pmid;
    QStringList pmids; // every PMID the answer names, each once
    QStringList dois;
    bool tagged = false; // the answer is written in MEDLINE's tagged lines
};

AnswerIds answerIds(const QString& text)
{
    AnswerIds ids;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QString tag = line.left(4).trimmed();
        const QString value = line.mid(6).trimmed();
        if (line.mid(4, 1) == QLatin1String("-") && !tag.isEmpty()
            && std::all_of(tag.begin(), tag.end(),
                [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }))
            ids.tagged = true;
        // The reader passes over a record that holds nothing but its PMID, so the record
        // it takes may be any of them.
        if (tag == QLatin1String("PMID") && line.mid(4, 1) == QLatin1String("-")) {
            const QString value = identifierAsRead(line.mid(6));
            if (ids.pmids.isEmpty())
                ids.pmid = value;
            if (!ids.pmids.contains(value))
                ids.pmids << value;
        } else if ((tag == QLatin1String("LID") || tag == QLatin1String("AID"))
            && value.endsWith(QLatin1String("[doi]"))) {
            const QString doi = comparableDoi(value.chopped(5).trimmed());
            if (!doi.isEmpty())
                ids.dois << doi;
        }
    }
    return ids;
}

// Whether the answer is for the paper asked for: a DOI asked for is among the answer's
// DOIs, any other UID is the answer's PMID. An answer of several papers is for none.
bool answersAsked(const AnswerIds& ids, const QString& asked)
{
    if (ids.pmids.size() > 1)
        return false;
    const QString doi = comparableDoi(asked);
    if (!doi.isEmpty())
        return ids.dois.contains(doi);
    return identifierAsRead(ids.pmid) == identifierAsRead(asked);
}
} // namespace

void MainWindow::addinUpdate()
{
    tagDataItems query;
    if (!addinQuery(recordView, model, &query))
        return;
    const QVector<bool> options = addinStartUpdate();
    if (options.isEmpty())
        return;
    QString text = addinReadUpdate(&query, options.value(0));
    const QString asked = options.value(0) ? query.item[12].trimmed() : QString();
    if (!text.isEmpty())
        addinSetUpdate(text, options, asked);
}

QString MainWindow::addinReadUpdate(tagDataItems* record, bool useUID)
{
    // The loader is dropped without unloading: the update add-in stays in memory, and
    // later updates reach the same object.
    PluginLoader loader;
    QString refusal;
    AddinInterface* addin = loadAddin(loader, QStringLiteral("update"), &refusal);
    if (!addin) {
        Messages::information(this, tr("Updating current record by retrieving database."), refusal);
        return QString();
    }
    QString host;
    int port = 0;
    QString user;
    QString password;
    {
        const QString group = QStringLiteral("network");
        Settings settings;
        host = settings.read(group, QStringLiteral("proxy"), QString()).toString();
        port = settings.read(group, QStringLiteral("port"), 0).toInt();
        user = settings.read(group, QStringLiteral("user"), QString()).toString();
        if (!user.isEmpty())
            password = settings.read(group, QStringLiteral("password"), QString()).toString();
    }
    if (!host.isEmpty())
        addin->setProxy(host, port, user, user.isEmpty() ? QString() : password);
    const int found = addin->start(record, useUID, this);
    if (found == 0) {
        Messages::information(this, tr("Updating current record by retrieving database."),
            tr("No corresponding record found in the database."));
        return QString();
    }
    if (found > 1) {
        // Taking one of them would be a guess.
        Messages::information(this, tr("Updating current record by retrieving database."),
            tr("The database holds %1 records that match this record's journal, volume and "
               "page (or UID); it was not updated. Nothing was changed.\nEnter the record's "
               "UID (PMID) and update by UID to choose the one that is meant.")
                .arg(found));
        return QString();
    }
    return found == 1 ? addin->reply(nullptr) : QString();
}

void MainWindow::addinSetUpdate(QString& text, QVector<bool> options, const QString& asked)
{
    const tagAddin addin = Addin::addinRecord(QStringLiteral("update"));
    tagPlugin plugin;
    QString refusal;
    plugin.path = PluginAccess::readerPath(addin.setting, QFileInfo(addin.path).suffix(), &refusal);
    plugin.showOption = options.value(5);
    tagDataItems record;
    model->clearItems(&record, 0);
    int answer = -2;
    {
        // Dropping the source unloads the reader.
        PluginImport source(model, &plugin, this);
        if (refusal.isEmpty())
            refusal = source.failureDetail();
        // The reader learns the user's field separators, as in an import run.
        QString dataFile = dataFilePath;
        QString folder = settingsFolder;
        source.prepare(dataFile, folder);
        answer = source.startImport(text, &record);
    }
    const QString title = tr("Updating the current record.");
    if (answer == -2) {
        Messages::information(this, title,
            refusal.isEmpty() ? tr("Updating failure (Plugin is not installed properly.")
                              : refusal + QLatin1Char('\n') + tr("Nothing was changed."));
        return;
    }
    if (answer < 0) {
        Messages::information(this, title, tr("Updating falure"));
        return;
    }
    if (!(answer & 1)) {
        Messages::information(this, title,
            tr("The database's answer holds no record that could be read (an error page or "
               "an empty answer). Nothing was changed."));
        return;
    }
    AnswerIds ids = answerIds(text);
    if (ids.pmid.isEmpty())
        ids.pmid = record.item[12].trimmed();
    if (!comparableDoi(record.item[12]).isEmpty())
        ids.dois << comparableDoi(record.item[12]);
    // An answer that names another identifier is for another paper; a MEDLINE answer that
    // names none cannot be shown to be the paper asked for: both are taken only at the
    // user's word. An answer in another add-in's form that names none cannot be told apart.
    const bool named = !ids.pmid.isEmpty() || !ids.dois.isEmpty() || ids.tagged;
    if (!asked.isEmpty() && named) {
        if (!answersAsked(ids, asked)) {
            const QString answered = ids.pmids.size() > 1 ? ids.pmids.join(QStringLiteral(", "))
                : !comparableDoi(asked).isEmpty() && !ids.dois.isEmpty()
                ? ids.dois.join(QStringLiteral(", "))
                : ids.pmid;
            const QString paper = record.item[2].isEmpty()
                ? QString()
                : QStringLiteral("\n\n") + shownItemText(cutItemText(record.item[2], 300));
            const QString lead = answered.isEmpty()
                ? tr("The database's answer does not name the record asked for:")
                : tr("The database answered with another record than the one asked for:");
            if (Messages::question(this, title,
                    lead
                        + tr("\nasked for UID %1, the answer is %2.%3\n\nTake the other "
                             "record's data into the editor?")
                              .arg(asked,
                                  answered.isEmpty() ? tr("a record without a PMID")
                                                     : tr("UID %1").arg(answered),
                                  paper))
                != QMessageBox::Ok)
                return;
        }
    }
    if (recordView)
        recordView->setAddinUpdate(&record, options, model->fileAutoDate());
}

void MainWindow::addinShow()
{
    tagDataItems query;
    if (!addinQuery(recordView, model, &query))
        return;
    PluginLoader loader;
    QString refusal;
    AddinInterface* addin = loadAddin(loader, QStringLiteral("show"), &refusal);
    if (!addin) {
        Messages::information(this, tr("Showing the record in the database"), refusal);
        return;
    }
    addin->start(&query, model->useUID(), this);
    loader.unload();
}
