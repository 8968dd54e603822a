#include "makerefrun.h"

#include "characters.h"
#include "codechecktext.h"
#include "datamodel.h"
#include "filestamp.h"
#include "linereader.h"
#include "makereftext.h"
#include "messages.h"
#include "numberformat.h"
#include "numberformatdialog.h"
#include "opensets.h"
#include "richtextfont.h"
#include "richtextparse.h"
#include "targetfile.h"
#include "textextparse.h"
#include "today.h"
#include "waitcursor.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QTextCodec>
#include <algorithm>

namespace
{

using MakeRefText::tr;

// The code a byte-order mark at the start of the bytes names, or -1 when there is none.
int markedCode(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return CodeUtf8Bom;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return CodeUtf16Bom;
    return -1;
}

QString unclosedText(int line)
{
    return tr("The citation mark at line %1 has no closing ']': it was left as written.")
        .replace(QLatin1String("%1"), QString::number(line));
}

// An RTF mark is placed by paragraphs, as a reader counts them, in the body or in a note.
QString unclosedRichText(int paragraph, int note)
{
    const QString text = note == 0
        ? tr("The citation mark in paragraph %1 has no closing ']': it was left as written.")
        : note > 0 ? tr("The citation mark in paragraph %1 of footnote %2 has no closing ']': it "
                        "was left as written.")
                   : tr("The citation mark in paragraph %1 of endnote %2 has no closing ']': it "
                        "was left as written.");
    return note == 0 ? text.arg(paragraph) : text.arg(paragraph).arg(qAbs(note));
}

QString placeName(const QString& place)
{
    if (place == QLatin1String("header"))
        return tr("header");
    if (place == QLatin1String("footer"))
        return tr("footer");
    if (place == QLatin1String("comment"))
        return tr("comment");
    if (place == QLatin1String("title"))
        return tr("document title");
    if (place == QLatin1String("hidden"))
        return tr("passage of hidden text");
    if (place == QLatin1String("verbatim"))
        return tr("verbatim passage");
    if (place == QLatin1String("conditional"))
        return tr("part switched off by \\iffalse");
    if (place.startsWith(QLatin1String("conditional:")))
        return tr("part switched off by %1").replace(QLatin1String("%1"), place.mid(12));
    if (place.startsWith(QLatin1String("doubt:")))
        return tr("part that %1 may switch off").replace(QLatin1String("%1"), place.mid(6));
    if (place.startsWith(QLatin1String("macro:")))
        return tr("macro argument that %1 does not typeset there")
            .replace(QLatin1String("%1"), place.mid(6));
    return tr("text box");
}

QString leftMarkText(const QString& markText, const QString& place)
{
    if (place == QLatin1String("unread"))
        return tr("The citation mark %1 could not be read whole: a bracket or sign inside it "
                  "stops it. It was left as written.")
            .replace(QLatin1String("%1"), markText);
    if (place.startsWith(QLatin1String("second:")))
        return tr("The citation mark %1 holds a second mark, %2, in its comment, where it would "
                  "be lost: the mark was left as written. Write each mark in brackets of its "
                  "own, or chain them as [#3#4].")
            .arg(markText, place.mid(7));
    if (place == QLatin1String("end"))
        return tr("The citation mark %1 after \\end{document} was left as written: TeX reads "
                  "nothing there.")
            .replace(QLatin1String("%1"), markText);
    if (place.startsWith(QLatin1String("doubt:")))
        return tr("The citation mark %1 was left as written: whether TeX typesets it cannot be "
                  "told, since %2, which nothing in the manuscript declares, may be a switch or "
                  "a command that takes arguments. Cite it by hand if it is printed.")
            .arg(markText, place.mid(6));
    return tr("The citation mark %1 in a %2 was left as written: marks there are not cited.")
        .arg(markText, placeName(place));
}

// Why the RTF reader stopped.
QString richTextReason(int result)
{
    QString reason;
    switch (result) {
    case RichTextParse::UnmatchedClose:
        reason = tr("a \"}\" closes a group that was never opened");
        break;
    case RichTextParse::BadHex:
        reason = tr("a \"\\'\" is not followed by two hexadecimal digits");
        break;
    case RichTextParse::EndInControlWord:
        reason = tr("the file ends inside a control word");
        break;
    case RichTextParse::UnclosedGroup:
        reason = tr("a group opened with \"{\" is never closed");
        break;
    case RichTextParse::TooDeep:
        reason = tr("groups are nested deeper than %1")
                     .arg(QString::number(RichTextParse::MaxGroupDepth));
        break;
    default:
        reason = tr("its structure cannot be read");
        break;
    }
    return reason;
}

// Why the RTF reader stopped, and where.
QString richTextRefusal(int result, int offset, int paragraph)
{
    const QString reason = richTextReason(result);
    return tr("The manuscript cannot be read as RTF: %1 (byte %2, paragraph %3). No citation "
              "was numbered and nothing was written. Save it again from its word processor and "
              "make the references again.")
        .arg(reason, QString::number(qint64(offset) + 1), QString::number(paragraph));
}

QString heldNoteText(int paragraph, bool endnote)
{
    const QString text = endnote
        ? tr("The citation mark in paragraph %1 holds an endnote that cites records itself: it "
             "was left as written.")
        : tr("The citation mark in paragraph %1 holds a footnote that cites records itself: it "
             "was left as written.");
    return QString(text).replace(QLatin1String("%1"), QString::number(paragraph));
}

// Whether an HTML page declares itself UTF-8 in its head ("charset=utf-8").
bool declaresUtf8(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(8192).toLower();
    const int end = int(head.indexOf("</head"));
    const QByteArray part = end < 0 ? head : head.left(end);
    for (int at = int(part.indexOf("charset")); at >= 0;
         at = int(part.indexOf("charset", at + 7))) {
        int p = at + 7;
        while (p < part.size() && (part.at(p) == ' ' || part.at(p) == '\t'))
            ++p;
        if (p >= part.size() || part.at(p) != '=')
            continue;
        ++p;
        while (p < part.size() && (part.at(p) == ' ' || part.at(p) == '"' || part.at(p) == '\''))
            ++p;
        const QByteArray name = part.mid(p, 5);
        if (name == "utf-8" || name.startsWith("utf8"))
            return true;
    }
    return false;
}

// Line numbers (1 upward) of positions met in ascending order, counted once over the text.
class LineCounter
{
public:
    explicit LineCounter(const QString& text)
        : text(text)
    {
    }
    int lineAt(int pos)
    {
        pos = qBound(0, pos, int(text.size()));
        if (pos < counted) {
            counted = 0;
            line = 1;
        }
        line += int(QStringView(text).mid(counted, pos - counted).count(QLatin1Char('\n')));
        counted = pos;
        return line;
    }

private:
    const QString& text;
    int counted = 0;
    int line = 1;
};

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool MakeRefRun::theBibliographyOutput = false;

QString MakeRefRun::openPartText(const QString& place, int line)
{
    return tr("The %1 that begins at line %2 runs to the end of the text: nothing ends it before "
              "\\end{document}, so TeX typesets nothing after it.")
        .arg(placeName(place), QString::number(line));
}

int MakeRefRun::lineOf(const QString& text, int pos)
{
    return int(QStringView(text).left(pos).count(QLatin1Char('\n'))) + 1;
}

MakeRefRun::MakeRefRun(DataModel* model, int manuscriptKind, int codecIndex)
    : model(model)
    , manuscriptKind(manuscriptKind)
    , codecIndex(manuscriptKind == RichText ? 1 : codecIndex)
    , dataFileNames { model ? strippedNode(model->databaseFileName()) : QString() }
    , dataModels { model }
{
    if (this->codecIndex != CodeUtf16 && this->codecIndex != CodeUtf16Bom)
        codec = codecForCode(this->codecIndex);
}

MakeRefRun::~MakeRefRun()
{
    releaseModels();
}

void MakeRefRun::setManuscript(const QString& path)
{
    manuscriptPath = path;
    chosenCodecIndex = -1;
    codeFromFile = false;
    richTextUtf8 = false;
    const QFileInfo info(path);
    manuscriptFolder = info.absolutePath();
    const QString name = info.fileName();
    const int first = name.indexOf(QLatin1Char('.'));
    const int last = name.lastIndexOf(QLatin1Char('.'));
    base = first < 0 ? name : name.left(first);
    suffix = last < 0 ? QString() : name.mid(last + 1);
    sourceName = base + QLatin1Char('.') + suffix;
    targetName = base + QStringLiteral("2.") + suffix;
    if (manuscriptKind == RichText)
        return;
    // A marked manuscript is read in its mark's code whatever was chosen, so the result
    // and the log are written in that code too.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const int marked = markedCode(file.read(3));
    if (marked >= 0) {
        codeFromFile = true;
        codecIndex = marked;
        codec = marked == CodeUtf16Bom ? nullptr : codecForCode(marked);
        return;
    }
    // Without a mark, UTF-8 is found as imports find it (bytes that are UTF-8 and hold a
    // character beyond ASCII), or by an HTML page's own declaration.
    file.seek(0);
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool found = LineReader(&buffer, codecIndex).codeUsed() == CodeUtf8;
    const bool declared = !found && manuscriptKind == Html && declaresUtf8(bytes);
    if ((found || declared) && codecIndex != CodeUtf8) {
        // A declaration can be wrong: the code the user chose is kept to fall back on.
        if (declared)
            chosenCodecIndex = codecIndex;
        codeFromFile = true;
        codecIndex = CodeUtf8;
        codec = codecForCode(CodeUtf8);
    }
}

int MakeRefRun::undecodedOffset(const QByteArray& bytes, int code)
{
    int mark = 0;
    QTextCodec* marked = codecForMark(bytes, &mark);
    QTextCodec* used = marked ? marked : codecForCode(code);
    if (!marked && (code == CodeUtf16 || code == CodeUtf16Bom))
        used = QTextCodec::codecForName("UTF-16LE");
    // One byte a character up to U+00FF: every byte reads.
    if (!used || used->mibEnum() == 4)
        return -1;
    const bool wide = used->mibEnum() == 1013 || used->mibEnum() == 1014 || used->mibEnum() == 1015;
    if (wide)
        return (bytes.size() - mark) % 2 != 0 ? int(bytes.size()) - 1 : -1;
    if (used->mibEnum() != 106) {
        // The Japanese codes give a replacement character for what they cannot read; they
        // hold none of their own.
        // A blank after the end shows a character cut off there.
        const QString text = used->toUnicode(bytes.mid(mark) + ' ');
        const int replaced = int(text.indexOf(QChar(QChar::ReplacementCharacter)));
        if (replaced < 0)
            return -1;
        // Text read from these very bytes: nothing of it is lost.
        int none = 0;
        return mark + int(encodeCounting(text.left(replaced), code, &none).size());
    }
    {
        QTextCodec::ConverterState whole(QTextCodec::IgnoreHeader);
        used->toUnicode(bytes.constData() + mark, bytes.size() - mark, &whole);
        if (whole.invalidChars == 0 && whole.remainingChars == 0)
            return -1;
    }
    // UTF-8 byte by byte: the first sequence that does not read is named by its first byte.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    int sequenceStart = mark;
    for (int i = mark; i < bytes.size(); ++i) {
        if (state.remainingChars == 0)
            sequenceStart = i;
        used->toUnicode(bytes.constData() + i, 1, &state);
        if (state.invalidChars > 0)
            return sequenceStart;
    }
    if (state.remainingChars > 0)
        return sequenceStart;
    return -1;
}

QString MakeRefRun::resultPath() const
{
    return manuscriptFolder + QLatin1Char('/') + targetName;
}

QString MakeRefRun::logPath() const
{
    // TeX writes the log of the result "<name>2.tex" as "<name>2.log": typesetting the result
    // would replace the citation log of that name, so a TeX manuscript's has one of its own.
    return manuscriptFolder + QLatin1Char('/') + base
        + (manuscriptKind == TeX ? QStringLiteral("2-citations.log") : QStringLiteral("2.log"));
}

void MakeRefRun::openLog()
{
    const QString path = logPath();
    // A result named like the log, or a log that is the manuscript, leaves the run
    // without a log.
    if (path == resultPath() || sameFile(path, manuscriptPath))
        return;
    // The log is always a new file of its own: emptying an old one in place would empty
    // whatever it is linked to (another name of the manuscript, a data file). A symbolic
    // link goes first, as the new file would otherwise be written where it leads, and so
    // does a read-only log, which the new one could not otherwise replace.
    logFailed = false;
    logLostCharacters.clear();
    // A pipe or a device (or a link to one) takes no log, which is a file read later, nor
    // does a name of an open data file: the user is told, and it stays as it is.
    QString refused = TargetFile::isWrittenInto(path) ? TargetFile::notAFile(path) : QString();
    if (refused.isEmpty())
        refused = OpenSets::refusal(path);
    if (!refused.isEmpty()) {
        Messages::warning(parentWidget, tr("Making up references."),
            refused + QLatin1Char('\n') + tr("The references are made without a log."));
        return;
    }
    const QFileInfo old(path);
    QString why;
    if ((old.isSymLink() || (old.isFile() && !old.isWritable()))
        && !FileStamp::removeIfUnchanged(path, FileStamp::of(path, false), &why, false)) {
        logFailed = true;
        return;
    }
    auto log = std::make_unique<TargetFile>(path);
    if (!log->open()) {
        logFailed = true;
        return;
    }
    log->replaceOnlyAsNow();
    logFile = std::move(log);
    logKept.clear();
    writeLog(QStringLiteral("=====CITATION LOG=====\n"));
    writeLog(QStringLiteral("//  European characters (such as German umlauts or French"));
    writeLog(QStringLiteral("//  accents) cannot be correctly expressed and may cause"));
    writeLog(QStringLiteral("//  character corruption.  This is harmless for the manuscript."));
    writeLog(QStringLiteral("//"));
    writeLog(QStringLiteral("//  When citation is done by numbers, the numbers in parentheses"));
    writeLog(QStringLiteral("//  are rearranged so that smaller numbers appear earlier.\n "));
    writeLog(QStringLiteral("[date]\n") + Today::date().toString(QStringLiteral("yyyy/MM/dd"))
        + QLatin1Char('\n'));
    writeLog(QStringLiteral("[source file]\n") + manuscriptFolder + QLatin1Char('/') + sourceName
        + QLatin1Char('\n'));
    writeLog(QStringLiteral("[target file]\n") + manuscriptFolder + QLatin1Char('/') + targetName
        + QLatin1Char('\n'));
}

void MakeRefRun::writeLog(const QString& text)
{
    if (!logFile)
        return;
    // The log is written in the manuscript's code, as the list is: what the code cannot hold
    // is written as "?" and named at the log's end.
    int lost = 0;
    const QByteArray bytes = encodeCounting(text + QLatin1Char('\n'), codecIndex, &lost);
    if (lost > 0)
        logLostCharacters = mergedLostCharacters(logLostCharacters, text, codecIndex);
    if (logFile->device().write(bytes) != bytes.size())
        logFailed = true;
}

QString MakeRefRun::logLostText() const
{
    if (logLostCharacters.isEmpty())
        return QString();
    // Named by their code points only: the characters themselves would be lost again.
    QStringList named;
    for (const QString& character : logLostCharacters) {
        QStringList codes;
        for (const uint point : character.toUcs4())
            codes << QStringLiteral("U+%1").arg(point, 4, 16, QLatin1Char('0')).toUpper();
        named << codes.join(QLatin1Char(' '));
    }
    return tr("These characters of this log cannot be written in %1 and were written as \"?\": "
              "%2")
        .arg(getCodecNames().value(codecIndex), named.join(QStringLiteral(", ")));
}

void MakeRefRun::setTask(const QString& text)
{
    if (taskLabel)
        taskLabel->setText(text);
}

void MakeRefRun::setProgress(int value)
{
    if (progressBar)
        progressBar->setValue(value);
}

void MakeRefRun::writeFailed(const QString& path, const QString& reason)
{
    writeFailure = true;
    QString text = tr("%1 could not be written; no result has been made.")
                       .replace(QLatin1String("%1"), QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    Messages::warning(parentWidget, tr("Making up references."), text);
}

int MakeRefRun::executeMakeRef()
{
    if (progressBar)
        progressBar->show();
    if (taskLabel)
        taskLabel->show();
    setTask(QStringLiteral("[0/3]"));
    int result = -1;
    unclosedLines.clear();
    unclosedNotes.clear();
    leftMarks.clear();
    listNotes.clear();
    listAtEnd = false;
    lostCharacters.clear();
    writeFailure = false;
    stopped = false;
    if (execute1() == 0) {
        if (execute2() == 0) {
            for (const tagCitePosition& cite : citePositions)
                writeLog(cite.marksText + QStringLiteral(" => ") + cite.citeText);
            result = execute3() == 0 ? 0 : -1;
        }
    }
    const QString lost = result == 0 ? lostText() : QString();
    if (!lost.isEmpty())
        writeLog(lost);
    if (result == 0 && manuscriptKind == TeX && listAtEnd) {
        listNotes << tr("The reference list was put at the end of the text: no \\end{document} "
                        "stands where TeX reads it.");
        writeLog(listNotes.last());
    }
    releaseModels();
    if (!logLostCharacters.isEmpty() && logFile) {
        const QString text = logLostText();
        logLostCharacters.clear();
        writeLog(text);
    }
    if (logFile) {
        // A log another program wrote under the name while this run went on is kept.
        logKept = logFile->changedSinceNoted();
        if (writeFailure || stopped || !logKept.isEmpty())
            logFile->cancelWriting();
        else if (!logFile->commit())
            logFailed = true;
        logFile.reset();
    }
    if (result == 0 && !logKept.isEmpty())
        Messages::warning(parentWidget, tr("Making up references."),
            tr("The result has been made, but its log was not written: %1 It was kept as it is.")
                .replace(QLatin1String("%1"), logKept));
    if (result == 0 && logFailed)
        Messages::warning(parentWidget, tr("Making up references."),
            tr("The result has been made, but its log %1 could not be written whole.")
                .replace(QLatin1String("%1"), QDir::toNativeSeparators(logPath())));
    if (!lost.isEmpty())
        Messages::information(parentWidget, tr("Making up references."), lost);
    const QStringList notCited = listNotes + leftAsWritten();
    if (!notCited.isEmpty()) {
        // The message names the first marks only, so that it fits on the screen; the log
        // names every one.
        const int shown = 20;
        QStringList texts = notCited.mid(0, shown);
        if (notCited.size() > shown) {
            // The sentence names what the notes not shown are: notes on the list come
            // first, then marks without their "]", then other marks left as written.
            const int notes = int(listNotes.size());
            const int unclosedEnd = int(notCited.size() - leftMarks.size());
            const QString more = shown >= notes && unclosedEnd == int(notCited.size())
                ? tr("%1 more citation marks have no closing ']' and were left as written; "
                     "the log %2 names their lines.")
                : shown >= unclosedEnd
                ? tr("%1 more citation marks were left as written; the log %2 names them.")
                : tr("%1 more notes on this run are in the log %2.");
            texts << more.arg(
                QString::number(notCited.size() - shown), QDir::toNativeSeparators(logPath()));
        }
        Messages::information(
            parentWidget, tr("Making up references."), texts.join(QLatin1Char('\n')));
    }
    // Later exports switch to the fonts of the program's own font table again.
    RichTextFont::resetFontNumbers();
    return result;
}

QStringList MakeRefRun::leftAsWritten() const
{
    QStringList texts;
    for (int i = 0; i < unclosedLines.size(); ++i) {
        if (manuscriptKind == RichText)
            texts << unclosedRichText(unclosedLines.at(i), unclosedNotes.value(i));
        else
            texts << unclosedText(unclosedLines.at(i));
    }
    return texts + leftMarks;
}

int MakeRefRun::execute1()
{
    QFile file(manuscriptPath);
    const QString path = QDir::toNativeSeparators(manuscriptPath);
    // Every refusal says why.
    if (file.size() == 0) {
        undecodable(tr("%1 is empty: it holds no citation to number.").arg(path));
        return -1;
    }
    {
        WaitCursor wait;
        if (!file.open(QIODevice::ReadOnly)) {
            undecodable(tr("%1 cannot be read: %2.").arg(path, file.errorString()));
            return -2;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (manuscriptKind == RichText) {
            manuscriptBytes = RichTextParse::escapeTrailSigns(bytes, codecForCode(codecIndex));
            if (!readRichTextCode())
                return -4;
        } else if (!readTextCode(bytes)) {
            return -4;
        }
    }
    fontInsertOffset = 0;
    listInsertOffset = 0;
    if (manuscriptKind == RichText) {
        fontInsertOffset = setRichTextFonts();
        listInsertOffset = setListInsertOffset();
        if (listInsertOffset == 0) {
            undecodable(tr("%1 cannot be read as RTF: it has no closing \"}\" before which the "
                           "reference list could stand. Save it again from its word processor "
                           "and make the references again.")
                            .arg(path));
            return -3;
        }
    } else if (manuscriptKind == TeX) {
        listInsertOffset = setListInsertOffset();
    }
    return 0;
}

void MakeRefRun::undecodable(const QString& text)
{
    writeLog(text);
    Messages::warning(parentWidget, tr("Making up references."), text);
}

bool MakeRefRun::readTextCode(const QByteArray& bytes)
{
    const QString path = QDir::toNativeSeparators(manuscriptPath);
    // The code the user chose is looked at as an import's is: where other codes read the
    // manuscript whole too, the user chooses between the readings; where only another does,
    // it is named with its reading.
    QString advice;
    if (!codeFromFile) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        LineReader::CodeCheck check = LineReader::checkCode(&buffer, codecIndex);
        using C = LineReader::CodeCheck;
        if (check.verdict == C::OtherReading || check.verdict == C::Controls
            || check.verdict == C::Mixed) {
            if (!CodeCheckText::ask(parentWidget, manuscriptPath, &check)) {
                writeLog(tr("%1 was not read: its character code was not chosen.").arg(path));
                return false;
            }
            if (check.code != codecIndex) {
                codecIndex = check.code;
                codec = codecIndex == CodeUtf16 || codecIndex == CodeUtf16Bom
                    ? nullptr
                    : codecForCode(codecIndex);
                writeLog(tr("%1 was read as %2, the reading chosen for it.")
                             .arg(path, CodeCheckText::codeName(codecIndex)));
            }
        } else if (check.lettersCode >= 0) {
            advice = tr("Read as %1, every byte of it reads (line %2 reads \"%3\"): choose %1.")
                         .arg(CodeCheckText::codeName(check.lettersCode),
                             QString::number(check.differLine), check.lettersReading);
        }
    }
    // A manuscript read in a code it is not written in would come out garbled.
    const int bad = undecodedOffset(bytes, codecIndex);
    if (bad < 0) {
        manuscriptText = decodeText(bytes, codecIndex);
        return true;
    }
    const QString choose
        = tr("Choose the manuscript's character code and make the references again.");
    if (chosenCodecIndex < 0) {
        undecodable(tr("%1 cannot be read as %2: byte %3 is no character of that code.")
                        .arg(path, getCodecNames().value(codecIndex), QString::number(bad + 1))
            + QLatin1Char('\n') + (advice.isEmpty() ? choose : advice));
        return false;
    }
    // The page's declaration failed: the code the user chose is tried.
    const int declared = codecIndex;
    const int chosenBad = undecodedOffset(bytes, chosenCodecIndex);
    const QString declaredText
        = tr("%1 declares the code %2, but byte %3 is no character of it.")
              .arg(path, getCodecNames().value(declared), QString::number(bad + 1));
    if (chosenBad >= 0) {
        undecodable(declaredText + QLatin1Char('\n')
            + tr("It cannot be read as %1 either: byte %2 is no character of that code.")
                  .arg(getCodecNames().value(chosenCodecIndex), QString::number(chosenBad + 1))
            + QLatin1Char('\n') + choose);
        return false;
    }
    codecIndex = chosenCodecIndex;
    codec = codecIndex == CodeUtf16 || codecIndex == CodeUtf16Bom ? nullptr
                                                                  : codecForCode(codecIndex);
    manuscriptText = decodeText(bytes, codecIndex);
    writeLog(declaredText + QLatin1Char('\n')
        + tr("It was read as %1, the code chosen for it.").arg(getCodecNames().value(codecIndex)));
    return true;
}

bool MakeRefRun::readRichTextCode()
{
    // Text written as bytes of its own, not as escapes, is read as UTF-8 where it is so, and
    // else in the code the file declares, which must hold it.
    RichTextParse probe(QString(), manuscriptBytes, codecForCode(codecIndex));
    if (probe.parse() != 0)
        return true;
    richTextUtf8 = RichTextParse::isUtf8(probe.rawText());
    const int bad = richTextUtf8 ? -1 : probe.undecodedOffset();
    if (bad < 0)
        return true;
    undecodable(tr("%1 cannot be read: byte %2 is no character of the code its text is written "
                   "in.\nSave it again from its word processor and make the references again.")
                    .arg(QDir::toNativeSeparators(manuscriptPath), QString::number(bad + 1)));
    return false;
}

int MakeRefRun::execute2()
{
    const tagNumberFormat* numbers = NumberFormatDialog::format(QString());
    startNumber = numbers && numbers->startNumber > 0 ? numbers->startNumber : 0;
    QVector<tagRecordPosition> marks;
    {
        WaitCursor wait;
        marks = marksBeforeList(textParse());
    }
    // Stopped by the user: nothing more is done, nothing written.
    if (stopped)
        return -1;
    for (const QString& text : listNotes + leftAsWritten())
        writeLog(text);
    if (!unresolvedCommands.isEmpty()) {
        writeLog(QStringLiteral("[unresolved citations]"));
        for (const QString& command : qAsConst(unresolvedCommands))
            writeLog(command);
        writeLog(QString());
    }
    if (!readRefusal.isEmpty()) {
        writeLog(readRefusal);
        Messages::information(
            parentWidget, tr("Reading and locating citations in the manuscript"), readRefusal);
        return -1;
    }
    if (marks.isEmpty()) {
        Messages::information(parentWidget, tr("Reading and locating citations in the manuscript"),
            tr("No citations described in the text."));
        return -1;
    }
    dataModels = setDataModels();
    if (dataModels.isEmpty())
        return -1;
    writeLog(QStringLiteral("[data files]"));
    for (DataModel* m : dataModels)
        writeLog(m->databaseFileName());
    writeLog(QStringLiteral("\n"));
    if (!checkRecordPositions(std::move(marks)))
        return -1;
    recordTable = sortRecordPosition();
    setTask(QStringLiteral("[1/3]"));
    citePositions = alignCitations();
    return 0;
}

int MakeRefRun::execute3()
{
    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/vorn-makeref-XXXXXX"));
    if (!temporary.open()) {
        Messages::information(parentWidget, tr("Temporary file creation error"),
            tr("Directory for temporary files doe not exist or is not functioning."));
        writeFailure = true;
        return -1;
    }
    setTask(QStringLiteral("[2/3]"));
    bool failed = writeCitations(temporary) != 0;
    if (!failed && manuscriptKind == RichText) {
        // What the marks' replacement would make of the text around them is read back before
        // anything is written: a file that reads otherwise is refused, never written.
        const QString fault = rewriteFault(temporary);
        if (!fault.isEmpty()) {
            writeLog(fault);
            Messages::warning(parentWidget, tr("Making up references."), fault);
            return -1;
        }
    }
    auto put = [&](int status) { failed = failed || status != 0; };
    const int length
        = manuscriptKind == RichText ? int(manuscriptBytes.size()) : int(manuscriptText.size());
    setProgress(100);
    setTask(QStringLiteral("[3/3]"));
    {
        WaitCursor wait;
        put(outputList(temporary));
    }
    if (manuscriptKind == RichText) {
        // The list's group closes before the document's last "}", so whatever follows
        // that brace stays outside the document as it was.
        put(save(temporary, QByteArray("}")));
        put(saveFragment(temporary, listInsertOffset, length));
    } else if (manuscriptKind == TeX) {
        put(save(temporary, textConvert(QStringLiteral("\n"))));
        put(saveFragment(temporary, listInsertOffset, length));
    }
    if (failed || !temporary.flush()) {
        writeFailed(temporary.fileName());
        return -1;
    }

    // The result is complete or not there at all; an older one stays until then.
    const QString path = resultPath();
    // A result never replaces a file of an open data-file set; a pipe or a device is
    // written into whole.
    TargetFile result(path);
    if (!result.open()) {
        writeFailed(path, result.errorString());
        return -1;
    }
    if (removeUnneededChar(temporary, result.device()) == 0) {
        const QString why = result.errorString();
        result.cancelWriting();
        writeFailed(path, why);
        return -1;
    }
    QString why;
    if (!result.commit(&why)) {
        writeFailed(path, why);
        return -1;
    }
    return 0;
}

QString MakeRefRun::rewriteFault(QIODevice& written) const
{
    const qint64 end = written.pos();
    if (!written.seek(0))
        return QString();
    QByteArray cited = written.read(end);
    written.seek(end);
    if (cited.startsWith("\xef\xbb\xbf") && !manuscriptBytes.startsWith("\xef\xbb\xbf"))
        cited.remove(0, 3);
    cited += manuscriptBytes.mid(listInsertOffset);
    QTextCodec* const code = codecForCode(codecIndex);
    RichTextParse before(QString(), manuscriptBytes, code);
    RichTextParse after(QString(), cited, code);
    before.setRawUtf8(richTextUtf8);
    after.setRawUtf8(richTextUtf8);
    if (before.parse() != 0)
        return QString();
    const int read = after.parse();
    QString fault;
    if (read != 0)
        fault = tr("%1 at byte %2")
                    .arg(richTextReason(read), QString::number(qint64(after.stopOffset()) + 1));
    else if (after.breaks() != before.breaks())
        fault = tr("a paragraph, line, cell or page break would be lost or moved");
    else if (after.deletedText() != before.deletedText())
        fault = tr("the text of a deleted revision would change");
    else if (!richTextUtf8 && before.undecodedOffset() < 0 && after.undecodedOffset() >= 0)
        fault = tr("byte %1 would no longer read as a character of its code")
                    .arg(QString::number(qint64(after.undecodedOffset()) + 1));
    if (fault.isEmpty())
        return QString();
    return tr("The citations cannot be written into %1 without changing its text outside the "
              "citation marks: %2. Nothing was written. Save the manuscript again from its word "
              "processor and make the references again.")
        .arg(QDir::toNativeSeparators(manuscriptPath), fault);
}

int MakeRefRun::writeCitations(QIODevice& temporary)
{
    bool failed = false;
    auto put = [&](int status) { failed = failed || status != 0; };

    // One byte-order mark at the start of the result, for the codes that have one.
    if (codecIndex == CodeUtf8Bom || codecIndex == CodeUtf16Bom)
        put(save(temporary, markOfCode(codecIndex)));
    int position = 0;
    // A font table after the first citation gets no entries: the copy never runs backwards.
    const bool fontsFirst
        = citePositions.isEmpty() || fontInsertOffset <= citePositions.first().startOffset;
    if (manuscriptKind == RichText && fontInsertOffset > 0 && fontsFirst) {
        put(saveFragment(temporary, 0, fontInsertOffset));
        for (const QByteArray& entry : fontEntries)
            put(save(temporary, entry));
        position = fontInsertOffset;
    }
    {
        WaitCursor wait;
        setProgress(0);
        const int n = int(citePositions.size());
        const tagNumberFormat* numbers = NumberFormatDialog::format(QString());
        const bool superscript = citationByNumber && numbers && numbers->superScript;
        QVector<int> markStarts;
        markStarts.reserve(recordPositions.size());
        for (const tagRecordPosition& mark : qAsConst(recordPositions))
            markStarts << mark.startOffset;
        for (int i = 0; i < n; ++i) {
            setProgress(100 * i / (n + 1));
            const tagCitePosition& cite = citePositions.at(i);
            put(saveFragment(temporary, position, cite.startOffset));
            // A "]" of the citation would end the bracketed argument it stands in: the
            // citation is braced, as TeX passes over a "]" in a group.
            const bool braced = cite.bracketed
                && (cite.citeText.contains(QLatin1Char(']'))
                    || cite.leadText.contains(QLatin1Char(']'))
                    || cite.keptText.contains(QLatin1Char(']')));
            if (braced)
                put(save(temporary, textConvert(QStringLiteral("{"))));
            if (!cite.leadText.isEmpty())
                put(save(temporary, textConvert(cite.leadText)));
            put(save(temporary, setOutputVariant(setCitePhrases(cite.citeText, superscript))));
            if (!cite.keptText.isEmpty())
                put(save(temporary, textConvert(cite.keptText)));
            if (braced)
                put(save(temporary, textConvert(QStringLiteral("}"))));
            // Footnotes, fields, deleted revisions, formatting and markup inside the group's
            // range stay in the document, and a range that began and ended at different
            // group depths gives back the braces it held.
            put(save(temporary, heldWithin(cite.startOffset, cite.endOffset, markStarts)));
            position = cite.endOffset + 1;
        }
    }
    const int length
        = manuscriptKind == RichText ? int(manuscriptBytes.size()) : int(manuscriptText.size());
    const bool atEnd = manuscriptKind == PlainText || manuscriptKind == Html;
    put(saveFragment(temporary, position, atEnd ? length : listInsertOffset));
    return failed ? -1 : 0;
}

QVector<tagRecordPosition> MakeRefRun::textParse()
{
    unresolvedCommands.clear();
    skippedMarkup.clear();
    // The escapes are dropped from the finished manuscript (textParse2), so that doubled
    // "#" in inserted citations and list entries become one as well.
    deletePositions.clear();
    unclosedLines.clear();
    unclosedNotes.clear();
    leftMarks.clear();
    readRefusal.clear();
    if (manuscriptKind == RichText) {
        RichTextParse scanner(dataFileNames.value(0), manuscriptBytes, codecForCode(codecIndex));
        scanner.setRawUtf8(richTextUtf8);
        const int read = scanner.parse();
        if (read != 0) {
            readRefusal = richTextRefusal(read, scanner.stopOffset(), scanner.stopParagraph());
            return {};
        }
        dataFileNames = scanner.dataFileList();
        unclosedLines = scanner.unclosedLines();
        unclosedNotes = scanner.unclosedNotes();
        for (const RichTextParse::HeldNote& held : scanner.heldNotes())
            leftMarks << heldNoteText(held.line, held.endnote);
        for (const RichTextParse::LeftMark& mark : scanner.leftMarks())
            leftMarks << leftMarkText(mark.markText, mark.place);
        return scanner.recordPositions();
    }
    if (manuscriptKind == TeX) {
        // TeX has no escapes: every "#" stays.
        TeXTextParse scanner(dataFileNames.value(0), model, manuscriptText);
        // A long or hostile manuscript takes time: the bar shows how far reading has come,
        // and Cancel stops it.
        scanner.setProgress([this](qint64 done, qint64 total) {
            setProgress(int(100 * done / qMax<qint64>(1, total)));
            if (progressBar)
                QCoreApplication::processEvents();
            return !stopRequested;
        });
        if (scanner.parse() != 0) {
            stopped = true;
            return {};
        }
        dataFileNames = scanner.dataFileList();
        unresolvedCommands = scanner.unresolvedCommands();
        for (const TextParse::LeftMark& mark : scanner.leftMarks())
            leftMarks << leftMarkText(mark.markText, mark.place);
        // Keys that name no record and cite commands this reader does not take, in the order
        // they stand (a key's flag true); lines are counted once over the text.
        struct Told {
            int position;
            QString text;
            bool key;
            bool wrapper;
        };
        QVector<Told> told;
        for (const TeXTextParse::UnresolvedKey& key : scanner.unresolvedKeys()) {
            // A key that runs on is named by its start, as commands are.
            const int shown = 120;
            told.append({ key.position,
                key.key.size() <= shown ? key.key : key.key.left(shown) + QChar(0x2026), true,
                false });
        }
        for (const TeXTextParse::OtherCite& cite : scanner.otherCites())
            told.append({ cite.position, cite.command, false, cite.wrapper });
        std::stable_sort(told.begin(), told.end(),
            [](const Told& a, const Told& b) { return a.position < b.position; });
        LineCounter lines(manuscriptText);
        for (const Told& item : qAsConst(told)) {
            const QString line = QString::number(lines.lineAt(item.position));
            const QString text = item.key
                ? tr("The citation key %1 at line %2 names no record: it was left as written.")
                      .arg(item.text, line)
                : item.wrapper
                ? tr("The citation in %1 at line %2 cannot be read where it is used (the "
                     "macro's body cites with a note, cites more than once, or a switch or test "
                     "decides whether it cites): it was left as written.")
                      .arg(item.text, line)
                : tr("The cite command %1 at line %2 is not a citation mark of this program "
                     "(only ~\\cite{\u2026} is read): it was left as written.")
                      .arg(item.text, line);
            // "\cite{x,x}" names its key once.
            if (leftMarks.isEmpty() || leftMarks.last() != text)
                leftMarks << text;
        }
        LineCounter switchLines(manuscriptText);
        // One note for each switch, test or macro, at its first place, with the count of the
        // others.
        QHash<QString, QPair<int, int>> switchNotes; // kind and word: its note, places
        for (const TeXTextParse::Undecided& part : scanner.undecidedSwitches()) {
            const QString key = QString::number(part.kind) + part.word;
            auto found = switchNotes.find(key);
            if (found != switchNotes.end()) {
                ++found->second;
                continue;
            }
            switchNotes.insert(key, { int(listNotes.size()), 1 });
            const QString line = QString::number(switchLines.lineAt(part.start));
            if (part.kind == TeXTextParse::Macro)
                listNotes << tr("Whether the argument of %1 at line %2 is typeset cannot be known "
                                "from the manuscript (the macro's body leaves it to a switch or "
                                "test whose value the manuscript does not tell): the citations "
                                "in it were numbered and listed, whether TeX prints them or not. "
                                "Check the list against the typeset text.")
                                 .arg(part.word, line);
            else if (part.kind == TeXTextParse::Test)
                listNotes << tr("The outcome of %1 at line %2 cannot be known from the "
                                "manuscript (it tests what only TeX sees: strings, files, "
                                "definitions or packages): the citations in its arguments were "
                                "all numbered and listed, whichever TeX prints. Check the list "
                                "against the typeset text.")
                                 .arg(part.word, line);
            else
                listNotes << tr("The value of %1 at line %2 cannot be known from the manuscript "
                                "(it may be set in a file brought in, at the document's start, "
                                "in a command's argument or by TeX itself): the citations in its "
                                "parts were all numbered and listed, whichever part TeX prints. "
                                "Check the list against the typeset text.")
                                 .arg(part.word, line);
        }
        for (const QPair<int, int>& note : qAsConst(switchNotes)) {
            if (note.second > 1)
                listNotes[note.first] += QLatin1Char(' ')
                    + tr("It holds citations at %1 places; the first is named.")
                          .arg(QString::number(note.second));
        }
        LineCounter fileLines(manuscriptText);
        // A file brought in again and again is named once, with the count.
        QHash<QString, QPair<int, int>> noted; // name: its note, times brought in
        for (const TeXTextParse::BroughtIn& file : scanner.broughtIn()) {
            auto found = noted.find(file.name);
            if (found != noted.end()) {
                ++found->second;
                continue;
            }
            noted.insert(file.name, { int(listNotes.size()), 1 });
            listNotes << tr("%1, which %2 at line %3 brings in, is not read: citations in it are "
                            "not numbered. Make its references in a run of its own, or cite them "
                            "in this manuscript.")
                             .arg(file.name, file.command,
                                 QString::number(fileLines.lineAt(file.position)));
        }
        for (const QPair<int, int>& note : qAsConst(noted)) {
            if (note.second > 1)
                listNotes[note.first] += QLatin1Char(' ')
                    + tr("It is brought in %1 times; the first is named.")
                          .arg(QString::number(note.second));
        }
        deletePositions.clear();
        return scanner.recordPositions();
    }
    TextParse scanner(dataFileNames.value(0), manuscriptText, manuscriptKind == Html);
    if (scanner.parse() != 0)
        return {};
    dataFileNames = scanner.dataFileList();
    skippedMarkup = scanner.skippedMarkup();
    unclosedLines = scanner.unclosedLines();
    for (const TextParse::LeftMark& mark : scanner.leftMarks())
        leftMarks << leftMarkText(mark.markText, mark.place);
    return scanner.recordPositions();
}

QVector<int> MakeRefRun::textParse2()
{
    if (manuscriptKind == TeX)
        return {};
    if (manuscriptKind == RichText) {
        RichTextParse scanner(dataFileNames.value(0), manuscriptBytes, codecForCode(codecIndex));
        scanner.setRawUtf8(richTextUtf8);
        return scanner.parse() == 0 ? scanner.deletePositions() : QVector<int>();
    }
    TextParse scanner(dataFileNames.value(0), manuscriptText, manuscriptKind == Html);
    return scanner.parse() == 0 ? scanner.deletePositions() : QVector<int>();
}

QVariant MakeRefRun::heldWithin(int from, int to, const QVector<int>& markStarts) const
{
    if (manuscriptKind == RichText)
        return RichTextParse::heldAfter(manuscriptBytes, from, to, markStarts);
    if (manuscriptKind != Html)
        return QByteArray();
    // Only the markup from the range's start on is looked at, so a long manuscript with many
    // citations is not walked once per citation.
    QString markup;
    auto piece = std::lower_bound(skippedMarkup.cbegin(), skippedMarkup.cend(), from,
        [](const QPair<int, int>& p, int start) { return p.first < start; });
    for (; piece != skippedMarkup.cend() && piece->first <= to; ++piece) {
        if (piece->first + piece->second - 1 <= to)
            markup += manuscriptText.mid(piece->first, piece->second);
    }
    return markup.isEmpty() ? QVariant(QByteArray()) : textConvert(markup);
}

QVector<tagRecordPosition> MakeRefRun::marksBeforeList(
    const QVector<tagRecordPosition>& marks) const
{
    if (manuscriptKind != RichText && manuscriptKind != TeX)
        return marks;
    // Marks are in order: the first that reaches the list's place ends the citations. The
    // list shares the marks' memory.
    const auto reaching = std::find_if(marks.cbegin(), marks.cend(),
        [this](const tagRecordPosition& mark) { return mark.endOffset >= listInsertOffset; });
    return reaching == marks.cend() ? marks : marks.first(reaching - marks.cbegin());
}

int MakeRefRun::removeUnneededChar(QFile& source, QIODevice& target)
{
    WaitCursor wait;
    if (!source.seek(0))
        return 0;
    const QByteArray bytes = source.readAll();
    if (manuscriptKind == TeX)
        return target.write(bytes) == bytes.size() ? 1 : 0;
    // The finished manuscript, inserted citations and list included, is scanned again:
    // each doubled "#" in it becomes one.
    int length = 0;
    if (manuscriptKind == RichText) {
        manuscriptBytes = bytes;
        length = int(bytes.size());
    } else {
        manuscriptText = decodeText(bytes, codecIndex);
        length = int(manuscriptText.size());
        if (codecIndex == CodeUtf8Bom || codecIndex == CodeUtf16Bom) {
            if (save(target, markOfCode(codecIndex)) != 0)
                return 0;
        }
    }
    deletePositions = textParse2();
    const int status = saveFragment(target, 0, length);
    deletePositions.clear();
    return status == 0 ? 1 : 0;
}
