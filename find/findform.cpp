/*
 * Keeps the option and connector widgets of the find dialogs consistent and supplies the parts of
 * a combination field, working only on the widgets passed in.
 */
#include "findform.h"

#include "storedlisttable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace FindForm
{

void showConnector(
    QPushButton* andButton, QPushButton* orButton, QPushButton* notButton, int connector)
{
    // The buttons must be checkable, or setChecked does nothing. A connector outside 0 to 2 leaves
    // all three unchecked.
    andButton->setChecked(connector == 0);
    orButton->setChecked(connector == 1);
    notButton->setChecked(connector == 2);
}

void wordSearchChanged(
    bool on, QComboBox* logic1Box, QComboBox* logic2Box, QCheckBox* regularExpressionBox)
{
    if (on) {
        logic1Box->setCurrentIndex(0);
        logic2Box->setCurrentIndex(0);
        // Unchecking can run regularExpressionChanged(false) at once through a connected signal,
        // which enables the logic boxes again, so the disabling below must come afterwards.
        regularExpressionBox->setChecked(false);
    }
    logic1Box->setEnabled(!on);
    logic2Box->setEnabled(!on);
    regularExpressionBox->setEnabled(!on);
}

void regularExpressionChanged(
    bool on, QComboBox* logic1Box, QComboBox* logic2Box, QCheckBox* caseBox, QCheckBox* wordBox)
{
    if (on) {
        // Turning the option off later enables the boxes but does not bring back the earlier
        // choice.
        logic1Box->setCurrentIndex(0);
        logic2Box->setCurrentIndex(0);
        caseBox->setChecked(false);
        wordBox->setChecked(false);
    }
    logic1Box->setEnabled(!on);
    logic2Box->setEnabled(!on);
    caseBox->setEnabled(!on);
    wordBox->setEnabled(!on);
}

QLineEdit* combinationEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedSize(50, 24);
    return edit;
}

QToolButton* combinationPickButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QStringLiteral(":/images/downarrow.png")));
    return button;
}

void pickCombination(const QTableWidget* table, QLineEdit* edit, const QLineEdit* other)
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    const QString name = StoredListTable::text(table, row, 0);
    // An empty cell or a name already in the other field leaves edit as it was.
    if (!name.isEmpty() && name != other->text())
        edit->setText(name);
}

} // namespace FindForm
