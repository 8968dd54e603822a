#include "authornames.h"
#include "deriveditems.h"
#include "names.h"
#include "pluginframe.h"
#include "sourceedits.h"
#include "sourceparser.h"
#include "testsupport.h"
#include "titleedits.h"

#include <QRegularExpression>
#include <functional>

// Every rewrite of the edit plug-ins over the shapes real records hold: run twice it gives
// what it gave once, and the program reads the same authors, editors, volume, issue and
// pages before and after. Whatever it leaves unchanged it names with a reason.
namespace
{
const QStringList shapeSeparators = PluginFrame::defaultFieldSeparators();

struct ShapeRewriter {
    const char* name;
    int item;
    std::function<EditOutcome(const tagDataItems&)> edit;
    bool turnsRound; // the name exchange turns names round and back
};

tagDataItems shapeRecord(int item, const QString& text)
{
    tagDataItems record;
    record.item[item] = text;
    record.item[8] = QStringLiteral("EJ");
    record.keySeparator = QStringLiteral("||");
    // The lists a full read gives the plug-ins.
    const QString first = setDupFirst(record.item[1], AuthorSeparatorKind, SeparatorReading::Plain);
    const QChar quote = QLatin1Char('"');
    record.authorList
        = splitText(first, getDelimiter(first, 1, QLatin1Char('E')), quote, quote, false)
              .join(QStringLiteral("||"));
    const QString editors = setEachItem(&record, 14);
    record.editorList
        = splitText(editors, getDelimiter(editors, 1, QLatin1Char('E')), quote, quote, false)
              .join(QStringLiteral("||"));
    return record;
}

QList<ShapeRewriter> shapeRewriters()
{
    const auto author = [](AuthorNames::Rewrite how) {
        return [how](const tagDataItems& r) { return AuthorNames(QStringList()).edit(r, how); };
    };
    return {
        { "SourceAddPeriod", 3,
            [](const tagDataItems& r) {
                return SourceEdits(shapeSeparators).addPeriod(r.item[3], QLatin1Char('J'));
            },
            false },
        { "SourceRemovePeriod", 3,
            [](const tagDataItems& r) {
                return SourceEdits(shapeSeparators).removePeriod(r.item[3], QLatin1Char('J'));
            },
            false },
        { "SourceReformPages", 3,
            [](const tagDataItems& r) {
                return SourceEdits(shapeSeparators).reformPages(r.item[3], QLatin1Char('J'));
            },
            false },
        { "TitleAddPeriod", 2,
            [](const tagDataItems& r) { return TitleEdits(shapeSeparators).addPeriod(r.item[2]); },
            false },
        { "TitleRemovePeriod", 2,
            [](const tagDataItems& r) {
                return TitleEdits(shapeSeparators).removePeriod(r.item[2]);
            },
            false },
        { "AuthorMakeInitial", 1, author(AuthorNames::Initials), false },
        { "AuthorNameExchange", 1, author(AuthorNames::Exchange), true },
        { "AuthorAddPunct", 1, author(AuthorNames::AddPunct), false },
        { "AuthorRemovePunct", 1, author(AuthorNames::RemovePunct), false },
    };
}

const char* const sourceShapes[] = {
    "COPD 1-8",
    "J Neurosurg Spine 1-12",
    "Sensors (Basel) 16",
    "J Neurosurg Spine 1-12 [doi: 10.3171/2019.1.SPINE18]",
    "Sensors (Basel) 16(3) [doi: 10.3390/s16030301]",
    "Nat Commun 2020 [doi: 10.1038/s41467-020-1]",
    "Mol Biol Cell [10.1091/mbc.E22-12-0560] 34(2):ar12",
    "Ann Oncol 30 Suppl 5:v1-v10",
    "Br J Surg 106 Suppl 2:12-20",
    "J Clin Psychiatry 73 Suppl 1:S12-5",
    "PLoS One 13(2):e0191234",
    "Colombia Internacional (107) 139-162",
    "Nature 410:1234-40.",
    "J Biol Chem 276(5):123-30 (pp) 123-30",
    "Acta Med 12 (pp) 1234-40",
    "<i>J Biol Chem</i> 276:1-9",
    "Lancet 1:1234-<b>40</b>",
    "Int J Parasitol Parasites Wildl 12:1-5; discussion 6",
    "Rev. Esp. Cardiol. 2.5",
    "Lancet 2019 Mar 2;393(10175):12-5",
    "Nature 2020;410:1234-40",
    "Nature 410 Pt 2:12-5",
    "",
};

const char* const authorShapes[] = {
    "Franco Agudelo, Saúl;",
    "Franco Agudelo, Saúl; Danet Danet, Alina;",
    "Le Guyader M",
    "Le Guyader, M.;",
    "García Márquez G, Van Dyke J",
    "van der Berg Jan, Doe K",
    "Smith J (Ed) Doe K",
    "Kim H<sup>1</sup>; Lee B<sup>2</sup>",
    "<i>Smith</i> J",
    "Smith J.A., <b>Doe</b> K.",
    "\"WHO Group\", Smith J",
    "",
};

const char* const titleShapes[] = {
    "Structure of DNA",
    "Chapter title<br>(In) Book title",
    "Growth of <i>E. coli</i>",
    "Why?",
};
} // namespace

