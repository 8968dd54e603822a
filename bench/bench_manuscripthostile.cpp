// Hostile manuscripts of every kind, about 1 MB each: markers whose closing brace is far
// off, unclosed tags, quotes and brackets, conditionals and verbatim environments in many.
// Each shape runs a whole reference-list run, log included, in a process of its own, so
// that its peak memory is its own. Target: each within 5 s and 200 MB, the log a few MB
// at most. "bench_manuscripthostile [SHAPE] [BYTES]" runs one shape (or "all" in turn),
// BYTES long.
#include "benchdata.h"
#include "datamodel.h"
#include "makerefrun.h"
#include "messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace
{

// About a megabyte of the repeated line, unless the command line asks for another size.
int Size = 1 << 20;

QByteArray repeatedTo(const QByteArray& line)
{
    return line.repeated(qMax(1, Size / int(line.size())));
}

const QByteArray texHead = "\\documentclass{report}\n\\usepackage{listings}\n"
                           "\\lstnewenvironment{code}{}{}\n\\begin{document}\n"
                           "Cited~\\cite{bench: 1} and~\\cite{bench: 2}.\n";

// A switch name of letters only, one for each number.
QByteArray letterName(int n)
{
    QByteArray name;
    do {
        name += char('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return name;
}

// Many declared switches, then a file brought in and a setter, again and again: every file
// brought in makes every switch unknown.
QByteArray switchRounds()
{
    QByteArray text = "\\documentclass{report}\n";
    for (int k = 0; k < 20000; ++k)
        text += "\\newif\\ifs" + letterName(k) + "\n";
    text += "\\newif\\ifsK\n";
    const int left = qMax(0, Size - int(text.size()));
    text += QByteArray("\\input{x}\\sKtrue\n").repeated(qMax(1, left / 17));
    return text + "\\begin{document}\n\\ifsK~\\cite{bench: 3}\\fi\n\\end{document}\n";
}

// Conditionals opened and never closed, with setters inside them.
QByteArray openConditionals()
{
    QByteArray text = "\\documentclass{report}\n\\newif\\ifd\n\\begin{document}\n"
                      "Cited~\\cite{bench: 1}.\n";
    text += QByteArray("\\iftrue ").repeated(80000);
    const int left = qMax(0, Size - int(text.size()));
    text += QByteArray("\\dtrue \\dfalse\n").repeated(qMax(1, left / 15));
    return text + "\\ifd~\\cite{bench: 3}\\fi\n\\end{document}\n";
}

// Many switches, then groups opened and never closed, each setting one switch globally and
// then locally: every global setting outdates what the open groups saved of it.
QByteArray groupGlobalSetters()
{
    QByteArray text = "\\documentclass{report}\n";
    for (int k = 0; k < 20000; ++k)
        text += "\\newif\\ifs" + letterName(k) + "\n";
    text += "\\begin{document}\nCited~\\cite{bench: 1}.\n";
    const int left = qMax(0, Size - int(text.size()));
    for (int k = 0; int(text.size()) < Size && k < left; ++k) {
        const QByteArray name = letterName(k % 20000);
        text += "\\begingroup\\global\\s" + name + "true\\s" + name + "false\n";
    }
    return text + "\\ifsa~\\cite{bench: 3}\\fi\n\\end{document}\n";
}

struct Shape {
    const char* name;
    int kind;
    std::function<QByteArray()> make;
};

const Shape shapes[] = {
    // The plain manuscript the TeX shapes are measured against.
    { "tex-plain", MakeRefRun::TeX,
        [] {
            return texHead + repeatedTo("Text~\\cite{bench: 3} and~\\cite{bench: 4}.\n")
                + "\\end{document}\n";
        } },
    { "tex-input-setter-rounds", MakeRefRun::TeX, switchRounds },
    { "tex-open-iftrue-setters", MakeRefRun::TeX, openConditionals },
    { "tex-open-groups-global-setters", MakeRefRun::TeX, groupGlobalSetters },
    // Conditionals of unknown value, each holding a citation: each is named.
    { "tex-unknown-conditionals", MakeRefRun::TeX,
        [] {
            return texHead + repeatedTo("\\ifx\\a\\b ~\\cite{bench: 3} ") + "\\end{document}\n";
        } },
    { "tex-nested-toggles", MakeRefRun::TeX,
        [] {
            const QByteArray open = "\\iftoggle{a}{x~\\cite{bench: 3}";
            const int n = qMax(1, Size / int(open.size() + 16));
            return "\\documentclass{report}\n\\newtoggle{a}\\toggletrue{a}\n\\begin{document}\n"
                + open.repeated(n) + QByteArray("}{y~\\cite{bench: 4}}").repeated(n)
                + "\\end{document}\n";
        } },
    // Macros of the document whose arguments may or may not be typeset, and tests only TeX
    // decides, each holding a citation: each is named once, with its count.
    { "tex-macro-arguments", MakeRefRun::TeX,
        [] {
            return "\\documentclass{report}\n\\newif\\ifd\\AtBeginDocument{\\dtrue}\n"
                   "\\newcommand{\\todo}[2][x]{\\ifd#1\\else{\\ifmmode#2\\fi}\\fi}\n"
                   "\\newcommand{\\ignore}[1]{}\n\\begin{document}\n"
                + repeatedTo(
                    "\\todo[~\\cite{bench: 3}]{~\\cite{bench: 4}}\\ignore{~\\cite{bench: 5}}"
                    "\\ifstrequal{a}{b}{~\\cite{bench: 6}}{x}\n")
                + "\\end{document}\n";
        } },
    // A delimited macro whose delimiter never comes: each use would look far ahead for it.
    { "tex-missing-delimiter", MakeRefRun::TeX,
        [] {
            return "\\documentclass{report}\n\\def\\upto#1.{#1}\n\\begin{document}\n"
                + repeatedTo("\\upto words~\\cite{bench: 3} and more\n") + "\\end{document}\n";
        } },
    // The delimiter written, but only some 60,000 characters on: every use in between would
    // walk up to it.
    { "tex-far-delimiter", MakeRefRun::TeX,
        [] {
            const QByteArray line = "\\upto words~\\cite{bench: 3} and more {x} % y\n";
            const QByteArray stretch = line.repeated(60000 / int(line.size())) + ".\n";
            return "\\documentclass{report}\n\\def\\upto#1.{#1}\n\\begin{document}\n"
                + stretch.repeated(qMax(1, Size / int(stretch.size()))) + "\\end{document}\n";
        } },
    // Two far delimiters, uses at the text's own level and inside each other's arguments.
    { "tex-far-delimiters-nested", MakeRefRun::TeX,
        [] {
            const QByteArray line = "\\upto a {\\till b {\\upto c} d} e~\\cite{bench: 3} f\n";
            const QByteArray stretch = line.repeated(60000 / int(line.size())) + ". ;\n";
            return "\\documentclass{report}\n\\def\\upto#1.{#1}\n\\def\\till#1;{#1}\n"
                   "\\begin{document}\n"
                + stretch.repeated(qMax(1, Size / int(stretch.size()))) + "\\end{document}\n";
        } },
    // The document's own cite macro, used again and again.
    { "tex-wrapper-uses", MakeRefRun::TeX,
        [] {
            return "\\documentclass{report}\n\\newcommand{\\rcite}[1]{~\\cite{#1}}\n"
                   "\\let\\oldcite\\cite\n\\begin{document}\n"
                + repeatedTo("\\item[Text\\rcite{bench: 3}] and~\\oldcite{bench: 4}.\n")
                + "\\end{document}\n";
        } },
    { "tex-far-brace-after-end", MakeRefRun::TeX,
        [] { return texHead + "\\end{document}\n" + repeatedTo("~\\cite{bench: 20\n") + "}\n"; } },
    { "tex-far-brace-comment", MakeRefRun::TeX,
        [] {
            return texHead + repeatedTo("Text~\\cite{bench: 20 % note\n") + "}\n\\end{document}\n";
        } },
    { "tex-far-brace-iffalse", MakeRefRun::TeX,
        [] {
            return texHead + "\\iffalse\n" + repeatedTo("~\\cite{bench: 20\n")
                + "}\\fi\n\\end{document}\n";
        } },
    { "tex-far-brace-body", MakeRefRun::TeX,
        [] { return texHead + repeatedTo("~\\cite{bench: 20\n") + "}\n\\end{document}\n"; } },
    { "tex-switches", MakeRefRun::TeX,
        [] {
            return texHead
                + repeatedTo("\\iftrue \\ifphd{a}\\else~\\cite{bench: 3}\\fi x\\else y\\fi\n"
                             "\\iffalse \\ifclassopt a\\else~\\cite{bench: 4}\\fi\\fi\n")
                + "\\end{document}\n";
        } },
    { "tex-declared-verbatim", MakeRefRun::TeX,
        [] {
            return texHead
                + repeatedTo("\\begin{code}\\iffalse~\\cite{bench: 5}\\end{document}\\end{code}"
                             "~\\cite{bench: 6}\n")
                + "\\end{document}\n";
        } },
    { "tex-unclosed-verbatim", MakeRefRun::TeX,
        [] {
            return texHead + repeatedTo("\\begin{code}~\\cite{bench: 7}\n") + "\\end{document}\n";
        } },
    { "tex-declarations", MakeRefRun::TeX,
        [] {
            return "\\documentclass{report}\n"
                + repeatedTo("\\lstnewenvironment{c}{\\lstset{x}}{}\\newminted{py}{}"
                             "\\DefineVerbatimEnvironment{v}{Verbatim}{}\\newif\\ifphd\n")
                + "\\begin{document}~\\cite{bench: 8}\\end{document}\n";
        } },
    { "text-open-brackets", MakeRefRun::PlainText,
        [] { return "Cited [#1].\n" + repeatedTo("[#12 an unclosed comment "); } },
    { "text-second-marks", MakeRefRun::PlainText,
        [] { return "Cited [#1].\n" + repeatedTo("[#12, #13] [#14 #15 #16] "); } },
    { "text-open-bracket-lines", MakeRefRun::PlainText,
        [] { return "Cited [#1].\n" + repeatedTo("[#12 an unclosed comment\n"); } },
    { "html-unquoted-apostrophes", MakeRefRun::Html,
        [] {
            return repeatedTo("<p><img src=fig.png alt=Smith's>Figure [#21] isn't [#22].</p>\n");
        } },
    { "html-unclosed-quote", MakeRefRun::Html,
        [] { return "<p>Cited [#1].</p>\n<img alt='" + repeatedTo("x > [#21] \" y\n"); } },
    { "html-unclosed-tags", MakeRefRun::Html,
        [] { return "<p>Cited [#1].</p>\n" + repeatedTo("<a href=x [#21] <b "); } },
    { "html-deep-nesting", MakeRefRun::Html,
        [] { return "<p>Cited [#1].</p>\n" + repeatedTo("<div><span>[#2 ") + "]"; } },
    { "html-open-comment", MakeRefRun::Html,
        [] { return "<p>Cited [#1].</p>\n<!--" + repeatedTo("<p>[#21]</p>\n"); } },
    { "rtf-open-brackets", MakeRefRun::RichText,
        [] { return "{\\rtf1 Cited [#1].\\par " + repeatedTo("[#12 unclosed ") + "}"; } },
    { "rtf-deep-groups", MakeRefRun::RichText,
        [] {
            return "{\\rtf1 Cited [#1].\\par " + QByteArray(Size / 4, '{') + "[#3"
                + QByteArray(Size / 4, '}') + "}";
        } },
    { "rtf-hidden-marks", MakeRefRun::RichText,
        [] { return "{\\rtf1 Cited [#1].\\par " + repeatedTo("{\\v [#12 hidden} text ") + "}"; } },
};

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int runShape(const Shape& shape)
{
    QTemporaryDir folder;
    Bench::useFolder(folder);
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    const bool stored = Bench::storeRecords(model, 30, [](tagDataItems& record, int i) {
        record.item[1] = QStringLiteral("Smith A, Jones B");
        record.item[2] = QStringLiteral("A study of item %1").arg(i);
        record.item[4] = QString::number(1990 + i);
    });
    if (!stored)
        return 1;
    static const char* const suffixes[] = { "txt", "rtf", "html", "tex" };
    const QByteArray manuscript = shape.make();
    const QString path = folder.filePath(QStringLiteral("paper.") + suffixes[shape.kind]);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manuscript) != manuscript.size())
        return 1;
    file.close();
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    MakeRefRun run(&model, shape.kind, 2);
    run.setManuscript(path);
    run.openLog();
    run.sorting = true;
    run.citationByNumber = true;
    run.listWithNumber = true;
    const int result = run.executeMakeRef();
    const qint64 elapsed = timer.elapsed();
    std::printf("%-26s %.2f MB: %6lld ms (target 5000 ms), peak %4ld MB (%ld MB before the run;"
                " target 200 MB), log %.2f MB, result %d, %d listed\n",
        shape.name, manuscript.size() / 1048576.0, static_cast<long long>(elapsed),
        peakKilobytes() / 1024, before / 1024, QFile(run.logPath()).size() / 1048576.0, result,
        int(run.recordTable.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString size = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!size.isEmpty())
        Size = qMax(1024, size.toInt());
    if (!only.isEmpty() && only != QLatin1String("all")) {
        for (const Shape& shape : shapes) {
            if (only == QLatin1String(shape.name))
                return runShape(shape);
        }
        std::fprintf(stderr, "no shape %s\n", argv[1]);
        return 1;
    }
    bool sound = true;
    for (const Shape& shape : shapes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QLatin1String(shape.name), QString::number(Size) });
        sound = child.waitForFinished(-1) && child.exitCode() == 0 && sound;
    }
    return sound ? 0 : 1;
}
