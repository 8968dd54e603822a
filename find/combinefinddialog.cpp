/*
 * Lists the stored find results and makes a further result out of two of them and a connector. The
 * pick buttons bring search numbers from the table into the two formula fields. On OK, combine
 * maps these numbers back to positions, has the model mark the matching records and stores the
 * count with a command text. Positions run from 1 to findTurn(), whereas the numbers shown come
 * from findResultNumber, so the two must not be mixed up.
 */
#include "combinefinddialog.h"

#include "datamodel.h"
#include "findform.h"
#include "helpbrowser.h"
#include "messages.h"
#include "plaintext.h"
#include "storedlisttable.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_CombineFindDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CombineFindDialog"));
    // Names a widget and returns it with its own type, so that creating, naming and storing it fit
    // in one expression.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(dialog);
    titleLabel = named(plainLabel(dialog), "titleLabel");
    titleLabel->setWordWrap(true);
    tableWidget = named(new QTableWidget(dialog), "tableWidget");
    tableWidget->setMinimumSize(320, 200);
    layout->addWidget(titleLabel);
    layout->addWidget(tableWidget);

    groupBox = named(new QGroupBox(dialog), "groupBox");
    auto* grid = new QGridLayout(groupBox);
    label = named(plainLabel(groupBox), "label");
    search1Button = FindForm::combinationPickButton(groupBox, "search1Button");
    search1Edit = FindForm::combinationEdit(groupBox, "search1Edit");
    label_3 = named(plainLabel(groupBox), "label_3");
    andButton = named(new QPushButton(groupBox), "andButton");
    orButton = named(new QPushButton(groupBox), "orButton");
    notButton = named(new QPushButton(groupBox), "notButton");
    label_2 = named(plainLabel(groupBox), "label_2");
    search2Button = FindForm::combinationPickButton(groupBox, "search2Button");
    search2Edit = FindForm::combinationEdit(groupBox, "search2Edit");
    grid->addWidget(label, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(label_3, 0, 2, Qt::AlignCenter);
    grid->addWidget(label_2, 0, 3, 1, 2, Qt::AlignCenter);
    grid->addWidget(search1Button, 1, 0);
    grid->addWidget(search1Edit, 1, 1);
    auto* logicColumn = new QVBoxLayout;
    logicColumn->addWidget(andButton);
    logicColumn->addWidget(orButton);
    logicColumn->addWidget(notButton);
    grid->addLayout(logicColumn, 1, 2);
    grid->addWidget(search2Button, 1, 3);
    grid->addWidget(search2Edit, 1, 4);
    layout->addWidget(groupBox);

    okButton = named(new QPushButton(dialog), "okButton");
    cancelButton = named(new QPushButton(dialog), "cancelButton");
    helpButton = named(new QPushButton(dialog), "helpButton");
    okButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : { okButton, cancelButton, helpButton }) {
        row->addWidget(button);
        row->addStretch();
    }
    layout->addLayout(row);
    retranslateUi(dialog);
}

