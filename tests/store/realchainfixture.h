#ifndef REALCHAINFIXTURE_H
#define REALCHAINFIXTURE_H

#include "chainsetfixture.h"
#include "datafile.h"
#include "recordimage.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QVector>

// Sets of records shaped as users keep them: a MEDLINE import's authors, title, source,
// keywords and an abstract of 1,500 to 4,600 characters, often a note after it, so that most
// records go on in one to four overflow records and their last item runs across the
// boundary. A quarter are identical twins of an earlier record (imported twice), a quarter
// near-twins (the same paper with another note or a changed word). Damage is put in as a
// power cut or a bad disk leaves it: a torn sector, or changed bits in a pointer.
namespace RealChains
{

inline QString word(QRandomGenerator& g)
{
    static const char* const words[] = { "the", "of", "in", "and", "with", "to", "a", "for", "was",
        "were", "patients", "cells", "expression", "increased", "significantly", "compared",
        "control", "group", "treatment", "results", "study", "analysis", "protein", "levels",
        "associated", "response", "clinical", "model", "mice", "receptor", "activity", "induced",
        "after", "these", "suggest", "that", "mechanism", "signalling", "pathway", "tissue",
        "growth", "factor", "injury", "repair", "regeneration", "mean", "years", "risk", "outcome",
        "cohort", "randomised", "trial", "dose", "effect", "observed", "between", "samples",
        "measured", "by", "using", "human", "acute", "chronic", "inflammation", "kinase",
        "mutation", "gene", "tumour", "survival", "rate", "ratio", "confidence", "interval",
        "baseline", "follow-up", "primary", "secondary", "endpoint" };
    return QString::fromLatin1(words[g.bounded(int(sizeof words / sizeof *words))]);
}

// Sentences of words up to about length characters, ending with a full stop.
inline QString prose(QRandomGenerator& g, int length)
{
    QString text;
    while (text.size() < length) {
        const int words = 8 + int(g.bounded(18));
        QString sentence = word(g);
        sentence[0] = sentence[0].toUpper();
        for (int i = 1; i < words; ++i)
            sentence += QLatin1Char(' ') + word(g);
        if (g.bounded(4) == 0)
            sentence += QStringLiteral(" (P < 0.0%1)").arg(1 + g.bounded(9));
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + sentence + QLatin1Char('.');
    }
    return text;
}

inline tagDataItems paper(QRandomGenerator& g, int k)
{
    static const char* const families[] = { "Smith", "Brown", "Tanaka", "Lee", "Garcia", "Mueller",
        "Kowalski", "Nguyen", "Rossi", "Dubois", "Okafor", "Silva", "Andersen" };
    tagDataItems items;
    items.item[0] = QStringLiteral("24/%1/%2")
                        .arg(1 + g.bounded(12), 2, 10, QLatin1Char('0'))
                        .arg(1 + g.bounded(28), 2, 10, QLatin1Char('0'));
    QStringList authors;
    const int count = 2 + int(g.bounded(10));
    for (int i = 0; i < count; ++i)
        authors << QStringLiteral("%1 %2%3")
                       .arg(QString::fromLatin1(families[g.bounded(13)]))
                       .arg(QChar(char16_t(u'A' + g.bounded(26))))
                       .arg(QChar(char16_t(u'A' + g.bounded(26))));
    items.item[1] = authors.join(QStringLiteral(", "));
    items.item[2] = prose(g, 60 + int(g.bounded(140)));
    items.item[3] = QStringLiteral("J Biol Chem %1;%2(%3):%4-%5")
                        .arg(1990 + k % 35)
                        .arg(100 + g.bounded(300))
                        .arg(1 + g.bounded(12))
                        .arg(1000 + k)
                        .arg(1010 + k);
    items.item[4] = QString::number(1990 + k % 35);
    QStringList keywords;
    for (int i = 0; i < 4 + int(g.bounded(8)); ++i)
        keywords << word(g) + QLatin1Char(' ') + word(g);
    items.item[5] = keywords.join(QStringLiteral("; "));
    items.item[6] = prose(g, 1500 + int(g.bounded(3100)));
    items.item[8] = QStringLiteral("EJ");
    if (g.bounded(4) != 0)
        items.item[11] = prose(g, 20 + int(g.bounded(700)));
    items.item[12] = QStringLiteral("PMID:%1").arg(20000000 + 37 * k);
    return items;
}

// Records 1 to records of seed: a quarter twins, a quarter near-twins of earlier ones, and
// deleted of them deleted (never the first).
class RealSet : public ChainSetFixture::ChainFiles
{
public:
    RealSet(quint32 seed, int records, int deleted)
        : ChainFiles(0, false)
        , random(seed)
    {
        QVector<tagDataItems> made;
        for (int k = 1; k <= records; ++k) {
            const int kind = k > 2 ? int(random.bounded(4)) : 2;
            tagDataItems items
                = kind >= 2 ? paper(random, k) : made[random.bounded(int(made.size()))];
            if (kind == 1) {
                // Another note, or one word of the abstract changed.
                if (random.bounded(2))
                    items.item[11] = prose(random, 20 + int(random.bounded(600)));
                else
                    items.item[6].replace(
                        int(random.bounded(items.item[6].size() - 8)), 3, QStringLiteral("was"));
            }
            made << items;
            add(items);
        }
        while (deletedRecords.size() < deleted && records > 1) {
            const int d = 2 + int(random.bounded(records - 1));
            if (!deletedRecords.contains(d)) {
                ref.deleteRec(d);
                deletedRecords << d;
            }
        }
        before.resize(records + 1);
        chains.resize(records + 1);
        for (int k = 1; k <= records; ++k) {
            read(k, &before[k]);
            chains[k] = chainOf(k);
        }
    }
    int records() const { return int(before.size()) - 1; }
    int ownerOf(int v) const
    {
        for (int k = 1; k <= records(); ++k) {
            if (chains[k].contains(v))
                return k;
        }
        return 0;
    }
    void setWord(bool isHead, int n, int value)
    {
        DataFile& file = isHead ? ref : ovf;
        const int length = isHead ? RefRecordLength : OvfRecordLength;
        QByteArray r(length, '\0');
        file.getRec(r.data(), length, n);
        putWord(r.data(), isHead ? 2 * UnitFirstOverflow : 2, qint16(value));
        file.putRec(r.constData(), length, n);
    }
    // Changes bits (a mask) of a record's head or an overflow record's next link; the
    // record it belongs to, and every record whose overflow records the new value leads
    // into, are touched.
    void flip(bool isHead, int n, int bits)
    {
        const int value = qint16(quint16((isHead ? head(n) : next(n)) ^ bits));
        setWord(isHead, n, value);
        touched << (isHead ? n : ownerOf(n));
        touchFrom(value);
    }
    // The first 512 bytes of overflow record v replaced by garbage: its record is touched,
    // and so is every record its garbage link leads into while it reads as in use.
    void tear(int v)
    {
        QByteArray r(OvfRecordLength, '\0');
        ovf.getRec(r.data(), OvfRecordLength, v);
        for (int b = 0; b < 512; ++b)
            r[b] = char(random.bounded(256));
        ovf.putRec(r.constData(), OvfRecordLength, v);
        touched << ownerOf(v);
        torn << ownerOf(v);
        if (getWord(r.constData(), 0) == 0)
            touchFrom(getWord(r.constData(), 2));
    }
    void touchFrom(int v)
    {
        for (int steps = 0; v >= 1 && v <= ovf.recordCount() && ovf.getLink(v) == 0 && steps < 20;
             ++steps, v = next(v))
            touched << ownerOf(v);
    }
    bool isUntouched(int k) const { return !touched.contains(k); }
    bool isDeleted(int k) const { return deletedRecords.contains(k); }

    QRandomGenerator random;
    QVector<int> deletedRecords;
    QVector<tagDataItems> before;
    QVector<QVector<int>> chains;
    QSet<int> touched;
    // Records whose text a torn sector changed: the check cannot give it back.
    QSet<int> torn;
};

// Whether every item of after is the beginning of the same item of before: a record cut to
// its own text, holding nothing else.
inline bool ownBeginning(const tagDataItems& before, const tagDataItems& after)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (!before.item[i].startsWith(after.item[i]))
            return false;
    }
    return true;
}

} // namespace RealChains

#endif
