/*
 * Asks for a new data file's comment, index kinds and options. The six check boxes are loaded from
 * static members in the constructor and written back only when OK runs setHeader, so Cancel leaves
 * the earlier choices as they were. The comment belongs to the one dialog object and is read from
 * it after the dialog is accepted. The location and file name boxes are read-only and take no part
 * in the result.
 */
#include "newfiledialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "lineedit.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Until the first OK, the dialog offers the keyword and duplicate-check indexes switched on and
// everything else off.
bool NewFileDialog::authorNameKey = false;
bool NewFileDialog::keywordKey = true;
bool NewFileDialog::verificationKey = true;
bool NewFileDialog::autoSort = false;
bool NewFileDialog::autoDate = false;
bool NewFileDialog::useUID = false;

void Ui_NewFileDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    label_2 = plainLabel(dialog);
    label_3 = plainLabel(dialog);
    locationEdit = new QLineEdit(dialog);
    locationEdit->setReadOnly(true);
    fileNameEdit = new QLineEdit(dialog);
    fileNameEdit->setReadOnly(true);
    commentEdit = new LineEdit(dialog);
    // The box takes no more than the data file's header keeps of the comment.
    commentEdit->setMaxLength(NewFileDialog::CommentCapacity);
    label->setBuddy(locationEdit);
    label_2->setBuddy(fileNameEdit);
    // The mnemonic in "&Comment" moves the focus to this box only through the buddy link.
    label_3->setBuddy(commentEdit);
    auto* names = new QGridLayout;
    names->addWidget(label, 0, 0);
    names->addWidget(locationEdit, 0, 1);
    names->addWidget(label_2, 1, 0);
    names->addWidget(fileNameEdit, 1, 1);
    names->addWidget(label_3, 2, 0);
    names->addWidget(commentEdit, 2, 1);

    groupBox = new QGroupBox(dialog);
    authorNameBox = new QCheckBox(groupBox);
    keywordBox = new QCheckBox(groupBox);
    verificationBox = new QCheckBox(groupBox);
    auto* indexes = new QVBoxLayout(groupBox);
    indexes->addWidget(authorNameBox);
    indexes->addWidget(keywordBox);
    indexes->addWidget(verificationBox);

    groupBox_2 = new QGroupBox(dialog);
    autoSortBox = new QCheckBox(groupBox_2);
    dateRenewalBox = new QCheckBox(groupBox_2);
    useUIDBox = new QCheckBox(groupBox_2);
    auto* options = new QVBoxLayout(groupBox_2);
    options->addWidget(autoSortBox);
    options->addWidget(dateRenewalBox);
    options->addWidget(useUIDBox);
    auto* groups = new QHBoxLayout;
    groups->addWidget(groupBox);
    groups->addWidget(groupBox_2);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(names);
    layout->addLayout(groups);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    // Texts come last, because retranslateUi uses the labels, boxes and buttons made above.
    retranslateUi(dialog);
}

void Ui_NewFileDialog::retranslateUi(QDialog* dialog)
{
    // This plain class has no tr of its own, so its texts are looked up in the QDialog context.
    dialog->setWindowTitle(QDialog::tr("Create a new data file"));
    label->setText(QDialog::tr("File Location"));
    label_2->setText(QDialog::tr("File Name"));
    label_3->setText(QDialog::tr("&Comment"));
    groupBox->setTitle(QDialog::tr("Indexes"));
    authorNameBox->setText(QDialog::tr("&Author names"));
    keywordBox->setText(QDialog::tr("&Keywords"));
    verificationBox->setText(QDialog::tr("Keys to check &duplication"));
    groupBox_2->setTitle(QDialog::tr("Options"));
    autoSortBox->setText(QDialog::tr("Automatic &Sort on start-up"));
    dateRenewalBox->setText(QDialog::tr("Re&new Date on record updating"));
    useUIDBox->setText(QDialog::tr("Use &UID for duplication check"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

NewFileDialog::NewFileDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    authorNameBox->setChecked(authorNameKey);
    keywordBox->setChecked(keywordKey);
    verificationBox->setChecked(verificationKey);
    autoSortBox->setChecked(autoSort);
    dateRenewalBox->setChecked(autoDate);
    useUIDBox->setChecked(useUID);
    // OK goes to setHeader and not straight to accept, because the choices must be stored before
    // the dialog closes.
    connect(okButton, &QPushButton::clicked, this, &NewFileDialog::setHeader);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &NewFileDialog::help);
}

// Callers read the values by index, so the order is fixed. Before any OK the result is { false,
// true, true, false, false, false }.
QVector<bool> NewFileDialog::result()
{
    return { authorNameKey, keywordKey, verificationKey, autoSort, autoDate, useUID };
}

void NewFileDialog::setHeader()
{
    authorNameKey = authorNameBox->isChecked();
    keywordKey = keywordBox->isChecked();
    verificationKey = verificationBox->isChecked();
    autoSort = autoSortBox->isChecked();
    autoDate = dateRenewalBox->isChecked();
    useUID = useUIDBox->isChecked();
    // The box's limit may have kept the first half of a pair alone.
    commentText = commentEdit->text();
    // The limit counts 16-bit units: 34 letters and an emoji make 36, the cut to 35 leaves half of
    // the emoji, and chop brings the text to 34. The empty test comes first because back() needs
    // at least one character.
    if (!commentText.isEmpty() && commentText.back().isHighSurrogate())
        commentText.chop(1);
    // Accepting is the last step, so comment() and result() are ready when the dialog closes.
    accept();
}

void NewFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("newfiledialog.htm"));
}
