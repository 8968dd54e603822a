#include "checkduplicationdialog.h"

#include "datamodel.h"
#include "displayfont.h"
#include "helpbrowser.h"
#include "indexentries.h"
#include "longcommand.h"
#include "messages.h"
#include "plaintext.h"
#include "settings.h"
#include "verify.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

namespace
{

QLineEdit* numberField(QDialog* dialog)
{
    auto* edit = new QLineEdit(dialog);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setMaximumWidth(60);
    return edit;
}

QTextEdit* recordPane(QDialog* dialog)
{
    auto* edit = new QTextEdit(dialog);
    edit->setReadOnly(true);
    edit->setMinimumSize(300, 120);
    edit->setMaximumSize(400, 160);
    return edit;
}

} // namespace

void Ui_CheckDuplicationDialog::setupUi(QDialog* dialog)
{
    label_3 = plainLabel(dialog);
    label_3->setWordWrap(true);
    label_3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_3->setMinimumHeight(40);
    label_3->setMaximumWidth(800);

    label = plainLabel(dialog);
    numberOldEdit = numberField(dialog);
    deleteOldButton = new QPushButton(dialog);
    deleteOldButton->setMaximumWidth(80);
    deleteOldButton->setAutoDefault(false);
    label_2 = plainLabel(dialog);
    numberNewEdit = numberField(dialog);
    deleteNewButton = new QPushButton(dialog);
    deleteNewButton->setMaximumWidth(80);
    deleteNewButton->setAutoDefault(false);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(label);
    numbers->addWidget(numberOldEdit);
    numbers->addWidget(deleteOldButton);
    numbers->addStretch();
    numbers->addWidget(label_2);
    numbers->addWidget(numberNewEdit);
    numbers->addWidget(deleteNewButton);
    numbers->addStretch();

    oldEdit = recordPane(dialog);
    newEdit = recordPane(dialog);
    auto* panes = new QHBoxLayout;
    panes->addWidget(oldEdit);
    panes->addWidget(newEdit);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    buttons->addStretch();

    outsideLabel = plainLabel(dialog);
    outsideLabel->setObjectName(QStringLiteral("outsideLabel"));
    outsideLabel->setWordWrap(true);
    outsideLabel->setMaximumWidth(800);
    outsideLabel->hide();

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label_3);
    layout->addWidget(outsideLabel);
    layout->addLayout(numbers);
    layout->addLayout(panes);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_CheckDuplicationDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Show duplicated records"));
    label_3->setText(QDialog::tr(
        "Similar two records are shown below.  More records may exist but only 2 records are "
        "shown as a potential duplication.  The user may delete the record you do not need, or "
        "may leave the data unchanged.  "));
    label->setText(QDialog::tr("Record number"));
    label_2->setText(QDialog::tr("Record number"));
    deleteOldButton->setText(QDialog::tr("Delete"));
    deleteNewButton->setText(QDialog::tr("Delete"));
    okButton->setText(QDialog::tr("Continue"));
    cancelButton->setText(QDialog::tr("Stop"));
    helpButton->setText(QDialog::tr("&Help"));
}

CheckDuplicationDialog::CheckDuplicationDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , parentWindow(parent)
{
    setupUi(this);
    const QFont font = DisplayFont::read();
    oldEdit->setFont(font);
    newEdit->setFont(font);
    connect(deleteOldButton, &QPushButton::clicked, this, &CheckDuplicationDialog::deleteOld);
    connect(deleteNewButton, &QPushButton::clicked, this, &CheckDuplicationDialog::deleteNew);
    connect(okButton, &QPushButton::clicked, this, &CheckDuplicationDialog::checkDuplication);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CheckDuplicationDialog::help);
}

