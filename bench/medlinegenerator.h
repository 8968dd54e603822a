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
#include <QtGlobal>

namespace MedlineGenerator
{

// Where given names break into parts: compiled once, not for every author of every record.
inline const QRegularExpression& nameBreak()
{
    static const QRegularExpression pattern(QStringLiteral("[ -]"));
    return pattern;
}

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
        for (const QString& part : names.split(nameBreak()))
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

// A number from n and salt, spread over 0 to range - 1, so that the records' names and
// terms do not repeat in step.
inline int pick(int n, int salt, int range)
{
    quint32 x = quint32(n) * 2654435761u + quint32(salt) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return int(x % quint32(range));
}

// A family name of a few syllables (some accented): several thousand different ones, as
// the authors of a real bibliography are mostly different people.
inline QString realFamily(int n, int a)
{
    static const char* const heads[] = { "Sm", "Br", "Tan", "L", "Garc", "M\xC3\xBCll", "Kow",
        "Ngu", "Ross", "Dub", "Ok", "S", "Soa", "Caf", "\xC3\x96zt", "Joh", "Fern", "Wa", "Kim",
        "Chen", "Pet", "Ber", "Nak", "Ha" };
    static const char* const middles[]
        = { "a", "e", "i", "o", "u", "\xC3\xA9", "ar", "en", "ov", "am", "is", "uy" };
    static const char* const tails[]
        = { "son", "ez", "ski", "er", "ura", "a", "i", "en", "\xC3\xBCrk", "ova", "ano", "ley" };
    const int h = pick(n, a, 24);
    return QString::fromUtf8(heads[h]) + QString::fromUtf8(middles[pick(n, a + 101, 12)])
        + QString::fromUtf8(tails[pick(n, a + 202, 12)]);
}

// A record shaped like a real PubMed one, about 4.4 KB: 10 to 60 authors (accented names
// among them, mostly different from record to record) with affiliations, a structured
// abstract of varying length, a MeSH list and author keywords drawn from a vocabulary, a
// DOI, grant and publication-type lines.
inline QByteArray realRecord(int n)
{
    static const char* const given[] = { "John Robert", "Anne", "Kenji", "Min-Jun",
        "Mar\xC3\xAD"
        "a",
        "Hans Peter", "Jan", "Thi Lan", "Giulia",
        "Cl\xC3\xA9"
        "a"
        "re",
        "Olu", "Sven", "Yuki", "Priya", "Jos\xC3\xA9", "Ewa" };
    static const char* const places[] = { "Department of Epidemiology, University of Example, "
                                          "Springfield, USA.",
        "Institute of Public Health, Example Medical Centre, S\xC3\xA3o Paulo, Brazil.",
        "Division of Cardiology, Example Hospital, Z\xC3\xBCrich, Switzerland.",
        "Graduate School of Medicine, Example University, Ky\xC5\x8Dto, Japan.",
        "School of Public Health, Example College, Krak\xC3\xB3w, Poland." };
    static const char* const headings[] = { "Adult", "Aged", "Aged, 80 and over", "Adolescent",
        "Cohort Studies", "Female", "Follow-Up Studies", "Humans", "Male", "Middle Aged",
        "Prospective Studies", "Retrospective Studies", "Risk Factors", "Incidence", "Prevalence",
        "Cardiovascular Diseases/*epidemiology", "Diabetes Mellitus, Type 2/complications",
        "Hypertension/*drug therapy", "Obesity/epidemiology", "Smoking/adverse effects",
        "Occupational Exposure/*adverse effects", "Surveys and Questionnaires", "Treatment Outcome",
        "Time Factors", "Proportional Hazards Models", "Young Adult", "Japan/epidemiology",
        "Brazil/epidemiology", "Quality of Life", "Socioeconomic Factors" };
    static const char* const terms[] = { "cohort", "outcomes", "mortality", "hazard ratio",
        "shift work", "sleep", "blood pressure", "body mass index", "air pollution",
        "physical activity", "depression", "biomarkers", "inflammation", "cholesterol",
        "occupational health", "diet", "alcohol", "smoking cessation", "cancer screening",
        "heart failure", "stroke", "kidney function", "frailty", "cognition" };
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
        const int sentences = 2 + pick(n, p + 7, 5);
        for (int s = 0; s < sentences; ++s)
            abstract += QStringLiteral("Sentence %1 of part %2 in abstract %3 reports the "
                                       "adjusted hazard ratio with its interval. ")
                            .arg(s)
                            .arg(p)
                            .arg(n);
    }
    out += field("AB  -", abstract.trimmed());
    const int authors = 10 + (n * 7) % 51;
    for (int a = 0; a < authors; ++a) {
        const QString family = realFamily(n, a);
        const QString names = QString::fromUtf8(given[pick(n, a + 303, 16)]);
        out += field("FAU -", family + QStringLiteral(", ") + names);
        QString initials;
        for (const QString& part : names.split(nameBreak()))
            initials += part.left(1);
        out += field("AU  -", family + QLatin1Char(' ') + initials);
        if (a % 4 == 0)
            out += field("AD  -", QString::fromUtf8(places[pick(n, a + 404, 5)]));
    }
    out += "LA  - eng\nGR  - R01 HL000000/HL/NHLBI NIH HHS/United States\n";
    out += "PT  - Journal Article\nPT  - Multicenter Study\nPL  - England\nTA  - J Occup Health\n";
    out += "JT  - Journal of occupational health\nJID - 9616320\nSB  - IM\n";
    const int meshCount = 8 + pick(n, 505, 8);
    const int meshStart = pick(n, 606, 30);
    for (int m = 0; m < meshCount; ++m)
        out += "MH  - " + QByteArray(headings[(meshStart + m * 7) % 30]) + "\n";
    out += "OTO - NOTNLM\n";
    const int termCount = 3 + pick(n, 707, 5);
    const int termStart = pick(n, 808, 24);
    for (int t = 0; t < termCount; ++t)
        out += "OT  - " + QByteArray(terms[(termStart + t * 5) % 24]) + "\n";
    out += "EDAT- 2020/03/01 06:00\nPHST- 2020/01/01 00:00 [received]\n";
    out += "AID - 10.1002/real." + QByteArray::number(n) + " [doi]\nPST - ppublish\n";
    out += "SO  - J Occup Health. " + QByteArray::number(1990 + n % 35) + " Mar;"
        + QByteArray::number(10 + n % 90) + ":100-9.\n";
    return out;
}

// count real-shaped records numbered from first, no repeats. Returns 0, or -1 when the
// file cannot be written.
inline int writeReal(const QString& path, int count, int first = 1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    for (int i = first; i < first + count; ++i)
        file.write("\n" + realRecord(i));
    return file.error() == QFile::NoError ? 0 : -1;
}

// count records numbered from first, every hundredth a repeat of the record fifty before
// it. Returns the number of repeats, or -1 when the file cannot be written.
inline int write(const QString& path, int count, int first = 1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    int repeats = 0;
    for (int i = 1; i <= count; ++i) {
        const bool repeat = i % 100 == 0 && i > 50;
        repeats += repeat ? 1 : 0;
        file.write("\n" + record(first - 1 + (repeat ? i - 50 : i)));
    }
    return file.error() == QFile::NoError ? repeats : -1;
}

} // namespace MedlineGenerator

#endif
