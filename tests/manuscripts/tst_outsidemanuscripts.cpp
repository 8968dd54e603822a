/*
 * Checks through LibreOffice that RTF and HTML manuscripts still open with their text in place
 * after citations were put in. One test does the replacing itself from the parser's offsets, with
 * a fixed word for each group, and so exercises the parser without a reference-list run. The other
 * makes whole runs over many small manuscripts, gathers the results by format and converts each
 * format in one go. Both then search the converted text for the passages that must have survived.
 */
#include "characters.h"
#include "makerefmanuscripts.h"
#include "messages.h"
#include "richtextparse.h"
#include "testsupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// RTF manuscripts with their citation groups replaced the way the reference-list run does
// (a text, then the destinations and the braces the range held, the escapes' bytes
// dropped), read back by LibreOffice; and whole runs over small manuscripts in the shapes word
// processors write, whose paragraphs, cells and lists LibreOffice must still show. Skipped when
// soffice is missing; scripts/outside-tools.sh installs it.
class tst_OutsideManuscripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void replacedOpensInWriter_data();
    void replacedOpensInWriter();
    void smallManuscriptsInWriter();

private:
    // Settings and data files for the life of the test object; the results go into temporary
    // folders local to the tests.
    QTemporaryDir data;
    DataModel model;
};

void tst_OutsideManuscripts::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(data));
    QVERIFY(MakeRefManuscripts::createDataFiles(data.filePath(QStringLiteral("data")), model));
}

// Runs after a failed check too, so the handler set by smallManuscriptsInWriter() does not stay
// behind when that test returns early.
void tst_OutsideManuscripts::cleanup()
{
    Messages::setHandler(nullptr);
}

// The number counts all groups of the manuscript, those in footnotes included. The texts are
// pieces parted by "|", each of which must appear unbroken in LibreOffice's text, with CITED where
// a group stood.
void tst_OutsideManuscripts::replacedOpensInWriter_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("texts");
    QTest::newRow("LibreOffice letter")
        << "libreoffice-letter.rtf" << 6
        << QString::fromUtf8("café workers were reported early CITED and confirmed later CITED."
                             "|binds CITED as shown in 日本 by CITED.|Item #6 is a literal");
    QTest::newRow("LibreOffice note")
        << "libreoffice-note.rtf" << 3
        << QString::fromUtf8("citing CITED and CITED.|Greek α and β"
                             "|Pages CITED in one group; the sign # stays");
    QTest::newRow("Word style") << "word-style.rtf" << 6
                                << QString::fromUtf8("Café staff were studied CITED. Bold claim"
                                                     "|see CITED|price £CITED");
    QTest::newRow("hex marks") << "hex-marks.rtf" << 5
                               << QString::fromUtf8(
                                      "日本語の文献CITEDを参照。|Escaped #4 stays one sign"
                                      "|CITED and CITED、CITED.");
    QTest::newRow("group crossing")
        << "group-crossing.rtf" << 3 << QStringLiteral("CITED and see CITED and CITED.");
    QTest::newRow("Shift-JIS name")
        << "shiftjis-name.rtf" << 4 << QString::fromUtf8("CITED and CITED ゾCITED");
    QTest::newRow("LibreOffice Unicode")
        << "libreoffice-unicode.rtf" << 6
        << QString::fromUtf8("Café owners CITED were surveyed, René] stays."
                             "|Katakana #タ and the full-width sign ＃2 stay, see CITED."
                             "|A Japanese file CITED and a note CITED|Pairs ゾCITED and CITED.");
}

// Rebuilds the manuscript in one forward pass: the bytes up to a group, the replacement, then the
// bytes after it. LibreOffice reads the outcome, so a lost brace or destination shows as missing
// text.
void tst_OutsideManuscripts::replacedOpensInWriter()
{
    QFETCH(QString, file);
    QFETCH(int, groups);
    QFETCH(QString, texts);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    const QByteArray rtf
        = TestSupport::readAll(TestSupport::dataPath(QStringLiteral("manuscripts/") + file));
    RichTextParse scanner(QStringLiteral("Papers"), rtf, codecForCode(CodeShiftJis));
    QCOMPARE(scanner.parse(), 0);
    const QVector<tagRecordPosition> marks = scanner.recordPositions();
    const QVector<int> deletions = scanner.deletePositions();

    // Fragments between the groups, without the escapes' bytes, as the run copies them.
    QByteArray out;
    // Shared by the calls of the lambda below, which works since both the deletions and the
    // fragments run forward. With deletions at 2 and 5, fragment(0, 4) copies 0, 1 and 3, and
    // fragment(5, 8) copies 6 and 7.
    int d = 0;
    auto fragment = [&](int from, int to) {
        for (int p = from; p < to; ++p) {
            // Passes over deletions that lie behind, among them those inside a replaced group,
            // whose bytes no fragment visits. Without it the index would stick there and later
            // deletions would be copied.
            while (d < deletions.size() && deletions.at(d) < p)
                ++d;
            if (d < deletions.size() && deletions.at(d) == p)
                continue;
            out += rtf.at(p);
        }
    };
    // The starts of all marks, not just the current group's, as destinationsHeld() is given the
    // whole list with each range.
    QVector<int> starts;
    for (const tagRecordPosition& mark : marks)
        starts << mark.startOffset;
    int position = 0;
    int count = 0;
    // A group is a mark followed by those with a groupIndex above 0. Indexes 0, 0, 1, 2, 0 give
    // three groups: the first mark, the next three together, and the last.
    for (int i = 0; i < marks.size();) {
        int last = i;
        while (last + 1 < marks.size() && marks.at(last + 1).groupIndex > 0)
            ++last;
        fragment(position, marks.at(i).startOffset);
        // The range may open or close braces that belong to the text around it; what it held goes
        // back in after the word, so that the RTF still nests.
        out += "CITED"
            + RichTextParse::destinationsHeld(
                rtf, marks.at(i).startOffset, marks.at(last).endOffset, starts)
            + RichTextParse::bracesHeldNet(rtf, marks.at(i).startOffset, marks.at(last).endOffset);
        // The end offset is the last byte of the mark, hence the 1: a group from 10 to 14 is
        // preceded by bytes up to 9, and copying resumes at 15.
        position = marks.at(last).endOffset + 1;
        i = last + 1;
        ++count;
    }
    // The tail holds the closing brace of the document. In a manuscript without marks this call
    // would copy all of it.
    fragment(position, int(rtf.size()));
    // Compared before the conversion, and with footnote groups counted, so a wrong grouping is
    // told apart from a passage LibreOffice leaves out.
    QCOMPARE(count, groups);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("result.rtf"));
    QVERIFY(TestSupport::writeAll(path, out));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // Error output joins the normal output, so the failure message below shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + folder.filePath("profile"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), folder.path(),
            path });
    // Allows three minutes instead of Qt's default of 30 seconds, as a first start has to build
    // the profile. False also means that soffice could not be started.
    QVERIFY(process.waitForFinished(180000));
    const QString text
        = QString::fromUtf8(TestSupport::readAll(folder.filePath(QStringLiteral("result.txt"))));
    QVERIFY2(!text.isEmpty(), process.readAll().constData());
    // LibreOffice's text leaves footnotes out.
    QCOMPARE(int(text.count(QStringLiteral("CITED"))),
        MakeRefManuscripts::groupsOutsideNotes(rtf, marks));
    for (const QString& expected : texts.split(QLatin1Char('|')))
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
}

