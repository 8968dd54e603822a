/*
 * Gives whole-run tests of reference making their input and their checks, as inline functions that
 * several test programs can include. createDataFiles() writes the records and setFormats() puts
 * the program-wide formats in a known state; both come before run(), which takes one manuscript
 * through the execute dialog. The row tables pair a short text with what the run must cite, write
 * or name, and a document function beside each TeX table wraps a row in a class and a document
 * body. Other functions start outside programs or scan RTF and TeX results for footnotes, whole
 * escapes and balanced braces.
 */
#ifndef MAKEREFMANUSCRIPTS_H
#define MAKEREFMANUSCRIPTS_H

// Data files, formats and checks shared by the whole-run tests of RTF and TeX manuscripts
// and their checks with outside tools.

#include "../recordui/modelfixture.h"
#include "authorformat.h"
#include "authorformatdialog.h"
#include "datamodel.h"
#include "listformat.h"
#include "listformatdialog.h"
#include "makerefexecutedialog.h"
#include "makerefrun.h"
#include "numberformat.h"
#include "numberformatdialog.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace MakeRefManuscripts
{

// The manuscript fixtures of the RTF scanner.
inline QStringList richTextFixtures()
{
    // Only the file names are given; the caller puts the folder before them. A fixture that cites
    // a further data file needs an entry for it in createDataFiles().
    return { QStringLiteral("libreoffice-letter.rtf"), QStringLiteral("libreoffice-note.rtf"),
        QStringLiteral("word-style.rtf"), QStringLiteral("hex-marks.rtf"),
        QStringLiteral("group-crossing.rtf"), QStringLiteral("shiftjis-name.rtf"),
        QStringLiteral("libreoffice-unicode.rtf") };
}

// The title of record k of a data file whose titles begin with the word.
inline QString recordTitle(const QString& word, int k)
{
    // Three record numbers get titles with characters that are hard to carry into a manuscript,
    // the rest a plain one. For the word Paper, record 13 becomes Paper 13 plain, and the small
    // manuscripts further down look for just such texts in the finished list, so a change of
    // wording here has to be made there as well.
    switch (k) {
    case 3:
        // Each sign in this title has a meaning of its own in TeX, and the braces and the
        // backslash have one in RTF too. The title comes out right only if the run escapes it for
        // the kind of manuscript it writes.
        return word + QStringLiteral(" 3 holds & % $ # _ { } ~ ^ \\ signs");
    case 4:
        return word + QStringLiteral(" 4 caf\u00E9");
    case 5:
        // Adds a Greek letter and two Japanese characters to the accented one. The usual Western
        // code page of an RTF file holds only the accented letter, so the others need Unicode
        // escapes there. Checks that look for this title in plain text stop before the accent, at
        // Paper 5 caf.
        return word + QStringLiteral(" 5 caf\u00E9 \u03B1 \u65E5\u672C");
    default:
        return word + QStringLiteral(" %1 plain").arg(k);
    }
}

// "Papers" (open, with UIDs A1, C3 and Uk) and the data files the RTF fixtures name
// beside it. False on any failure.
inline bool createDataFiles(const QString& folder, DataModel& papers)
{
    // Makes parent folders too and succeeds when the folder is already there. The result is not
    // looked at, because a folder that cannot be used makes the first createFile() below fail.
    QDir().mkpath(folder);
    // Builds the function that fills the records of one data file. The inner function holds the
    // word by value, so it stays usable after the outer call has returned.
    auto fill = [](const QString& word) {
        return [word](int k, tagDataItems& record) {
            static const char* const authors[] = { "Smith J, Brown A", "Jones K", "M\u00FCller L" };
            // The remainder walks round the three author texts: record 1 gets Jones K, record 2
            // Müller L and record 3 the pair Smith J, Brown A. Three records in a row therefore
            // have different authors, and record 4 begins again with Jones K.
            record.item[1] = QString::fromUtf8(authors[k % 3]);
            record.item[2] = recordTitle(word, k);
            record.item[3] = QStringLiteral("J Test 1:%1").arg(k);
            // Each record has a year of its own, 2003 for record 3 and 2006 for record 6.
            // Citations by author and year thus stay apart, although those two records have the
            // same authors.
            record.item[4] = QString::number(2000 + k);
            record.item[8] = QStringLiteral("EJ");
            // The UIDs that TeX manuscripts cite by: record 1 is A1, record 2 is C3 and record 7
            // is U7. C3 is therefore not record 3. No record has the UID B2, which is what leaves
            // the cite of A1 and B2 in texManuscript() partly unresolved.
            record.item[12] = k == 1
                ? QStringLiteral("A1")
                : (k == 2 ? QStringLiteral("C3") : QStringLiteral("U%1").arg(k));
        };
    };
    // createFile() gives an empty string when it fails. Papers goes into the caller's model and
    // stays open there, and its settings differ from those of the files below because it has to be
    // usable by UID.
    if (ModelFixture::createFile(papers, folder + QStringLiteral("/Papers.ref"),
            { true, true, true, false, false, true }, 55, fill(QStringLiteral("Paper")))
            .isEmpty())
        return false;
    // Each name serves as the file name and as the word that begins the titles, so a list entry
    // such as Other 1 plain tells which file its record came from. The second name has no Latin
    // letters, so a mark naming it must bring the name through the manuscript's encoding unharmed.
    const QList<QPair<QString, int>> others { { QStringLiteral("Other"), 5 },
        { QString::fromUtf8("文献"), 54 }, { QStringLiteral("RAW"), 52 } };
    for (const auto& other : others) {
        // This model lives for one pass of the loop. run() is given a single model, so a
        // manuscript that names one of these files makes the program find and open it on disk.
        DataModel model;
        if (ModelFixture::createFile(model, folder + QLatin1Char('/') + other.first + ".ref",
                QVector<bool>(8, false), other.second, fill(other.first))
                .isEmpty())
            return false;
    }
    // Without a ready index or without UIDs, later runs would leave cites such as the one of A1
    // unresolved and fail far from the cause, so this already counts as a failure here.
    return papers.indexReady() && papers.useUID();
}

// The list and citation formats every run of these tests starts from.
inline void setFormats()
{
    // The dialogs hand out pointers to formats shared by the whole program, so what an earlier
    // test changed is still in them. Each kind is reset and given its defaults before single
    // fields are set. In another order the defaults would overwrite the values chosen here.
    ListFormatDialog::resetFormats();
    tagListFormat* list = ListFormatDialog::listFormat();
    ListFormatDialog::setDefaultFormat(list);
    list->listTitle = QStringLiteral("References");
    // Authors, a colon and the title: record 13 of Papers becomes Jones K: Paper 13 plain. The
    // second command gets the same text, so an entry looks alike whichever of the two is used for
    // it.
    list->formatCommand[0] = QStringLiteral("A: T");
    list->jFormatCommand[0] = QStringLiteral("A: T");
    list->numberFormat = 2;
    // The list and the citations both count from 1, so [1] in the text and the first entry of the
    // list belong together.
    list->startNumber = 1;
    NumberFormatDialog::resetFormat();
    NumberFormatDialog::setDefaultFormat();
    tagNumberFormat* number = NumberFormatDialog::format(QString());
    // Gives the numbers in square brackets that the expected results are written with, such as
    // [1], [1, 2] and [1-3]. Another value here would make the byte comparisons of the tables
    // fail.
    number->formatNumber = 3;
    number->startNumber = 1;
    number->setSerialNumber = true;
    // Off here; setCitationStyle() turns it on afterwards for raised numbers.
    number->superScript = false;
    AuthorFormatDialog::resetFormat();
    AuthorFormatDialog::setDefaultFormat();
    // The place %1 takes the citation text. This enclosure is for citations by author and year,
    // the runs whose second option is false.
    AuthorFormatDialog::format(QString())->citeEnclosure = QStringLiteral("(%1)");
    // A static switch that outlives a run. run() sets it again from its own argument, so this line
    // is for callers that start a run in another way.
    MakeRefRun::theBibliographyOutput = false;
}

// Runs the dialog's OK on a manuscript with the options (sorting, by number, list with
// number, group, repeated); the dialog's result.
inline int run(DataModel* model, const QString& path, int kind, int code,
    const QVector<bool>& options, bool bibliography = false)
{
    // Set for each run, so one that leaves out the argument cannot inherit the value of an earlier
    // bibliography run.
    MakeRefRun::theBibliographyOutput = bibliography;
    // A first run: no log of an earlier one, which the dialog would ask about replacing.
    MakeRefRun probe(nullptr, kind, code);
    // The probe only works out the path of the log, which is known once it has the manuscript. It
    // gets no model and is not started.
    probe.setManuscript(path);
    QFile::remove(probe.logPath());
    // path is const, so the dialog is given a copy of its own.
    QString manuscript = path;
    MakeRefExecuteDialog dialog(model, manuscript, kind, code, true, nullptr);
    QString repeated;
    // The values must stand in the order named above the function. With { false, true, true,
    // false, false } the run does not sort, cites by number and numbers the list, and the last two
    // are off. They have to be set before the start to have an effect on the run.
    dialog.setOptions(repeated, options);
    // Started directly and not through exec(), so no window waits for a click and the result can
    // be read on the next line.
    dialog.startMakeRef();
    return dialog.result();
}

// Runs an outside program in workFolder for at most five minutes, its two channels merged
// into output (what it wrote so far, when it did not end): true when it ended by itself
// with status 0.
inline bool runOutsideTool(const QString& program, const QStringList& arguments,
    const QString& workFolder, QByteArray* output)
{
    QProcess process;
    process.setWorkingDirectory(workFolder);
    // Has to be set before the start. With the channels merged, readAll() below gets ordinary
    // output and error lines together, which is what a test wants to print when the program fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // 300000 milliseconds are the five minutes. False also comes back when the program could not
    // be started, and output is then empty. After a timeout the program is still running; it is
    // killed when process is destroyed at the end of the function.
    const bool finished = process.waitForFinished(300000);
    *output = process.readAll();
    // The exit code says something only after a normal exit, so a crash is ruled out first. A
    // program that ends by itself with code 1 also gives false.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// pdflatex (its path) on the TeX file texName in workFolder, stopping at the first error.
inline bool runPdfLatex(
    const QString& pdflatex, const QString& workFolder, const QString& texName, QByteArray* output)
{
    // Nonstop mode keeps pdflatex from waiting at a prompt until the time is up, and halting on an
    // error makes it end with a status other than 0. The name is looked up in workFolder, where
    // the files it writes land as well. One call is one pass: a table of contents or a list of
    // figures, as in texBracketRows(), is filled only by a further call.
    return runOutsideTool(pdflatex,
        { QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"), texName },
        workFolder, output);
}

// The citation groups of an RTF text that begin outside its footnotes.
inline int groupsOutsideNotes(const QByteArray& rtf, const QVector<tagRecordPosition>& marks)
{
    // Offsets of the opening and the closing brace of each footnote group.
    QVector<QPair<int, int>> notes;
    // The search goes on one byte behind the last find, so it does not jump over a group and also
    // meets a footnote word that stands inside another group.
    for (int at = int(rtf.indexOf("\\footnote")); at >= 0;
         at = int(rtf.indexOf("\\footnote", at + 1))) {
        // The last opening brace before the word begins the group, whether the word follows it at
        // once or after a star as in {\*\footnote. Each footnote word needs such a brace before it
        // for the walk below to start from.
        const int open = int(rtf.lastIndexOf('{', at));
        int depth = 0;
        int close = open;
        // Walks from the opening brace until the depth is back at 0. In a{\*\footnote b{c}d}e the
        // group opens at offset 1, the inner pair takes the depth to 2 and back to 1, and the
        // brace at offset 19 ends it, so the note is 1 to 19.
        for (; close < rtf.size(); ++close) {
            // A backslash takes the next byte with it, so the escaped braces \{ and \} do not
            // change the depth.
            if (rtf.at(close) == '\\')
                ++close;
            else if (rtf.at(close) == '{')
                ++depth;
            else if (rtf.at(close) == '}' && --depth == 0)
                break;
        }
        // For a group that is not closed the walk runs off the end, and the note then covers the
        // rest of the text.
        notes.append({ open, close });
    }
    int groups = 0;
    for (const tagRecordPosition& mark : marks) {
        bool inNote = false;
        // The comparison is strict on both sides, since the two offsets are those of the braces
        // themselves and a mark can only begin between them.
        for (const auto& note : qAsConst(notes))
            inNote = inNote || (mark.startOffset > note.first && mark.startOffset < note.second);
        // The first mark of a group has index 0, so a group citing three records adds one and not
        // three. Where that first mark begins decides for the whole group.
        groups += mark.groupIndex == 0 && !inNote ? 1 : 0;
    }
    return groups;
}

// Whether every "\'" escape of the RTF has its two hex digits.
inline bool escapesWhole(const QByteArray& rtf)
{
    // The digits are accepted in either case, since RTF writers use both.
    auto hex = [](char c) { return QByteArray("0123456789abcdefABCDEF").contains(c); };
    // Stops one byte before the end, because a backslash is judged by the byte after it. An empty
    // text, or one that ends in a single backslash, passes.
    for (int i = 0; i + 1 < rtf.size(); ++i) {
        if (rtf.at(i) != '\\')
            continue;
        // The length is tested first, so the two digits are read only when they exist. The escape
        // \'e9 passes; \'e at the very end fails on its length and \'g1 on its first digit.
        if (rtf.at(i + 1) == '\''
            && (i + 3 >= rtf.size() || !hex(rtf.at(i + 2)) || !hex(rtf.at(i + 3))))
            return false;
        // Steps over the escaped byte. In an escaped backslash followed by an apostrophe, the
        // second backslash would otherwise look like the start of a hex escape and the check would
        // fail on good text.
        ++i;
    }
    return true;
}

// The depth of TeX braces at the end (comments and escaped braces left out); -1 when a
// "}" closes nothing.
inline int texBraceDepth(const QString& tex)
{
    int depth = 0;
    for (int i = 0; i < tex.size(); ++i) {
        const QChar c = tex.at(i);
        // Passes over the character after the backslash, so \{, \} and \% neither change the depth
        // nor begin a comment.
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('%')) {
            // Ends on the line feed, which the outer loop then steps over. For an open brace, an
            // escaped closing brace, a comment holding a closing brace, and a closing brace on the
            // next line, only the first and the last count, and the result is 0.
            while (i < tex.size() && tex.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}') && --depth < 0) {
            // Returns at once, so a later opening brace cannot make up for the early closing one:
            // a closing brace followed by an opening one gives -1 and not 0.
            return -1;
        }
    }
    return depth;
}

// A TeX manuscript: a commented end of the document in the preamble, resolved, other-file
// and partly unresolved cite commands, and one after the end of the document.
inline QByteArray texManuscript()
{
    // Resolved are record 1 as A1, record 2 as C3, and records 3 and 4 by number, so four records
    // are cited. The comment in the preamble must not be taken for the end of the document, or
    // none of them would be. B2 exists in no data file, so that cite is kept whole, its known A1
    // included, and the last one is kept because it follows the end.
    return QByteArray("\\documentclass{article}\n"
                      "% \\end{document} written in a comment of the preamble\n"
                      "\\begin{document}\n"
                      "See~\\cite{A1} and~\\cite{C3, Papers: 3}; also~\\cite{Papers: 4}.\n"
                      "Partly unknown~\\cite{A1, B2} stays.\n"
                      "\\end{document}\n"
                      "After the end~\\cite{A1} stays too.\n");
}

// A TeX manuscript with signs and text TeX never typesets as text: a "%" in \url, \href and
// \verb arguments before cite commands, cite commands in verbatim blocks, a comment
// environment and a switched-off part, an end of the document shown in a verbatim block,
// and a cite command after the real end.
inline QByteArray texHiddenManuscript()
{
    return QByteArray(
        "\\documentclass{article}\n"
        "\\usepackage{verbatim}\n"
        "\\usepackage{hyperref}\n"
        "\\begin{document}\n"
        "Data at \\url{http://example.org/a%20b}~\\cite{A1} and "
        "\\href{http://example.org/%7Ex}{site}~\\cite{C3}.\n"
        "Shown as \\verb|100%|~\\cite{Papers: 3} and \\verb*|50% |~\\cite{Papers: 4}.\n"
        "\\begin{verbatim}\n"
        "Write ~\\cite{Papers: 5} and \\end{document} so.\n"
        "\\end{verbatim}\n"
        "\\begin{verbatim*}\n"
        "~\\cite{Papers: 6}\n"
        "\\end{verbatim*}\n"
        "\\begin{comment}\n"
        "Not yet~\\cite{Papers: 7}.\n"
        "\\end{comment}\n"
        "\\iffalse\n"
        "Dropped~\\cite{Papers: 8}.\n"
        "\\fi\n"
        "Last~\\cite{Papers: 9}.\n"
        "\\end{document}\n"
        "After~\\cite{Papers: 10}.\n");
}

// What the run says of the commands texHiddenManuscript() leaves as written.
inline QStringList texHiddenNotCited()
{
    // The wording has to match the program's message letter for letter. Each mark is given with
    // the tie before it, since the tie is part of what was left in place.
    const QString left = QStringLiteral(
        "The citation mark %1 in a %2 was left as written: marks there are not cited.");
    // One message for each of the records 5, 6, 7, 8 and 10, in the order of the manuscript. The
    // last has a wording of its own, because the text after the end is no passage with a name. The
    // form of arg() with two texts fills both places in one step, so a percent sign inside a mark
    // could not be taken for a place.
    return { QString(left).arg(
                 QStringLiteral("~\\cite{Papers: 5}"), QStringLiteral("verbatim passage")),
        QString(left).arg(QStringLiteral("~\\cite{Papers: 6}"), QStringLiteral("verbatim passage")),
        QString(left).arg(QStringLiteral("~\\cite{Papers: 7}"), QStringLiteral("comment")),
        QString(left).arg(
            QStringLiteral("~\\cite{Papers: 8}"), QStringLiteral("part switched off by \\iffalse")),
        QStringLiteral("The citation mark ~\\cite{Papers: 10} after \\end{document} was left as "
                       "written: TeX reads nothing there.") };
}

// A TeX construct that hides text or only looks as if it did, with a cite command after it
// on its line and one on the next line.
struct TeXConstruct {
    const char* name;
    // Definitions the construct needs before the document begins; empty when the packages that
    // texConstructDocument() loads are enough.
    const char* preamble;
    // The cites that have to be resolved use records 3, 4 and 6. The one that has to stay uses
    // record 16, so a title of record 16 in the list means that hidden text was cited.
    const char* body;
    // The list entries the result holds.
    int items;
    // The one command left as written, and the place the run names for it; "" for none.
    const char* leftMark = "";
    // In the words of the run's message, where it follows the mark as the name of the passage. A
    // row that leaves out both fields expects each of its cites to be resolved.
    const char* leftPlace = "";
};

// Each row sets a trap for a reader that knows TeX only roughly, and the number of list entries
// shows whether it was caught. In the first row the percent sign stands inside \lstinline. Taken
// for a comment, it would hide the cite of record 3 on the same line and leave one entry where two
// are expected. If the construct were thought to go on, the cite on the next line would be lost
// too.
inline QVector<TeXConstruct> texConstructs()
{
    // Some rows turn on how TeX pairs its conditionals. \iftoggle takes its parts as arguments and
    // has no \fi, so in a switched-off part it must not be counted as a nested conditional;
    // otherwise the \fi would close it and record 3 would stay hidden. An \iffalse within a
    // definition or a declared verbatim environment is not carried out at all, and an
    // \end{document} there ends nothing. In the row with \else of \iftrue, records 3, 4 and 6 make
    // the three entries.
    return {
        { "lstinline with a delimiter", "",
            "Code \\lstinline|printf(\"%d\\n\", n)|~\\cite{Papers: 3} runs.\nSee~\\cite{Papers: "
            "4}.",
            2 },
        { "lstinline with braces", "",
            "Code \\lstinline{x = 5 % 3}~\\cite{Papers: 3} runs.\nSee~\\cite{Papers: 4}.", 2 },
        { "Verb", "", "Half \\Verb|50%|~\\cite{Papers: 3} of it.\nSee~\\cite{Papers: 4}.", 2 },
        { "short verb", "\\DefineShortVerb{\\+}",
            "Code +printf(\"%d\")+~\\cite{Papers: 3} runs.\nSee~\\cite{Papers: 4}.", 2 },
        { "short inline of listings", "\\lstMakeShortInline[columns=fixed]!",
            "Code !a%b!~\\cite{Papers: 3} runs.\nSee~\\cite{Papers: 4}.", 2 },
        { "document end in lstinline", "",
            "Write \\lstinline|\\end{document}|~\\cite{Papers: 3} last.\nSee~\\cite{Papers: 4}.",
            2 },
        { "cite command shown in lstinline", "",
            "Write \\lstinline|~\\cite{Papers: 16}|~\\cite{Papers: 3} so.\nSee~\\cite{Papers: 4}.",
            2, "~\\cite{Papers: 16}", "verbatim passage" },
        { "else of iftrue", "",
            "\\iftrue New wording~\\cite{Papers: 3} \\else Old wording~\\cite{Papers: 16} \\fi "
            "after~\\cite{Papers: 4}.\nSee~\\cite{Papers: 6}.",
            3, "~\\cite{Papers: 16}", "part switched off by \\else of \\iftrue" },
        { "iftoggle in a switched-off part", "\\newtoggle{long}",
            "\\iffalse \\iftoggle{long}{a}{b} Draft~\\cite{Papers: 16}\\fi Shown~\\cite{Papers: "
            "3}.\nSee~\\cite{Papers: 4}.",
            2, "~\\cite{Papers: 16}", "part switched off by \\iffalse" },
        { "switch let to iffalse", "\\let\\ifanswers\\iffalse",
            "Asked~\\cite{Papers: 3}.\n\\ifanswers Answer~\\cite{Papers: 16}.\\fi "
            "Shown~\\cite{Papers: 4}.\nSee~\\cite{Papers: 6}.",
            3, "~\\cite{Papers: 16}", "part switched off by \\ifanswers" },
        { "conditionals in definitions",
            "\\newcommand{\\both}[1]{\\iftrue #1\\else x\\fi}\n\\newenvironment{answer}{\\iffalse}"
            "{\\fi}\n\\def\\hide{\\iffalse}",
            "\\both{A}~\\cite{Papers: 3} shown.\nSee~\\cite{Papers: 4}.", 2 },
        { "document end in a definition", "\\newcommand{\\finish}{\\end{document}}",
            "Text~\\cite{Papers: 3} shown.\nSee~\\cite{Papers: 4}.", 2 },
        { "verb after a blank", "",
            "Code \\verb |a b%c|~\\cite{Papers: 3} runs.\nSee~\\cite{Papers: 4}.", 2 },
        { "lstinline at a line end", "",
            "Code \\lstinline\n|a%b|~\\cite{Papers: 3} runs \\lstinline |c%d|~\\cite{Papers: 4}."
            "\nSee~\\cite{Papers: 6}.",
            3 },
        { "Verb after a blank", "",
            "Half \\Verb |50%|~\\cite{Papers: 3} of it.\nSee~\\cite{Papers: 4}.", 2 },
        { "conditional by csname", "",
            "\\csname iffalse\\endcsname Draft~\\cite{Papers: 16}\\fi Shown~\\cite{Papers: 3}.\n"
            "See~\\cite{Papers: 4}.",
            2, "~\\cite{Papers: 16}", "part switched off by \\iffalse" },
        { "declared listings environment",
            "\\lstnewenvironment{latexcode}[1][]{\\lstset{language=[LaTeX]TeX,#1}}{}",
            "Shown~\\cite{Papers: 3}.\n\\begin{latexcode}\n\\iffalse draft only\n"
            "See~\\cite{Papers: 16}.\n\\end{document}\n\\end{latexcode}\nAfter~\\cite{Papers: 4}.",
            2, "~\\cite{Papers: 16}", "verbatim passage" },
        { "declared fancyvrb environment",
            "\\DefineVerbatimEnvironment{texsample}{Verbatim}{frame=single}",
            "Shown~\\cite{Papers: 3}.\n\\begin{texsample}\n\\iffalse draft only\n"
            "See~\\cite{Papers: 16}.\n\\end{document}\n\\end{texsample}\nAfter~\\cite{Papers: 4}.",
            2, "~\\cite{Papers: 16}", "verbatim passage" },
        { "let to a name made by csname",
            "\\expandafter\\let\\csname ifanswers\\endcsname\\iffalse",
            "Asked~\\cite{Papers: 3}.\n\\ifanswers Answer~\\cite{Papers: 16}.\\fi "
            "Shown~\\cite{Papers: 4}.\nSee~\\cite{Papers: 6}.",
            3, "~\\cite{Papers: 16}", "part switched off by \\ifanswers" },
    };
}

// Builds a complete document from a row. The listings, fancyvrb and etoolbox packages are loaded
// for each row, so a preamble may use their commands without loading them; a construct from
// another package has to load it itself.
inline QByteArray texConstructDocument(const TeXConstruct& construct)
{
    // The first literal is made a QByteArray, so the plus signs join texts and do not add to
    // pointers. The line feeds around the preamble and the body keep a comment at the end of
    // either from swallowing the command that follows.
    return QByteArray("\\documentclass{article}\n\\usepackage{listings}\n\\usepackage{fancyvrb}\n"
                      "\\usepackage{etoolbox}\n")
        + construct.preamble + "\n\\begin{document}\n" + construct.body + "\n\\end{document}\n";
}

// A thesis on a class of its own whose switch, and a package's, stand in a switched-off
// part and in the chosen part of \iftrue, with LaTeX shown in declared listings.
inline QByteArray texThesis()
{
    // The switches \ifphd, \ifanswers and \ifCLASSOPTIONcompsoc are declared in the files of
    // texThesisFiles(), so the manuscript alone does not show that they are conditionals. Inside
    // \iffalse their \fi still has to be paired with them. If the first \fi there closed the
    // \iffalse, record 21 right after it would be cited. Typeset are records 3, 4, 9, 27, 6, 7 and
    // 8, the last two in a footnote and a caption; both listings hold a cite of record 17 that is
    // only shown.
    return "\\documentclass[12pt]{rthesis}\n\\usepackage{rswitch}\n\\usepackage{listings}\n"
           "\\usepackage{fancyvrb}\n\\ifdefined\\hypersetup\\hypersetup{hidelinks}\\fi\n"
           "\\makeatletter\n\\if@twoside\\relax\\else\\relax\\fi\n\\makeatother\n"
           "\\lstnewenvironment{latexcode}[1][]{\\lstset{language=[LaTeX]TeX,#1}}{}\n"
           "\\DefineVerbatimEnvironment{texsample}{Verbatim}{frame=single}\n"
           "\\begin{document}\n\\chapter{Introduction}\nCited first~\\cite{Papers: 3}.\n"
           "\\iffalse\n\\ifphd this thesis \\else this report \\fi follows~\\cite{Papers: 21}\n"
           "and~\\cite{Papers: 22}.\n\\ifanswers with answers\\else without\\fi~\\cite{Papers: "
           "16}.\n\\ifCLASSOPTIONcompsoc compsoc\\fi\n\\fi\n"
           "\\iftrue\n\\ifphd This thesis \\else This report \\fi is read~\\cite{Papers: 4}.\n"
           "\\ifanswers Answers\\else No answers\\fi\\ given~\\cite{Papers: 9}.\n\\else\n"
           "The old wording~\\cite{Papers: 26}.\n\\fi\nThe examiner~\\cite{Papers: 27} reads it.\n"
           "\\section{Code}\nA listing:\n\\begin{latexcode}\n\\documentclass{article}\n"
           "\\begin{document}\n\\iffalse draft only\nSee~\\cite{Papers: 17}.\n\\end{document}\n"
           "\\end{latexcode}\nAnd a sample:\n\\begin{texsample}\n\\iffalse draft only\n"
           "See~\\cite{Papers: 17} again.\n\\end{document}\n\\end{texsample}\n"
           "After the code~\\cite{Papers: 6}.\\footnote{A note~\\cite{Papers: 7}.}\n"
           "\\begin{table}[h]\\caption{A table~\\cite{Papers: 8}}\n\\begin{tabular}{l}x\\\\\n"
           "\\end{tabular}\n\\end{table}\n\\clearpage\n\\end{document}\n";
}

// The class and the package the thesis uses, by file name.
inline QList<QPair<QString, QByteArray>> texThesisFiles()
{
    // Both files have to be written beside the thesis before pdflatex can run on it. The class
    // sets its switch to true and passes options it does not know, such as 12pt, on to report, so
    // the thesis prints This thesis. The package only declares its two switches, and as a new
    // switch is false, the text reads No answers.
    return { { QStringLiteral("rthesis.cls"),
                 "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesClass{rthesis}\n\\newif\\ifphd\n\\phdtrue\n"
                 "\\DeclareOption{report}{\\phdfalse}\n"
                 "\\DeclareOption*{\\PassOptionsToClass{\\CurrentOption}{report}}\n"
                 "\\ProcessOptions\\relax\n"
                 "\\LoadClass{report}\n" },
        { QStringLiteral("rswitch.sty"),
            "\\ProvidesPackage{rswitch}\n\\newif\\ifanswers\n\\newif\\ifCLASSOPTIONcompsoc\n" } };
}

// A switch made with \newif and set by its own setters, and the cites TeX typesets and skips
// because of it. Typeset phrases begin with "Shown", skipped ones with "Hidden".
struct TeXSetterRow {
    const char* name;
    // Holds the \newif line and any setter that runs before the document begins. Rows that need a
    // package load it here.
    const char* preamble;
    // Records 6, 8 and 10 stand in the phrases beginning with Shown, records 7 and 9 in those
    // beginning with Hidden, so the number of a wrongly cited record already tells that it came
    // from a skipped part.
    const char* body;
    // The records cited where TeX typesets them, in order.
    QVector<int> shown;
    // The commands left as written, "command@place", "|" joined.
    const char* named;
};

// Each row changes a switch in one way TeX allows and then tests it. What matters is the value at
// the place of the test: the last setter before it wins, and a setter inside braces or an
// environment is undone at the end of that group unless it is global. A new switch is false, so a
// row that never sets one expects its first part to be skipped.
inline QVector<TeXSetterRow> texSetterRows()
{
    // In the first row \draftfalse hides record 7 and \finaltrue shows record 8 and hides the
    // \else part with record 9. The records shown are thus 6, 8 and 10, and the two others are
    // named with the conditional that hid them: \ifdraft for 7 and \else of \iffinal for 9. In the
    // row with a group, record 6 is shown inside it, while record 7 after the closing brace is
    // hidden because the switch is false again.
    return {
        { "set in the preamble", "\\newif\\ifdraft \\draftfalse\n\\newif\\iffinal \\finaltrue",
            "Shown one~\\cite{Papers: 6}.\n\\ifdraft Hidden draft~\\cite{Papers: 7}.\\fi\n"
            "\\iffinal Shown final~\\cite{Papers: 8}.\\else Hidden not final~\\cite{Papers: 9}."
            "\\fi\nShown two~\\cite{Papers: 10}.",
            { 6, 8, 10 },
            "~\\cite{Papers: 7}@conditional:\\ifdraft|~\\cite{Papers: 9}@conditional:\\else of "
            "\\iffinal" },
        { "set in the body", "\\newif\\ifdraft",
            "\\drafttrue\\ifdraft Shown draft~\\cite{Papers: 6}.\\fi\n\\draftfalse\\ifdraft Hidden "
            "draft~\\cite{Papers: 7}.\\fi\nShown after~\\cite{Papers: 8}.",
            { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        { "set twice", "\\newif\\ifdraft\n\\drafttrue\n\\draftfalse",
            "\\ifdraft Hidden draft~\\cite{Papers: 7}.\\else Shown final~\\cite{Papers: 6}.\\fi",
            { 6 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        { "set inside a group", "\\newif\\ifdraft",
            "{\\drafttrue\\ifdraft Shown inside~\\cite{Papers: 6}.\\fi}\n\\ifdraft Hidden "
            "outside~\\cite{Papers: 7}.\\fi\nShown after~\\cite{Papers: 8}.",
            { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        { "set inside an environment", "\\newif\\ifdraft",
            "\\begin{center}\\drafttrue Shown centred~\\cite{Papers: 6}.\\end{center}\n"
            "\\ifdraft Hidden outside~\\cite{Papers: 7}.\\fi",
            { 6 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        { "set globally inside a group", "\\newif\\ifdraft",
            "{\\global\\drafttrue}\\ifdraft Shown global~\\cite{Papers: 6}.\\fi\n"
            "\\ifdraft\\else Hidden local~\\cite{Papers: 7}.\\fi",
            { 6 }, "~\\cite{Papers: 7}@conditional:\\else of \\ifdraft" },
        { "set through a let name",
            "\\newif\\ifdraft\\drafttrue\n\\let\\setdraft\\draftfalse\\let\\again\\setdraft",
            "\\again\\ifdraft Hidden draft~\\cite{Papers: 7}.\\fi\nShown after~\\cite{Papers: 6}.",
            { 6 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        { "set through csname", "\\newif\\ifdraft\\drafttrue",
            "\\csname draftfalse\\endcsname\\ifdraft Hidden draft~\\cite{Papers: 7}.\\fi\n"
            "Shown after~\\cite{Papers: 6}.",
            { 6 }, "~\\cite{Papers: 7}@conditional:\\ifdraft" },
        // Code in an argument runs elsewhere or not at all: the switch is not known after it.
        { "set at the document's start", "\\newif\\ifdraft\n\\AtBeginDocument{\\drafttrue}",
            "\\ifdraft Shown draft~\\cite{Papers: 6}.\\fi\nShown after~\\cite{Papers: 8}.",
            { 6, 8 }, "" },
        { "set in a command's argument", "\\usepackage{ifthen}\n\\newif\\ifdraft",
            "\\ifthenelse{1=1}{\\drafttrue}{}\\ifdraft Shown draft~\\cite{Papers: 6}.\\fi\n"
            "Shown after~\\cite{Papers: 8}.",
            { 6, 8 }, "" },
        { "declared and never set", "\\newif\\ifdraft",
            "\\ifdraft Hidden draft~\\cite{Papers: 7}.\\fi Shown~\\cite{Papers: 6}.", { 6 },
            "~\\cite{Papers: 7}@conditional:\\ifdraft" },
    };
}

// Only the class is added, so a row sees no packages except those its own preamble loads.
inline QByteArray texSetterDocument(const TeXSetterRow& row)
{
    // As in texConstructDocument(), the preamble and the body each get a line feed of their own
    // behind them, so a comment can safely end either one.
    return QByteArray("\\documentclass{article}\n") + row.preamble + "\n\\begin{document}\n"
        + row.body + "\n\\end{document}\n";
}

// A switch as a thesis writer sets it: by etoolbox or ifthen, at the document's start, in a
// file brought in, inside a group. Phrases TeX prints begin "Shown", those it skips "Hidden";
// a switch the reader cannot know has both its parts cited ("Other" for the part TeX skips)
// and is named.
struct TeXSwitchRow {
    // Besides the text, a row has two lists of records. They differ when the value of a switch
    // cannot be known: both of its parts are then cited, while TeX prints only one. For the switch
    // set at the document's start, cited is 10, 6, 7, 8 and printed is 10, 6, 8, since record 7
    // stands in the part TeX skips. Where no switch is unknown, the two lists are the same.
    const char* name;
    // Loads etoolbox or ifthen where the row uses them, as texSwitchDocument() adds no package.
    // Macros under test are defined here as well.
    const char* preamble;
    // A phrase beginning with Other is cited by the run but not printed by TeX; that is the
    // expected outcome for an unknown switch and not a failure.
    const char* body;
    // Files beside the manuscript: name, text.
    QList<QPair<QString, QByteArray>> files;
    // The records cited where TeX typesets them, in order; with an unknown switch, every
    // record cited.
    QVector<int> cited;
    // The records of the phrases TeX prints, in order.
    QVector<int> printed;
    // The commands left as written, "command@place", "|" joined.
    const char* named;
    // The switches named as unknown, "|" joined; a test is written "test:\\word", the
    // argument of a macro "macro:\\word".
    const char* unknown;
};

// The rows go from plain switches to toggles, booleans, macros with arguments and tests the run
// cannot decide. A toggle is kept apart from a \newif switch of the same name, but a bool is such
// a switch: \boolfalse{final} also decides \iffinal. In the last row the global setter in the
// inner group reaches all levels, and the local \draftfalse after it lasts only to the end of the
// outer group, so the switch is true at the test and record 6 is printed.
inline QVector<TeXSwitchRow> texSwitchRows()
{
    return {
        { "toggle false", "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\togglefalse{draft}",
            "\\iftoggle{draft}{Hidden draft~\\cite{Papers: 7}.}{Shown final~\\cite{Papers: 6}.}\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}", "" },
        { "toggle true", "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\toggletrue{draft}",
            "\\iftoggle{draft}{Shown draft~\\cite{Papers: 6}.}{Hidden final~\\cite{Papers: 7}.}\n"
            "\\nottoggle{draft}{Hidden not~\\cite{Papers: 9}.}{Shown later~\\cite{Papers: 8}.}",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}|~\\cite{Papers: "
            "9}@conditional:\\nottoggle{draft}",
            "" },
        { "bool", "\\usepackage{etoolbox}\n\\newbool{final}\n\\boolfalse{final}",
            "\\ifbool{final}{Hidden final~\\cite{Papers: 7}.}{Shown draft~\\cite{Papers: 6}.}\n"
            "\\iffinal Hidden switch~\\cite{Papers: 9}.\\fi Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@conditional:\\ifbool{final}|~\\cite{Papers: "
            "9}@conditional:\\iffinal",
            "" },
        { "ifthen boolean", "\\usepackage{ifthen}\n\\newboolean{final}\n\\setboolean{final}{true}",
            "\\ifthenelse{\\boolean{final}}{Shown final~\\cite{Papers: 6}.}{Hidden draft~\\cite{"
            "Papers: 7}.}\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\ifthenelse{\\boolean{final}}",
            "" },
        { "set at the document's start", "\\newif\\ifdraft\n\\AtBeginDocument{\\drafttrue}",
            "Shown first~\\cite{Papers: 10}.\n\\ifdraft Shown draft~\\cite{Papers: 6}.\\else "
            "Other final~\\cite{Papers: 7}.\\fi\nShown later~\\cite{Papers: 8}.",
            {}, { 10, 6, 7, 8 }, { 10, 6, 8 }, "", "\\ifdraft" },
        { "toggle set at the document's start",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\AtBeginDocument{\\toggletrue{draft}}",
            "\\iftoggle{draft}{Shown draft~\\cite{Papers: 6}.}{Other final~\\cite{Papers: 7}.}\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 7, 8 }, { 6, 8 }, "", "\\iftoggle{draft}" },
        { "set in a file brought in", "\\newif\\ifdraft\n\\draftfalse\n\\input{draftset}",
            "\\ifdraft Shown draft~\\cite{Papers: 6}.\\else Other final~\\cite{Papers: 7}.\\fi\n"
            "Shown later~\\cite{Papers: 8}.",
            { { QStringLiteral("draftset.tex"), QByteArray("\\drafttrue\n") } }, { 6, 7, 8 },
            { 6, 8 }, "", "\\ifdraft" },
        { "set inside begingroup", "\\newif\\ifdraft",
            "\\begingroup\\drafttrue\\ifdraft Shown inside~\\cite{Papers: 6}.\\fi\\endgroup\n"
            "\\ifdraft Hidden outside~\\cite{Papers: 7}.\\fi Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\ifdraft", "" },
        { "let inside a group", "\\newif\\ifdraft",
            "{\\let\\ifdraft\\iftrue}\n\\ifdraft Hidden draft~\\cite{Papers: 7}.\\else Shown "
            "final~\\cite{Papers: 6}.\\fi\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\ifdraft", "" },
        { "at names after makeatletter",
            "\\makeatletter\n\\newif\\if@final\n\\@finaltrue\n\\makeatother",
            "\\makeatletter\n\\if@final Shown final~\\cite{Papers: 6}.\\else Hidden "
            "draft~\\cite{Papers: 7}.\\fi\n\\makeatother\n\\if aa Shown plain~\\cite{Papers: "
            "8}.\\fi",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\else of \\if@final", "\\if" },
        // A toggle and a \newif switch of one name are two things.
        { "toggle and switch of one name",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\newif\\ifdraft\n\\toggletrue{draft}\n"
            "\\draftfalse",
            "\\iftoggle{draft}{Shown toggle~\\cite{Papers: 6}.}{Hidden t~\\cite{Papers: 7}.}\n"
            "\\ifdraft Hidden switch~\\cite{Papers: 9}.\\else Shown else~\\cite{Papers: 8}.\\fi",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}|~\\cite{Papers: "
            "9}@conditional:\\ifdraft",
            "" },
        { "toggle in a group at the document's start",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n"
            "\\AtBeginDocument{\\begingroup\\toggletrue{draft}\\endgroup}",
            "\\iftoggle{draft}{Hidden draft~\\cite{Papers: 7}.}{Shown final~\\cite{Papers: 6}.}\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}", "" },
        { "makeatletter without makeatother", "\\makeatletter\n\\newif\\if@final\n\\@finaltrue",
            "\\if@final Shown final~\\cite{Papers: 6}.\\else Hidden draft~\\cite{Papers: 7}.\\fi\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\else of \\if@final", "" },
        { "cites in toggle arguments across lines and comments",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\togglefalse{draft}",
            "\\iftoggle{draft}{Hidden % a } in a comment\ndraft~\\cite{Papers: 7}.}% {\n"
            "{Shown final~\\cite{Papers: 6}.% }\n}\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}", "" },
        { "let to iffalse and iftrue", "\\newif\\ifdraft\n\\newif\\iffinal",
            "\\let\\ifdraft\\iffalse \\ifdraft Hidden a~\\cite{Papers: 7}.\\else Shown a~\\cite{"
            "Papers: 6}.\\fi\n\\let\\iffinal\\iftrue \\iffinal Shown b~\\cite{Papers: 8}.\\else "
            "Hidden b~\\cite{Papers: 9}.\\fi",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@conditional:\\ifdraft|~\\cite{Papers: 9}@conditional:\\else of "
            "\\iffinal",
            "" },
        { "settoggle setbool and notbool",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\settoggle{draft}{false}\n"
            "\\newbool{final}\n\\setbool{final}{true}",
            "\\iftoggle{draft}{Hidden a~\\cite{Papers: 7}.}{Shown a~\\cite{Papers: 6}.}\n"
            "\\ifbool{final}{Shown b~\\cite{Papers: 8}.}{Hidden b~\\cite{Papers: 9}.}\n"
            "\\notbool{final}{Hidden c~\\cite{Papers: 10}.}{Shown c~\\cite{Papers: 11}.}",
            {}, { 6, 8, 11 }, { 6, 8, 11 },
            "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}|~\\cite{Papers: "
            "9}@conditional:\\ifbool{final}|~\\cite{Papers: 10}@conditional:\\notbool{final}",
            "" },
        { "toggle inside a switch's parts",
            "\\usepackage{etoolbox}\n\\newtoggle{long}\n\\toggletrue{long}\n\\newif\\ifdraft\n"
            "\\draftfalse",
            "\\ifdraft \\iftoggle{long}{Hidden a~\\cite{Papers: 7}.}{Hidden b~\\cite{Papers: 9}.}"
            "\\else \\iftoggle{long}{Shown a~\\cite{Papers: 6}.}{Hidden c~\\cite{Papers: "
            "10}.}\\fi\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@conditional:\\ifdraft|~\\cite{Papers: 9}@conditional:\\ifdraft|"
            "~\\cite{Papers: 10}@conditional:\\iftoggle{long}",
            "" },
        { "global setter in a group", "\\newif\\ifdraft",
            "\\begingroup\\global\\drafttrue\\endgroup\n\\ifdraft Shown draft~\\cite{Papers: 6}."
            "\\else Hidden final~\\cite{Papers: 7}.\\fi\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\else of \\ifdraft", "" },
        // A toggle or boolean is false until it is set.
        { "toggle and booleans never set",
            "\\usepackage{etoolbox}\n\\usepackage{ifthen}\n\\newtoggle{draft}\n\\newbool{long}\n"
            "\\newboolean{final}",
            "\\iftoggle{draft}{Hidden a~\\cite{Papers: 7}.}{Shown a~\\cite{Papers: 6}.}\n"
            "\\ifbool{long}{Hidden b~\\cite{Papers: 9}.}{Shown b~\\cite{Papers: 8}.}\n"
            "\\ifthenelse{\\boolean{final}}{Hidden c~\\cite{Papers: 10}.}{Shown c~\\cite{Papers: "
            "11}.}",
            {}, { 6, 8, 11 }, { 6, 8, 11 },
            "~\\cite{Papers: 7}@conditional:\\iftoggle{draft}|~\\cite{Papers: "
            "9}@conditional:\\ifbool{long}|~\\cite{Papers: "
            "10}@conditional:\\ifthenelse{\\boolean{final}}",
            "" },
        { "local setter after a global one in a group", "\\newif\\ifdraft",
            "\\begingroup\\global\\drafttrue\\draftfalse\\endgroup\n\\ifdraft Shown draft~\\cite{"
            "Papers: 6}.\\else Hidden final~\\cite{Papers: 7}.\\fi\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\else of \\ifdraft", "" },
        // Macros of the document: an argument the body never typesets, or typesets by a
        // switch's value where the macro is used, is read so; one whose value is not known
        // is named.
        { "macros that drop their argument",
            "\\newcommand{\\ignore}[1]{}\n\\def\\drop#1#2{#2}\n\\newcommand*\\keep[1]{\\emph{#1}}",
            "Shown a~\\cite{Papers: 6}. \\ignore{Hidden b~\\cite{Papers: 7}.}\n"
            "\\drop{Hidden c~\\cite{Papers: 9}.}{Shown d~\\cite{Papers: 10}.}\n"
            "\\keep{Shown e~\\cite{Papers: 11}.} Shown later~\\cite{Papers: 8}.",
            {}, { 6, 10, 11, 8 }, { 6, 10, 11, 8 },
            "~\\cite{Papers: 7}@macro:\\ignore|~\\cite{Papers: 9}@macro:\\drop", "" },
        { "todo macro with a toggle false",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\togglefalse{draft}\n"
            "\\newcommand{\\todo}[1]{\\iftoggle{draft}{[TODO: #1]}{}}",
            "Shown a~\\cite{Papers: 6}.\\todo{Hidden note~\\cite{Papers: 7}.}\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@macro:\\todo", "" },
        { "todo macro with a toggle true",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\toggletrue{draft}\n"
            "\\newcommand{\\todo}[1]{\\iftoggle{draft}{[TODO: #1]}{}}",
            "\\todo{Shown note~\\cite{Papers: 6}.}\nShown later~\\cite{Papers: 8}.", {}, { 6, 8 },
            { 6, 8 }, "", "" },
        { "todo macro with a switch, changed between uses",
            "\\newif\\ifdraft\n"
            "\\newcommand{\\todo}[1]{\\ifdraft[TODO: #1]\\else\\relax\\fi}",
            "\\todo{Hidden a~\\cite{Papers: 7}.}\\drafttrue\\todo{Shown b~\\cite{Papers: 6}.}\n"
            "\\draftfalse\\todo{Hidden c~\\cite{Papers: 9}.} Shown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@macro:\\todo|~\\cite{Papers: 9}@macro:\\todo", "" },
        { "todo macro with a switch set at the document's start",
            "\\newif\\ifdraft\n\\drafttrue\n\\AtBeginDocument{\\draftfalse}\n"
            "\\newcommand{\\todo}[1]{\\ifdraft[TODO: #1]\\fi}",
            "\\todo{Other note~\\cite{Papers: 7}.}\\todo{Other again~\\cite{Papers: 9}.}\n"
            "Shown later~\\cite{Papers: 8}.",
            {}, { 7, 9, 8 }, { 8 }, "", "macro:\\todo|macro:\\todo" },
        { "macros with delimited arguments", "\\def\\dropto#1.{}\n\\def\\between(#1)#2\\stop{#2}",
            "\\dropto Hidden a~\\cite{Papers: 7}{.} more. Shown a~\\cite{Papers: 6}.\n"
            "\\between(Hidden b~\\cite{Papers: 9})Shown b~\\cite{Papers: 8}.\\stop",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@macro:\\dropto|~\\cite{Papers: 9}@macro:\\between", "" },
        // A macro defined again where the reader does not follow: what it left out is named.
        { "macro defined again by another macro's code",
            "\\newcommand{\\drop}[1]{}\n\\newcommand{\\showall}{\\renewcommand{\\drop}[1]{##1}}",
            "\\showall\\drop{Shown a~\\cite{Papers: 6}.}\nShown later~\\cite{Papers: 8}.", {},
            { 6, 8 }, { 6, 8 }, "", "macro:\\drop" },
        { "macro defined again inside a group", "\\newcommand{\\drop}[1]{#1}",
            "{\\renewcommand{\\drop}[1]{}\\drop{Other a~\\cite{Papers: 7}.}}\n"
            "\\drop{Shown b~\\cite{Papers: 8}.}",
            {}, { 7, 8 }, { 8 }, "", "macro:\\drop|macro:\\drop" },
        { "macro defined again in a file brought in",
            "\\newcommand{\\drop}[1]{}\n\\input{redefine}",
            "\\drop{Shown a~\\cite{Papers: 6}.}\nShown later~\\cite{Papers: 8}.",
            { { QStringLiteral("redefine.tex"), QByteArray("\\renewcommand{\\drop}[1]{#1}\n") } },
            { 6, 8 }, { 6, 8 }, "", "macro:\\drop" },
        { "macro typesetting its argument in both parts of a test",
            "\\newcommand{\\hl}[1]{\\ifmmode#1\\else\\textbf{#1}\\fi}",
            "\\hl{Shown a~\\cite{Papers: 6}.} Shown later~\\cite{Papers: 8}.", {}, { 6, 8 },
            { 6, 8 }, "", "" },
        { "macros with optional arguments",
            "\\NewDocumentCommand{\\aside}{s o m}{#3}\n\\newcommand{\\note}[2][x]{#2}",
            "\\aside*[Hidden a~\\cite{Papers: 7}]{Shown a~\\cite{Papers: 6}.}\n"
            "\\note[Hidden b~\\cite{Papers: 9}]{Shown b~\\cite{Papers: 8}.}",
            {}, { 6, 8 }, { 6, 8 },
            "~\\cite{Papers: 7}@macro:\\aside|~\\cite{Papers: 9}@macro:\\note", "" },
        { "macro defined in both parts of an unknown switch",
            "\\newif\\ifdraft\n\\AtBeginDocument{\\drafttrue}\n"
            "\\ifdraft\\newcommand{\\todo}[1]{}\\else\\newcommand{\\todo}[1]{#1}\\fi",
            "\\todo{Shown note~\\cite{Papers: 7}.}\nShown later~\\cite{Papers: 8}.", {}, { 7, 8 },
            { 7, 8 }, "", "macro:\\todo" },
        // Tests whose outcome only TeX sees: both branches are cited, and the test is named.
        { "tests of strings, macros and toggle expressions",
            "\\usepackage{etoolbox}\n\\newtoggle{draft}\n\\newcommand{\\mode}{final}",
            "\\ifstrequal{a}{b}{Other a~\\cite{Papers: 7}.}{Shown a~\\cite{Papers: 6}.}\n"
            "\\ifdefstring{\\mode}{draft}{Other b~\\cite{Papers: 9}.}{Shown b~\\cite{Papers: 8}.}\n"
            "\\ifboolexpr{togl {draft}}{Other c~\\cite{Papers: 11}.}{Shown c~\\cite{Papers: "
            "10}.}\n\\ifstrequal{x}{x}{Shown d~\\cite{Papers: 12}.}{Other d~\\cite{Papers: 13}.}",
            {}, { 7, 6, 9, 8, 11, 10, 12, 13 }, { 6, 8, 10, 12 }, "",
            "test:\\ifstrequal|test:\\ifdefstring|test:\\ifboolexpr|test:\\ifstrequal" },
        { "tests of files, glossary entries and an unknown if", "\\usepackage{tests}",
            "\\IfFileExists{nosuchfile.tex}{Other a~\\cite{Papers: 7}.}{Shown a~\\cite{Papers: "
            "6}.}\n\\ifglsused{key}{Other b~\\cite{Papers: 9}.}{Shown b~\\cite{Papers: 8}.}\n"
            "\\ifmyflag{Other c~\\cite{Papers: 11}.}{Shown c~\\cite{Papers: 10}.}",
            { { QStringLiteral("tests.sty"),
                QByteArray(
                    "\\newcommand{\\ifglsused}[3]{#3}\n\\newcommand{\\ifmyflag}[2]{#2}\n") } },
            { 7, 6, 9, 8, 11, 10 }, { 6, 8, 10 }, "",
            "test:\\IfFileExists|test:\\ifglsused|test:\\ifmyflag" },
        // etoolbox and ifthen take any characters in a toggle's or boolean's name.
        { "toggles named with digits, hyphens and other signs",
            "\\usepackage{etoolbox}\n\\usepackage{ifthen}\n\\newtoggle{draft2}\n"
            "\\togglefalse{draft2}\n\\newtoggle{long-version}\n\\toggletrue{long-version}\n"
            "\\newbool{v1.2}\n\\booltrue{v1.2}\n\\newtoggle{a_b+c}\n\\newboolean{final-1}\n"
            "\\setboolean{final-1}{true}",
            "\\iftoggle{draft2}{Hidden a~\\cite{Papers: 7}.}{Shown a~\\cite{Papers: 6}.}\n"
            "\\iftoggle{long-version}{Shown b~\\cite{Papers: 8}.}{Hidden b~\\cite{Papers: 9}.}\n"
            "\\ifbool{v1.2}{Shown c~\\cite{Papers: 10}.}{Hidden c~\\cite{Papers: 11}.}\n"
            "\\iftoggle{a_b+c}{Hidden d~\\cite{Papers: 12}.}{Shown d~\\cite{Papers: 13}.}\n"
            "\\ifthenelse{\\boolean{final-1}}{Shown e~\\cite{Papers: 14}.}{Hidden e~\\cite{Papers: "
            "15}.}",
            {}, { 6, 8, 10, 13, 14 }, { 6, 8, 10, 13, 14 },
            "~\\cite{Papers: 7}@conditional:\\iftoggle{draft2}|~\\cite{Papers: "
            "9}@conditional:\\iftoggle{long-version}|~\\cite{Papers: 11}@conditional:\\ifbool{v1."
            "2}|~\\cite{Papers: 12}@conditional:\\iftoggle{a_b+c}|~\\cite{Papers: "
            "15}@conditional:\\ifthenelse{\\boolean{final-1}}",
            "" },
        { "global setter in an inner group", "\\newif\\ifdraft",
            "\\begingroup\\draftfalse\\begingroup\\global\\drafttrue\\endgroup\\draftfalse"
            "\\endgroup\n\\ifdraft Shown draft~\\cite{Papers: 6}.\\else Hidden final~\\cite{"
            "Papers: 7}.\\fi\nShown later~\\cite{Papers: 8}.",
            {}, { 6, 8 }, { 6, 8 }, "~\\cite{Papers: 7}@conditional:\\else of \\ifdraft", "" },
    };
}

// Uses only the preamble and the body. The row's files, such as draftset.tex for the row that
// brings in a file, have to be written beside the manuscript by the caller, or \input finds
// nothing.
inline QByteArray texSwitchDocument(const TeXSwitchRow& row)
{
    // Laid out like texSetterDocument(), so a row could move between the two tables without a
    // change of its text.
    return QByteArray("\\documentclass{article}\n") + row.preamble + "\n\\begin{document}\n"
        + row.body + "\n\\end{document}\n";
}

// The cites of the thesis that TeX skips or shows as code, in order.
inline QStringList texThesisLeft()
{
    // In the order of the text: 21, 22 and 16 stand in the \iffalse part, 26 in the \else part of
    // \iftrue. Record 17 comes twice because each of the two listings shows a cite of it. A change
    // to texThesis() that moves a cite has to be followed here.
    return { QStringLiteral("~\\cite{Papers: 21}"), QStringLiteral("~\\cite{Papers: 22}"),
        QStringLiteral("~\\cite{Papers: 16}"), QStringLiteral("~\\cite{Papers: 26}"),
        QStringLiteral("~\\cite{Papers: 17}"), QStringLiteral("~\\cite{Papers: 17}") };
}

// The list entries of the thesis: the records it cites where TeX typesets it.
inline int texThesisItems()
{
    // Records 3, 4, 9, 27, 6, 7 and 8, each cited once. None of the records in texThesisLeft() is
    // among them, so one wrongly cited would raise the number.
    return 7;
}

// A small manuscript in the shape a word processor writes, and its result up to the list.
struct SmallManuscript {
    // A row gives one manuscript and several views of its result: the exact bytes before the list,
    // the marks that were left with their messages, and the text that LibreOffice shows. An empty
    // QString or text in a field means that the row expects nothing of that sort, and for shown
    // that there is nothing to look for.
    const char* name;
    // Decides how the bytes are read, so the same mark can be split by RTF groups, by HTML tags or
    // not at all.
    int kind; // MakeRefRun::Kind
    // The whole input as a file would hold it, including the closing brace or end tags. The
    // expected bytes of an RTF row stop before that brace, because the list goes in front of it.
    QByteArray manuscript;
    // The result up to the list, byte for byte; "@FONTS@" stands for the font-table entries
    // the run adds to an RTF manuscript.
    QByteArray expected;
    // The lines of bracketed marks left as written, "," joined.
    QString unclosed;
    // Texts LibreOffice shows of the result, "|" joined: every paragraph, cell and the list.
    QString shown;
    // What the log and the end message say of marks in text that is not cited, "|" joined.
    const char* notCited = "";
};

// LibreOffice and WordPad RTF, LibreOffice HTML and plain text with breaks, tracked changes,
// fields and formatting around their marks.
inline QVector<SmallManuscript> smallManuscripts()
{
    // The kinds are copied into int constants, the type of the field they fill.
    const int rtf = MakeRefRun::RichText;
    const int html = MakeRefRun::Html;
    const int plain = MakeRefRun::PlainText;
    // The start of the LibreOffice rows, with one font of character set 0 in its table. The
    // @FONTS@ mark stands just before the end of the font table, where the run adds its entries.
    // It must not reach the run, so head() takes it out of the input, while result() leaves it in
    // the expected bytes for the test to fill.
    const QByteArray loHead = "{\\rtf1\\ansi\\deff0\\adeflang1025\n{\\fonttbl{\\f0\\froman\\fprq2"
                              "\\fcharset0 Liberation Serif;}@FONTS@}\n";
    // Works on a copy, since replace() changes the array it is called on and loHead is needed with
    // its mark by result().
    auto head
        = [&](const QByteArray& body) { return QByteArray(loHead).replace("@FONTS@", "") + body; };
    // Joins the unchanged start to the expected body. Input and result of a row thus differ in the
    // font table only by the entries of the run.
    auto result = [&](const QByteArray& body) { return loHead + body; };
    // TextEdit ends each paragraph with a backslash and a line end, and the last with none.
    const QByteArray textEdit
        = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl"
          "\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
          "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
          "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 ";
    // The common opening of both table texts, up to the point where the second cell's text begins.
    // It ends inside an open group, so what a row adds starts with the text of that cell and has
    // to close the group itself.
    const QByteArray cells
        = "\\pard\\plain \\s0\\ql{\\rtlch \\ltrch\\loch Before the table}\\par \\trowd\\trql"
          "\\ltrrow\\trpaddft3\\trpaddt55\\cellx3323\\cellx6646\\cellx9972\\pgndec\\pard\\plain "
          "\\s19\\intbl{\\rtlch \\ltrch\\loch Yeast}\\cell\\pard\\plain \\s19\\intbl{\\rtlch "
          "\\ltrch\\loch ";
    // Numbers follow the first use of a record: in the paragraph row #3 becomes [1] and #4 becomes
    // [2]. A mark is read as a person sees it. In the tracked edit #1 is followed by a deleted 2
    // and an inserted 3, so record 13 is cited, and the deleted 2 stays in place. In the wrapped
    // HTML group, #16, #17 and #18 join to [1-3], #19 is [4], and #1 with an italic 3 behind it is
    // record 13 again, as [5]. Formatting inside a mark is kept behind the number.
    return {
        { "LibreOffice table cells", rtf,
            head(cells
                + "#1}\\cell\\pard\\plain \\s19\\intbl{\\rtlch \\ltrch\\loch #2}\\cell\\row"
                  "\\pard\\plain \\s0\\ql{\\rtlch \\ltrch\\loch After the table}\n\\par }"),
            result(cells
                + "{\\loch\\f0 [1]}}\\cell\\pard\\plain \\s19\\intbl{\\rtlch \\ltrch\\loch "
                  "{\\loch\\f0 [2]}}\\cell\\row\\pard\\plain \\s0\\ql{\\rtlch \\ltrch\\loch "
                  "After the table}\n\\par "),
            QString(),
            QStringLiteral("Before the table|Yeast|[1]|[2]|After the table|References") },
        { "LibreOffice paragraph after a number", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch The text ends with a citation #3}\n\\par "
                 "\\pard\\plain {\\rtlch \\ltrch\\loch #4 opens the next one.}\n\\par }"),
            result("\\pard\\plain {\\rtlch \\ltrch\\loch The text ends with a citation {\\loch\\f0 "
                   "[1]}}\n\\par \\pard\\plain {\\rtlch \\ltrch\\loch {\\loch\\f0 [2]} opens the "
                   "next one.}\n\\par "),
            QString(),
            QStringLiteral(
                "The text ends with a citation [1]\n[2] opens the next one.|References") },
        { "WordPad line break and tab after marks", rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
            "Calibri;}}\n"
            "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Shown #5,\\line #6 and [#7]\\tab #8 "
            "here.\\par\n}\n",
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
            "Calibri;}"
            "@FONTS@}\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Shown {\\loch\\f0 "
            "[1]},\\line "
            "{\\loch\\f0 [2]} and {\\loch\\f0 [3]}\\tab {\\loch\\f0 [4]} here.\\par\n",
            QString(), QStringLiteral("Shown [1],\n[2] and [3]\t[4] here.|References") },
        { "LibreOffice unclosed bracket", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch Cells divide [#12 Smith, 2001 as shown}\n"
                 "\\par \\pard\\plain {\\rtlch \\ltrch\\loch in two paragraphs.}\n\\par "
                 "\\pard\\plain "
                 "{\\rtlch \\ltrch\\loch [#13 Jones] ends it.}\n\\par }"),
            result("\\pard\\plain {\\rtlch \\ltrch\\loch Cells divide [#12 Smith, 2001 as shown}\n"
                   "\\par \\pard\\plain {\\rtlch \\ltrch\\loch in two paragraphs.}\n\\par "
                   "\\pard\\plain {\\rtlch \\ltrch\\loch {\\loch\\f0 [1]} ends it.}\n\\par "),
            QStringLiteral("1"),
            QStringLiteral("Cells divide [#12 Smith, 2001 as shown\nin two paragraphs.\n[1] ends "
                           "it.|References") },
        { "LibreOffice tracked edit", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch See #1}{\\deleted\\revauthdel1\\revdttmdel"
                 "1163396452\\rtlch \\ltrch\\loch 2}{\\revised\\revauth1\\revdttm1163396452\\rtlch "
                 "\\ltrch\\loch 3}{\\rtlch \\ltrch\\loch  here.}\n\\par }"),
            result(
                "\\pard\\plain {\\rtlch \\ltrch\\loch See {\\loch\\f0 [1]}}{\\deleted\\revauthdel1"
                "\\revdttmdel1163396452\\rtlch \\ltrch\\loch "
                "2}{\\revised\\revauth1\\revdttm1163396452"
                "\\rtlch\\ltrch\\loch }{\\rtlch \\ltrch\\loch  here.}\n\\par "),
            QString(), QStringLiteral("See [1]|here.|References|Paper 13 plain") },
        { "LibreOffice tracked deletion", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch A claim "
                 "}{\\deleted\\revauth1\\revdttm1163396452"
                 "\\rtlch \\ltrch\\loch [#5 Old, 1999]}{\\rtlch \\ltrch\\loch  stands "
                 "[#6].}\n\\par }"),
            result(
                "\\pard\\plain {\\rtlch \\ltrch\\loch A claim "
                "}{\\deleted\\revauth1\\revdttm1163396452"
                "\\rtlch \\ltrch\\loch [#5 Old, 1999]}{\\rtlch \\ltrch\\loch  stands {\\loch\\f0 "
                "[1]}.}\n\\par "),
            QString(), QStringLiteral("stands [1].|References|Paper 6 plain") },
        { "WordPad toggles inside marks", rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
            "Calibri;}"
            "{\\f1\\fnil\\fcharset128 MS Gothic;}}\n{\\*\\generator Riched20 10.0.19041}\\viewkind4"
            "\\uc1 \n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 As \\i [#6\\i0  Papadopoulos] "
            "showed, \\f1\\'93\\'fa\\'96\\'7b [#4\\f0  Yamada] caf\\'e9 and \\b #1\\b0 , "
            "x.\\par\n}\n",
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
            "Calibri;}"
            "{\\f1\\fnil\\fcharset128 MS Gothic;}@FONTS@}\n{\\*\\generator Riched20 10.0.19041}"
            "\\viewkind4\\uc1 \n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 As \\i {\\loch\\f0 "
            "[1]}\\i0  showed, \\f1\\'93\\'fa\\'96\\'7b {\\loch\\f0 [2]}\\f0  caf\\'e9 and \\b "
            "{\\loch\\f0 [3]}\\b0 , x.\\par\n",
            QString(), QString::fromUtf8("As [1] showed, 日本 [2] café and [3], x.|References") },
        { "LibreOffice page reference after a number", rtf,
            head(
                "\\pard\\plain {\\rtlch \\ltrch\\loch See #1}{\\field{\\*\\fldinst {\\rtlch \\ltrch"
                "\\loch  PAGEREF _Ref12 \\\\h }}{\\fldrslt {\\rtlch \\ltrch\\loch 1}}}{\\rtlch "
                "\\ltrch\\loch  later.}\n\\par \\pard\\plain {\\rtlch \\ltrch\\loch Second "
                "paragraph.}\n\\par }"),
            result(
                "\\pard\\plain {\\rtlch \\ltrch\\loch See {\\loch\\f0 [1]}}{\\field{\\*\\fldinst "
                "{\\rtlch \\ltrch\\loch  PAGEREF _Ref12 \\\\h }}{\\fldrslt {\\rtlch \\ltrch\\loch "
                "1}}}{\\rtlch \\ltrch\\loch  later.}\n\\par \\pard\\plain {\\rtlch \\ltrch\\loch "
                "Second paragraph.}\n\\par "),
            QString(),
            QStringLiteral("See [1]1 later.|Second paragraph.|References|Paper 1 plain") },
        { "LibreOffice bulleted last paragraph", rtf,
            head("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
                 "{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid1}}"
                 "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
                 "\\pard\\plain {\\rtlch \\ltrch\\loch Text #1.}\n\\par \\pard\\plain \\ls1\\li720"
                 "\\fi-360{\\listtext\\pard\\plain \\u8226\\'95\\tab}{\\rtlch \\ltrch\\loch Last "
                 "item #2}\n\\par }"),
            result(
                "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
                "{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid1}}"
                "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
                "\\pard\\plain {\\rtlch \\ltrch\\loch Text {\\loch\\f0 [1]}.}\n\\par \\pard\\plain "
                "\\ls1\\li720\\fi-360{\\listtext\\pard\\plain \\u8226\\'95\\tab}{\\rtlch \\ltrch"
                "\\loch Last item {\\loch\\f0 [2]}}\n\\par \\pard\\plain "),
            QString(), QStringLiteral("Text [1].|Last item [2]|\nReferences|Paper 2 plain") },
        { "indented last paragraph without its mark", rtf,
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\n\\pard\\li720\\fi-360 Indented #1.}",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}@FONTS@}\n\\pard\\li720\\fi-360 Indented "
            "{\\loch\\f1 [1]}.\\par\\pard\\plain ",
            QString(), QStringLiteral("Indented [1].|\nReferences|Paper 1 plain") },
        { "plain line ends and tabs", plain,
            "Yeast\t#1\t#2\nThe text ends with a citation #3\r\n#4 opens the next one.\n",
            "Yeast\t[1]\t[2]\nThe text ends with a citation [3]\r\n[4] opens the next one.\n",
            QString(), QString() },
        { "plain unclosed bracket", plain,
            "Cells divide [#12 Smith, 2001 as shown\n\nin two paragraphs.\n\n[#13 Jones] ends "
            "it.\n",
            "Cells divide [#12 Smith, 2001 as shown\n\nin two paragraphs.\n\n[1] ends it.\n",
            QStringLiteral("1"), QString() },
        { "LibreOffice HTML wrapped group", html,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p style=\"margin-bottom: "
            "0cm; line-height: 100%\">Several studies #16,\n#17, #18 agree, as [#19 Smith,\n2001] "
            "and #1<i>3</i> show.</p>\n<table><tr><td><p>Yeast</p></td><td><p>#1</p></td><td><p>#2"
            "</p></td></tr></table>\n<p>#3<br/>#4</p>\n</body></html>\n",
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p style=\"margin-bottom: "
            "0cm; line-height: 100%\">Several studies [1-3] agree, as [4] and [5]<i></i> "
            "show.</p>\n"
            "<table><tr><td><p>Yeast</p></td><td><p>[6]</p></td><td><p>[7]</p></td></tr></table>\n"
            "<p>[8]<br/>[9]</p>\n</body></html>\n",
            QString(),
            QStringLiteral("Several studies [1-3] agree, as [4] and [5] show.|Yeast|[6]|[7]"
                           "|[8]\n[9]|References") },
        { "TextEdit paragraphs and no last paragraph mark", rtf,
            textEdit
                + "A citation #1, #2\\\n#3 opens the second paragraph, see #12\\\n#13 and "
                  "an unclosed [#5 Smith\\\nstays, last #4}",
            "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n"
            "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 "
            "Helvetica;@FONTS@}\n"
            "{\\colortbl;\\red255\\green255\\blue255;}\n"
            "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
            "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n"
            "\n"
            "\\f0\\fs24 \\cf0 A citation {\\loch\\f0 [1, 2]}\\\n"
            "{\\loch\\f0 [3]} opens the second paragraph, see {\\loch\\f0 [4]}\\\n"
            "{\\loch\\f0 [5]} and an unclosed [#5 Smith\\\n"
            "stays, last {\\loch\\f0 [6]}\\par\\pard\\plain ",
            QStringLiteral("3"),
            QStringLiteral("A citation [1, 2]|[3] opens the second paragraph, see [4]|[5] and an "
                           "unclosed [#5 Smith|stays, last [6]|References|Paper 13 plain") },
        { "LibreOffice bookmark in a tracked deletion", rtf,
            head("\\pard\\plain {\\loch\nBookmark [#13 Garcia, }{\\deleted\\revauthdel1"
                 "\\revdttmdel1163396452 \\loch\n{\\*\\bkmkstart yr}{\\*\\bkmkend yr}2010}{\\loch\n"
                 "2011] and [#{\\deleted\\revauthdel1 {\\*\\bkmkstart n}{\\*\\bkmkend n}1}26 Lee] "
                 "end.}\n\\par }"),
            "{\\rtf1\\ansi\\deff0\\adeflang1025\n"
            "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}@FONTS@}\n"
            "\\pard\\plain {\\loch\n"
            "Bookmark {\\loch\\f0 [1]}}{\\deleted\\revauthdel1\\revdttmdel1163396452 \\loch\n"
            "{\\*\\bkmkstart yr}{\\*\\bkmkend yr}2010}{\\loch  and {\\loch\\f0 "
            "[2]}{\\deleted\\revauthdel1 {\\*\\bkmkstart n}{\\*\\bkmkend n}1} end.}\n"
            "\\par \\pard\\plain ",
            QString(),
            QStringLiteral("Bookmark [1]|[2]|end.|References|Paper 13 plain|Paper 26 plain") },
        { "LibreOffice footnote with marks", rtf,
            head("\\pard\\plain {\\loch\nShown by #12}{{\\super \\loch \\chftn{\\*\\footnote "
                 "\\chftn\\pard\\plain \\s24\\fs20{\\loch\n\\tab See [#13 Garcia] and #14}\n}}\n}"
                 "{\\loch\n and more.}\n\\par \\pard\\plain {\\loch\nUnclosed{\\footnote \\pard "
                 "First.\\par Then [#3 in the note}.}\n\\par }"),
            "{\\rtf1\\ansi\\deff0\\adeflang1025\n"
            "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}@FONTS@}\n"
            "\\pard\\plain {\\loch\n"
            "Shown by {\\loch\\f0 [1]}}{{\\super \\loch \\chftn{\\*\\footnote \\chftn\\pard\\plain "
            "\\s24\\fs20{\\loch\n"
            "\\tab See {\\loch\\f0 [2]} and {\\loch\\f0 [3]}}\n"
            "}}\n"
            "}{\\loch\n"
            " and more.}\n"
            "\\par \\pard\\plain {\\loch\n"
            "Unclosed{\\footnote \\pard First.\\par Then [#3 in the note}.}\n"
            "\\par \\pard\\plain ",
            QStringLiteral("2/2"),
            // LibreOffice's text leaves footnotes out.
            QStringLiteral("Shown by [1]|and more.|References|Paper 13 plain|Paper 14 plain") },
        { "marks in a header", rtf,
            head("{\\header \\pard\\plain Running #7\\par}\\pard\\plain Body #8.\\par }"),
            "{\\rtf1\\ansi\\deff0\\adeflang1025\n"
            "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}@FONTS@}\n"
            "{\\header \\pard\\plain Running #7\\par}\\pard\\plain Body {\\loch\\f0 [1]}.\\par "
            "\\pard\\plain ",
            QString(), QStringLiteral("Body [1].|References|Paper 8 plain"),
            "The citation mark #7 in a header was left as written: marks there are not cited." },
        { "LibreOffice HTML anchor and field after numbers", html,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-US\" dir=\"ltr\"><p>\nShown by #12<a "
            "class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup>"
            "</a>\nand more.</p>\n<p>Page #6<span style=\"background: #c0c0c0\"><sdfield type=PAGE "
            "subtype=RANDOM format=PAGE>1</sdfield></span>\nhere.</p>\n<div id=\"sdfootnote1\"><p "
            "class=\"sdfootnote\"><a class=\"sdfootnotesym\" name=\"sdfootnote1sym\" "
            "href=\"#sdfootnote1anc\">1</a>See\n\t[#13 Garcia] and #14</p>\n</div>\n</body>\n"
            "</html>\n",
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-US\" dir=\"ltr\"><p>\nShown by [1]<a "
            "class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup>"
            "</a>\nand more.</p>\n<p>Page [2]<span style=\"background: #c0c0c0\"><sdfield "
            "type=PAGE "
            "subtype=RANDOM format=PAGE>1</sdfield></span>\nhere.</p>\n<div id=\"sdfootnote1\"><p "
            "class=\"sdfootnote\"><a class=\"sdfootnotesym\" name=\"sdfootnote1sym\" "
            "href=\"#sdfootnote1anc\">1</a>See\n\t[3] and [4]</p>\n</div>\n</body>\n</html>\n",
            QString(),
            QStringLiteral("Shown by [1]|Page [2]|References"
                           "|Paper 12 plain|Paper 6 plain|Paper 13 plain|Paper 14 plain") },
        { "plain mark at the very end", plain, "See #12 and at the end #13",
            "See [1] and at the end [2]\n\n", QString(), QString() },
        { "LibreOffice HTML title, header, field span and tracked changes", html,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/><title>Draft [#1] of the paper</title></head>\n<body lang=\"en-GB\" "
            "dir=\"ltr\"><div title=\"header\"><p>Running head #2</p></div>\n<p>See #26<span "
            "style=\"background: #c0c0c0\">1</span> and #1<del>2</del><ins>3</ins> here, not "
            "#4<del>0</del>.</p>\n<p><del>Dropped #5 </del>Kept.</p>\n<div title=\"footer\"><p>"
            "Page #3</p></div>\n</body></html>\n",
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/><title>Draft [#1] of the paper</title></head>\n<body lang=\"en-GB\" "
            "dir=\"ltr\"><div title=\"header\"><p>Running head #2</p></div>\n<p>See [1]<span "
            "style=\"background: #c0c0c0\">1</span> and [2]<del>2</del><ins></ins> here, not "
            "[3]<del>0</del>.</p>\n<p><del>Dropped #5 </del>Kept.</p>\n<div title=\"footer\"><p>"
            "Page #3</p></div>\n</body></html>\n",
            QString(), QStringLiteral("See [1]1 and [2]|References|Paper 26 plain|Paper 13 plain"),
            "The citation mark [#1] in a document title was left as written: marks there are not "
            "cited.|The citation mark #2 in a header was left as written: marks there are not "
            "cited.|The citation mark #3 in a footer was left as written: marks there are not "
            "cited." },
        { "LibreOffice footnote citing inside a bracket", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch See [#5 M\\'fcller{\\super\\chftn}"
                 "{\\*\\footnote\\chftn\\pard\\plain Note cites #9.}] here.}\n\\par }"),
            result("\\pard\\plain {\\rtlch \\ltrch\\loch See [#5 M\\'fcller{\\super\\chftn}"
                   "{\\*\\footnote\\chftn\\pard\\plain Note cites {\\loch\\f0 [1]}.}] here.}\n"
                   "\\par "),
            QString(), QStringLiteral("here.|References|Paper 9 plain"),
            "The citation mark in paragraph 1 holds a footnote that cites records itself: it was "
            "left as written." },
        { "LibreOffice HTML footnote anchor inside a bracket", html,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p>See [#5 Jones<a "
            "class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup>"
            "</a>, 2001] here.</p>\n<div id=\"sdfootnote1\"><p class=\"sdfootnote\"><a "
            "class=\"sdfootnotesym\" name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>A "
            "note.</p>\n</div>\n</body>\n</html>\n",
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p>See [1]<a "
            "class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup>"
            "</a> here.</p>\n<div id=\"sdfootnote1\"><p class=\"sdfootnote\"><a "
            "class=\"sdfootnotesym\" name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>A "
            "note.</p>\n</div>\n</body>\n</html>\n",
            QString(), QStringLiteral("See [1]1 here.|References|Paper 5 caf") },
        { "LibreOffice HTML hidden paragraph and field", html,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p>Shown #1.</p>\n"
            "<p style=\"display: none\">Hidden #2.</p>\n<p>Field #3<span style=\"display: none\">"
            "#4</span> and #5 here.</p>\n</body>\n</html>\n",
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"/></head>\n<body lang=\"en-GB\" dir=\"ltr\"><p>Shown [1].</p>\n"
            "<p style=\"display: none\">Hidden #2.</p>\n<p>Field [2]<span style=\"display: none\">"
            "#4</span> and [3] here.</p>\n</body>\n</html>\n",
            QString(),
            QStringLiteral("Shown [1].|Field [2]|and [3] here.|References|Paper 1 plain"
                           "|Paper 3 holds|Paper 5 caf"),
            "The citation mark #2. in a passage of hidden text was left as written: marks there "
            "are not cited.|The citation mark #4 in a passage of hidden text was left as written: "
            "marks there are not cited." },
        { "LibreOffice hidden text", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch Shown #1{\\v  hidden #2} and [#3 Lee{\\v "
                 " #4}] here.}\n\\par }"),
            result("\\pard\\plain {\\rtlch \\ltrch\\loch Shown {\\loch\\f0 [1]}{\\v  hidden #2} "
                   "and {\\loch\\f0 [2]}{\\v  #4} here.}\n\\par "),
            QString(), QStringLiteral("Shown [1]|and [2]|here.|References|Paper 1 plain"),
            "The citation mark #2 in a passage of hidden text was left as written: marks there "
            "are not cited.|The citation mark #4 in a passage of hidden text was left as written: "
            "marks there are not cited." },
        { "data file named in another letter case", rtf,
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\n\\pard See [<other>#1] and [<Other>#1], "
            "[<PAPERS>#2].\\par}",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}@FONTS@}\n\\pard See {\\loch\\f1 [1]} and "
            "{\\loch\\f1 [1, 2]}.\\par",
            QString(),
            QStringLiteral("See [1] and [1, 2].|References|Other 1 plain|Paper 2 plain") },
        { "Word HTML footnote anchor inside a bracket", html,
            "<html><head><meta http-equiv=Content-Type content=\"text/html; "
            "charset=utf-8\"></head>\n<body lang=EN-GB><div class=WordSection1><p "
            "class=MsoNormal>See [#5 Jones<a style='mso-footnote-id:ftn1' href=\"#_ftn1\" "
            "name=\"_ftnref1\" title=\"\"><span class=MsoFootnoteReference><span "
            "style='mso-special-character:footnote'><![if !supportFootnotes]><span "
            "class=MsoFootnoteReference>[1]</span><![endif]></span></span></a>] and "
            "#6.</p></div>\n<div style='mso-element:footnote-list'><![if !supportFootnotes]><br "
            "clear=all><hr align=left size=1 width=\"33%\"><![endif]><div "
            "style='mso-element:footnote' id=ftn1><p class=MsoFootnoteText><a "
            "style='mso-footnote-id:ftn1' href=\"#_ftnref1\" name=\"_ftn1\" title=\"\"><span "
            "class=MsoFootnoteReference><span style='mso-special-character:footnote'><![if "
            "!supportFootnotes]><span "
            "class=MsoFootnoteReference>[1]</span><![endif]></span></span></a> A "
            "note.</p></div></div>\n</body></html>\n",
            "<html><head><meta http-equiv=Content-Type content=\"text/html; "
            "charset=utf-8\"></head>\n<body lang=EN-GB><div class=WordSection1><p "
            "class=MsoNormal>See [1]<a style='mso-footnote-id:ftn1' href=\"#_ftn1\" "
            "name=\"_ftnref1\" title=\"\"><span class=MsoFootnoteReference><span "
            "style='mso-special-character:footnote'><![if !supportFootnotes]><span "
            "class=MsoFootnoteReference>[1]</span><![endif]></span></span></a> and "
            "[2].</p></div>\n<div style='mso-element:footnote-list'><![if !supportFootnotes]><br "
            "clear=all><hr align=left size=1 width=\"33%\"><![endif]><div "
            "style='mso-element:footnote' id=ftn1><p class=MsoFootnoteText><a "
            "style='mso-footnote-id:ftn1' href=\"#_ftnref1\" name=\"_ftn1\" title=\"\"><span "
            "class=MsoFootnoteReference><span style='mso-special-character:footnote'><![if "
            "!supportFootnotes]><span "
            "class=MsoFootnoteReference>[1]</span><![endif]></span></span></a> A "
            "note.</p></div></div>\n</body></html>\n",
            QString(), QStringLiteral("and [2].|References|Paper 5 caf|Paper 6 plain") },
        { "HTML hidden by its sheet, the hidden attribute and an implied end", html,
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>.note{display:none} "
            "#old{display:none}</style></head>\n<body><p>Shown #1.</p>\n<p class=\"note\">Note "
            "#2.</p>\n<div id=\"old\"><p>Old #3.</p></div>\n<p hidden>Hidden #4.</p>\n<p "
            "style=\"display: none\">Implied #5.\n<p>Shown #6 x<br>#7</p>\n</body></html>\n",
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>.note{display:none} "
            "#old{display:none}</style></head>\n<body><p>Shown [1].</p>\n<p class=\"note\">Note "
            "#2.</p>\n<div id=\"old\"><p>Old #3.</p></div>\n<p hidden>Hidden #4.</p>\n<p "
            "style=\"display: none\">Implied #5.\n<p>Shown [2] x<br>[3]</p>\n</body></html>\n",
            QString(),
            QStringLiteral("Shown [1].|Shown [2] x|[3]|References|Paper 1 plain|Paper 6 plain"
                           "|Paper 7 plain"),
            "The citation mark #2. in a passage of hidden text was left as written: marks there "
            "are not cited.|The citation mark #3. in a passage of hidden text was left as written: "
            "marks there are not cited.|The citation mark #4. in a passage of hidden text was left "
            "as written: marks there are not cited.|The citation mark #5. in a passage of hidden "
            "text was left as written: marks there are not cited." },
        { "bracket inside a mark's comment", rtf,
            head("\\pard\\plain {\\rtlch \\ltrch\\loch See [#5 Jones [1] here] and #6.}\n\\par }"),
            result("\\pard\\plain {\\rtlch \\ltrch\\loch See [#5 Jones [1] here] and {\\loch\\f0 "
                   "[1]}.}\n\\par "),
            QString(), QStringLiteral("See [#5 Jones [1] here] and [1].|References|Paper 6 plain"),
            "The citation mark [#5 Jones [1 could not be read whole: a bracket or sign inside it "
            "stops it. It was left as written." },
    };
}

// A cite inside a macro the manuscript defines, as a thesis writes one: the body of the
// document, what the maker writes in its place, the records TeX prints in order, and the
// uses the maker names and leaves as written (each as written).
struct TeXWrapperRow {
    // A row follows one macro from its definition to the text the run writes. In these rows
    // records 6 and 7 stand where the cite has to come out, and record 9 where the use has to stay
    // as it is.
    const char* name;
    // Defines the wrapper and, where the row needs one, the switch that its body tests.
    const char* preamble;
    // Rows with a footnote or margin note end in \clearpage, so the page with the note is put out
    // before the document ends.
    const char* body;
    // The whole body after the run, not just the citations, so any other change to the text fails
    // the comparison too. The tie before a resolved cite is gone: Shown, a tie and the cite become
    // Shown[1].
    const char* written;
    // What TeX typesets as a citation, in order. A use left as written is not in here, even if TeX
    // would print something for it.
    QVector<int> shown;
    // Empty also for a use that stays for a known reason, such as a switch that is off or a
    // comment. Only a use the run cannot decide is named.
    QStringList named;
};

// A wrapper hides the cite from a search for \cite in the body, since only the definition contains
// that word. The rows check that its uses are found through the different ways of defining a
// macro, through \let, and through a second wrapper around the first.
inline QVector<TeXWrapperRow> texWrapperRows()
{
    // The plainest wrapper, shared by the rows that vary the use and not the definition.
    const char* const rcite = "\\newcommand{\\rcite}[1]{~\\cite{#1}}";
    return {
        { "newcommand", rcite, "Shown one\\rcite{Papers: 6}.\nShown two\\rcite{Papers: 7}.",
            "Shown one[1].\nShown two[2].", { 6, 7 }, {} },
        { "renewcommand", "\\newcommand{\\rcite}[1]{#1}\n\\renewcommand{\\rcite}[1]{~\\cite{#1}}",
            "Shown one\\rcite{Papers: 6}.", "Shown one[1].", { 6 }, {} },
        { "def", "\\def\\tcite#1{~\\cite{#1}}", "Shown\\tcite{Papers: 6}.", "Shown[1].", { 6 },
            {} },
        { "def with a delimited parameter", "\\def\\dcite#1.{~\\cite{#1}.}",
            "Shown\\dcite Papers: 6. Then more.", "Shown[1]. Then more.", { 6 }, {} },
        { "NewDocumentCommand",
            "\\usepackage{xparse}\n\\NewDocumentCommand{\\ncite}{m}{~\\cite{#1}}",
            "Shown\\ncite{Papers: 6}.", "Shown[1].", { 6 }, {} },
        { "let of cite", "\\let\\oldcite\\cite", "Shown~\\oldcite{Papers: 6}.", "Shown[1].", { 6 },
            {} },
        { "let of a wrapper", "\\newcommand{\\rcite}[1]{~\\cite{#1}}\n\\let\\xcite\\rcite",
            "Shown\\xcite{Papers: 6}.", "Shown[1].", { 6 }, {} },
        { "text around the cite", "\\newcommand{\\scite}[1]{\\unskip~\\cite{#1}\\relax}",
            "Shown \\scite{Papers: 6}.", "Shown \\unskip[1]\\relax.", { 6 }, {} },
        { "wrapper of a wrapper",
            "\\newcommand{\\rcite}[1]{~\\cite{#1}}\n\\newcommand{\\wcite}[1]{\\rcite{#1}}",
            "Shown\\wcite{Papers: 6}.", "Shown[1].", { 6 }, {} },
        { "two keys", rcite, "Shown\\rcite{Papers: 6,Papers: 7}.", "Shown[1][2].", { 6, 7 }, {} },
        { "switched off",
            "\\newif\\ifdraft\\draftfalse\n\\newcommand{\\dcite}[1]{\\ifdraft~\\cite{#1}\\fi}",
            "Before\\dcite{Papers: 9}. Shown~\\cite{Papers: 6}.",
            "Before\\dcite{Papers: 9}. Shown[1].", { 6 }, {} },
        { "switched on",
            "\\newif\\ifdraft\\drafttrue\n\\newcommand{\\dcite}[1]{\\ifdraft~\\cite{#1}\\fi}",
            "Shown\\dcite{Papers: 6}.", "Shown\\ifdraft[1]\\fi.", { 6 }, {} },
        { "in a comment", rcite, "% Hidden\\rcite{Papers: 9}\nShown\\rcite{Papers: 6}.",
            "% Hidden\\rcite{Papers: 9}\nShown[1].", { 6 }, {} },
        // Page notes: the cite first in the note's argument is typeset where the note is.
        { "footnote", "\\newcommand{\\fcite}[1]{\\footnote{\\cite{#1}}}",
            "Shown one~\\cite{Papers: 6}.\nShown two\\fcite{Papers: 7}.\n\\clearpage",
            "Shown one[1].\nShown two\\footnote{[2]}.", { 6, 7 }, {} },
        { "margin note", "\\newcommand{\\mcite}[1]{\\marginpar{\\cite{#1}}}",
            "Shown\\mcite{Papers: 6}.\n\\clearpage", "Shown\\marginpar{[1]}.", { 6 }, {} },
        { "footnote with text", "\\newcommand{\\scite}[1]{\\footnote{See~\\cite{#1}.}}",
            "Shown\\scite{Papers: 6}.\n\\clearpage", "Shown\\footnote{See[1].}.", { 6 }, {} },
        // What the reader cannot tell is named, use by use, and left as written.
        { "footnote with a second parameter",
            "\\newcommand{\\ncite}[2]{\\footnote{#1: \\cite{#2}}}",
            "Named\\ncite{Note}{Papers: 9}.\nShown~\\cite{Papers: 6}.\n\\clearpage",
            "Named\\ncite{Note}{Papers: 9}.\nShown[1].", { 6 }, { "\\ncite{Note}{Papers: 9}" } },
        { "a page note", "\\newcommand{\\pcite}[2][]{~\\cite[#1]{#2}}",
            "Named\\pcite[p.~3]{Papers: 9}.\nShown~\\cite{Papers: 6}.",
            "Named\\pcite[p.~3]{Papers: 9}.\nShown[1].", { 6 }, { "\\pcite[p.~3]{Papers: 9}" } },
        { "a switch set elsewhere",
            "\\newif\\ifdraft\n\\AtBeginDocument{\\drafttrue}\n"
            "\\newcommand{\\dcite}[1]{\\ifdraft~\\cite{#1}\\fi}",
            "Named\\dcite{Papers: 9}. Shown~\\cite{Papers: 6}.",
            "Named\\dcite{Papers: 9}. Shown[1].", { 6 }, { "\\dcite{Papers: 9}" } },
    };
}

// The definition in the preamble has to come before the body for TeX as well as for the run, which
// is the order used here.
inline QByteArray texWrapperDocument(const TeXWrapperRow& row)
{
    // The row's body is placed between two fixed lines, so a test can look for the text of written
    // in the result without knowing its offset.
    return QByteArray("\\documentclass{article}\n") + row.preamble + "\n\\begin{document}\n"
        + row.body + "\n\\end{document}\n";
}

// A citation in a bracketed argument: the document's body, and what the typeset text shows
// around it, C standing for the citation.
struct TeXBracketRow {
    // In these rows the cite stands in an optional argument. A number in square brackets is a
    // danger there: TeX ends such an argument at the first closing bracket outside braces, so a
    // bare [1] would cut it short and spill the rest into the text. The checks therefore look at
    // the typeset text and not only at the TeX source.
    const char* name;
    // Needed only by the row that defines a macro of its own; the others use commands of the
    // article class.
    const char* preamble;
    // Uses one record in each row, from 6 to 9, so each document has a single citation to look
    // for.
    const char* body;
    // Regular expressions, each of which has to match the typeset text. The blanks are written as
    // \s* or \s+, because text taken from a typeset page can have line ends or no blank at all at
    // these places. The C has to be replaced by the citation in the style of the run before
    // matching, with its brackets escaped.
    QStringList shows;
};

// Covers a list item, the short forms of a caption and of a section title, and the optional
// argument of a macro. The short forms are not printed where they are written: they go to the list
// of figures and the table of contents, which LaTeX fills from the pass before.
inline QVector<TeXBracketRow> texBracketRows()
{
    // In the caption row the citation has to appear with Data of in the list of figures, while the
    // figure itself still shows the long caption. In the section row the heading has to read 1,
    // Long title and then directly Text. Anything left over from a short title that was cut off at
    // a bracket would stand between them, and the second expression would not match.
    return {
        { "item", "",
            "\\begin{description}\n\\item[Prior work~\\cite{Papers: 6}] was first.\n"
            "\\end{description}",
            { "Prior work\\s*C\\s*was first" } },
        { "caption", "",
            "\\listoffigures\n\\begin{figure}[h]\\centering\\rule{1cm}{1cm}\n"
            "\\caption[Data of~\\cite{Papers: 7}]{Long data of the study.}\n\\end{figure}",
            { "Data of\\s*C", "Figure 1: Long data of the study" } },
        { "section", "", "\\tableofcontents\n\\section[Short~\\cite{Papers: 8}]{Long title}\nText.",
            { "Short\\s*C", "1\\s+Long title\\s+Text" } },
        { "macro with an optional argument", "\\newcommand{\\note}[2][Note]{\\textbf{#1}: #2}",
            "\\note[See~\\cite{Papers: 9}]{text shown}.", { "See\\s*C\\s*: text shown" } },
    };
}

// Takes the same form as the other document functions, with the article class and no package.
inline QByteArray texBracketDocument(const TeXBracketRow& row)
{
    // The body begins on a line of its own after the start of the document, so \listoffigures and
    // \tableofcontents can stand first in it.
    return QByteArray("\\documentclass{article}\n") + row.preamble + "\n\\begin{document}\n"
        + row.body + "\n\\end{document}\n";
}

// The three citation styles: numbers in brackets, raised numbers, authors and years.
inline void setCitationStyle(int style)
{
    // Starts from the common formats each time, so styles can be run one after another without one
    // reaching into the next. Changes a test made to the formats before this call are lost, and it
    // has to make them afterwards.
    setFormats();
    // Only style 1 is raised. Styles 0 and 2 are the same here and part in citationStyleOptions(),
    // so a run needs both functions called with the same style.
    NumberFormatDialog::format(QString())->superScript = style == 1;
}

// The second half of choosing a style: the values go to run() as its options.
inline QVector<bool> citationStyleOptions(int style)
{
    // The second value is citation by number, which is off for style 2 alone. Styles 0 and 1 both
    // give { false, true, true, false, false } and style 2 gives { false, false, true, false,
    // false }. The list stays numbered and unsorted in all three.
    return { false, style != 2, true, false, false };
}

} // namespace MakeRefManuscripts

#endif
