#ifndef MEDLINEGENERATOR_H
#define MEDLINEGENERATOR_H

// Writes a MEDLINE file as PubMed saves it, for timing the import: records of about 2 KB
// with a wrapped title and abstract, five AU and FAU lines, MeSH headings and article
// identifiers; one record in a hundred repeats an earlier one.

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace MedlineGenerator
{

// Wraps "TAG - text" at column 80 with continuation lines of six blanks.
inline QByteArray field(const char* tag, const QString& text)
{
    QByteArray out;
    QString line = QString::fromLatin1(tag);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool first = true;
    for (const QString& word : words) {
        if (!first && line.size() + 1 + word.size() > 80) {
            out += line.toUtf8() + '\n';
            line = QStringLiteral("     ");
        }
        line += QLatin1Char(' ') + word;
        first = false;
    }
    out += line.toUtf8() + '\n';
    return out;
}

inline QByteArray record(int n)
{
    static const char* const families[] = { "Smith", "Brown", "Tanaka", "Lee", "Garcia", "Mueller",
        "Kowalski", "Nguyen", "Rossi", "Dubois", "Okafor", "Silva" };
    static const char* const given[] = { "John Robert", "Anne", "Kenji", "Min-Jun", "Maria",
        "Hans Peter", "Jan", "Thi Lan", "Giulia", "Claire" };
    QByteArray out;
    out += "PMID- " + QByteArray::number(20000000 + n) + "\nOWN - NLM\nSTAT- MEDLINE\n";
    out += "VI  - " + QByteArray::number(100 + n % 500) + "\nIP  - "
        + QByteArray::number(1 + n % 12) + "\n";
    out += "DP  - " + QByteArray::number(1990 + n % 35) + " Jan 15\n";
    out += field("TI  -",
        QStringLiteral("Factor %1 regulates cell growth in a model of tissue repair and "
                       "regeneration after injury in adult mammals with a study of signalling")
            .arg(n));
    out += "PG  - " + QByteArray::number(1000 + n) + "-" + QByteArray::number(10 + n % 90) + "\n";
    QString abstract;
    for (int s = 0; s < 9; ++s)
        abstract += QStringLiteral("Sentence %1 of abstract %2 describes the measured response of "
                                   "isolated cells to stimulation. ")
                        .arg(s)
                        .arg(n);
    out += field("AB  -", abstract.trimmed());
    for (int a = 0; a < 5; ++a) {
        const QString family = QLatin1String(families[(n + a * 7) % 12]);
        const QString names = QLatin1String(given[(n / 3 + a) % 10]);
        out += field("FAU -", family + QStringLiteral(", ") + names);
        QString initials;
        for (const QString& part : names.split(QRegularExpression(QStringLiteral("[ -]"))))
            initials += part.left(1);
        out += field("AU  -", family + QLatin1Char(' ') + initials);
    }
    out += "LA  - eng\nPT  - Journal Article\nTA  - J Cell Res\n";
    out += "MH  - Animals\nMH  - Cell Proliferation/*physiology\nMH  - Wound Healing, Chronic\n";
    out += "AID - S0000-0000(" + QByteArray::number(n) + ")00000-0 [pii]\n";
    out += "AID - 10.1000/jcr." + QByteArray::number(n) + " [doi]\n";
    out += "SO  - J Cell Res. " + QByteArray::number(1990 + n % 35) + ";"
        + QByteArray::number(100 + n % 200) + ":1000-10.\n";
    return out;
}

// A record shaped like a real PubMed one, about 4.4 KB: 10 to 60 authors (accented names
// among them) with affiliations, a long structured abstract, a MeSH list, grant and
// publication-type lines.
inline QByteArray realRecord(int n)
{
    static const char* const families[] = { "Smith", "Brown", "Tanaka", "Lee", "Garc\xC3\xAD" "a",
        "M\xC3\xBCller", "Kowalski", "Nguyen", "Rossi", "Dubois", "Okafor", "Silva",
        "de So\xC3\xA1rez", "Caf\xC3\xA9", "\xC3\x96zt\xC3\xBCrk", "Johansson" };
    static const char* const given[] = { "John Robert", "Anne", "Kenji", "Min-Jun", "Mar\xC3\xAD" "a",
        "Hans Peter", "Jan", "Thi Lan", "Giulia", "Cl\xC3\xA9" "a" "re" };
    static const char* const places[] = { "Department of Epidemiology, University of Example, "
                                          "Springfield, USA.",
        "Institute of Public Health, Example Medical Centre, S\xC3\xA3o Paulo, Brazil.",
        "Division of Cardiology, Example Hospital, Z\xC3\xBCrich, Switzerland." };
    QByteArray out;
    out += "PMID- " + QByteArray::number(30000000 + n) + "\nOWN - NLM\nSTAT- MEDLINE\n";
    out += "DCOM- 20200101\nLR  - 20230101\nIS  - 1348-9585 (Electronic)\n";
    out += "VI  - " + QByteArray::number(10 + n % 90) + "\nIP  - " + QByteArray::number(1 + n % 12)
        + "\n";
    out += "DP  - " + QByteArray::number(1990 + n % 35) + " Mar\n";
    out += field("TI  -",
        QStringLiteral("Association of factor %1 with long-term outcomes in a multicentre cohort "
                       "of adults: a prospective study with ten years of follow-up")
            .arg(n));
    out += "PG  - " + QByteArray::number(100 + n % 900) + "-" + QByteArray::number(10 + n % 90)
        + "\nLID - 10.1002/real." + QByteArray::number(n) + " [doi]\n";
    QString abstract;
    const char* const parts[] = { "BACKGROUND", "METHODS", "RESULTS", "CONCLUSIONS" };
    for (int p = 0; p < 4; ++p) {
        abstract += QLatin1String(parts[p]) + QStringLiteral(": ");
        for (int s = 0; s < 4; ++s)
            abstract += QStringLiteral("Sentence %1 of part %2 in abstract %3 reports the "
                                       "adjusted hazard ratio with its interval. ")
                            .arg(s)
                            .arg(p)
                            .arg(n);
    }
    out += field("AB  -", abstract.trimmed());
    const int authors = 10 + (n * 7) % 51;
    for (int a = 0; a < authors; ++a) {
        const QString family = QString::fromUtf8(families[(n + a * 7) % 16]);
        const QString names = QString::fromUtf8(given[(n / 3 + a) % 10]);
        out += field("FAU -", family + QStringLiteral(", ") + names);
        QString initials;
        for (const QString& part : names.split(QRegularExpression(QStringLiteral("[ -]"))))
            initials += part.left(1);
        out += field("AU  -", family + QLatin1Char(' ') + initials);
        if (a % 4 == 0)
            out += field("AD  -", QString::fromUtf8(places[(n + a) % 3]));
    }
    out += "LA  - eng\nGR  - R01 HL000000/HL/NHLBI NIH HHS/United States\n";
    out += "PT  - Journal Article\nPT  - Multicenter Study\nPL  - England\nTA  - J Occup Health\n";
    out += "JT  - Journal of occupational health\nJID - 9616320\nSB  - IM\n";
    for (const char* mesh : { "Adult", "Aged", "Cohort Studies", "Female", "Follow-Up Studies",
             "Humans", "Male", "Middle Aged", "Prospective Studies", "Risk Factors",
             "Cardiovascular Diseases/*epidemiology" })
        out += "MH  - " + QByteArray(mesh) + "\n";
    out += "OTO - NOTNLM\nOT  - cohort\nOT  - outcomes\n";
    out += "EDAT- 2020/03/01 06:00\nPHST- 2020/01/01 00:00 [received]\n";
    out += "AID - 10.1002/real." + QByteArray::number(n) + " [doi]\nPST - ppublish\n";
    out += "SO  - J Occup Health. " + QByteArray::number(1990 + n % 35) + " Mar;"
        + QByteArray::number(10 + n % 90) + ":100-9.\n";
    return out;
}

// count real-shaped records, no repeats. Returns 0, or -1 when the file cannot be written.
inline int writeReal(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    for (int i = 1; i <= count; ++i)
        file.write("\n" + realRecord(i));
    return file.error() == QFile::NoError ? 0 : -1;
}

// count records, every hundredth a repeat of the record fifty before it. Returns the
// number of repeats, or -1 when the file cannot be written.
inline int write(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    int repeats = 0;
    for (int i = 1; i <= count; ++i) {
        const bool repeat = i % 100 == 0 && i > 50;
        repeats += repeat ? 1 : 0;
        file.write("\n" + record(repeat ? i - 50 : i));
    }
    return file.error() == QFile::NoError ? repeats : -1;
}

} // namespace MedlineGenerator

#endif
