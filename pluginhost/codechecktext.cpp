/*
 * Turns the result of a character code check on an import file into words, puts the question to
 * the user and writes the decision back into the check. For a question, ask takes its text from
 * question, its buttons from questionButtons and their captions from choiceLabels, then maps the
 * button pressed to a change of the check. These parts must agree on each case, because the same
 * button differs in meaning: OK takes the offered code, but keeps the chosen one where offersNone
 * holds. refusal only builds text and asks nothing. The only state kept between calls is the last
 * answer, inside ask.
 */
#include "codechecktext.h"

#include "characters.h"
#include "messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace
{
// No class with its own tr stands behind these functions, so the translation context is given by
// hand. Translations are looked up under that name, and changing it would leave the texts
// untranslated.
QString tr(const char* text)
{
    return QCoreApplication::translate("CodeCheckText", text);
}

// Fills %1, %2, ... in one pass: a file name or a line read from the file may hold "%".
QString fill(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only one digit is read, so the values are limited to %1 to %9, and "%10" would give the
        // first value followed by "0". A number without a value stays in the text as it is.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            if (n >= 1 && n <= values.size()) {
                // The value goes straight to the output and is not scanned again. With the values
                // "a%2.txt" and "x", "%1 holds %2" gives "a%2.txt holds x", where a second pass
                // would have replaced the %2 inside the name.
                out += values.at(n - 1);
                // Steps onto the digit; the loop's own increment then passes it.
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}
} // namespace

