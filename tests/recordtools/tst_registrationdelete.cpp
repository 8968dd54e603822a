#include "datamodel.h"
#include "enterlinkdialog.h"
#include "fadingdialog.h"
#include "messages.h"
#include "refheader.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Registering a link with "Delete" for the original: an original that belongs to a data
// file, another record, another set, a backup or the settings is refused with its path and
// why before anything is copied, and stays; an ordinary file is copied whole, then removed.
class TestRegistrationDelete : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void originals_data();
    void originals();
    void refusalCancelled();
    void confirmedNotAskedWhenRefused();
    void unreadableRecordKeepsOriginal();

private:
    static bool makeSet(const QString& path, int records, const QStringList& memos = {});
    static bool makeFile(const QString& path, const QByteArray& bytes);
    void setOptions(bool standard, int deleteFile);
    QString link(const QString& path, int logical = 1);

    QTemporaryDir* dir = nullptr;
    DataModel* model = nullptr;
    QString root;
    QString dataFile;
    QStringList asked;
    QList<QMessageBox::StandardButton> answers;
};

bool TestRegistrationDelete::makeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A set of records whose Memo items are memos (by logical number, from 1).
bool TestRegistrationDelete::makeSet(const QString& path, int records, const QStringList& memos)
{
    DataModel set;
    set.setDatabaseFileNames(path);
    if (set.createDatabase({ true, true, true, false, false, false }, QString()) != 0)
        return false;
    set.initializeDatabase();
    for (int n = 1; n <= records; ++n) {
        tagDataItems record;
        set.clearItems(&record, 0);
        if (set.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author A");
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.item[8] = QStringLiteral("EJ");
        record.item[10] = n <= memos.size() ? memos.at(n - 1) : QString();
        record.modifiedItems = StoredItemMask;
        if (set.putRecord(n, &record) != 1)
            return false;
    }
    set.closeDatabase();
    return true;
}

void TestRegistrationDelete::setOptions(bool standard, int deleteFile)
{
    Settings settings;
    settings.write(QStringLiteral("link"), QStringLiteral("defaultRegistration"), standard);
    settings.write(QStringLiteral("link"), QStringLiteral("uniqueName"), true);
    settings.write(QStringLiteral("link"), QStringLiteral("deleteFile"), deleteFile);
}

QString TestRegistrationDelete::link(const QString& path, int logical)
{
    return EnterLinkDialog::setLink(model, nullptr, dataFile, path, logical);
}

void TestRegistrationDelete::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    root = QDir(dir->path()).canonicalPath();
    dataFile = root + QStringLiteral("/s.ref");
    // Record 2's file is filed both ways: in its own folder and by a Memo line.
    QVERIFY(makeSet(dataFile, 5, { QString(), QStringLiteral("Note<br>Link:s00002.pdf") }));
    QVERIFY(makeSet(root + QStringLiteral("/other.ref"), 3));
    model = new DataModel;
    model->setDatabaseFileNames(dataFile);
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();
    asked.clear();
    answers.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request.text;
        return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
    FadingDialog::setHandler([](const QString&) {});
    Settings().write(QStringLiteral("backup"), QStringLiteral("backupDir"), root + "/backup");
}

void TestRegistrationDelete::cleanup()
{
    Messages::setHandler(nullptr);
    FadingDialog::setHandler(nullptr);
    if (model)
        model->closeDatabase();
    delete model;
    model = nullptr;
    Settings settings;
    settings.remove(QStringLiteral("link"));
    settings.remove(QStringLiteral("backup"));
    delete dir;
    dir = nullptr;
}

void TestRegistrationDelete::originals_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("source"); // below root; "%settings" the settings file
    QTest::addColumn<QString>("why"); // empty: copied, then removed
    const QString own = QStringLiteral("it is one of the files of the data file %root/s.ref");
    for (const bool standard : { true, false }) {
        const char* mode = standard ? "standard" : "compatible";
        const auto row = [mode](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", mode, name);
        };
        row("the set's records file") << standard << "s.ref" << own;
        row("the set's overflow file") << standard << "s.ovf" << own;
        row("the set's index") << standard << "s.idx" << own;
        row("another set's file") << standard << "other.ovf"
                                  << "it is one of the files of the data file %root/other.ref";
        row("another record's linked file")
            << standard << "s/link/s00002/two.pdf"
            << "it lies in the folder of another record (%root/s/link/s00002)";
        row("a file another record's Memo names")
            << standard << "s/link/s00002.pdf"
            << "record 2 names it in its Memo (Link:s00002.pdf)";
        row("another set's folder")
            << standard << "other/link/other00001/a.pdf"
            << "it lies in the folder of another data file (%root/other.ref)";
        row("a backup") << standard << "backup/copy.pdf"
                        << "it lies in the backup folder (%root/backup)";
        row("the settings file") << standard << "%settings"
                                 << "it lies in the settings folder (%settingsFolder)";
        row("an ordinary file") << standard << "in/paper.pdf" << QString();
        row("an ordinary file in the set's folder") << standard << "s/notes.pdf" << QString();
    }
}

