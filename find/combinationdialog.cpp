/*
 * Keeps the connector of a combination dialog as logic, 0 for AND, 1 for OR and 2 for NOT, and
 * shows it on three buttons. The button slots go through setLogic, so number and buttons change
 * together. A derived constructor must build its form before it calls setUpCombination, which uses
 * the layout and the buttons.
 */
#include "combinationdialog.h"

#include "findform.h"

#include <QLayout>
#include <QPushButton>

CombinationDialog::CombinationDialog(QWidget* parent)
    : QDialog(parent)
{
}

void CombinationDialog::setUpCombination(QTableWidget* tableWidget, QPushButton* andButton,
    QPushButton* orButton, QPushButton* notButton)
{
    table = tableWidget;
    connectors[0] = andButton;
    connectors[1] = orButton;
    connectors[2] = notButton;
    logic = 0;
    for (QPushButton* button : connectors)
        button->setCheckable(true);
    setButtons();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(andButton, &QPushButton::clicked, this, &CombinationDialog::setAnd);
    connect(orButton, &QPushButton::clicked, this, &CombinationDialog::setOr);
    connect(notButton, &QPushButton::clicked, this, &CombinationDialog::setNot);
}

void CombinationDialog::setButtons()
{
    FindForm::showConnector(connectors[0], connectors[1], connectors[2], logic);
}

void CombinationDialog::setLogic(int value)
{
    logic = value;
    // A click has already toggled the checkable button, so a second click on AND would leave it
    // unchecked if the buttons were not set again from logic.
    setButtons();
}

void CombinationDialog::setAnd()
{
    setLogic(0);
}

void CombinationDialog::setOr()
{
    setLogic(1);
}

void CombinationDialog::setNot()
{
    setLogic(2);
}

void CombinationDialog::pick(QLineEdit* edit, const QLineEdit* other)
{
    FindForm::pickCombination(table, edit, other);
}
