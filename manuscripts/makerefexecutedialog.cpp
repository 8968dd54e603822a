#include "makerefexecutedialog.h"

#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "writetarget.h"

#include <QDir>
#include <QFileInfo>

MakeRefExecuteDialog::MakeRefExecuteDialog(DataModel* model, QString& manuscriptPath,
    int manuscriptKind, int codecIndex, bool listNumbered, QWidget* parent)
    : QDialog(parent)
    , state(model, manuscriptKind, codecIndex)
{
    setupUi(this);
    state.listNumbered = listNumbered;
    state.parentWidget = parent;
    state.dialogWidget = this;
    state.progressBar = progressBar;
    state.taskLabel = taskLabel;
    state.setManuscript(manuscriptPath);

    formatEdit->setText(Settings()
                            .read(QStringLiteral("format"), QStringLiteral("title"),
                                QStringLiteral("default format"))
                            .toString());
    directoryEdit->setText(state.manuscriptFolder);
    sourceEdit->setText(state.sourceName);
    resultEdit->setText(state.targetName);
    theBibliographyBox->setChecked(MakeRefRun::theBibliographyOutput);
    theBibliographyBox->setVisible(manuscriptKind == MakeRefRun::TeX);
    progressBar->hide();
    taskLabel->hide();

    connect(okButton, &QPushButton::clicked, this, &MakeRefExecuteDialog::startMakeRef);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &MakeRefExecuteDialog::help);
}

MakeRefExecuteDialog::~MakeRefExecuteDialog() = default;

void MakeRefExecuteDialog::setOptions(QString& repeatedFormat, QVector<bool> options)
{
    options.resize(5);
    state.repeatedFormat = repeatedFormat;
    state.sorting = options.at(0);
    state.citationByNumber = options.at(1);
    state.listWithNumber = options.at(2);
    state.groupCitation = options.at(3);
    state.repeatedCitation = options.at(4) || state.groupCitation;
    // Group headings stand before their groups only in the order of citation.
    if (state.groupCitation)
        state.sorting = false;
    state.invalidForSortCount = 0;
}

int MakeRefExecuteDialog::executeMakeRef()
{
    return state.executeMakeRef();
}

int MakeRefExecuteDialog::execute1()
{
    return state.execute1();
}

int MakeRefExecuteDialog::execute2()
{
    return state.execute2();
}

int MakeRefExecuteDialog::execute3()
{
    return state.execute3();
}

void MakeRefExecuteDialog::releaseModels()
{
    state.releaseModels();
}

void MakeRefExecuteDialog::writeLog(QString text)
{
    state.writeLog(text);
}

void MakeRefExecuteDialog::startMakeRef()
{
    MakeRefRun::theBibliographyOutput = theBibliographyBox->isChecked();
    const QString title = tr("Making up references.");
    const QString result = state.resultPath();
    const QFileInfo resultInfo(result);
    if (resultInfo.exists()) {
        if (resultInfo.canonicalFilePath() == QFileInfo(state.manuscriptPath).canonicalFilePath()) {
            Messages::warning(this, title,
                tr("%1 is the manuscript itself and is not written.")
                    .replace(QLatin1String("%1"), QDir::toNativeSeparators(result)));
            reject();
            return;
        }
    }
    // A result that is a pipe or a device is written into only when the user says so, as
    // every output the user names; a socket or a folder is refused, named.
    bool into = false;
    const QString special = WriteTarget::specialText(result, WriteTarget::WritesInto, &into);
    if (!special.isEmpty() && !into) {
        Messages::warning(this, title, special);
        reject();
        return;
    }
    if (into && Messages::question(this, title, special) != QMessageBox::Ok)
        return;
    // An existing result or log is replaced only when the user says so; a log that is the
    // manuscript itself is never written.
    QStringList existing;
    if (!into && (resultInfo.exists() || resultInfo.isSymLink()))
        existing << QDir::toNativeSeparators(result);
    const QString log = state.logPath();
    const QFileInfo logInfo(log);
    const QString manuscript = QFileInfo(state.manuscriptPath).canonicalFilePath();
    if (log != result && (logInfo.exists() || logInfo.isSymLink())
        && logInfo.canonicalFilePath() != manuscript)
        existing << QDir::toNativeSeparators(log);
    if (!existing.isEmpty()) {
        const QString text = existing.size() == 1
            ? tr("%1 already exists.\nDo you want to replace it?")
                  .replace(QLatin1String("%1"), existing.first())
            : tr("%1 and %2 already exist.\nDo you want to replace them?")
                  .arg(existing.at(0), existing.at(1));
        if (Messages::question(this, title, text) != QMessageBox::Ok)
            return;
    }
    // Only now, with the user's consent to write the result, is an earlier log replaced.
    state.openLog();
    // Reading shows its progress and takes Cancel as a stop; OK is not pressed twice.
    state.stopRequested = false;
    running = true;
    okButton->setEnabled(false);
    const int status = executeMakeRef();
    running = false;
    okButton->setEnabled(true);
    if (status >= 0)
        accept();
    else
        reject();
}

void MakeRefExecuteDialog::reject()
{
    if (running) {
        state.stopRequested = true;
        return;
    }
    QDialog::reject();
}

void MakeRefExecuteDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("makerefexecutedialog.htm"));
}