bool CheckDuplicationDialog::prepareCheckDuplication()
{
    const QString title = tr("Confirming record duplication.");
    if (model->recordNumber() < 2)
        return false;
    if (!model->indexReady()) {
        Messages::information(parentWindow, title, tr("Index file is not ready for usage."));
        return false;
    }
    if (!model->isIndexed(3)) {
        Messages::information(
            this, title, tr("Keys to check duplication do not exist in the current index."));
        return false;
    }
    pairs = 0;
    outsidePairs = 0;
    outsideRecords.clear();
    positions.clear();
    chosenSet.clear();
    clearRun();
    entryPending = false;
    misfiled.clear();
    misfiledNext = 0;
    indexWalked = false;
    doiRecords.clear();
    shownPairs.clear();
    doiWalk.clear();
    doiNext = 0;
    misfiledWalked = false;
    stoppedByUser = false;
    entriesWalked = 0;
    keyLength = model->indexKeylen() - 1;
    keyByUid = model->isIndexed(12);
    currentKey = QStringLiteral("!");
    model->clearIndexKey(currentKey);
    // A pair of which a record lies outside a partial list is read and shown too (and
    // told); only deleted records, which a stale index may still name, are passed over.
    model->clearItems(&oldRecord, RawAccess);
    model->clearItems(&newRecord, RawAccess);
    const QVector<short> chain = model->deletedChain();
    freeRecords = QSet<int>(chain.cbegin(), chain.cend());
    const int first = model->nextKey();
    if (first <= 0)
        return false;
    entriesWalked = 1;
    previousKey = currentKey;
    currentKey = model->foundKey();
    // The first key of the walk is taken whatever it begins with.
    takeEntry(first, currentKey);
    return walk(parentWindow);
}

void CheckDuplicationDialog::clearRun()
{
    run.clear();
    runBuckets.clear();
}

namespace
{
// Texts that file a record of a run by what the duplicate test compares; each part is led by
// its length so that two different lists of parts never give one text.
QString bucket(char kind, std::initializer_list<const QString*> parts)
{
    QString text(1, QLatin1Char(kind));
    for (const QString* part : parts)
        text += QString::number(part->size()) + QLatin1Char(':') + *part;
    return text;
}
} // namespace

void CheckDuplicationDialog::takeEntry(int p, const QString& filedKey)
{
    newPosition = p;
    candidates.clear();
    candidate = 0;
    model->clearItems(&newRecord, RawAccess);
    entryPending = !freeRecords.contains(p) && model->getRawRecord(p, &newRecord) == 0;
    if (!entryPending)
        return;
    newTexts = similarityTexts(&newRecord);
    newFiledKey = foldIndexKey(filedKey);
    if (!misfiledWalked && !newTexts.doi.isEmpty()) {
        QVector<int>& same = doiRecords[newTexts.doi];
        if (!same.contains(p))
            same << p;
    }
    // An index an earlier build wrote may file the record under another key than today's:
    // its twins under today's key are looked for once the walk is through.
    const QString today = cutIndexKey(makeVerify(&newRecord, keyLength, keyByUid), keyLength);
    if (!indexWalked && !today.isEmpty() && foldIndexKey(today) != newFiledKey)
        misfiled.append({ p, newFiledKey, foldIndexKey(today), today });
    findCandidates();
}

// Records are similar when their DOIs are equal, or when year, first author and title start
// agree and no identifier tells them apart (similarTexts): these are the buckets to look in.
void CheckDuplicationDialog::findCandidates()
{
    const SimilarityTexts& t = newTexts;
    const auto add = [this](const QString& key) {
        const auto found = runBuckets.constFind(key);
        if (found != runBuckets.constEnd())
            candidates += found.value();
    };
    const QString none;
    if (!t.doi.isEmpty()) {
        add(bucket('D', { &t.doi }));
        add(bucket('N', { &t.match }));
    } else {
        add(bucket('W', { &t.match }));
        if (t.identifier.isEmpty() && t.uid.isEmpty()) {
            add(bucket('N', { &t.match }));
        } else if (t.identifier.isEmpty()) {
            add(bucket('U', { &t.match, &t.uid }));
            add(bucket('U', { &t.match, &none }));
        } else if (t.uid.isEmpty()) {
            add(bucket('I', { &t.match, &t.identifier }));
            add(bucket('I', { &t.match, &none }));
        } else {
            for (const QString* id : { &t.identifier, &none })
                for (const QString* uid : { &t.uid, &none })
                    add(bucket('B', { &t.match, id, uid }));
        }
    }
    // Met in run order, as the run was walked.
    std::sort(candidates.begin(), candidates.end());
}

