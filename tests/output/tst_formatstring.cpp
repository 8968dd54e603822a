/*
 * Checks how a format command such as "A: T. S,Y<br>" is cut into typed elements, how its tags are
 * paired, and how it is written out again. Tests with a _data function run once per row of its
 * table; each run builds its own model and checker. Commands go through analyze() first, since
 * assess() takes the sequence it returns and command() gives back the text afterwards. Error
 * messages go to a handler that init() installs and cleanup() removes; it gathers them in the
 * shared list shown, which the tests compare with the expected texts.
 */
#include "datamodel.h"
#include "formatstring.h"
#include "messages.h"

#include <QtTest>
#include "testsupport.h"

namespace {

// One element as "type/value/text".
QString elementText(const tagFormatSequence& e)
{
    // The text goes in with the last arg(), so a "%" in it cannot be taken for a place marker by a
    // later one. The item A gives "0/13/A".
    return QStringLiteral("%1/%2/%3").arg(e.type).arg(e.value).arg(e.text);
}

} // namespace

class tst_FormatString : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so no row
    // sees the messages of the one before.
    void init();
    void cleanup();
    void analyze_data();
    void analyze();
    void assess_data();
    void assess();
    void roundTrip_data();
    void roundTrip();
    void lookups();

private:
    QStringList shown;
};

void tst_FormatString::init()
{
    shown.clear();
    // Stands in for the message box: the request is noted as "title|text" and answered with Ok at
    // once, so no test waits for a click. The lambda holds this, which is why cleanup() has to
    // take it away again.
    Messages::setHandler([this](const Messages::Request& r) {
        shown << r.title + QLatin1Char('|') + r.text;
        return QMessageBox::Ok;
    });
}

