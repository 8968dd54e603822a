#include "datamodel.h"
#include "enterlinkdialog.h"
#include "fadingdialog.h"
#include "linkfixture.h"
#include "messages.h"
#include "refheader.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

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
    void aliases_data();
    void aliases();

private:
    static bool makeSet(const QString& path, int records, const QStringList& memos = {});
    QString link(const QString& path, int logical = 1);

    QTemporaryDir* dir = nullptr;
    DataModel* model = nullptr;
    QString root;
    QString dataFile;
    QStringList asked;
    QList<QMessageBox::StandardButton> answers;
    QStringList mounted;
};

// A set of records whose Memo items are memos (by logical number, from 1).
bool TestRegistrationDelete::makeSet(const QString& path, int records, const QStringList& memos)
{
    DataModel set;
    if (!LinkFixture::createSet(set, path, records, memos))
        return false;
    set.closeDatabase();
    return true;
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
    LinkFixture::keepMessages(&asked, &answers);
    FadingDialog::setHandler([](const QString&) {});
    Settings().write(QStringLiteral("backup"), QStringLiteral("backupDir"), root + "/backup");
}

void TestRegistrationDelete::cleanup()
{
    for (const QString& point : std::as_const(mounted))
        ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    mounted.clear();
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
        // "s/link/s00002.pdf" is a symbolic link to it.
        row("a file another record's Memo reaches through a symbolic link")
            << standard << "in/target.pdf"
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
    LinkFixture::setOptions(standard, true, 1);
    if (!QFileInfo::exists(path))
        QVERIFY(LinkFixture::makeFile(path, "original " + source.toUtf8()));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    if (source == QLatin1String("in/target.pdf")
        && (!QFile::exists(root + "/s/link/s00002.pdf")
            || QFile::remove(root + "/s/link/s00002.pdf")))
        QVERIFY(QDir().mkpath(root + "/s/link")
            && ::symlink("../../in/target.pdf", QFile::encodeName(root + "/s/link/s00002.pdf"))
                == 0);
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
    LinkFixture::setOptions(true, true, 1);
    const QByteArray before = TestSupport::readAll(root + "/s.ovf");
    answers << QMessageBox::Cancel;
    QCOMPARE(link(root + "/s.ovf"), QString());
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().startsWith("The original file [" + root + "/s.ovf] will not be deleted"));
    QVERIFY(!QFileInfo::exists(root + "/s"));
    QCOMPARE(TestSupport::readAll(root + "/s.ovf"), before);
    // Compatible mode alike.
    LinkFixture::setOptions(false, true, 1);
    answers << QMessageBox::No;
    QCOMPARE(link(root + "/s.ovf"), QString());
    QVERIFY(!QFileInfo::exists(root + "/s"));
}

// "Confirm every time" with an original that may not go: the refusal is the only question.
void TestRegistrationDelete::confirmedNotAskedWhenRefused()
{
    LinkFixture::setOptions(true, true, 2);
    QVERIFY(LinkFixture::makeFile(root + "/s/link/s00002/two.pdf", "two"));
    link(root + "/s/link/s00002/two.pdf");
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains("another record"));
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00002/two.pdf"), QByteArray("two"));
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00001/two.pdf"), QByteArray("two"));
    // An ordinary one is asked about after its copy, as before.
    asked.clear();
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf", "a"));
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
    LinkFixture::setOptions(true, true, 1);
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf", "a"));
    link(root + "/in/a.pdf");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(
        asked.first().contains("the record with ID 3 cannot be read"), qPrintable(asked.first()));
    QVERIFY(QFileInfo::exists(root + "/in/a.pdf"));
}

void TestRegistrationDelete::aliases_data()
{
    QTest::addColumn<QString>("alias"); // how mnt/b (or in/paper.pdf) reaches the set
    QTest::addColumn<QString>("target"); // below root
    QTest::addColumn<QString>("source"); // below root
    QTest::addColumn<QString>("why"); // the refusal's text after the path
    const QString otherRecord = QStringLiteral(
        "will not be deleted: it lies in the folder of another record (%root/s/link/s00002).");
    const QString throughLink
        = QStringLiteral("is reached through the symbolic link [%root/mnt/b]");
    QTest::newRow("a symbolic link to the link folder") << "symlink"
                                                        << "s/link"
                                                        << "mnt/b/s00002/two.pdf" << throughLink;
    QTest::newRow("a symbolic link to the set's folder")
        << "symlink"
        << "s"
        << "mnt/b/link/s00002/two.pdf" << throughLink;
    QTest::newRow("a bind mount of the link folder") << "bind"
                                                     << "s/link"
                                                     << "mnt/b/s00002/two.pdf" << otherRecord;
    QTest::newRow("a bind mount of the set's folder") << "bind"
                                                      << "s"
                                                      << "mnt/b/link/s00002/two.pdf" << otherRecord;
    QTest::newRow("a bind mount of the data file's folder")
        << "bind"
        << "."
        << "mnt/b/s/link/s00002/two.pdf" << otherRecord;
    QTest::newRow("a hard link to the overflow file")
        << "hard link"
        << "s.ovf"
        << "in/paper.pdf"
        << "will not be deleted: it is one of the files of the data file %root/s.ref.";
}

// Another record's file or a file of the set reached by another name (a symbolic link, a
// bind mount, a second name of the file) is known by what it is: the registration asks
// before anything is copied, and the original stays.
void TestRegistrationDelete::aliases()
{
    QFETCH(QString, alias);
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QString, why);
    why.replace(QLatin1String("%root"), root);
    QVERIFY(LinkFixture::makeFile(root + "/s/link/s00002/two.pdf", "two"));
    const QString to = root + QLatin1Char('/') + target;
    if (alias == QLatin1String("hard link")) {
        QVERIFY(QDir().mkpath(root + "/in"));
        QCOMPARE(::link(QFile::encodeName(to).constData(),
                     QFile::encodeName(root + "/in/paper.pdf").constData()),
            0);
    } else if (alias == QLatin1String("symlink")) {
        QVERIFY(QDir().mkpath(root + "/mnt"));
        QVERIFY(QFile::link(to, root + "/mnt/b"));
    } else {
        QVERIFY(QDir().mkpath(root + "/mnt/b"));
        const QByteArray point = QFile::encodeName(root + "/mnt/b");
        if (::mount(QFile::encodeName(to).constData(), point.constData(), nullptr, MS_BIND, nullptr)
            != 0)
            QSKIP(qPrintable(QStringLiteral("a bind mount is not permitted here (%1)")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        mounted << root + "/mnt/b";
    }
    const QString path = root + QLatin1Char('/') + source;
    const QByteArray before = TestSupport::readAll(path);
    QVERIFY(!before.isEmpty());
    LinkFixture::setOptions(true, true, 1);
    link(path);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith("The original file [" + path + "] " + why)
            || asked.first().startsWith("[" + path + "] " + why),
        qPrintable(asked.first()));
    QCOMPARE(TestSupport::readAll(path), before);
    QCOMPARE(TestSupport::readAll(root + "/s/link/s00002/two.pdf"), QByteArray("two"));
}
VORN_TEST_MAIN(TestRegistrationDelete)
#include "tst_registrationdelete.moc"
