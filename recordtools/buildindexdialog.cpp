/*
 * Lets the user choose which kinds of keys go into a new index and has the model rebuild it. The
 * constructor ticks the boxes from the model's current settings; build reads them back through
 * setHeader, runs the rebuild with a progress bar and reports a failure by its cause. When the
 * index is full, kindsThatFit runs further rebuilds with fewer kinds to tell the user which
 * choices would fit. The dialog closes with accept whether or not the rebuild worked, so the
 * outcome is in rebuilt, not in the dialog's result.
 */
#include "buildindexdialog.h"

#include "database.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "plaintext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// Positions in the options list exchanged with the model. AutoSort and AutoDate have no box in
// this dialog, but their places must be kept.
enum { Authors, Keywords, VerifyKeys, AutoSort, AutoDate, UidKeys };
// Bits of indexKinds, a separate numbering from the list positions above.
enum : int { AuthorBit = 0x2, KeywordBit = 0x20, VerifyBit = 0x8, UidBit = 0x1000 };
} // namespace

void Ui_BuildIndexDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    label->setWordWrap(true);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumHeight(40);
    label->setMaximumHeight(50);
    groupBox = new QGroupBox(dialog);
    authorBox = new QCheckBox(groupBox);
    keywordBox = new QCheckBox(groupBox);
    verifyBox = new QCheckBox(groupBox);
    auto* kinds = new QVBoxLayout(groupBox);
    kinds->addWidget(authorBox);
    kinds->addWidget(keywordBox);
    kinds->addWidget(verifyBox);
    useUidBox = new QCheckBox(dialog);
    progressBar = new QProgressBar(dialog);
    progressBar->setMaximumHeight(12);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    // Without this, Help would become the default button on getting the focus, and Enter would
    // open the help page.
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(groupBox);
    layout->addWidget(useUidBox);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    // The dialog keeps to its layout's size: the user cannot resize it, and it grows by itself
    // when build shows the hidden progress bar.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_BuildIndexDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Initialize and rebuild index file"));
    label->setText(QDialog::tr(
        "A new index file is created and the current index file, if exists, is deleted."));
    groupBox->setTitle(QDialog::tr("Items to be indexed"));
    authorBox->setText(QDialog::tr("&Author(s)"));
    keywordBox->setText(QDialog::tr("&Keywords"));
    verifyBox->setText(QDialog::tr("Keys to check &duplication"));
    useUidBox->setText(QDialog::tr("Prefer &UID to make keys to check duplication"));
    okButton->setText(QDialog::tr("&Rebuild"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

BuildIndexDialog::BuildIndexDialog(DataModel* recordModel, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , parentWindow(parent)
{
    setupUi(this);
    QVector<bool> options = model->indexSettings();
    // A shorter list from the model is filled up with false, so that the at() calls below stay
    // within range.
    options.resize(6);
    authorBox->setChecked(options.at(Authors));
    keywordBox->setChecked(options.at(Keywords));
    verifyBox->setChecked(options.at(VerifyKeys));
    useUidBox->setChecked(options.at(UidKeys));
    progressBar->hide();
    connect(okButton, &QPushButton::clicked, this, &BuildIndexDialog::build);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &BuildIndexDialog::help);
}

// Reads the boxes into a fresh options list and, as a side effect, stores the same choice as bits
// in indexKinds: authors and keywords alone give 0x2 | 0x20 = 0x22. AutoSort and AutoDate come
// back false; build fills them in.
QVector<bool> BuildIndexDialog::setHeader()
{
    QVector<bool> options(6, false);
    options[Authors] = authorBox->isChecked();
    options[Keywords] = keywordBox->isChecked();
    options[VerifyKeys] = verifyBox->isChecked();
    options[UidKeys] = useUidBox->isChecked();
    indexKinds = (options[Authors] ? AuthorBit : 0) | (options[Keywords] ? KeywordBit : 0)
        | (options[VerifyKeys] ? VerifyBit : 0) | (options[UidKeys] ? UidBit : 0);
    return options;
}

void BuildIndexDialog::build()
{
    QVector<bool> options = setHeader();
    // The data file's own options go into the new index header as they are.
    const QVector<bool> current = model->indexSettings();
    // value() gives false where the model's list is too short.
    options[AutoSort] = current.value(AutoSort);
    options[AutoDate] = current.value(AutoDate);
    // Nothing is written through a symbolic link that leads out of the data file's folder.
    const QString link = model->refusedIndexLink();
    if (!link.isEmpty()) {
        // accept follows even here, so this flag is what tells a caller that no index was built.
        rebuilt = false;
        QString text = tr("The index file %1 is a symbolic link that leads out of the data "
                          "file's folder.\nThe index has not been rebuilt.");
        text.replace(QStringLiteral("%1"), link);
        Messages::information(this, tr("Rebuilding index"), text);
        accept();
        return;
    }
    // Set only after the early return above, so that each override is matched by the restore at
    // the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progressBar->setValue(0);
    progressBar->show();
    // The new index replaces the old one only when every record is in it.
    const int answer = model->rebuildIndex(options, [this](int done, int total) {
        if (total > 0)
            progressBar->setValue(100 * done / total);
    });
    // Only 0 means success. The failures are told apart from the most specific to the most
    // general: a full index, then a recorded outcome, then a recorded failure alone, and last the
    // general text. For a full index, kindsThatFit does its trial builds before the message
    // appears, and the progress bar runs again for each.
    rebuilt = answer == 0;
    if (rebuilt)
        progressBar->setValue(100);
    else if (answer == DataBase::RebuildIndexFull)
        Messages::information(this, tr("Rebuilding index"),
            tr("Rebuilding new index file unsuccessful!\n"
               "The index is full: the keys of the chosen kinds do not fit in an index file "
               "(at most 30,000 pages). The disk is not the cause.\n"
               "The records and the old index are unchanged.\n%1")
                .arg(kindsThatFit(options)));
    else if (!model->database()->rebuildOutcome().isEmpty())
        Messages::information(this, tr("Rebuilding index"),
            tr("Rebuilding new index file unsuccessful!\n%1\n%2")
                .arg(model->database()->rebuildFailure(), model->database()->rebuildOutcome()));
    else if (!model->database()->rebuildFailure().isEmpty())
        Messages::information(this, tr("Rebuilding index"),
            tr("Rebuilding new index file unsuccessful!\n"
               "The new index could not take the old one's place:\n%1\n"
               "The records and the old index are unchanged.")
                .arg(model->database()->rebuildFailure()));
    else
        Messages::information(this, tr("Rebuilding index"),
            tr("Rebuilding new index file unsuccessful!\n"
               "The records and the old index are unchanged; rebuild the index again when "
               "the disk has room."));
    QApplication::restoreOverrideCursor();
    accept();
}

// Tries smaller choices of the kinds in options and returns a sentence naming those that fit. Each
// choice is a bit set over kinds: 1 keywords, 2 author names, 4 keys to check duplication. The
// text is empty when a trial failed for another reason before any choice had fitted.
QString BuildIndexDialog::kindsThatFit(const QVector<bool>& options)
{
    const int kinds[] = { Keywords, Authors, VerifyKeys };
    const QString names[] = { tr("keywords"), tr("author names"), tr("keys to check duplication") };
    int chosen = 0;
    for (int i = 0; i < 3; ++i) {
        if (options.value(kinds[i]))
            chosen |= 1 << i;
    }
    // Smaller choices after larger ones; among equals, those without keywords (the kind of
    // the most keys) first. A choice inside one that fits fits too; one that holds a choice
    // that does not fit does not fit either.
    QVector<int> fits;
    // The full choice has just failed in build, so it counts as too large from the start.
    QVector<int> tooLarge { chosen };
    bool stopped = false;
    // With all three kinds chosen (7), the order is 6, 5, 3 and then 4, 2, 1. If 6 fits, 4 and 2
    // are skipped as parts of it, but 1 is still tried when 5 and 3 are too large. With a single
    // kind chosen there is nothing smaller, and the loop does not run.
    for (int size = int(qPopulationCount(quint32(chosen))) - 1; size > 0 && !stopped; --size) {
        for (int subset = chosen - 1; subset > 0 && !stopped; --subset) {
            // Passes over numbers that hold a kind the user did not choose, and those of another
            // size than this round's.
            if ((subset & ~chosen) != 0 || int(qPopulationCount(quint32(subset))) != size)
                continue;
            const auto within = [subset](int other) { return (subset & ~other) == 0; };
            const auto holds = [subset](int other) { return (other & ~subset) == 0; };
            if (std::any_of(fits.begin(), fits.end(), within)
                || std::any_of(tooLarge.begin(), tooLarge.end(), holds))
                continue;
            QVector<bool> trial = options;
            for (int i = 0; i < 3; ++i)
                trial[kinds[i]] = subset & (1 << i);
            // The UID option only affects how the keys to check duplication are made, so it goes
            // when they do.
            if (!trial[VerifyKeys])
                trial[UidKeys] = false;
            progressBar->setValue(0);
            const int answer = model->rebuildIndex(
                trial,
                [this](int done, int total) {
                    if (total > 0)
                        progressBar->setValue(100 * done / total);
                },
                true);
            // Any answer other than 0 or a full index says nothing about size, so the search ends
            // there; choices already found to fit are still reported.
            if (answer == 0)
                fits << subset;
            else if (answer == DataBase::RebuildIndexFull)
                tooLarge << subset;
            else
                stopped = true;
        }
    }
    const auto list = [&names](int subset) {
        QStringList parts;
        for (int i = 0; i < 3; ++i) {
            if (subset & (1 << i))
                parts << names[i];
        }
        return parts.join(tr(" and "));
    };
    // An empty text after a stopped search avoids claiming that nothing fits when not every choice
    // was tried.
    if (fits.isEmpty())
        return stopped ? QString()
                       : tr("None of the chosen kinds fits on its own: leave the index without "
                            "them or keep the old one.");
    QStringList choices;
    // For 6 out of 7 the part left out is 7 & ~6 = 1, which reads "author names and keys to check
    // duplication (without keywords)".
    for (int subset : fits)
        choices << tr("%1 (without %2)").arg(list(subset), list(chosen & ~subset));
    return tr("These kinds fit: %1.\nRebuild with only them ticked.")
        .arg(choices.join(tr("; or ")));
}

void BuildIndexDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("buildindexdialog.htm"));
}
