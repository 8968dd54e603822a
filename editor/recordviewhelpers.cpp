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
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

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

namespace
{

// Units of the first character: two for a character outside the 16-bit range.
int firstCharacterSize(QStringView text)
{
    return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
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

// One character of a text (a surrogate pair is one) and what a letter conversion makes of
// it: the converted text is these pieces in order, so each piece can keep the effects of
// the character it came from.
struct LetterPiece {
    int from;
    int size;
    QString to;
};

QVector<LetterPiece> convertedLetters(const QString& text, int type)
{
    QVector<LetterPiece> pieces;
    const QChar blank(QLatin1Char(' '));
    // Each word: the characters between blanks. Only the first blank between two words
    // stays; blanks at either end and the rest of a run go.
    const int lastWordEnd = [&]() {
        int end = int(text.size());
        while (end > 0 && text.at(end - 1) == blank)
            --end;
        return end;
    }();
    bool inWord = false;
    for (int i = 0; i < text.size();) {
        const int size = firstCharacterSize(QStringView(text).mid(i));
        const QString character = text.mid(i, size);
        QString to;
        switch (type) {
        case 0:
            to = i == 0 ? character.toUpper() : character.toLower();
            break;
        case 2:
            to = character.toUpper();
            break;
        case 3:
            to = character.toLower();
            break;
        case 4:
            to = exchanged(character);
            break;
        default:
            if (character.at(0) == blank) {
                to = inWord && i < lastWordEnd ? QString(blank) : QString();
                inWord = false;
            } else {
                to = inWord ? character.toLower() : character.toUpper();
                inWord = true;
            }
            break;
        }
        pieces.append({ i, size, to });
        i += size;
    }
    return pieces;
}

} // namespace

// Each changed character is replaced on its own, in the effects it had (italics, bold,
// sub- and superscripts), so that the conversion changes letters only; one undo step.
void RecordView::convertLetter()
{
    QLineEdit* remark = remarkInUse();
    QTextEdit* editor = remark != nullptr ? nullptr : delegate->currentEditor();
    if (remark != nullptr && remark->hasSelectedText()) {
        ConvertLetterDialog dialog(this);
        if (DialogRunner::exec(dialog) != QDialog::Accepted)
            return;
        // Typed as keys are: held to the box's capacity and taken by the record. A conversion
        // that lengthens the text ("ß" to "SS") past the capacity is told, never cut silently.
        QString selected = remark->selectedText();
        const QString converted = convertString(selected, dialog.result());
        const int room = remark->maxLength() - int(remark->text().size() - selected.size());
        remark->insert(converted);
        if (converted.size() > room)
            tellFieldOverflow(9);
        return;
    }
    if (editor == nullptr || !editor->textCursor().hasSelection()) {
        Messages::information(
            this, tr("Converting selected text"), tr("No selection in the current field."));
        return;
    }
    ConvertLetterDialog dialog(this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const int type = dialog.result();
    QTextDocument* document = editor->document();
    const int start = editor->textCursor().selectionStart();
    const int end = editor->textCursor().selectionEnd();
    QString selected;
    for (int p = start; p < end; ++p)
        selected += document->characterAt(p);
    const QVector<LetterPiece> pieces = convertedLetters(selected, type);
    int length = 0;
    for (const LetterPiece& piece : pieces)
        length += int(piece.to.size());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
        if (piece->to == QStringView(selected).mid(piece->from, piece->size))
            continue;
        cursor.setPosition(start + piece->from);
        cursor.setPosition(start + piece->from + piece->size, QTextCursor::KeepAnchor);
        cursor.insertText(piece->to, cursor.charFormat());
    }
    cursor.endEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

QString RecordView::convertString(QString& text, int type)
{
    QString result;
    for (const LetterPiece& piece : convertedLetters(text, type))
        result += piece.to;
    return result;
}

void RecordView::characterTable()
{
    if (!recordShown)
        return;
    // The field is taken before the map opens: while the modal map is up, and until this
    // window is active again, no field counts as the current one. The remark box is no
    // field editor: with the cursor in it, the character goes there.
    QLineEdit* remark = remarkInUse();
    const bool intoRemark = remark != nullptr;
    const QPointer<QTextEdit> editor = intoRemark ? nullptr : delegate->currentEditor();
    const int code = CharacterMapDialog::chooseCharacter(this);
    if (code <= 0)
        return;
    const char32_t character = char32_t(code);
    const QString text = QString::fromUcs4(&character, 1);
    QApplication::clipboard()->setText(text);
    if (intoRemark) {
        // Typed as a key is: held to the box's capacity and taken by the record.
        remark->insert(text);
        activateWindow();
        remark->setFocus();
        return;
    }
    if (editor.isNull() || editor->isReadOnly())
        return;
    editor->textCursor().insertText(text);
    activateWindow();
    editor->setFocus();
    editor->ensureCursorVisible();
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
    else
        paste();
}

void RecordView::enterRemark()
{
    const QString typed = remarkBox->lineEdit()->text();
    RemarkDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    remarkBox->clear();
    // Both programs' remarks, as the file holds them now.
    remarkBox->addItems(RemarkDialog::getRemarks());
    remarkBox->lineEdit()->clear();
    remarkBox->lineEdit()->setText(typed);
}

void RecordView::userDefinedGroups()
{
    UserDefinedGroupDialog dialog(this);
    dialog.setUserDefinedGroups(model);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const QStringList titles = dialog.groups();
    if (titles.size() != 3)
        return;
    // Renaming the entries is no change of the shown record's group: the box shows that
    // group again, and the record is neither changed nor asked about.
    const QSignalBlocker blocker(groupBox);
    const int shown = groupBox->currentIndex();
    for (int i = 9; i >= 7; --i)
        groupBox->removeItem(i);
    for (int i = 0; i < 3; ++i)
        groupBox->insertItem(7 + i, titles.at(i));
    groupBox->setCurrentIndex(qMax(shown, 0));
}

void RecordView::keyDefinition()
{
    // The dialog shows what the file holds now; the file keeps what another program changed
    // and this user did not.
    const QString group = QStringLiteral("record");
    {
        Settings settings;
        enterDefinitionOn = settings.read(group, QStringLiteral("enterDefinition"), true).toBool();
        tabDefinitionOn = settings.read(group, QStringLiteral("tabDefinition"), true).toBool();
    }
    KeyDefinitionDialog dialog(enterDefinitionOn, tabDefinitionOn, this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    const QVector<bool> flags = dialog.result();
    {
        Settings settings;
        settings.write(group, QStringLiteral("enterDefinition"), flags.value(0, true));
        settings.write(group, QStringLiteral("tabDefinition"), flags.value(1, true));
    }
    Settings settings;
    enterDefinitionOn = settings.read(group, QStringLiteral("enterDefinition"), true).toBool();
    tabDefinitionOn = settings.read(group, QStringLiteral("tabDefinition"), true).toBool();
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

// An editor without an item number (0) has no field to name.
void RecordView::overflowWarning(int id)
{
    if (id <= 0)
        return;
    tellFieldOverflow(id, model->takeDroppedText());
}

void RecordView::tellFieldOverflow(int item, const QString& dropped)
{
    QString text = tr("Field [%1] has data longer than its limitation.\nThe data outside the "
                      "limit is neglected.")
                       .arg(model->fieldName(item));
    // What was typed and is not kept is named, so that nothing goes unseen.
    if (!dropped.isEmpty())
        text += QLatin1Char('\n') + tr("Not kept: \"%1\"").arg(dropped);
    Messages::information(this, tr("Data field overflow"), text);
}
