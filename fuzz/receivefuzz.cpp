// Feeds arbitrary bytes, as UTF-8 and as Latin-1, to the receive dialog as the clipboard or
// a drop would bring them, over a small data file of its own: examineText gives one of its
// three answers, a run always ends, it never stores more records than it read, the data
// file gains exactly the records it says it wrote, and the list order for a partial list
// names only live records, each once.
#include "datamodel.h"
#include "messages.h"
#include "receiverecorddialog.h"
#include "settings.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "receivefuzz: %s\n", what);
    std::abort();
}

QTemporaryDir* folder = nullptr;
DataModel* model = nullptr;
int generation = 0;

void addRecord(int i)
{
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    const int n = model->recordNumber() + 1;
    if (model->getRecord(n, &record) != 0)
        fail("the fixture record cannot be read");
    record.item[1] = QStringLiteral("Author%1 A").arg(i);
    record.item[2] = QStringLiteral("Title %1").arg(i);
    record.item[3] = QStringLiteral("J Test 1:%1-9").arg(i);
    record.item[4] = QStringLiteral("2001");
    record.modifiedItems = StoredItemMask;
    if (model->putRecord(n, &record) != 1)
        fail("the fixture record cannot be stored");
}

// A fresh data file of four records, the third deleted; made again when runs filled it.
void freshDataFile()
{
    delete model;
    model = new DataModel;
    const QString path = folder->filePath(QStringLiteral("refs%1.ref").arg(++generation));
    model->setDatabaseFileNames(path);
    if (model->createDatabase(QVector<bool>(6, true), QStringLiteral("fuzz")) != 0)
        fail("the fixture data file cannot be made");
    model->initializeDatabase();
    for (int i = 1; i <= 4; ++i)
        addRecord(i);
    if (model->deleteRecords({ 3 }, false, false) < 0)
        fail("the fixture record cannot be deleted");
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "receivefuzz";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv);
    folder = new QTemporaryDir;
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void checkOrder(const QVector<short>& order, int before)
{
    if (order.size() < before)
        fail("the new order lost rows");
    QSet<short> seen;
    const QVector<short> deleted = model->deletedChain();
    for (short p : order) {
        if (p < 1 || p > model->totalPhysicalRecordNumber() || deleted.contains(p))
            fail("the new order names a record that is not there");
        if (seen.contains(p))
            fail("the new order names a record twice");
        seen.insert(p);
    }
}

void run(QString text, bool single, bool exclude, unsigned pattern)
{
    if (model == nullptr || model->recordNumber() > 2000)
        freshDataFile();
    ReceiveRecordDialog::autoExclude = exclude;
    const int before = model->recordNumber();
    QString own = QStringLiteral("refs%1").arg(generation);
    ReceiveRecordDialog dialog(model);
    const int answer = dialog.examineText(own, text, single);
    if (answer == ReceiveRecordDialog::OwnFile) {
        checkOrder(dialog.recPos(1), before);
        checkOrder(dialog.recPos(model->recordNumber() + 1), before);
        return;
    }
    if (answer == ReceiveRecordDialog::Refused)
        return;
    if (answer != ReceiveRecordDialog::Accepted)
        fail("an answer outside the documented ones");
    if (single) {
        dialog.read();
        if (dialog.finalResult() > 1)
            fail("a drop stored more than one record");
    } else {
        bool over = false;
        QObject::connect(&dialog, &QDialog::finished, [&over] { over = true; });
        // Every record takes at most two presses; each text line is at most one record.
        const int lines = int(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')));
        const int limit = 2 * (lines + 2) + 4;
        for (int presses = 0; presses < limit && !over; ++presses) {
            if (pattern & (1u << (presses % 32)))
                dialog.cancelButton->click();
            else
                dialog.okButton->click();
        }
        if (!over)
            fail("the run did not end");
    }
    if (dialog.finalResult() > dialog.readResult() && !single)
        fail("more records stored than read");
    if (model->recordNumber() != before + dialog.finalResult())
        fail("the data file did not gain the records written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    setUp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const unsigned pattern = size > 0 ? unsigned(data[0]) * 0x01010101u : 0u;
    for (const QString& text : { QString::fromUtf8(bytes), QString::fromLatin1(bytes) }) {
        run(text, false, (pattern & 1) != 0, pattern);
        run(text, true, (pattern & 2) != 0, pattern);
    }
    return 0;
}