void tst_FormatString::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_FormatString::analyze_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QString>("message");

    // The first number is the kind of element: 0 for an item letter, 1 for punctuation, 2 for a
    // tag, 3 for literal text. The second is its value within that kind, so "1/5/:" is the
    // punctuation mark with value 5.
    const QStringList ten { "0/13/A", "1/5/:", "1/0/ ", "0/15/T", "1/1/.", "1/0/ ", "0/3/S",
        "1/2/,", "0/4/Y", "2/0/<br>" };
    QTest::newRow("empty") << "" << 0 << QStringList() << "";
    QTest::newRow("standard") << "A: T. S,Y<br>" << 0 << ten << "";
    // Item letters come back in upper case while a tag keeps the text it was typed with. So the
    // first nine elements equal those of the standard row and only the tenth differs.
    QTest::newRow("lower case") << "a: t. s,y<BR>" << 0
                                << (QStringList(ten.mid(0, 9)) << "2/0/<BR>") << "";
    // The code is written with at least four hexadecimal digits in upper case: "|" is 0x7C and is
    // named U+007C.
    for (const char* c : { "h", "x", "7", "$", "|" })
        QTest::newRow(c)
            << QString::fromLatin1(c) << -1 << QStringList()
            << QStringLiteral("The symbol \"%1\" (U+%2) at position 1 is not usable here.")
                   .arg(QLatin1String(c),
                       QStringLiteral("%1").arg(uint(c[0]), 4, 16, QLatin1Char('0')).toUpper());
    // Characters that show nothing are named by their code alone, each with its position,
    // also after a literal that may hold them.
    const struct {
        const char* name;
        QString command;
        QStringList elements;
        QString named;
        int position;
    } unseen[] = {
        { "U+0001", QStringLiteral("A\u0001T"), { "0/13/A" }, QStringLiteral("U+0001"), 2 },
        { "tab after a literal that holds one", QStringLiteral("A{In:\tsee}\tS"),
            { "0/13/A", "3/0/{In:\tsee}" }, QStringLiteral("U+0009"), 11 },
        { "line feed", QStringLiteral("A\nT"), { "0/13/A" }, QStringLiteral("U+000A"), 2 },
        { "no-break space", QStringLiteral("A\u00a0T"), { "0/13/A" }, QStringLiteral("U+00A0"), 2 },
        { "U+007F", QStringLiteral("{x}\u007f"), { "3/0/{x}" }, QStringLiteral("U+007F"), 4 },
        { "outside the basic plane", QStringLiteral("A") + QString::fromUcs4(U"\U0001F600", 1),
            { "0/13/A" },
            QStringLiteral("\"") + QString::fromUcs4(U"\U0001F600", 1)
                + QStringLiteral("\" (U+1F600)"),
            2 },
        // The position counts characters as the user sees them: one outside the basic plane
        // in a literal before is one.
        { "after a literal outside the basic plane",
            QStringLiteral("{") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("}$"),
            { QStringLiteral("3/0/{") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("}") },
            QStringLiteral("\"$\" (U+0024)"), 4 },
    };
    // In the row with the tab after a literal, A is character 1 and {In:<tab>see} takes the nine
    // characters 2 to 10, so the refused tab is at 11. In the last row the literal is three
    // characters though four UTF-16 units, so "$" is at 4.
    for (const auto& c : unseen)
        QTest::newRow(c.name) << c.command << -1 << c.elements
                              << QStringLiteral("The symbol %1 at position %2 is not usable here.")
                                     .arg(c.named, QString::number(c.position));
    // Every control character outside a literal, named by its code with its position.
    for (ushort code = 0; code < 0x20; ++code) {
        // Code 0 is tested too. The command is joined from QChar values and not from a C string,
        // so the zero does not end it and the T behind it is still there.
        QTest::addRow("U+%04X after an item", code)
            << (QStringLiteral("A") + QChar(code) + QStringLiteral("T")) << -1
            << QStringList { "0/13/A" }
            << QStringLiteral("The symbol U+%1 at position 2 is not usable here.")
                   .arg(QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
    }
    QTest::newRow("tab inside a literal")
        << QStringLiteral("{In:\tsee}") << 0 << QStringList { "3/0/{In:\tsee}" } << "";
    QTest::newRow("doi") << "@" << 0 << QStringList { "0/22/@" } << "";
    // Both signs count as items but have no field value, hence -1 with status 0.
    QTest::newRow("numbers") << "#%" << 0 << QStringList { "0/-1/#", "0/-1/%" } << "";
    QTest::newRow("literal") << "{p. }" << 0 << QStringList { "3/0/{p. }" } << "";
    QTest::newRow("literal with brace") << "{a{b}" << 0 << QStringList { "3/0/{a{b}" } << "";
    // On an error the elements found before it are still returned: here A, with status -1.
    QTest::newRow("empty literal") << "A{}" << -1 << QStringList { "0/13/A" }
                                   << "String is emply (Nothing within {.....}).";
    QTest::newRow("open literal")
        << "A{p" << -1 << QStringList { "0/13/A" }
        << "String does not have appropriate form (String shoule be given in {.....}).";
    // \t stays a literal in lower case, \N becomes the tag <br>, and the unknown \q is dropped
    // without a message.
    QTest::newRow("escapes") << "\\t\\N\\q\\T" << 0
                             << QStringList { "3/0/\\t", "2/0/<br>", "3/0/\\t" } << "";
    QTest::newRow("trailing backslash") << "A\\" << 0 << QStringList { "0/13/A" } << "";
    // A closing tag has the value of its opening tag plus 128: <B> is 1 and </b> is 129. In the
    // same way </br> is 0 + 128 = 128; analyze() lets it pass and assess() refuses it.
    QTest::newRow("bold") << "<B>A</b>" << 0 << QStringList { "2/1/<B>", "0/13/A", "2/129/</b>" }
                          << "";
    QTest::newRow("closing br") << "</br>" << 0 << QStringList { "2/128/</br>" } << "";
    QTest::newRow("empty tag") << "<>" << -1 << QStringList()
                               << "Unbalanced tag (Empty string in <....>).";
    QTest::newRow("unclosed tag") << "A<b" << -1 << QStringList { "0/13/A" }
                                  << "Unbalanced tag (Empty string in <....>).";
    QTest::newRow("wrong tag") << "<bold>" << -1 << QStringList()
                               << "Wrong tag (Defined tag is not valid).";
}

void tst_FormatString::analyze()
{
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QStringList, elements);
    QFETCH(QString, message);

    DataModel model;
    FormatString checker(&model);
    const QString before = command;
    // Preset to a value no row expects, so a status that analyze() failed to set would show.
    int result = 99;
    const QVector<tagFormatSequence> sequence = checker.analyze(command, &result);
    QCOMPARE(result, status);
    QStringList texts;
    for (const tagFormatSequence& e : sequence)
        texts << elementText(e);
    QCOMPARE(texts, elements);
    QCOMPARE(command, before);
    if (message.isEmpty())
        QVERIFY(shown.isEmpty());
    else
        QCOMPARE(shown, QStringList { QStringLiteral("Error in format command|") + message });
}

