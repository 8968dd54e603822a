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
#include <QString>
#include <QStringList>

namespace MakeRefManuscripts
{

// The manuscript fixtures of the RTF scanner.
inline QStringList richTextFixtures()
{
    return { QStringLiteral("libreoffice-letter.rtf"), QStringLiteral("libreoffice-note.rtf"),
        QStringLiteral("word-style.rtf"), QStringLiteral("hex-marks.rtf"),
        QStringLiteral("group-crossing.rtf"), QStringLiteral("shiftjis-name.rtf"),
        QStringLiteral("libreoffice-unicode.rtf") };
}

// The title of record k of a data file whose titles begin with the word.
inline QString recordTitle(const QString& word, int k)
{
    switch (k) {
    case 3:
        return word + QStringLiteral(" 3 holds & % $ # _ { } ~ ^ \\ signs");
    case 4:
        return word + QStringLiteral(" 4 caf\u00E9");
    case 5:
        return word + QStringLiteral(" 5 caf\u00E9 \u03B1 \u65E5\u672C");
    default:
        return word + QStringLiteral(" %1 plain").arg(k);
    }
}

// "Papers" (open, with UIDs A1, C3 and Uk) and the data files the RTF fixtures name
// beside it. False on any failure.
inline bool createDataFiles(const QString& folder, DataModel& papers)
{
    QDir().mkpath(folder);
    auto fill = [](const QString& word) {
        return [word](int k, tagDataItems& record) {
            static const char* const authors[] = { "Smith J, Brown A", "Jones K", "M\u00FCller L" };
            record.item[1] = QString::fromUtf8(authors[k % 3]);
            record.item[2] = recordTitle(word, k);
            record.item[3] = QStringLiteral("J Test 1:%1").arg(k);
            record.item[4] = QString::number(2000 + k);
            record.item[8] = QStringLiteral("EJ");
            record.item[12] = k == 1
                ? QStringLiteral("A1")
                : (k == 2 ? QStringLiteral("C3") : QStringLiteral("U%1").arg(k));
        };
    };
    if (ModelFixture::createFile(papers, folder + QStringLiteral("/Papers.ref"),
            { true, true, true, false, false, true }, 55, fill(QStringLiteral("Paper")))
            .isEmpty())
        return false;
    const QList<QPair<QString, int>> others { { QStringLiteral("Other"), 5 },
        { QString::fromUtf8("文献"), 54 }, { QStringLiteral("RAW"), 52 } };
    for (const auto& other : others) {
        DataModel model;
        if (ModelFixture::createFile(model, folder + QLatin1Char('/') + other.first + ".ref",
                QVector<bool>(8, false), other.second, fill(other.first))
                .isEmpty())
            return false;
    }
    return papers.indexReady() && papers.useUID();
}

// The list and citation formats every run of these tests starts from.
inline void setFormats()
{
    ListFormatDialog::resetFormats();
    tagListFormat* list = ListFormatDialog::listFormat();
    ListFormatDialog::setDefaultFormat(list);
    list->listTitle = QStringLiteral("References");
    list->formatCommand[0] = QStringLiteral("A: T");
    list->jFormatCommand[0] = QStringLiteral("A: T");
    list->numberFormat = 2;
    list->startNumber = 1;
    NumberFormatDialog::resetFormat();
    NumberFormatDialog::setDefaultFormat();
    tagNumberFormat* number = NumberFormatDialog::format(QString());
    number->formatNumber = 3;
    number->startNumber = 1;
    number->setSerialNumber = true;
    number->superScript = false;
    AuthorFormatDialog::resetFormat();
    AuthorFormatDialog::setDefaultFormat();
    AuthorFormatDialog::format(QString())->citeEnclosure = QStringLiteral("(%1)");
    MakeRefRun::theBibliographyOutput = false;
}

// Runs the dialog's OK on a manuscript with the options (sorting, by number, list with
// number, group, repeated); the dialog's result.
inline int run(DataModel* model, const QString& path, int kind, int code,
    const QVector<bool>& options, bool bibliography = false)
{
    MakeRefRun::theBibliographyOutput = bibliography;
    // A first run: no log of an earlier one, which the dialog would ask about replacing.
    MakeRefRun probe(nullptr, kind, code);
    probe.setManuscript(path);
    QFile::remove(probe.logPath());
    QString manuscript = path;
    MakeRefExecuteDialog dialog(model, manuscript, kind, code, true, nullptr);
    QString repeated;
    dialog.setOptions(repeated, options);
    dialog.startMakeRef();
    return dialog.result();
}

// Whether every "\'" escape of the RTF has its two hex digits.
inline bool escapesWhole(const QByteArray& rtf)
{
    auto hex = [](char c) { return QByteArray("0123456789abcdefABCDEF").contains(c); };
    for (int i = 0; i + 1 < rtf.size(); ++i) {
        if (rtf.at(i) != '\\')
            continue;
        if (rtf.at(i + 1) == '\''
            && (i + 3 >= rtf.size() || !hex(rtf.at(i + 2)) || !hex(rtf.at(i + 3))))
            return false;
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
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('%')) {
            while (i < tex.size() && tex.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}') && --depth < 0) {
            return -1;
        }
    }
    return depth;
}

// A TeX manuscript: a commented end of the document in the preamble, resolved, other-file
// and partly unresolved cite commands, and one after the end of the document.
inline QByteArray texManuscript()
{
    return QByteArray("\\documentclass{article}\n"
                      "% \\end{document} written in a comment of the preamble\n"
                      "\\begin{document}\n"
                      "See~\\cite{A1} and~\\cite{C3, Papers: 3}; also~\\cite{Papers: 4}.\n"
                      "Partly unknown~\\cite{A1, B2} stays.\n"
                      "\\end{document}\n"
                      "After the end~\\cite{A1} stays too.\n");
}

} // namespace MakeRefManuscripts

#endif
