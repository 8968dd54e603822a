/*
 * Looks names up on each change of the typed text and fills a list whose rows carry two texts: the
 * name shown and, as user data, the text to output. The caller must call prepareDictionary()
 * first, since without a Dictionary object setupKeywords() lists nothing. The two radio pairs set
 * showFullName and outputFullText, and a change of either repeats the lookup. Choosing an entry
 * stores outputText, saves the options and accepts; the caller then reads output() and
 * directedToSource().
 */
#include "dictionarydialog.h"

#include "buttonrow.h"
#include "dictionary.h"
#include "helpbrowser.h"
#include "lineedit.h"
#include "messages.h"
#include "plaintext.h"
#include "settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const QString dictionaryGroup = QStringLiteral("dictionary");
} // namespace

void Ui_DictionaryDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    keywordEdit = new LineEdit(dialog);
    keywordEdit->setFixedHeight(24);
    keywordEdit->setMinimumWidth(300);
    label->setBuddy(keywordEdit);
    auto* input = new QHBoxLayout;
    input->addWidget(label);
    input->addWidget(keywordEdit);

    entryWidget = new QListWidget(dialog);
    entryWidget->setMinimumSize(460, 220);

    // Radio buttons exclude each other within one parent, so each pair needs its own group box to
    // be set independently.
    groupBox = new QGroupBox(dialog);
    fullNameButton = new QRadioButton(groupBox);
    abbreviatedNameButton = new QRadioButton(groupBox);
    auto* display = new QVBoxLayout(groupBox);
    display->addWidget(fullNameButton);
    display->addWidget(abbreviatedNameButton);
    groupBox_2 = new QGroupBox(dialog);
    fullTextButton = new QRadioButton(groupBox_2);
    abbreviatedTextButton = new QRadioButton(groupBox_2);
    auto* output = new QVBoxLayout(groupBox_2);
    output->addWidget(fullTextButton);
    output->addWidget(abbreviatedTextButton);
    auto* options = new QHBoxLayout;
    options->addWidget(groupBox);
    options->addWidget(groupBox_2);

    toSourceBox = new QCheckBox(dialog);

    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton, true);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(input);
    layout->addWidget(entryWidget);
    layout->addLayout(options);
    layout->addWidget(toSourceBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_DictionaryDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Find out the name of journals"));
    label->setText(QDialog::tr("&Keyword to find"));
    groupBox->setTitle(QDialog::tr("Display"));
    fullNameButton->setText(QDialog::tr("&Full name"));
    abbreviatedNameButton->setText(QDialog::tr("&Abbreviated name"));
    groupBox_2->setTitle(QDialog::tr("Output"));
    fullTextButton->setText(QDialog::tr("Full &text"));
    abbreviatedTextButton->setText(QDialog::tr("A&bbreviated text"));
    toSourceBox->setText(QDialog::tr("Output is directed automatically to &Source field"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

DictionaryDialog::DictionaryDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    entryWidget->setSortingEnabled(false);
    entryWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    entryWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    {
        Settings settings;
        showFullName = settings.read(dictionaryGroup, QStringLiteral("fullName"), true).toBool();
        outputFullText = settings.read(dictionaryGroup, QStringLiteral("fullText"), false).toBool();
        toSourceBox->setChecked(
            settings.read(dictionaryGroup, QStringLiteral("exportToSource"), true).toBool());
    }
    (showFullName ? fullNameButton : abbreviatedNameButton)->setChecked(true);
    (outputFullText ? fullTextButton : abbreviatedTextButton)->setChecked(true);
    // Connected after the presets are set, so restoring the stored options starts no lookup.
    connect(keywordEdit, &QLineEdit::textChanged, this, &DictionaryDialog::setupKeywords);
    connect(entryWidget, &QListWidget::itemActivated, this, &DictionaryDialog::selectItem);
    // One button of each pair is enough: toggled comes with true when it is checked and with false
    // when its partner takes over.
    connect(fullNameButton, &QRadioButton::toggled, this, &DictionaryDialog::changeFullName);
    connect(fullTextButton, &QRadioButton::toggled, this, &DictionaryDialog::changeFullText);
    connect(okButton, &QPushButton::clicked, this, &DictionaryDialog::select);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &DictionaryDialog::help);
}

DictionaryDialog::~DictionaryDialog()
{
    delete dictionary;
}

// Creates the Dictionary at the first call and keeps it even when prepareIndex() fails, so a later
// call tries again on the same object.
bool DictionaryDialog::prepareDictionary()
{
    if (dictionary == nullptr)
        dictionary = new Dictionary;
    return dictionary->prepareIndex();
}

bool DictionaryDialog::directedToSource() const
{
    return toSourceBox->isChecked();
}

void DictionaryDialog::setupKeywords(const QString& text)
{
    if (entryWidget->count() > 0)
        entryWidget->clear();
    // The old choice and results go before any early return, so a failed lookup leaves no stale
    // output behind.
    outputText.clear();
    names.clear();
    outputs.clear();
    if (dictionary == nullptr)
        return;
    const int found = dictionary->setupKeywords(text, MaximumEntries, showFullName, outputFullText);
    // -2 stands for a text longer than the dictionary's key length; other negative results end
    // below without a message.
    if (found == -2) {
        Messages::information(this, tr("Dictionary"),
            tr("Keyword entry is too long (within %1 characters).")
                .arg(QString::number(dictionary->keylen())));
        return;
    }
    // A lookup that reached the limit lists nothing until more is typed.
    if (found < 0 || found >= MaximumEntries)
        return;
    // Reached with 0 to 199 entries found; at 200 the list has stayed empty.
    names = dictionary->keywords();
    outputs = dictionary->outputs();
    for (int i = 0; i < names.size() && i < outputs.size(); ++i) {
        auto* entry = new QListWidgetItem(names.at(i), entryWidget);
        // The output text travels with its row, because the sort below breaks the match between
        // row numbers and positions in outputs.
        entry->setData(Qt::UserRole, outputs.at(i));
    }
    entryWidget->sortItems(Qt::AscendingOrder);
    if (entryWidget->count() > 0) {
        // The first row is made current so that OK has an entry to take without a click.
        entryWidget->setCurrentRow(0);
        entryWidget->item(0)->setSelected(true);
    }
}

// Setting the buttons to the state they already have emits no further toggled signal, so this slot
// does not call itself. The lookup is repeated because the names depend on the flag passed to the
// dictionary.
void DictionaryDialog::changeFullName(bool on)
{
    showFullName = on;
    fullNameButton->setChecked(on);
    abbreviatedNameButton->setChecked(!on);
    setupKeywords(keywordEdit->text());
}

// Rows keep the output text they got at the lookup, so a new form of output needs new rows too.
void DictionaryDialog::changeFullText(bool on)
{
    outputFullText = on;
    fullTextButton->setChecked(on);
    abbreviatedTextButton->setChecked(!on);
    setupKeywords(keywordEdit->text());
}

// Accepts even when nothing is listed; output() is then empty, and the caller must expect that.
void DictionaryDialog::select()
{
    QListWidgetItem* current = entryWidget->currentItem();
    outputText = entryWidget->count() == 0 || current == nullptr
        ? QString()
        : current->data(Qt::UserRole).toString();
    setParameters();
    accept();
}

void DictionaryDialog::selectItem(QListWidgetItem* item)
{
    if (item == nullptr)
        return;
    outputText = item->text();
    setParameters();
    accept();
}

// Called only on the way to accept(), so Cancel leaves the stored options as they were.
void DictionaryDialog::setParameters()
{
    Settings settings;
    settings.write(dictionaryGroup, QStringLiteral("fullName"), showFullName);
    settings.write(dictionaryGroup, QStringLiteral("fullText"), outputFullText);
    settings.write(dictionaryGroup, QStringLiteral("exportToSource"), toSourceBox->isChecked());
}

void DictionaryDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("dictionarydialog.htm"));
}
