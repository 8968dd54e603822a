#ifndef FINDFORM_H
#define FINDFORM_H

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

// Widget behaviour that the find and combination dialogs share.
namespace FindForm
{
// The connecting-logic buttons: exactly the one of AND (0), OR (1) or NOT (2) is checked.
void showConnector(
    QPushButton* andButton, QPushButton* orButton, QPushButton* notButton, int connector);
// Whole-word search compares for equality only and cannot be a regular expression.
void wordSearchChanged(
    bool on, QComboBox* logic1Box, QComboBox* logic2Box, QCheckBox* regularExpressionBox);
// A regular expression brings its own comparison, case and word rules.
void regularExpressionChanged(
    bool on, QComboBox* logic1Box, QComboBox* logic2Box, QCheckBox* caseBox, QCheckBox* wordBox);

// The small centred field that names a stored result or memory in a combination.
QLineEdit* combinationEdit(QWidget* parent, const char* name);
// The arrow button that copies the table's current entry into that field.
QToolButton* combinationPickButton(QWidget* parent, const char* name);
// Copies column 0 of the table's current row into edit, unless the other field names it.
void pickCombination(const QTableWidget* table, QLineEdit* edit, const QLineEdit* other);
} // namespace FindForm

#endif
