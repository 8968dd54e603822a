#include "checkduplicationdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "indexentries.h"
#include "messages.h"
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

// The font of the panes; a stored value that is no font gives the default font.
QFont commonFont()
{
    const QVariant value = Settings().read(QStringLiteral("display"), QStringLiteral("commonFont"),
        QFont(QStringLiteral("Arial"), 14));
    return value.canConvert<QFont>() ? value.value<QFont>() : QFont();
}

} // namespace

void Ui_CheckDuplicationDialog::setupUi(QDialog* dialog)
{
    label_3 = new QLabel(dialog);
    label_3->setWordWrap(true);
    label_3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_3->setMinimumHeight(40);
    label_3->setMaximumWidth(800);

    label = new QLabel(dialog);
    numberOldEdit = numberField(dialog);
    deleteOldButton = new QPushButton(dialog);
    deleteOldButton->setMaximumWidth(80);
    deleteOldButton->setAutoDefault(false);
    label_2 = new QLabel(dialog);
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

    outsideLabel = new QLabel(dialog);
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
    const QFont font = commonFont();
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
    run.clear();
    entryPending = false;
    misfiled.clear();
    misfiledNext = 0;
    indexWalked = false;
    compared.clear();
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
    previousKey = currentKey;
    currentKey = model->foundKey();
    // The first key of the walk is taken whatever it begins with.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    takeEntry(first);
    const bool found = walk();
    QApplication::restoreOverrideCursor();
    return found;
}

void CheckDuplicationDialog::takeEntry(int p)
{
    newPosition = p;
    candidate = 0;
    entryPending = !freeRecords.contains(p) && model->getRawRecord(p, &newRecord) == 0;
    if (!entryPending)
        return;
    // An index an earlier build wrote may file the record under another key than today's:
    // its twins under today's key are looked for once the walk is through.
    const QString today = cutIndexKey(makeVerify(&newRecord, keyLength, keyByUid), keyLength);
    if (!today.isEmpty() && foldIndexKey(today) != foldIndexKey(currentKey))
        misfiled.append({ p, newRecord, today });
}

bool CheckDuplicationDialog::takeMisfiled()
{
    while (misfiledNext < misfiled.size()) {
        const MisfiledRecord& m = misfiled.at(misfiledNext++);
        if (chosen(m.position))
            continue;
        const QString folded = foldIndexKey(m.key);
        run.clear();
        QSet<int> taken { m.position };
        tagDataItems stored;
        for (int q = model->findKey(m.key); q > 0 && foldIndexKey(model->foundKey()) == folded;
             q = model->nextKey()) {
            if (taken.contains(q) || freeRecords.contains(q))
                continue;
            taken.insert(q);
            model->clearItems(&stored, RawAccess);
            if (model->getRawRecord(q, &stored) == 0)
                run.append({ q, stored });
        }
        // The records filed under earlier keys that share today's key meet each other too.
        for (int k = 0; k + 1 < misfiledNext; ++k) {
            const MisfiledRecord& earlier = misfiled.at(k);
            if (!taken.contains(earlier.position) && foldIndexKey(earlier.key) == folded) {
                taken.insert(earlier.position);
                run.append({ earlier.position, earlier.record });
            }
        }
        newPosition = m.position;
        newRecord = m.record;
        candidate = 0;
        entryPending = true;
        return true;
    }
    return false;
}

bool CheckDuplicationDialog::firstTest(int earlier, int later)
{
    const QPair<int, int> pair(qMin(earlier, later), qMax(earlier, later));
    if (earlier == later || compared.contains(pair))
        return false;
    compared.insert(pair);
    return true;
}

bool CheckDuplicationDialog::chosen(int p) const
{
    return chosenSet.contains(p);
}

bool CheckDuplicationDialog::walk()
{
    // Each record of a run of equal keys is tested against every earlier record of the run
    // that is not chosen for deletion, so that every twin is shown, whichever record of the
    // run it is the twin of. Each record is read once.
    for (;;) {
        while (entryPending && !chosen(newPosition) && candidate < run.size()) {
            const RunRecord& earlier = run.at(candidate++);
            if (!chosen(earlier.position) && firstTest(earlier.position, newPosition)
                && similarRecords(&earlier.record, &newRecord)) {
                oldPosition = earlier.position;
                oldRecord = earlier.record;
                return true;
            }
        }
        if (entryPending && !chosen(newPosition))
            run.append({ newPosition, newRecord });
        entryPending = false;
        if (indexWalked) {
            if (!takeMisfiled())
                return false;
            continue;
        }
        const int p = model->nextKey();
        previousKey = currentKey;
        currentKey = p > 0 ? model->foundKey() : QString();
        // The index compares keys without regard to case: so does a run.
        if (p <= 0 || foldIndexKey(currentKey) != foldIndexKey(previousKey)) {
            run.clear();
            if (p <= 0 || !currentKey.startsWith(QLatin1Char('!'))) {
                indexWalked = true;
                continue;
            }
        }
        takeEntry(p);
    }
}

void CheckDuplicationDialog::start()
{
    showDuplication();
}

QString CheckDuplicationDialog::shortText(const tagDataItems& record)
{
    return record.item[1] + QLatin1Char('\n') + record.item[2] + QLatin1Char('\n') + record.item[3]
        + QLatin1Char(',') + record.item[4];
}

void CheckDuplicationDialog::showDuplication()
{
    ++pairs;
    const int oldRow = model->logicalNumber(oldPosition);
    const int newRow = model->logicalNumber(newPosition);
    numberOldEdit->setText(QString::number(oldRow));
    oldEdit->setText(shortText(oldRecord));
    numberNewEdit->setText(QString::number(newRow));
    newEdit->setText(shortText(newRecord));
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = walk();
    QApplication::restoreOverrideCursor();
    if (found)
        showDuplication();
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