class TestEditShapes : public QObject
{
    Q_OBJECT

private slots:
    void init() { setFieldSeparators(QStringList()); }
    void twiceIsOnceAndReadsTheSame_data();
    void twiceIsOnceAndReadsTheSame();
};

void TestEditShapes::twiceIsOnceAndReadsTheSame_data()
{
    QTest::addColumn<int>("rewriter");
    QTest::addColumn<QString>("text");
    const QList<ShapeRewriter> all = shapeRewriters();
    for (int k = 0; k < all.size(); ++k) {
        QStringList shapes;
        if (all.at(k).item == 3) {
            for (const char* s : sourceShapes)
                shapes << QString::fromUtf8(s);
        } else if (all.at(k).item == 1) {
            for (const char* a : authorShapes)
                shapes << QString::fromUtf8(a);
        } else {
            for (const char* t : titleShapes)
                shapes << QString::fromUtf8(t);
        }
        for (const QString& shape : shapes)
            QTest::addRow("%s | %s", all.at(k).name, qPrintable(shape)) << k << shape;
    }
}

void TestEditShapes::twiceIsOnceAndReadsTheSame()
{
    QFETCH(int, rewriter);
    QFETCH(QString, text);
    const ShapeRewriter r = shapeRewriters().at(rewriter);
    const EditOutcome once = r.edit(shapeRecord(r.item, text));
    if (!once.kept.isEmpty()) {
        // Kept whole, for a reason that is about what the item holds.
        QCOMPARE(once.text, text);
        QVERIFY2(!once.kept.contains(QLatin1String("not part of the name lists")),
            qPrintable(once.kept));
        return;
    }
    const EditOutcome twice = r.edit(shapeRecord(r.item, once.text));
    QVERIFY2(twice.kept.isEmpty(), qPrintable(twice.kept));
    // The name exchange turns names round: a name turned given name first has no comma
    // left to tell its family name by, so only the count is kept the second time.
    if (!r.turnsRound)
        QCOMPARE(twice.text, once.text);
    else if (r.item == 1)
        QCOMPARE(namesReadIn(twice.text, QLatin1Char('E'), false),
            namesReadIn(text, QLatin1Char('E'), false));
    if (r.item == 1) {
        for (const bool editors : { false, true }) {
            QCOMPARE(namesReadIn(once.text, QLatin1Char('E'), editors),
                namesReadIn(text, QLatin1Char('E'), editors));
        }
    } else if (r.item == 3) {
        QCOMPARE(sourceReadingChange(text, once.text, QLatin1Char('J')), QString());
        // A number is no abbreviation: a year or a volume in the journal's text gets no period.
        static const QRegularExpression numberPeriod(QStringLiteral("\\d\\."));
        if (QLatin1String(r.name) == QLatin1String("SourceAddPeriod"))
            QCOMPARE(once.text.count(numberPeriod), text.count(numberPeriod));
    }
    // What the user sees of effects stays: as many tags before and after (editors go on a
    // line of their own).
    const auto effects = [](QString item) {
        item.remove(QStringLiteral("<br>"));
        return item.count(QLatin1Char('<'));
    };
    QCOMPARE(effects(once.text), effects(text));
}

VORN_TEST_GUILESS_MAIN(TestEditShapes)
#include "tst_editshapes.moc"