namespace CodeCheckText
{

bool offersNone(const LineReader::CodeCheck& check)
{
    // A negative lettersCode means that no other code is offered. questionButtons and ask both
    // rely on this test, so that the buttons shown and the meaning of OK stay in step.
    return check.verdict == LineReader::CodeCheck::Mixed
        || (check.verdict == LineReader::CodeCheck::Controls && check.lettersCode < 0);
}

QString nearText(const LineReader::CodeCheck& check)
{
    if (check.nearCode < 0)
        return QString();
    // Offsets count from 0 and are shown from 1, so nearOffset 0 is called byte 1. The line number
    // is shown as it is held.
    return fill(tr("Read as %1, the file reads but for byte %2 (line %3), which is no character "
                   "of it.\n"),
        { codeName(check.nearCode), QString::number(check.nearOffset + 1),
            QString::number(check.nearLine) });
}

QString codeName(int code)
{
    return code == CodeAscii ? tr("ASCII (ISO 8859-1)") : getCodecNames().value(code);
}

QString question(const QString& file, const LineReader::CodeCheck& check)
{
    const QString path = QDir::toNativeSeparators(file);
    const QString chosen = codeName(check.code);
    // lettersCode can be negative here. The two branches that offer no code return before this
    // name is used.
    const QString other = codeName(check.lettersCode);
    QString text;
    if (check.verdict == LineReader::CodeCheck::Mixed) {
        const QString utf8 = codeName(CodeUtf8);
        text = fill(tr("%1 reads as %2, the code chosen, but most of its accented letters are "
                       "written in %3, and read as %2 each of them turns into two characters.\n"
                       "Line %4 reads\nas %2: \"%5\"\nas %3: \"%6\"\n"),
            { path, chosen, utf8, QString::number(check.differLine), check.reading,
                check.lettersReading });
        // The offset and line here belong to the first byte that fails in UTF-8, not in the chosen
        // code, which does read the file. The line quoted above is differLine and may be another
        // one.
        text += fill(tr("Read as %1, the file does not read whole: %2 of its bytes are no "
                        "character of it, the first byte %3 (line %4).\n"),
            { utf8, QString::number(check.mixedBad), QString::number(check.offset + 1),
                QString::number(check.line) });
        return text
            + fill(tr("Import the file as %1 all the same? (Cancel imports nothing: repair the "
                      "file, or export it again in %2.)"),
                { chosen, utf8 });
    }
    if (check.verdict == LineReader::CodeCheck::Controls) {
        // A Controls verdict can come with a count of 0; the text then speaks of the one place
        // where another code fails instead of giving a byte.
        text = check.controls > 0
            ? fill(tr("%1 reads as %2, the code chosen, but read so it holds control "
                      "characters, which no text holds (%3 of them, the first byte %4, line %5): "
                      "they are bytes of another code.\n"),
                { path, chosen, QString::number(check.controls), QString::number(check.offset + 1),
                    QString::number(check.line) })
            : fill(tr("%1 reads as %2, the code chosen, but another code reads it as text "
                      "but for one place.\n"),
                { path, chosen });
        // Without a code to offer, the question has to end here, since the closing sentence at the
        // bottom would name one. nearText adds nothing when no code comes near.
        if (check.lettersCode < 0) {
            text += nearText(check);
            return text
                + fill(tr("No character code that the import offers reads the whole file. "
                          "Import it as %1 all the same? (Cancel imports nothing: repair the "
                          "file, or export it again.)"),
                    { chosen });
        }
        text += fill(tr("Read as %1, the whole file reads.\nLine %2 reads\nas %3: \"%4\"\nas %1: "
                        "\"%5\"\n"),
            { other, QString::number(check.differLine), chosen, check.reading,
                check.lettersReading });
    } else if (check.verdict == LineReader::CodeCheck::Garbled) {
        text = fill(tr("%1 reads as %2, the code chosen, but read so, Latin words on line %3 "
                       "seem to hold ideographs or half-width katakana (\"%4\").\nRead as %5, "
                       "the whole file reads, and it holds \"%6\" there.\n"),
            { path, chosen, QString::number(check.line), check.reading, other,
                check.lettersReading });
    } else if (!check.alsoCodes.isEmpty()) {
        // Several codes read the file whole: each reading is shown where they differ.
        text = check.chosenReads
            ? fill(tr("%1 reads as %2, the code chosen, but other codes read every byte of it "
                      "too, and their readings differ.\n"),
                { path, chosen })
            : fill(tr("%1 cannot be read as %2, the code chosen: byte %3 (line %4) is no "
                      "character of it; other codes read every byte of it, and their readings "
                      "differ.\n"),
                { path, chosen, QString::number(check.offset + 1), QString::number(check.line) });
        text += fill(tr("Line %1 reads\n"), { QString::number(check.differLine) });
        // The chosen code's reading is listed only if it reads the file, the same condition under
        // which choiceLabels and questionButtons give it the No button.
        if (check.chosenReads)
            text += fill(tr("as %1: \"%2\"\n"), { chosen, check.reading });
        text += fill(tr("as %1: \"%2\"\n"), { other, check.lettersReading });
        for (qsizetype k = 0; k < check.alsoCodes.size(); ++k)
            text += fill(tr("as %1: \"%2\"\n"),
                { codeName(check.alsoCodes.at(k)), check.alsoReadings.value(k) });
        return text
            + (check.chosenReads ? tr("Which reading is the file's? (Cancel imports nothing.)")
                                 : tr("Which reading is the file's? (Cancel imports nothing.)"));
    } else {
        const bool marked = check.lettersCode == CodeUtf8Bom || check.lettersCode == CodeUtf16Bom;
        // This phrase is finished first and then passed to fill as a value, so a "%" in it would
        // not be taken for a placeholder.
        const QString why = marked ? tr("its byte-order mark says %1").arg(other)
                                   : tr("every byte of it reads as %1").arg(other);
        text = check.chosenReads
            ? fill(tr("%1 reads as %2, the code chosen, but %3.\n"), { path, chosen, why })
            : fill(tr("%1 cannot be read as %2, the code chosen: byte %3 (line %4) is no "
                      "character of it; but %5.\n"),
                { path, chosen, QString::number(check.offset + 1), QString::number(check.line),
                    why });
        text += fill(tr("Line %1 reads\nas %2: \"%3\"\nas %4: \"%5\"\n"),
            { QString::number(check.differLine), chosen, check.reading, other,
                check.lettersReading });
    }
    // Shared ending of the questions that offer exactly one other code. What it says of No must
    // match ask, which accepts No only when chosenReads is set.
    text += check.chosenReads
        ? fill(tr("Read the file as %1? (No reads it as %2.)"), { other, chosen })
        : fill(tr("Read the file as %1? (No imports nothing.)"), { other });
    return text;
}

namespace
{
// The buttons that take the other codes after the first, in the order of alsoCodes.
const QMessageBox::StandardButton alsoButtons[]
    = { QMessageBox::Yes, QMessageBox::YesToAll, QMessageBox::Apply, QMessageBox::Retry };
// Bounds the loops in choiceLabels, questionButtons and ask alike. An entry added to the array
// must not be OK, No or Cancel, which ask reads in another way.
constexpr int alsoButtonCount = int(sizeof(alsoButtons) / sizeof(alsoButtons[0]));
} // namespace

QMap<int, QString> choiceLabels(const LineReader::CodeCheck& check)
{
    QMap<int, QString> labels;
    // An empty map means that the buttons get no captions of their own; only questions with
    // several codes need them.
    if (check.alsoCodes.isEmpty())
        return labels;
    // Each button names its code; where two would share the underlined letter, the
    // later ones underline a number.
    QString used = QStringLiteral("c");
    int number = 1;
    // Each call changes used and number, so the order of the calls decides who gets a letter.
    // Cancel stands beside these buttons, and its "c" counts as taken. Names Alpha, Beta and
    // Arrow, in that order, give "Read as &Alpha", "Read as &Beta" and "&1 Read as Arrow".
    const auto label = [&](int code) {
        const QString name = codeName(code);
        // An empty name gives a null character and so falls through to a number. Lower case makes
        // "A" and "a" count as the same letter.
        const QChar first = name.isEmpty() ? QChar() : name.at(0).toLower();
        if (!first.isNull() && !used.contains(first)) {
            used += first;
            return fill(tr("Read as &%1"), { name });
        }
        return fill(tr("&%1 Read as %2"), { QString::number(number++), name });
    };
    if (check.chosenReads)
        labels.insert(QMessageBox::No, label(check.code));
    labels.insert(QMessageBox::Ok, label(check.lettersCode));
    for (int k = 0; k < check.alsoCodes.size() && k < alsoButtonCount; ++k)
        labels.insert(alsoButtons[k], label(check.alsoCodes.at(k)));
    return labels;
}

QMessageBox::StandardButtons questionButtons(const LineReader::CodeCheck& check)
{
    if (!check.alsoCodes.isEmpty()) {
        QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if (check.chosenReads)
            buttons |= QMessageBox::No;
        for (int k = 0; k < check.alsoCodes.size() && k < alsoButtonCount; ++k)
            buttons |= alsoButtons[k];
        return buttons;
    }
    if (offersNone(check))
        return QMessageBox::Ok | QMessageBox::Cancel;
    // When the chosen code cannot read the file, No already imports nothing, so Cancel is left
    // out.
    return check.chosenReads ? QMessageBox::Ok | QMessageBox::No | QMessageBox::Cancel
                             : QMessageBox::Ok | QMessageBox::No;
}

QString refusal(const QString& file, const LineReader::CodeCheck& check)
{
    const QString path = QDir::toNativeSeparators(file);
    const QString code = codeName(check.code);
    const QString byte = QString::number(check.offset + 1);
    const QString line = QString::number(check.line);
    // The ending depends on more than the verdict: a code that reads every byte is named first,
    // even for a damaged file, and nearCode counts only when there is none and the verdict is not
    // Damaged.
    QString text;
    if (check.verdict == LineReader::CodeCheck::Damaged) {
        text = check.nul
            ? fill(tr("%1 is damaged: byte %2 (line %3) is a NUL byte inside the text, which is "
                      "no character."),
                { path, byte, line })
            : fill(tr("%1 is damaged: byte %2 (line %3) is no character of %4, though the rest "
                      "of the file reads as %4."),
                { path, byte, line, code });
    } else {
        text = fill(tr("%1 cannot be read as %2: byte %3 (line %4) is no character of that "
                       "code."),
            { path, code, byte, line });
    }
    // Only a code that was found to read every byte of the file is named, with its reading
    // of the line where it reads otherwise.
    if (check.lettersCode >= 0)
        text += fill(tr("\nRead as %1, every byte of the file reads"),
                    { codeName(check.lettersCode) })
            + (check.lettersReading.isEmpty()
                    ? QString()
                    : fill(tr(" (line %1 reads \"%2\")"),
                        { QString::number(check.differLine), check.lettersReading }))
            + fill(tr(": choose %1 and import again. Nothing was imported."),
                { codeName(check.lettersCode) });
    else if (check.verdict == LineReader::CodeCheck::Damaged)
        text += tr("\nRepair the file or export it again. Nothing was imported.");
    else if (check.nearCode >= 0)
        text += QLatin1Char('\n') + nearText(check)
            + tr("Repair the file or export it again. Nothing was imported.");
    else
        text += tr("\nNo character code that the import offers reads the whole file: repair "
                   "it or export it again. Nothing was imported.");
    return text;
}

bool ask(QWidget* parent, const QString& file, LineReader::CodeCheck* check)
{
    // The run that follows a test read reads the same file again: the answer given for it
    // stands, while the file is unchanged.
    struct LastAnswer {
        QString key;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };
    // One answer is held for the whole process, so a question about a second file replaces that
    // for the first.
    static LastAnswer last;
    const QFileInfo info(file);
    // Path, size, time of change, chosen code and offered code all take part, so picking another
    // code in the dialog asks again. Anything that is not an existing file gets an empty key.
    const QString key = file.isEmpty() || !info.isFile()
        ? QString()
        : info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.size())
            + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch())
            + QLatin1Char('\n') + QString::number(check->code) + QLatin1Char('\n')
            + QString::number(check->lettersCode);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // The test for an empty key is needed: last.key starts empty and is emptied again after a
    // cancel, so two empty keys would otherwise match and reuse an answer that was never meant to
    // stand.
    if (!key.isEmpty() && key == last.key) {
        // Only the button is remembered. The steps below still run, because the new check has to
        // be changed just as the earlier one was.
        answer = last.answer;
    } else {
        const bool mixed = offersNone(*check);
        // The button passed after the set is always one that questionButtons offers for this case,
        // and one that imports nothing: Cancel, or No where there is no Cancel.
        answer = Messages::question(parent, tr("Data import"), question(file, *check),
            questionButtons(*check),
            !check->alsoCodes.isEmpty() || check->chosenReads || mixed ? QMessageBox::Cancel
                                                                        : QMessageBox::No,
            choiceLabels(*check));
        // Only an answer that reads the file stands for the next run; a cancel asks again.
        const bool reads
            = answer == QMessageBox::Ok || (answer == QMessageBox::No && check->chosenReads);
        last = { reads ? key : QString(), answer };
    }
    // Mixed offers no other code, nor Controls without one: OK reads the file as chosen.
    if (answer == QMessageBox::Ok && offersNone(*check)) {
        // Handled before the plain OK below, which would take over an offered code. The code
        // itself stays as chosen; only the marks of the finding are reset.
        check->verdict = LineReader::CodeCheck::Clean;
        check->offset = -1;
        check->line = 0;
        return true;
    }
    if (answer == QMessageBox::Ok) {
        check->takeLetters();
        return true;
    }
    // Bounded by alsoCodes as well, so that k is a valid index for takeAlso.
    for (int k = 0; k < check->alsoCodes.size() && k < alsoButtonCount; ++k) {
        if (answer == alsoButtons[k]) {
            check->takeAlso(k);
            return true;
        }
    }
    if (answer == QMessageBox::No && check->chosenReads) {
        check->verdict = LineReader::CodeCheck::Clean;
        // Dropping the offers leaves the check with the chosen code alone.
        check->lettersCode = -1;
        check->alsoCodes.clear();
        return true;
    }
    // Reached by Cancel, or by No when the chosen code does not read the file; the check is left
    // unchanged.
    return false;
}

} // namespace CodeCheckText
