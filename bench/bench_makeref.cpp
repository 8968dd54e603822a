// Creates a data file of 30,000 records and a 1 MB plain-text manuscript with 3,000
// citation marks citing 1,000 of them, then times a whole reference-list run: reading,
// locating and checking the marks, sorting and numbering, writing citations and list.
// Target: the whole run within 2 s. Then RTF and HTML manuscripts of 100,000 marks, each
// in a group or between tags of its own. Target: each run within 5 s.
#include "benchdata.h"
#include "datamodel.h"
#include "makerefrun.h"
#include "messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Builds its own data file and manuscripts, then runs MakeRefRun four times: on the plain text
// with citations by number and by author name, then on an RTF and an HTML manuscript. Each run is
// a new object whose manuscript and options are set before executeMakeRef. The exit code is 0 when
// every run returns 0 and the plain-text runs also list exactly the cited number of records; the
// times are only printed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = Bench::recordCount(argc, argv);
    QTemporaryDir folder;
    Bench::useFolder(folder);
    // Answers Ok to every message, so none waits for a user while the clock runs.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    DataModel model;
    if (!Bench::createDataFile(folder, model))
        return 1;
    static const char* const families[] = { "Smith", "Jones", "Brown", "Tanaka", "Suzuki",
        "M\u00fcller", "Garcia", "Martin", "Kim", "Ivanov" };
    quint32 seed = 7;
    const bool stored = Bench::storeRecords(model, count, [&](tagDataItems& record, int i) {
        record.item[1] = Bench::pick(families, 10, seed) + QStringLiteral(" A, ")
            + Bench::pick(families, 10, seed) + QStringLiteral(" B");
        record.item[2] = QStringLiteral("A study of item %1 in several settings").arg(i);
        record.item[3] = QStringLiteral("J Bench %1:%2-%3").arg(i % 50).arg(i).arg(i + 9);
        record.item[4] = QString::number(1950 + i % 70);
        record.item[8] = QStringLiteral("EJ");
    });
    if (!stored)
        return 1;

    // 3,000 marks, every third one opening a group of three; 1,000 records cited.
    const int marks = 3000;
    // The data file needs at least this many records: count / cited is the step between cited
    // records, and with fewer it would be 0, making every mark cite record 1.
    const int cited = 1000;
    // About 1,000 characters of prose before each group makes the manuscript 1 MB.
    const QString filler = QStringLiteral("Some text of the manuscript. ").repeated(35);
    QString text;
    // The filler is 29 × 35 = 1,015 characters, used 1,000 times; with the marks the text stays
    // below this reserve, so it need not be reallocated while it grows.
    text.reserve(1100000);
    for (int m = 0; m < marks; ++m) {
        // Remainder 0 opens a group and remainder 2 closes it. With 30,000 records the first group
        // reads "[#1, #27571, #25141]. ".
        if (m % 3 == 0)
            text += filler + QStringLiteral(" [");
        // 7919 and 1,000 share no factor, so any 1,000 marks in a row reach each of the 1,000
        // records once, in scattered order. The 3,000 marks thus cite each record three times, the
        // highest being 999 * 30 + 1 = 29,971.
        const int record = int((qint64(m) * 7919) % cited) * (count / cited) + 1;
        text += QLatin1Char('#') + QString::number(record);
        text += m % 3 == 2 ? QStringLiteral("]. ") : QStringLiteral(", ");
    }
    const QString path = folder.filePath(QStringLiteral("paper.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return 1;
    // Flushes the buffered text to disk, since the run opens the manuscript by its path.
    file.close();

    bool sound = true;
    for (const bool byNumber : { true, false }) {
        QElapsedTimer timer;
        // Started before the run object exists, so setting it up and opening the log count towards
        // the time.
        timer.start();
        MakeRefRun run(&model, MakeRefRun::PlainText, 2);
        run.setManuscript(path);
        run.openLog();
        run.sorting = true;
        run.citationByNumber = byNumber;
        run.listWithNumber = true;
        const int result = run.executeMakeRef();
        // Read before the result's size is looked up and the text converted for printing, which
        // keeps both out of the time.
        const qint64 elapsed = timer.elapsed();
        const qint64 size = QFile(run.resultPath()).size();
        std::printf("reference-list run (%s), %.1f MB manuscript, %d marks, %d cited records of"
                    " %d: %lld ms (target 2000 ms); %d list rows, result %lld bytes\n",
            byNumber ? "numbers" : "author names", text.toUtf8().size() / 1048576.0, marks, cited,
            count, static_cast<long long>(elapsed), int(run.recordTable.size()),
            static_cast<long long>(size));
        // However often a record is cited, it must take one row of the list. An earlier failure is
        // kept by the leading sound.
        sound = sound && result == 0 && run.recordTable.size() == cited;
    }

    for (const int kind : { int(MakeRefRun::RichText), int(MakeRefRun::Html) }) {
        const bool rtf = kind == MakeRefRun::RichText;
        QByteArray many = rtf ? "{\\rtf1 " : "";
        for (int m = 0; m < 100000; ++m) {
            // % and * work from left to right: with 30,000 records, mark 1,001 gives 1 * 30 + 1 =
            // 31. Records are cited in rising order, each 100 times over the 100,000 marks.
            const QByteArray mark
                = "[#" + QByteArray::number(m % cited * (count / cited) + 1) + "]";
            many += rtf ? "Text {\\b " + mark + "} more.\\par\n"
                        : "<p>Text <b>" + mark + "</b> more.</p>\n";
        }
        // Closes the group opened by the RTF header; the HTML is a bare run of paragraphs and
        // needs no ending.
        many += rtf ? "}" : "";
        const QString manyPath
            = folder.filePath(rtf ? QStringLiteral("many.rtf") : QStringLiteral("many.html"));
        QFile manyFile(manyPath);
        if (!manyFile.open(QIODevice::WriteOnly) || manyFile.write(many) < 0)
            return 1;
        manyFile.close();
        QElapsedTimer timer;
        timer.start();
        MakeRefRun run(&model, kind, 2);
        run.setManuscript(manyPath);
        run.sorting = true;
        run.citationByNumber = true;
        run.listWithNumber = true;
        const int result = run.executeMakeRef();
        std::printf("reference-list run (%s), 100000 marks: %lld ms (target 5000 ms)\n",
            rtf ? "RTF, a group each" : "HTML, tags around each",
            static_cast<long long>(timer.elapsed()));
        // Only the return value counts here; the number of listed records is not compared as it is
        // for plain text.
        sound = sound && result == 0;
    }
    return sound ? 0 : 1;
}
