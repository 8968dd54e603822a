#include "buildindexdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
enum { Authors, Keywords, VerifyKeys, AutoSort, AutoDate, UidKeys };
enum : int { AuthorBit = 0x2, KeywordBit = 0x20, VerifyBit = 0x8, UidBit = 0x1000 };
} // namespace

void Ui_BuildIndexDialog::setupUi(QDialog* dialog)
{
    label = new QLabel(dialog);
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
    options[AutoSort] = current.value(AutoSort);
    options[AutoDate] = current.value(AutoDate);
    // Nothing is written through a symbolic link that leads out of the data file's folder.
    const QString link = model->refusedIndexLink();
    if (!link.isEmpty()) {
        rebuilt = false;
        QString text = tr("The index file %1 is a symbolic link that leads out of the data "
                          "file's folder.\nThe index has not been rebuilt.");
        text.replace(QStringLiteral("%1"), link);
        Messages::information(this, tr("Rebuilding index"), text);
        accept();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progressBar->setValue(0);
    progressBar->show();
    // The new index replaces the old one only when every record is in it.
    rebuilt = model->rebuildIndex(options, [this](int done, int total) {
        if (total > 0)
            progressBar->setValue(100 * done / total);
    }) == 0;
    if (rebuilt)
        progressBar->setValue(100);
    else
        Messages::information(this, tr("Rebuilding index"),
            tr("Rebuilding new index file unsuccessful!\n"
               "The records and the old index are unchanged; rebuild the index again when "
               "the disk has room."));
    QApplication::restoreOverrideCursor();
    accept();
}

void BuildIndexDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("buildindexdialog.htm"));
}
