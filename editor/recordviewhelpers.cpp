// The record editor's typing helpers and its own options.
#include "charactermapdialog.h"
#include "confirmsavedialog.h"
#include "convertletterdialog.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "dictionarydialog.h"
#include "fieldseparatordialog.h"
#include "keydefinitiondialog.h"
#include "locatepatterndialog.h"
#include "messages.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "remarkdialog.h"
#include "settings.h"
#include "textinput.h"
#include "today.h"
#include "userdefinedgroupdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextCursor>

void RecordView::enterDate()
{
    // Fields without a record take no text: it could only end up in a record never asked for.
    if (!recordShown)
        return;
    const QString today = Today::date().toString(QStringLiteral("yy/MM/dd"));
    bool ok = false;
    const QString text = TextInput::getText(
        this, tr("Enter Date"), tr("Enter date string (yy/mm/dd):"), QLineEdit::Normal, today, &ok);
    if (!ok || text.isEmpty())
        return;
    static const QRegularExpression form(QStringLiteral("\\A[0-9][0-9]/[0-1][0-9]/[0-3][0-9]\\z"));
    bool valid = form.match(text).hasMatch();
    if (valid) {
        const int yy = text.left(2).toInt();
        const int t = today.left(2).toInt();
        const int year = yy > t ? 1900 + yy : 2000 + yy;
        valid = QDate::isValid(year, text.mid(3, 2).toInt(), text.mid(6).toInt());
    }
    if (!valid) {
        Messages::information(this, tr("Entring Date field"),
            tr("Date format or date range error. Date should be like 11/12/13."));
        return;
    }
    dateEdit->setReadOnly(false);
    dateEdit->setPlainText(text);
    dateEdit->document()->setModified(true);
    emit recordDataChanged(dateEdit);
    dateEdit->setReadOnly(true);
}

void RecordView::appendSeparatorText(DataEdit* editor, const QString& text)
{
    if (!recordShown)
        return;
    editor->moveCursor(QTextCursor::End);
    editor->textCursor().insertText(text);
    editor->ensureCursorVisible();
    editor->setFocus();
}

void RecordView::enterEditor()
{
    appendSeparatorText(authorEdit, QString(QChar(QChar::LineSeparator)) + QStringLiteral("(Ed) "));
}

void RecordView::enterBook()
{
    appendSeparatorText(titleEdit, QString(QChar(QChar::LineSeparator)) + QStringLiteral("(In) "));
}

void RecordView::enterPage()
{
    appendSeparatorText(sourceEdit, QStringLiteral(" (pp) "));
}

void RecordView::convertLetter()
{
    QTextEdit* editor = delegate->currentEditor();
    if (editor == nullptr || !editor->textCursor().hasSelection()) {
        Messages::information(
            this, tr("Converting selected text"), tr("No selection in the current field."));
        return;
    }
    ConvertLetterDialog dialog(this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    QTextCursor cursor = editor->textCursor();
    QString selected = cursor.selectedText();
    cursor.insertText(convertString(selected, dialog.result()));
}

namespace
{

// Units of the first character: two for a character outside the 16-bit range.
int firstCharacterSize(QStringView text)
{
    return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

QString capitalized(const QString& text)
{
    const int head = firstCharacterSize(text);
    return text.left(head).toUpper() + text.mid(head).toLower();
}

// Upper case to lower and lower to upper, a whole character at a time; a lone surrogate
// stays as it is.
QString exchanged(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size();) {
        const int size = firstCharacterSize(QStringView(text).mid(i));
        const char32_t c
            = size == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QChar::Category category = QChar::category(c);
        const char32_t converted = category == QChar::Letter_Uppercase ? QChar::toLower(c)
            : category == QChar::Letter_Lowercase                      ? QChar::toUpper(c)
                                                                       : c;
        if (QChar::requiresSurrogates(converted)) {
            result += QChar(QChar::highSurrogate(converted));
            result += QChar(QChar::lowSurrogate(converted));
        } else {
            result += QChar(char16_t(converted));
        }
        i += size;
    }
    return result;
}

} // namespace

QString RecordView::convertString(QString& text, int type)
{
    if (text.isEmpty())
        return text;
    switch (type) {
    case 0:
        return capitalized(text);
    case 2:
        return text.toUpper();
    case 3:
        return text.toLower();
    case 4:
        return exchanged(text);
    default: {
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& word : words)
            word = capitalized(word);
        return words.join(QLatin1Char(' '));
    }
    }
}

void RecordView::characterTable()
{
    if (!recordShown)
        return;
    CharacterMapDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int code = CharacterMapDialog::mappedCharacter();
    if (code <= 0)
        return;
    const char32_t character = char32_t(code);
    QApplication::clipboard()->setText(QString::fromUcs4(&character, 1));
    if (QTextEdit* editor = delegate->currentEditor())
        editor->paste();
}

void RecordView::dictionary()
{
    if (!recordShown)
        return;
    DictionaryDialog dialog(this);
    if (!dialog.prepareDictionary()) {
        Messages::information(this, tr("Dictionay"),
            tr("Dictionary files (vorn.dic, vorn.dix) do not exist.\nDictionary is not "
               "available."));
        return;
    }
    if (DialogRunner::exec(dialog) != QDialog::Accepted || dialog.output().isEmpty())
        return;
    QApplication::clipboard()->setText(dialog.output());
    if (dialog.directedToSource())
        sourceEdit->paste();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->paste();
}

void RecordView::enterRemark()
{
    const QString typed = remarkBox->lineEdit()->text();
    RemarkDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    remarkBox->clear();
    remarkBox->addItems(dialog.remarkStrings());
    remarkBox->lineEdit()->clear();
    remarkBox->lineEdit()->setText(typed);
}

void RecordView::userDefinedGroups()
{
    UserDefinedGroupDialog dialog(this);
    dialog.setUserDefinedGroups(model);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList titles = dialog.groups();
    if (titles.size() != 3)
        return;
    // Renaming the entries must not reach the record as a change of its group.
    const QSignalBlocker blocker(groupBox);
    for (int i = 9; i >= 7; --i)
        groupBox->removeItem(i);
    for (int i = 0; i < 3; ++i)
        groupBox->insertItem(7 + i, titles.at(i));
    groupBox->setCurrentIndex(0);
}

void RecordView::keyDefinition()
{
    KeyDefinitionDialog dialog(enterDefinitionOn, tabDefinitionOn, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QVector<bool> flags = dialog.result();
    enterDefinitionOn = flags.value(0, true);
    tabDefinitionOn = flags.value(1, true);
    Settings settings;
    settings.write(QStringLiteral("record"), QStringLiteral("enterDefinition"), enterDefinitionOn);
    settings.write(QStringLiteral("record"), QStringLiteral("tabDefinition"), tabDefinitionOn);
}

void RecordView::confirmSave()
{
    ConfirmSaveDialog dialog(confirmationNeeded(), this);
    if (dialog.exec() == QDialog::Accepted) {
        DataModel::setConfirmationNeeded(dialog.result());
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("confirmSave"), dialog.result());
    }
    confirmSaveAct->setChecked(confirmationNeeded());
}

void RecordView::fieldSeparators()
{
    FieldSeparatorDialog dialog(this);
    dialog.exec();
}

void RecordView::locatePattern()
{
    LocatePatternDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString pattern = dialog.command();
    setPattern(pattern);
}

void RecordView::overflowWarning(int id)
{
    if (id <= 0)
        return;
    Messages::information(this, tr("Data field overflow"),
        tr("Field [%1] has data longer than its limitation.\nThe data outside the limit is "
           "neglected.")
            .arg(model->fieldName(id)));
}
