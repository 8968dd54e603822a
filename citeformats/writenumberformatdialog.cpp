#include "writenumberformatdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "settings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

namespace
{

int function = 0;
bool parenthesis = false;

const QString selectGroup = QStringLiteral("select");

// Fills %1 to %9 from values in one pass, so that a value holding "%2" stays as it is.
QString fill(const QString& pattern, const QStringList& values)
{
    QString result;
    result.reserve(pattern.size() + 32);
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= values.size()) {
                result += values.at(n - 1);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

void setClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace

WriteNumberFormatDialog::WriteNumberFormatDialog(bool selectFlag, QWidget* parent)
    : QDialog(parent)
    , selectFlag(selectFlag)
{
    setupUi(this);
    readParameters();
    QRadioButton* const buttons[]
        = { idButton, idAuthorButton, fileIdButton, bibTeX1Button, bibTeX2Button };
    if (function >= 0 && function <= 4)
        buttons[function]->setChecked(true);
    selectBox->setChecked(selectFlag);
    parenthesisBox->setChecked(parenthesis);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &WriteNumberFormatDialog::setParameters);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &WriteNumberFormatDialog::help);
}

bool WriteNumberFormatDialog::selectWhenWritten() const
{
    return selectFlag;
}

void WriteNumberFormatDialog::readParameters()
{
    Settings s;
    function = s.read(selectGroup, QStringLiteral("formatNumber"), 0).toInt();
    parenthesis = s.read(selectGroup, QStringLiteral("parenthesis"), false).toBool();
}

int WriteNumberFormatDialog::style()
{
    return function;
}

bool WriteNumberFormatDialog::curlyBrackets()
{
    return parenthesis;
}

void WriteNumberFormatDialog::setParameters()
{
    QRadioButton* const buttons[]
        = { idButton, idAuthorButton, fileIdButton, bibTeX1Button, bibTeX2Button };
    // No button is checked when the stored style was unknown: it is kept as it was.
    for (int i = 0; i < 5; ++i) {
        if (buttons[i]->isChecked())
            function = i;
    }
    selectFlag = selectBox->isChecked();
    parenthesis = parenthesisBox->isChecked();
    {
        Settings s;
        s.write(selectGroup, QStringLiteral("formatNumber"), function);
        s.write(selectGroup, QStringLiteral("parenthesis"), parenthesis);
    }
    // What the file holds now, another program's change with it.
    readParameters();
    accept();
}

QString WriteNumberFormatDialog::setNumber(
    DataModel* model, QString& baseName, DATAITEMS* record, int physical)
{
    // The comment of a bracketed mark never holds a bracket or a break: the maker would stop
    // there and leave the mark unread. Brackets become parentheses, breaks blanks. A "#12" in
    // the comment would be a second mark to the maker (after a curly mark, where it reads the
    // comment as text, a citation): every "#" is doubled, which the maker writes as one.
    const bool curly = parenthesis;
    auto comment = [curly](QString text) {
        text.replace(QLatin1Char('#'), QStringLiteral("##"));
        for (QChar& c : text) {
            if (c == QLatin1Char('[') || (curly && c == QLatin1Char('{')))
                c = QLatin1Char('(');
            else if (c == QLatin1Char(']') || (curly && c == QLatin1Char('}')))
                c = QLatin1Char(')');
            else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        return text;
    };
    const bool bracketed = function == 1 || function == 2;
    const QString writtenAuthor = model->getItemString(23, record, model->logicalNumber(physical));
    const QString author = bracketed ? comment(writtenAuthor) : writtenAuthor;
    const QString year = bracketed ? comment(record->item[4]) : record->item[4];
    const QString uid = record->item[12];
    const QString number = QString::number(physical);
    switch (function) {
    case 1:
        return fill(parenthesis ? QStringLiteral("{#%1 %2, %3}") : QStringLiteral("[#%1 %2, %3]"),
            { number, author, year });
    case 2:
        return fill(
            parenthesis ? QStringLiteral("{<%1>#%2 %3, %4}") : QStringLiteral("[<%1>#%2 %3, %4]"),
            { baseName, number, author, year });
    case 4:
        if (!uid.isEmpty())
            return fill(QStringLiteral("~\\cite{%1}"), { uid });
        [[fallthrough]];
    case 3:
        return fill(QStringLiteral("~\\cite{%1: %2}"), { baseName, number });
    default:
        return fill(QStringLiteral("#%1"), { number });
    }
}

void WriteNumberFormatDialog::writeNumbers(
    DataModel* model, QString& baseName, QVector<short> logicalNumbers)
{
    readParameters();
    QStringList marks;
    tagDataItems record;
    for (const short logical : logicalNumbers) {
        const int physical = model->physicalNumber(logical);
        // A fresh buffer for every record: one that cannot be read leaves it empty rather
        // than holding the previous record's items.
        model->clearItems(&record, PlainAccess);
        model->getRecord(logical, &record);
        marks << setNumber(model, baseName, &record, physical);
    }
    setClipboardText(marks.join(QLatin1Char(' ')));
}

void WriteNumberFormatDialog::writeNumber(DataModel* model, QString& baseName, int logicalNumber)
{
    readParameters();
    const int physical = model->physicalNumber(logicalNumber);
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    model->getRawRecord(physical, &record);
    setClipboardText(setNumber(model, baseName, &record, physical));
}

void WriteNumberFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("writenumberformatdialog.htm"));
}