// Each refused original is named with why in a question asked before the copy; agreeing
// registers a copy and keeps the original. The set and the other set still open.
void TestRegistrationDelete::originals()
{
    QFETCH(bool, standard);
    QFETCH(QString, source);
    QFETCH(QString, why);
    const QString settingsFolder = QFileInfo(Settings::programDataDir()).canonicalFilePath();
    why.replace(QLatin1String("%settingsFolder"), settingsFolder);
    why.replace(QLatin1String("%root"), root);
    const QString path = source == QLatin1String("%settings")
        ? QFileInfo(Settings::programFilePath()).canonicalFilePath()
        : root + QLatin1Char('/') + source;
    setOptions(standard, 1);
    if (!QFileInfo::exists(path))
        QVERIFY(makeFile(path, "original " + source.toUtf8()));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QByteArray before = TestSupport::readAll(path);
    // Compatible mode names the copy after the record.
    const QString name = standard ? QFileInfo(path).fileName()
                                  : QStringLiteral("s00001.") + QFileInfo(path).suffix();
    const QString result = link(path);
    const QString copy = standard ? root + "/s/link/s00001/" + name : root + "/s/link/" + name;
    QCOMPARE(result, standard ? QString() : "Link:" + name + QChar(0x2028));
    QCOMPARE(TestSupport::readAll(copy), before);
    if (why.isEmpty()) {
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join('\n')));
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    QCOMPARE(asked,
        QStringList { QStringLiteral("The original file [%1] will not be deleted: %2.\nRegister a "
                                     "copy of it and keep the original?")
                          .arg(path, why) });
    QCOMPARE(TestSupport::readAll(path), before);
    // Both sets still open, every record there.
    model->closeDatabase();
    for (const auto& [set, records] :
        { std::pair<QString, int> { dataFile, 5 }, { root + "/other.ref", 3 } }) {
        DataModel reopened;
        reopened.setDatabaseFileNames(set);
        QCOMPARE(reopened.openDatabase(QIODevice::ReadOnly), 0);
        reopened.initializeDatabase();
        QCOMPARE(reopened.recordNumber(), records);
        reopened.closeDatabase();
    }
}

// Cancel to the refusal registers nothing: nothing is copied and nothing removed.
void TestRegistrationDelete::refusalCancelled()
{
    setOptions(true, 1);
    const QByteArray before = TestSupport::readAll(root + "/s.ovf");
    answers << QMessageBox::Cancel;
    QCOMPARE(link(root + "/s.ovf"), QString());
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().startsWith("The original file [" + root + "/s.ovf] will not be deleted"));
    QVERIFY(!QFileInfo::exists(root + "/s"));
    QCOMPARE(TestSupport::readAll(root + "/s.ovf"), before);
    // Compatible mode alike.
    setOptions(false, 1);
    answers << QMessageBox::No;
    QCOMPARE(link(root + "/s.ovf"), QString());
    QVERIFY(!QFileInfo::exists(root + "/s"));
}

// "Confirm every time" with an original that may not go: the refusal is the only question.
void TestRegistrationDelete::confirmedNotAskedWhenRefused()
{
    setOptions(true, 2);
    QVERIFY(makeFile(root + "/s/link/s00002/two.pdf", "two"));
    link(root + "/s/link/s00002/two.pdf");
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains("another record"));
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00002/two.pdf"), QByteArray("two"));
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00001/two.pdf"), QByteArray("two"));
    // An ordinary one is asked about after its copy, as before.
    asked.clear();
    QVERIFY(makeFile(root + "/in/a.pdf", "a"));
    link(root + "/in/a.pdf");
    QCOMPARE(asked, QStringList { "Delete the original file to link?" });
    QVERIFY(!QFileInfo::exists(root + "/in/a.pdf"));
}

// A record that cannot be read might name the original: it stays, and the user is told.
void TestRegistrationDelete::unreadableRecordKeepsOriginal()
{
    model->closeDatabase();
    // Record 3's image is overwritten with bytes that read as no record.
    QFile records(dataFile);
    QVERIFY(records.open(QIODevice::ReadWrite));
    QVERIFY(records.seek(3 * RefRecordLength));
    QCOMPARE(records.write(QByteArray(RefRecordLength, '\xff')), qint64(RefRecordLength));
    records.close();
    model->setDatabaseFileNames(dataFile);
    QCOMPARE(model->openDatabase(QIODevice::ReadWrite), 0);
    model->initializeDatabase();
    tagDataItems probe;
    model->clearItems(&probe, RawAccess);
    QVERIFY(model->getRawRecord(3, &probe, 1u << 10) != 0);
    setOptions(true, 1);
    QVERIFY(makeFile(root + "/in/a.pdf", "a"));
    link(root + "/in/a.pdf");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked.first().contains("the record with ID 3 cannot be read"), qPrintable(asked.first()));
    QVERIFY(QFileInfo::exists(root + "/in/a.pdf"));
}

VORN_TEST_MAIN(TestRegistrationDelete)
#include "tst_registrationdelete.moc"