void CheckDuplicationDialog::addToRun()
{
    const int at = int(run.size());
    run.append({ newPosition, newFiledKey });
    const SimilarityTexts& t = newTexts;
    if (!t.doi.isEmpty()) {
        runBuckets[bucket('D', { &t.doi })] << at;
        runBuckets[bucket('W', { &t.match })] << at;
        return;
    }
    runBuckets[bucket('N', { &t.match })] << at;
    runBuckets[bucket('U', { &t.match, &t.uid })] << at;
    runBuckets[bucket('I', { &t.match, &t.identifier })] << at;
    runBuckets[bucket('B', { &t.match, &t.identifier, &t.uid })] << at;
}

bool CheckDuplicationDialog::takeMisfiled()
{
    while (misfiledNext < misfiled.size()) {
        const int i = misfiledNext++;
        const MisfiledRecord m = misfiled.at(i);
        if (i == 0 || misfiled.at(i - 1).key != m.key) {
            // The run of the records the index files under today's key; the records filed
            // under earlier keys that share it join it in turn and meet each other too.
            clearRun();
            underKey.clear();
            tagDataItems stored;
            for (int q = model->findKey(m.todayKey);
                 q > 0 && foldIndexKey(model->foundKey()) == m.key; q = model->nextKey()) {
                if (underKey.contains(q) || freeRecords.contains(q) || chosen(q))
                    continue;
                underKey.insert(q);
                model->clearItems(&stored, RawAccess);
                if (model->getRawRecord(q, &stored) != 0)
                    continue;
                newPosition = q;
                newFiledKey = m.key;
                newTexts = similarityTexts(&stored);
                addToRun();
            }
        }
        // A record the index files under both keys met this run in the walk.
        if (chosen(m.position) || underKey.contains(m.position))
            continue;
        takeEntry(m.position, m.filedKey);
        newFiledKey = m.filedKey;
        if (entryPending)
            return true;
    }
    return false;
}

bool CheckDuplicationDialog::takeDoiTwins()
{
    if (doiWalk.isEmpty() && doiNext == 0) {
        // Each record of a DOI met by the ones before it; the first of each DOI is a mark.
        for (auto it = doiRecords.cbegin(); it != doiRecords.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            doiWalk << -1;
            doiWalk += it.value();
        }
    }
    while (doiNext < doiWalk.size()) {
        const int p = doiWalk.at(doiNext++);
        if (p < 0) {
            clearRun();
            continue;
        }
        if (chosen(p))
            continue;
        takeEntry(p, QString());
        if (!entryPending)
            continue;
        // Every earlier record of the DOI is a candidate; pairs shown already are passed.
        candidates.clear();
        for (int i = 0; i < run.size(); ++i)
            candidates << i;
        return true;
    }
    return false;
}

bool CheckDuplicationDialog::chosen(int p) const
{
    return chosenSet.contains(p);
}

bool CheckDuplicationDialog::walk(QWidget* progressParent)
{
    LongCommand command(progressParent, tr("Looking for duplicated records..."),
        qMax(1, model->totalPhysicalRecordNumber()), true);
    const bool found = walkSteps(command);
    stoppedByUser = stoppedByUser || command.cancelled();
    return found && !stoppedByUser;
}

