/*
 * Builds the PubMed option dialog by hand and translates between its check boxes and one integer
 * of PubMedReader bits. The constructor creates the widgets, ticks the boxes from the given bits
 * and connects the buttons. OK composes the bits anew and accepts; Cancel rejects and leaves them
 * as they were. Both directions go through boxes(), the single table of box and bit.
 */
#include "optiondialog.h"

#include "pubmedreader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Each widget gets the dialog or a group box as its parent, so Qt deletes them with the dialog and
// the pointers kept here own nothing.
void Ui_OptionDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("OptionDialog"));
    auto* layout = new QVBoxLayout(dialog);
    // The dialog keeps the size its contents ask for, so longer translated labels widen it and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Boxes stand in their group in the order of these calls. The text is left to retranslateUi.
    auto makeBox = [](QGroupBox* group, QVBoxLayout* groupLayout, const char* name) {
        auto* box = new QCheckBox(group);
        box->setObjectName(QLatin1String(name));
        groupLayout->addWidget(box);
        return box;
    };
    nameOptionBox = new QGroupBox(dialog);
    nameOptionBox->setObjectName(QStringLiteral("nameOptionBox"));
    auto* nameLayout = new QVBoxLayout(nameOptionBox);
    fullNameBox = makeBox(nameOptionBox, nameLayout, "fullNameBox");
    addSpaceBox = makeBox(nameOptionBox, nameLayout, "addSpaceBox");
    addPeriodBox = makeBox(nameOptionBox, nameLayout, "addPeriodBox");
    convertNameBox = makeBox(nameOptionBox, nameLayout, "convertNameBox");
    layout->addWidget(nameOptionBox);

    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* otherLayout = new QVBoxLayout(groupBox);
    issueParenthesisBox = makeBox(groupBox, otherLayout, "issueParenthesisBox");
    importDOIBox = makeBox(groupBox, otherLayout, "importDOIBox");
    importMeSHBox = makeBox(groupBox, otherLayout, "importMeSHBox");
    importInstitutionBox = makeBox(groupBox, otherLayout, "importInstitutionBox");
    importPMIDBox = makeBox(groupBox, otherLayout, "importPMIDBox");
    layout->addWidget(groupBox);

    // Created without a parent; addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto* buttons = new QHBoxLayout();
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    helpButton = new QPushButton(dialog);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);
    // Comes last because it writes to every widget created above, through pointers that are null
    // until then.
    retranslateUi(dialog);
}

void Ui_OptionDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Define options for reading PubMed download files"));
    nameOptionBox->setTitle(QDialog::tr("Options for author names"));
    fullNameBox->setText(QDialog::tr("Use full &Author names including first and family names"));
    addSpaceBox->setText(QDialog::tr("Add &Spaces between author's initial characters"));
    addPeriodBox->setText(QDialog::tr("Add &Periods after author's initial characters"));
    convertNameBox->setText(QDialog::tr("&Convert author's first and middle names to initals"));
    groupBox->setTitle(QDialog::tr("Options for other fields"));
    issueParenthesisBox->setText(QDialog::tr("Import &Issue in Source within parentheses"));
    importDOIBox->setText(QDialog::tr("Import &DOI in Source within brackets"));
    importMeSHBox->setText(QDialog::tr("Import MeSH &Keywords"));
    importInstitutionBox->setText(QDialog::tr("Import institution into &Memo"));
    importPMIDBox->setText(QDialog::tr("Import PMID (PubMed ID) into &UID"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

// Starting from the given bits lets result() return them unchanged when the dialog is cancelled.
OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : PluginOptionDialog(QStringLiteral("import"), QStringLiteral("PubMed"), parent)
    , bits(optionBits)
{
    ui.setupUi(this);
    // A box is ticked when its bit is set, whatever the bit's value, since any nonzero number
    // converts to true.
    for (const auto& box : boxes())
        box.first->setChecked(optionBits & box.second);
    connect(ui.okButton, &QPushButton::clicked, this, &OptionDialog::setOption);
    connect(ui.cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.helpButton, &QPushButton::clicked, this, &PluginOptionDialog::help);
}

// An option needs its row here to be both shown and stored: without one its box would start
// unticked and its choice would be lost. The pointers are valid only after setupUi.
QList<QPair<QCheckBox*, int>> OptionDialog::boxes() const
{
    return { { ui.fullNameBox, PubMedReader::FullNames },
        { ui.addSpaceBox, PubMedReader::SpacesInInitials },
        { ui.addPeriodBox, PubMedReader::PeriodsInInitials },
        { ui.convertNameBox, PubMedReader::ConvertToInitials },
        { ui.issueParenthesisBox, PubMedReader::IssueInParentheses },
        { ui.importDOIBox, PubMedReader::ImportDOI },
        { ui.importMeSHBox, PubMedReader::MeSHKeywords },
        { ui.importInstitutionBox, PubMedReader::InstitutionToMemo },
        { ui.importPMIDBox, PubMedReader::PMIDToUID } };
}

// Composed from zero rather than from the old bits, so that unticking a box clears its bit. A bit
// that has no row in boxes() is therefore dropped on OK.
void OptionDialog::setOption()
{
    int composed = 0;
    for (const auto& box : boxes()) {
        if (box.first->isChecked())
            composed |= box.second;
    }
    // Stored before accept() closes the dialog, so a caller that sees it accepted already reads
    // the new value.
    bits = composed;
    accept();
}