// Three passes over the work: run each case, convert the results by format, then check each text.
// The first and last loops must skip the same kind, for the index in the file name ties a text to
// its case.
void tst_OutsideManuscripts::smallManuscriptsInWriter()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is not installed");
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    MakeRefManuscripts::setFormats();
    QTemporaryDir work;
    // Each result is converted to text by one LibreOffice run per kind.
    const QVector<MakeRefManuscripts::SmallManuscript> cases
        = MakeRefManuscripts::smallManuscripts();
    QMap<QString, QStringList> results; // suffix -> results
    for (int i = 0; i < cases.size(); ++i) {
        const MakeRefManuscripts::SmallManuscript& m = cases.at(i);
        // Plain text needs no word processor to be read, so these cases are left out here and in
        // the last loop.
        if (m.kind == MakeRefRun::PlainText)
            continue;
        const QString suffix
            = m.kind == MakeRefRun::RichText ? QStringLiteral("rtf") : QStringLiteral("html");
        const QString path = work.filePath(QStringLiteral("case%1.").arg(i) + suffix);
        QVERIFY(TestSupport::writeAll(path, m.manuscript));
        // The case's name is the failure message; in a single test without rows nothing else would
        // tell which manuscript failed.
        QVERIFY2(MakeRefManuscripts::run(
                     &model, path, m.kind, CodeUtf8, { false, true, true, false, false })
                == QDialog::Accepted,
            m.name);
        results[suffix] << work.filePath(QStringLiteral("case%1_2.").arg(i) + suffix);
        // The underscore keeps names apart: the result of case 1 is "case12", which is also the
        // name of case 12's manuscript. Renamed at once to "case1_2", it is out of the way before
        // that one is written.
        QVERIFY(QFile::rename(work.filePath(QStringLiteral("case") + QString::number(i)
                                  + QStringLiteral("2.") + suffix),
            results[suffix].last()));
    }
    const QString out = work.filePath(QStringLiteral("out"));
    // One soffice process after another, so the two formats can share a profile. The map goes by
    // key: html comes before rtf.
    for (auto kind = results.cbegin(); kind != results.cend(); ++kind) {
        QStringList arguments { QStringLiteral("-env:UserInstallation=file://")
                + work.filePath(QStringLiteral("profile")),
            QStringLiteral("--headless") };
        // HTML opens in Writer itself, which writes text.
        if (kind.key() == QLatin1String("html"))
            arguments << QStringLiteral("--infilter=HTML (StarWriter)");
        // The whole list of paths goes into one command, which saves starting LibreOffice for each
        // manuscript.
        arguments << QStringLiteral("--convert-to") << QStringLiteral("txt:Text (encoded):UTF8")
                  << QStringLiteral("--outdir") << out << kind.value();
        QProcess process;
        process.setWorkingDirectory(work.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(soffice, arguments);
        // Five minutes for a whole batch, against three for the single file above.
        QVERIFY(process.waitForFinished(300000));
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());
    }
    for (int i = 0; i < cases.size(); ++i) {
        const MakeRefManuscripts::SmallManuscript& m = cases.at(i);
        if (m.kind == MakeRefRun::PlainText)
            continue;
        // Both formats write into one folder without clashing, as a case's index is used once
        // whatever its kind.
        const QString text
            = QString::fromUtf8(TestSupport::readAll(out + QStringLiteral("/case%1_2.txt").arg(i)));
        QVERIFY2(!text.isEmpty(), m.name);
        // Nothing but the citations stands between the manuscript's text and the list.
        for (const QString& expected : m.shown.split(QLatin1Char('|')))
            QVERIFY2(text.contains(expected),
                qPrintable(QString::fromUtf8(m.name) + QStringLiteral(": ") + expected
                    + QStringLiteral(" in\n") + text));
    }
}

VORN_TEST_MAIN(tst_OutsideManuscripts)
#include "tst_outsidemanuscripts.moc"