void tst_FormatString::assess_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    const QString unbalanced = "The taggs are not balanced (Tags should be used as a pair).";
    QTest::newRow("paired") << "<B>A</b>" << 0 << "";
    // Each tag is closed here, but in the wrong order: a closing tag has to match the tag opened
    // last.
    QTest::newRow("crossed") << "<b><i>A</b></i>" << -1 << unbalanced;
    QTest::newRow("left open") << "<b>A" << -1 << unbalanced;
    QTest::newRow("closed only") << "A</i>" << -1 << unbalanced;
    QTest::newRow("closing br") << "A</br>" << -1 << "Undefined tag (Tag is not usable here).";
}

void tst_FormatString::assess()
{
    QFETCH(QString, command);
    QFETCH(int, result);
    QFETCH(QString, message);
    DataModel model;
    FormatString checker(&model);
    int status = -1;
    const QVector<tagFormatSequence> sequence = checker.analyze(command, &status);
    // Every row has to pass the analysis, so that the result below is the verdict of assess()
    // alone.
    QCOMPARE(status, 0);
    QCOMPARE(checker.assess(sequence), result);
    if (message.isEmpty())
        QVERIFY(shown.isEmpty());
    else
        QCOMPARE(shown, QStringList { QStringLiteral("Error in format command|") + message });

    // Elements the analyser never makes.
    shown.clear();
    // These sequences are built by hand: a kind 4, and a tag value 6. Each has to be refused with
    // a message of its own.
    QCOMPARE(checker.assess({ { 4, 0, QStringLiteral("x") } }), -1);
    QCOMPARE(checker.assess({ { 2, 6, QStringLiteral("<x>") } }), -1);
    QCOMPARE(shown,
        QStringList({ QStringLiteral("Error in format command|Wrong format definition."),
            QStringLiteral("Error in format command|Undefined tag (Tag is not usable here).") }));
}

void tst_FormatString::roundTrip_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("rebuilt");
    QTest::newRow("standard") << "a: t. s,y<br>" << "A: T. S,Y<br>";
    QTest::newRow("chapter") << "A. T. {In:} E, {editors.} B. S; Y. {p.} P<br>"
                             << "A. T. {In:} E, {editors.} B. S; Y. {p.} P<br>";
    // \t is written back as typed, while \n comes back as <br>, since the analysis has already
    // turned it into that tag.
    QTest::newRow("escapes") << "A\\tT\\nS" << "A\\tT<br>S";
    QTest::newRow("tags") << "<I>j</I> <sup>v</sup>" << "<I>J</I> <sup>V</sup>";
}

void tst_FormatString::roundTrip()
{
    QFETCH(QString, command);
    QFETCH(QString, rebuilt);
    DataModel model;
    FormatString checker(&model);
    int status = -1;
    const QVector<tagFormatSequence> sequence = checker.analyze(command, &status);
    QCOMPARE(status, 0);
    QCOMPARE(checker.assess(sequence), 0);
    // command() takes no sequence: it works from what the checker kept of the calls before, so it
    // has to come after them.
    QCOMPARE(checker.command(), rebuilt);
}

void tst_FormatString::lookups()
{
    DataModel model;
    FormatString checker(&model);
    QStringList texts { "br", "<BR>", "</b>", "bold", "<sub>", "</SUP>" };
    QList<int> tags;
    for (QString& t : texts)
        tags << checker.getTag(t);
    // The brackets may be missing and case does not count, so "br" and "<BR>" both give 0. </SUP>
    // gives 4 + 128 = 132, and an unknown name gives -1.
    QCOMPARE(tags, QList<int>({ 0, 0, 129, -1, 5, 132 }));
    QCOMPARE(checker.isHexChar(QLatin1Char('7')), true);
    QCOMPARE(checker.isHexChar(QLatin1Char('a')), true);
    QCOMPARE(checker.isHexChar(QLatin1Char('F')), true);
    QCOMPARE(checker.isHexChar(QLatin1Char('g')), false);
    QCOMPARE(checker.isFormatItem(QLatin1Char('d')), 0);
    QCOMPARE(checker.isFormatItem(QLatin1Char('z')), 24);
    QCOMPARE(checker.isFormatItem(QLatin1Char('x')), -1);
    QCOMPARE(checker.isFormatSymbol(QLatin1Char('*')), 20);
    QCOMPARE(checker.symbols().size(), 21);
    // Each entry is the sign, a real tab and a description. This sign is itself two characters, a
    // backslash and a t.
    QCOMPARE(checker.symbols().at(8), QStringLiteral("\\t\ttab"));
    QCOMPARE(checker.symbols().at(7), QStringLiteral("\"\tquataion"));
}

// The moc output included below defines the meta-object of a class declared in this source file,
// so it has to come after the class.
VORN_TEST_MAIN(tst_FormatString)
#include "tst_formatstring.moc"