bool CheckDuplicationDialog::walkSteps(LongCommand& command)
{
    // Each record of a run of equal keys is tested against every earlier record of the run
    // that is not chosen for deletion and that it may be similar to, so that every twin is
    // shown, whichever record of the run it is the twin of. Two records filed under one
    // earlier key met in the walk and are not tested again.
    for (;;) {
        while (entryPending && !chosen(newPosition) && candidate < candidates.size()) {
            const RunRecord& earlier = run.at(candidates.at(candidate++));
            if (chosen(earlier.position)
                || (indexWalked && !misfiledWalked && earlier.filedKey == newFiledKey)
                || shownPairs.contains(qMakePair(earlier.position, newPosition))
                || shownPairs.contains(qMakePair(newPosition, earlier.position)))
                continue;
            model->clearItems(&oldRecord, RawAccess);
            if (model->getRawRecord(earlier.position, &oldRecord) == 0
                && similarRecords(&oldRecord, &newRecord)) {
                oldPosition = earlier.position;
                if (!newTexts.doi.isEmpty())
                    shownPairs.insert(qMakePair(oldPosition, newPosition));
                return true;
            }
        }
        if (entryPending && !chosen(newPosition))
            addToRun();
        entryPending = false;
        if (!command.step(entriesWalked))
            return false;
        if (misfiledWalked) {
            if (!takeDoiTwins())
                return false;
            continue;
        }
        if (indexWalked) {
            if (!takeMisfiled())
                misfiledWalked = true;
            continue;
        }
        const int p = model->nextKey();
        ++entriesWalked;
        previousKey = currentKey;
        currentKey = p > 0 ? model->foundKey() : QString();
        // The index compares keys without regard to case: so does a run.
        if (p <= 0 || foldIndexKey(currentKey) != foldIndexKey(previousKey)) {
            clearRun();
            if (p <= 0 || !currentKey.startsWith(QLatin1Char('!'))) {
                indexWalked = true;
                std::stable_sort(misfiled.begin(), misfiled.end(),
                    [](const MisfiledRecord& a, const MisfiledRecord& b) { return a.key < b.key; });
                continue;
            }
        }
        takeEntry(p, currentKey);
    }
}

void CheckDuplicationDialog::start()
{
    showDuplication();
}

QString CheckDuplicationDialog::shortText(const tagDataItems& record)
{
    return recordPreviewHtml(record);
}

void CheckDuplicationDialog::showDuplication()
{
    ++pairs;
    const int oldRow = model->logicalNumber(oldPosition);
    const int newRow = model->logicalNumber(newPosition);
    numberOldEdit->setText(QString::number(oldRow));
    oldEdit->setHtml(shortText(oldRecord));
    numberNewEdit->setText(QString::number(newRow));
    newEdit->setHtml(shortText(newRecord));
    // A record the list does not hold (a partial list shows some of the data file) cannot
    // be taken out of it: the pair is told as such, and that record is not offered.
    deleteOldButton->setEnabled(oldRow > 0);
    deleteNewButton->setEnabled(newRow > 0);
    QStringList outside;
    if (oldRow <= 0)
        outside << tr("The record on the left (ID %1) is not in the partial list shown in the "
                      "window.")
                       .arg(oldPosition);
    if (newRow <= 0)
        outside << tr("The record on the right (ID %1) is not in the partial list shown in the "
                      "window.")
                       .arg(newPosition);
    for (int p : { oldRow <= 0 ? oldPosition : 0, newRow <= 0 ? newPosition : 0 }) {
        if (p > 0 && !outsideRecords.contains(p))
            outsideRecords << p;
    }
    if (!outside.isEmpty())
        ++outsidePairs;
    outsideLabel->setText(outside.join(QLatin1Char(' ')));
    outsideLabel->setVisible(!outside.isEmpty());
}

void CheckDuplicationDialog::checkDuplication()
{
    const bool found = walk(this);
    if (found)
        showDuplication();
    else if (stoppedByUser)
        reject(); // as the dialog's Stop: the choices made so far count
    else
        accept();
}

void CheckDuplicationDialog::deleteOld()
{
    positions << oldPosition;
    chosenSet.insert(oldPosition);
    checkDuplication();
}

void CheckDuplicationDialog::deleteNew()
{
    positions << newPosition;
    chosenSet.insert(newPosition);
    checkDuplication();
}

void CheckDuplicationDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("checkduplicationdialog.htm"));
}