void Ui_CombineFindDialog::retranslateUi(QDialog* dialog)
{
    // The form class is no QObject and has no tr of its own. This one looks texts up in the
    // context CombineFindDialog, the same one that tr uses inside the dialog class.
    auto tr
        = [](const char* text) { return QCoreApplication::translate("CombineFindDialog", text); };
    dialog->setWindowTitle(tr("Combine search results"));
    titleLabel->setText(tr("Select two search results and combine them with AND, OR, or NOT.  "
                           "The result is save as a new search. "));
    groupBox->setTitle(tr("Make combination formula"));
    search1Button->setText(QStringLiteral("..."));
    search2Button->setText(QStringLiteral("..."));
    andButton->setText(tr("&AND"));
    orButton->setText(tr("&OR"));
    notButton->setText(tr("&NOT"));
    label->setText(tr("Search 1"));
    label_3->setText(tr("Connecting logic"));
    label_2->setText(tr("Search 2"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    helpButton->setText(tr("&Help"));
}

CombineFindDialog::CombineFindDialog(DataModel* dataModel, QWidget* parent)
    : CombinationDialog(parent)
    , model(dataModel)
    , parentWidget(parent)
{
    // Creates the widgets that the rest of the constructor uses, so it has to come first.
    setupUi(this);
    StoredListTable::setUp(tableWidget,
        { QStringLiteral("Number"), QStringLiteral("Records"), QStringLiteral("Command") });
    showFound();
    // Has to follow showFound, which removes all rows and fills them again; row 0 is then the
    // first stored result.
    tableWidget->setCurrentCell(0, 0);
    setUpCombination(tableWidget, andButton, orButton, notButton);
    connect(search1Button, &QToolButton::clicked, this, &CombineFindDialog::setSearch1);
    connect(search2Button, &QToolButton::clicked, this, &CombineFindDialog::setSearch2);
    connect(okButton, &QPushButton::clicked, this, &CombineFindDialog::combine);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CombineFindDialog::help);
}

void CombineFindDialog::showFound()
{
    // The combination needs a free slot: with all sixteen taken the oldest goes now.
    if (model->findTurn() > 15)
        model->prepareFind();
    // Read after the possible prepareFind above, so that the rows match the results that are still
    // stored.
    const int turns = model->findTurn();
    tableWidget->setRowCount(0);
    // Result n, counted from 1, goes into row n - 1. Its number is shown one higher than the model
    // holds it: a stored 4 appears as 5, and combine adds the same 1 when it compares.
    for (int n = 1; n <= turns; ++n) {
        tableWidget->insertRow(n - 1);
        tableWidget->setItem(
            n - 1, 0, StoredListTable::cell(QString::number(model->findResultNumber(n) + 1), true));
        tableWidget->setItem(
            n - 1, 1, StoredListTable::foundCell(model->findResult(n), model->findUnsearched(n)));
        tableWidget->setItem(n - 1, 2, StoredListTable::cell(model->findCommand(n)));
    }
}

void CombineFindDialog::setSearch1()
{
    pick(search1Edit, search2Edit);
}

void CombineFindDialog::setSearch2()
{
    pick(search2Edit, search1Edit);
}

// Runs on OK. Invalid fields bring a message and leave the dialog open for another try, since the
// method returns before accept.
void CombineFindDialog::combine()
{
    // The marks need a free slot; opening made one, and nothing stores a result meanwhile.
    if (model->findTurn() > 15)
        model->prepareFind();
    const int turns = model->findTurn();
    const QString text1 = search1Edit->text();
    const QString text2 = search2Edit->text();
    // Text that is empty or not a number converts to 0 without an error; the lookup below decides
    // whether a result with that number exists.
    const int number1 = text1.toInt();
    const int number2 = text2.toInt();
    int first = 0;
    int second = 0;
    // Finds the positions of the two numbers. If positions 1 to 3 show 4, 5 and 6, the fields 6
    // and 4 give first = 3 and second = 1. With the same number in both fields the first test
    // takes the match and second stays 0, as long as the shown numbers differ from each other.
    for (int n = 1; n <= turns; ++n) {
        const int shown = model->findResultNumber(n) + 1;
        if (first == 0 && shown == number1)
            first = n;
        else if (second == 0 && shown == number2)
            second = n;
    }
    if (first == 0 || second == 0 || first == second) {
        Messages::information(parentWidget, tr("Combining previous searches."),
            tr("Problem found in selection search numbers."));
        return;
    }
    static const char* const connectors[] = { " AND ", " OR ", " NOT " };
    // Fields 3 and 5 with logic 1 give "#3 OR #5". qBound keeps the index inside the array
    // whatever logic holds.
    const QString command = QLatin1Char('#') + text1
        + QLatin1String(connectors[qBound(0, logic, 2)]) + QLatin1Char('#') + text2;
    // Takes positions, not shown numbers. The order matters for NOT, where the two results do not
    // play the same part.
    const int marked = model->combineFind(first, second, logic);
    if (marked > 0) {
        // Records either result could not search to the end may be missing here too.
        model->setFindResult(marked, command, QString(),
            model->findUnsearched(first) + model->findUnsearched(second));
        hits = marked;
    }
    // Accepts even when no record matched. Nothing is stored then and hits stays 0, so a caller
    // has to look at result() as well as at the dialog code.
    accept();
}

void CombineFindDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("combinefinddialog.htm"));
}
