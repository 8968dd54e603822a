#include "settings.h"
#include "settingsfile.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A window writes only what its user changed, and the settings file itself sees to it: this
// program reads a value, another program writes, and this one writes back. The value read
// is no change and never goes over the other's; a changed value is laid on what the file
// holds; where both changed it, the save tells which was kept.
class tst_SettingsLay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeBack_data();
    void writeBack();
    void savedValueIsTheNextBase();
    void formatFileLaidOn();
    void exportAfterFileRemovedWritesAll();
    void formatFileNeverRead_data();
    void formatFileNeverRead();
    void peekIsNoRead();
    void conflictShowsNoSecret();
    void otherWindowInThisProgram_data();
    void otherWindowInThisProgram();
    void windowGoneReadsAnew();
    void readBeforeTheFileWasMade_data();
    void readBeforeTheFileWasMade();

private:
    QString iniPath() const { return home->path() + "/.vorn/vorn.ini"; }

    std::unique_ptr<QTemporaryDir> home;
    QList<Settings::SaveNote> notes;
};

namespace
{
// How a value is read and written: as text, as a number, as a list of places or as a list
// of entries both programs add to and take from.
QVariant typed(const QString& kind, const QString& text)
{
    if (kind == "number")
        return text.toInt();
    if (kind == "places" || kind == "entries")
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
    return text;
}

QVariant readAs(Settings& settings, const QString& kind, const QString& key)
{
    const QVariant byDefault = typed(kind, QStringLiteral("d"));
    return settings.read(QStringLiteral("g"), key, byDefault);
}

// The notes that name values both programs changed.
QList<Settings::SaveNote> overlaidNotes(const QList<Settings::SaveNote>& notes)
{
    QList<Settings::SaveNote> overlaid;
    for (const Settings::SaveNote& note : notes) {
        if (note.kind == Settings::SaveNote::Overlaid)
            overlaid << note;
    }
    return overlaid;
}

QString shown(const QVariant& value)
{
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                    : value.toString();
}
} // namespace

// Another program: writes g/key (or removes it, "-") in the ini file at the path given.
VORN_TEST_CHILD(otherWriter)
{
    Settings settings(arguments.value(0));
    const QString kind = arguments.value(2);
    const QString value = arguments.value(3);
    if (value == "-")
        settings.remove(QStringLiteral("g/") + arguments.value(1));
    else
        settings.write(QStringLiteral("g"), arguments.value(1), typed(kind, value));
    return settings.save() ? 0 : 1;
}

void tst_SettingsLay::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    Settings::setInitialDir(home->path() + "/.vorn", home->path());
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) { notes << note; });
}

void tst_SettingsLay::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    home.reset();
}

void tst_SettingsLay::writeBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored"); // "-": the file holds none
    QTest::addColumn<bool>("readHere");
    QTest::addColumn<QString>("other"); // "=": the other program writes nothing
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected"); // "-": the file holds none
    QTest::addColumn<bool>("told");

    QTest::newRow("value read, nothing else") << "text" << "a" << true << "=" << "a" << "a" << false;
    QTest::newRow("value read, other changed it") << "text" << "a" << true << "b" << "a" << "b"
                                                  << false;
    QTest::newRow("changed here") << "text" << "a" << true << "=" << "c" << "c" << false;
    QTest::newRow("changed alike") << "text" << "a" << true << "b" << "b" << "b" << false;
    QTest::newRow("both changed") << "text" << "a" << true << "b" << "c" << "c" << true;
    QTest::newRow("default read, other set it") << "text" << "-" << true << "b" << "d" << "b"
                                                << false;
    QTest::newRow("default read, set here") << "text" << "-" << true << "=" << "c" << "c" << false;
    QTest::newRow("never read") << "text" << "a" << false << "b" << "c" << "c" << false;
    QTest::newRow("other removed it, read value") << "text" << "a" << true << "-" << "a" << "-"
                                                  << false;
    QTest::newRow("other removed it, changed here") << "text" << "a" << true << "-" << "c" << "c"
                                                    << true;
    QTest::newRow("number read, other changed it") << "number" << "11" << true << "16" << "11"
                                                   << "16" << false;
    QTest::newRow("number changed here") << "number" << "11" << true << "=" << "12" << "12"
                                         << false;
    // A list the settings file's table does not name is one value, never laid place by place.
    QTest::newRow("list, one place each") << "places" << "x,y,z" << true << "x,Y,z" << "X,y,z"
                                          << "X,y,z" << true;
    QTest::newRow("places, both one") << "places" << "x,y,z" << true << "x,Y,z" << "x,Q,z"
                                      << "x,Q,z" << true;
    QTest::newRow("list, other added one") << "places" << "x,y" << true << "x,y,w" << "X,y"
                                           << "X,y" << true;
    QTest::newRow("places, read back") << "places" << "x,y,z" << true << "x,Y,z" << "x,y,z"
                                       << "x,Y,z" << false;
    QTest::newRow("places, default read, both") << "places" << "-" << true << "dB" << "0"
                                                << "0" << true;
    // The entries either added come first, this program's (saving now) before the other's.
    QTest::newRow("entries, both added") << "entries" << "a,b" << true << "a,b,c" << "d,a,b"
                                         << "d,c,a,b" << false;
    QTest::newRow("entries, other took one away") << "entries" << "a,b" << true << "b" << "d,a,b"
                                                  << "d,b" << false;
    QTest::newRow("entries, cleared here") << "entries" << "a,b" << true << "a,b,c" << ""
                                           << "c" << false;
    QTest::newRow("entries, never read") << "entries" << "a" << false << "a,c" << "d"
                                         << "d,a,c" << false;
}

void tst_SettingsLay::writeBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    QFETCH(bool, readHere);
    QFETCH(QString, other);
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QFETCH(bool, told);

    const QString path = iniPath();
    if (stored != "-")
        QCOMPARE(TestSupport::runChild("otherWriter", { path, "k", kind, stored }), 0);
    // A second value the other program changes and this one never touches.
    QCOMPARE(TestSupport::runChild("otherWriter", { path, "k2", "text", "one" }), 0);
    {
        Settings settings;
        if (readHere) {
            const QVariant read = readAs(settings, kind, "k");
            QCOMPARE(shown(read), stored == "-" ? QStringLiteral("d") : stored);
        }
        QCOMPARE(settings.read("g", "k2").toString(), QStringLiteral("one"));
    }
    if (other != "=")
        QCOMPARE(TestSupport::runChild("otherWriter", { path, "k", kind, other }), 0);
    QCOMPARE(TestSupport::runChild("otherWriter", { path, "k2", "text", "two" }), 0);
    {
        Settings settings;
        if (kind == "entries")
            settings.writeEntries("g", "k", typed(kind, written).toStringList());
        else
            settings.write("g", "k", typed(kind, written));
        settings.write("g", "k2", QStringLiteral("one"));
    }
    Settings now;
    QCOMPARE(now.contains("g/k"), expected != "-");
    if (expected != "-")
        QCOMPARE(shown(readAs(now, kind, "k")), expected);
    QCOMPARE(now.read("g", "k2").toString(), QStringLiteral("two"));
    const QList<Settings::SaveNote> overlaid = overlaidNotes(notes);
    QCOMPARE(overlaid.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(overlaid.at(0).overlaid.size(), 1);
        QVERIFY2(overlaid.at(0).overlaid.at(0).startsWith("g/k:"),
            qPrintable(overlaid.at(0).overlaid.at(0)));
        QVERIFY(Settings::noteText(overlaid.at(0)).contains(iniPath()));
    }
}

// What this program saved is what it read last: saving it again after another program
// changed it is no change.
void tst_SettingsLay::savedValueIsTheNextBase()
{
    const QString path = iniPath();
    {
        Settings settings;
        settings.read("g", "k", QString());
        settings.write("g", "k", QStringLiteral("mine"));
    }
    QCOMPARE(TestSupport::runChild("otherWriter", { path, "k", "text", "theirs" }), 0);
    {
        Settings settings;
        settings.write("g", "k", QStringLiteral("mine"));
    }
    QCOMPARE(Settings().read("g", "k").toString(), QStringLiteral("theirs"));
    QVERIFY(notes.isEmpty());
}

// A format file read here and changed by another program since: a save of the format lays
// only what changed here on it.
void tst_SettingsLay::formatFileLaidOn()
{
    const QString format = home->path() + "/list.exp";
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "a", "text", "1" }), 0);
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "b", "text", "1" }), 0);
    QString a;
    QString b;
    {
        Settings settings(format);
        a = settings.read("g", "a").toString();
        b = settings.read("g", "b").toString();
    }
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "b", "text", "2" }), 0);
    {
        SettingsBatch batch(format);
        {
            Settings settings(format);
            settings.write("g", "a", QStringLiteral("3"));
            settings.write("g", "b", b);
        }
        QVERIFY(batch.commit());
    }
    Settings settings(format);
    QCOMPARE(settings.read("g", "a").toString(), QStringLiteral("3"));
    QCOMPARE(settings.read("g", "b").toString(), QStringLiteral("2"));
}

// A format written into a file this program never read (an Export over another file): each
// value of the format is written, keys it does not write stay, and a value another program
// changes between the reading and the save is told.
void tst_SettingsLay::formatFileNeverRead_data()
{
    QTest::addColumn<bool>("savedHere"); // this program exported there before
    QTest::addColumn<bool>("meanwhile"); // another program changes a and b while it writes
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("told");
    QTest::newRow("written over, other keys kept") << false << false << "3" << "1" << false;
    QTest::newRow("exported before, changed since") << true << false << "3" << "1" << false;
    QTest::newRow("changed while written") << false << true << "3" << "7" << true;
}

void tst_SettingsLay::formatFileNeverRead()
{
    QFETCH(bool, savedHere);
    QFETCH(bool, meanwhile);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, told);
    const QString format = home->path() + "/never.exp";
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "a", "text", "1" }), 0);
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "b", "text", "1" }), 0);
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "x", "text", "kept" }), 0);
    // An Export: the format's values written as one save.
    const auto exportFormat = [&](bool changedBetween) {
        SettingsBatch batch(format);
        batch.baseOnFileUnlessRead();
        if (changedBetween) {
            QCOMPARE(TestSupport::runChild("otherWriter", { format, "a", "text", "9" }), 0);
            QCOMPARE(TestSupport::runChild("otherWriter", { format, "b", "text", "7" }), 0);
        }
        {
            Settings settings(format);
            settings.write("g", "a", QStringLiteral("3"));
            settings.write("g", "b", QStringLiteral("1"));
        }
        QVERIFY(batch.commit());
    };
    if (savedHere) {
        exportFormat(false);
        QCOMPARE(TestSupport::runChild("otherWriter", { format, "a", "text", "1" }), 0);
    }
    QVERIFY(!SettingsFile::readHere(format));
    exportFormat(meanwhile);
    Settings settings(format);
    QCOMPARE(settings.read("g", "a").toString(), a);
    QCOMPARE(settings.read("g", "b").toString(), b);
    QCOMPARE(settings.read("g", "x").toString(), QStringLiteral("kept"));
    QCOMPARE(notes.size(), told ? 1 : 0);
    if (told)
        QCOMPARE(notes.at(0).overlaid.size(), 1);
}

// A file that is gone takes every value written to it anew.
void tst_SettingsLay::exportAfterFileRemovedWritesAll()
{
    const QString format = home->path() + "/list.fmt";
    QCOMPARE(TestSupport::runChild("otherWriter", { format, "a", "text", "1" }), 0);
    QCOMPARE(Settings(format).read("g", "a").toString(), QStringLiteral("1"));
    QVERIFY(QFile::remove(format));
    {
        Settings settings(format);
        settings.write("g", "a", QStringLiteral("1"));
    }
    QCOMPARE(Settings(format).read("g", "a").toString(), QStringLiteral("1"));
}

// A value carried to another key is not taken for one read: a later write of the key is
// laid on the value read before.
void tst_SettingsLay::peekIsNoRead()
{
    const QString path = iniPath();
    QCOMPARE(TestSupport::runChild("otherWriter", { path, "k", "text", "a" }), 0);
    {
        Settings settings;
        QCOMPARE(settings.read("g", "k").toString(), QStringLiteral("a"));
    }
    QCOMPARE(TestSupport::runChild("otherWriter", { path, "k", "text", "b" }), 0);
    {
        Settings settings;
        QCOMPARE(settings.peek("g", "k").toString(), QStringLiteral("b"));
        settings.write("g", "k", QStringLiteral("a"));
    }
    QCOMPARE(Settings().read("g", "k").toString(), QStringLiteral("b"));
}

// Where both programs changed a password, the message names it without its values.
void tst_SettingsLay::conflictShowsNoSecret()
{
    const QString file = home->path() + "/other.ini";
    QCOMPARE(TestSupport::runChild("otherWriter", { file, "password", "text", "first" }), 0);
    QCOMPARE(Settings(file).read("g", "password").toString(), QStringLiteral("first"));
    QCOMPARE(TestSupport::runChild("otherWriter", { file, "password", "text", "theirs" }), 0);
    {
        Settings settings(file);
        settings.write("g", "password", QStringLiteral("mine"));
    }
    QCOMPARE(notes.size(), 1);
    const QString text = Settings::noteText(notes.at(0));
    QVERIFY2(text.contains("g/password") && !text.contains("mine") && !text.contains("theirs"),
        qPrintable(text));
}

// Two windows of this program on one file: each remembers what it read itself, so a value
// window B saved since window A read it is to A what another program's change is. Window A's
// value is read as its main window opens and written from a dialog of it.
void tst_SettingsLay::otherWindowInThisProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readByA");
    QTest::addColumn<QString>("byB"); // "=": window B writes nothing
    QTest::addColumn<QString>("byA");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("told");

    QTest::newRow("A writes back what it read") << "text" << "a" << true << "b" << "a" << "b"
                                                << false;
    QTest::newRow("both changed") << "text" << "a" << true << "b" << "c" << "c" << true;
    QTest::newRow("changed alike") << "text" << "a" << true << "b" << "b" << "b" << false;
    QTest::newRow("A alone changed it") << "text" << "a" << true << "=" << "c" << "c" << false;
    QTest::newRow("number written back") << "number" << "11" << true << "16" << "11" << "16"
                                         << false;
    // Window B read it for this program: two changes of one value here are told too.
    QTest::newRow("A never read it") << "text" << "a" << false << "b" << "c" << "c" << true;
    // A list the settings file's table does not name is one value, never laid place by place.
    QTest::newRow("list, one place each") << "places" << "x,y,z" << true << "x,Y,z" << "X,y,z"
                                          << "X,y,z" << true;
    QTest::newRow("places, both one") << "places" << "x,y,z" << true << "x,Y,z" << "x,Q,z"
                                      << "x,Q,z" << true;
    QTest::newRow("places, written back") << "places" << "x,y,z" << true << "x,Y,z" << "x,y,z"
                                          << "x,Y,z" << false;
    // The entries either added come first, this program's (saving now) before the other's.
    QTest::newRow("entries, both added") << "entries" << "a,b" << true << "a,b,c" << "d,a,b"
                                         << "d,c,a,b" << false;
    QTest::newRow("entries, B took one away") << "entries" << "a,b" << true << "b" << "a,b"
                                              << "b" << false;
}

void tst_SettingsLay::otherWindowInThisProgram()
{
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    QFETCH(bool, readByA);
    QFETCH(QString, byB);
    QFETCH(QString, byA);
    QFETCH(QString, expected);
    QFETCH(bool, told);

    const quintptr mainA = 100;
    const quintptr dialogA = 101;
    const quintptr mainB = 200;
    const auto forget = qScopeGuard([&] {
        for (const quintptr window : { mainA, dialogA, mainB })
            SettingsFile::forgetReader(window);
    });
    const auto write = [&](const QString& text) {
        Settings settings;
        if (kind == "entries")
            settings.writeEntries("g", "k", typed(kind, text).toStringList());
        else
            settings.write("g", "k", typed(kind, text));
    };
    QCOMPARE(TestSupport::runChild("otherWriter", { iniPath(), "k", kind, stored }), 0);
    if (readByA) {
        const SettingsFile::ReaderScope reader({ mainA });
        Settings settings;
        QCOMPARE(shown(readAs(settings, kind, "k")), stored);
    }
    if (byB != "=") {
        const SettingsFile::ReaderScope reader({ mainB });
        {
            Settings settings;
            QCOMPARE(shown(readAs(settings, kind, "k")), stored);
        }
        write(byB);
    }
    {
        const SettingsFile::ReaderScope reader({ dialogA, mainA });
        write(byA);
    }
    Settings now;
    QCOMPARE(shown(readAs(now, kind, "k")), expected);
    const QList<Settings::SaveNote> overlaid = overlaidNotes(notes);
    QCOMPARE(overlaid.size(), told ? 1 : 0);
    if (told)
        QVERIFY(overlaid.at(0).overlaid.value(0).startsWith("g/k:"));
}

// A window that is gone leaves nothing read behind: one made later in its place writes as
// the program does for no window.
void tst_SettingsLay::windowGoneReadsAnew()
{
    QCOMPARE(TestSupport::runChild("otherWriter", { iniPath(), "k", "text", "a" }), 0);
    {
        const SettingsFile::ReaderScope reader({ 300 });
        QCOMPARE(Settings().read("g", "k").toString(), QStringLiteral("a"));
    }
    QCOMPARE(TestSupport::runChild("otherWriter", { iniPath(), "k", "text", "b" }), 0);
    QCOMPARE(Settings().read("g", "k").toString(), QStringLiteral("b"));
    SettingsFile::forgetReader(300);
    {
        const SettingsFile::ReaderScope reader({ 300 });
        Settings().write("g", "k", QStringLiteral("a"));
    }
    // Had the window's read of "a" stayed, writing "a" would be no change.
    QCOMPARE(Settings().read("g", "k").toString(), QStringLiteral("a"));
    QVERIFY(notes.isEmpty());
}

// A value read as missing before the file was made (empty) is missing there still: what
// another writer of this process or another program stores next is its change.
void tst_SettingsLay::readBeforeTheFileWasMade_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("told");
    QTest::newRow("default written back") << "d" << "b" << false;
    QTest::newRow("changed here too") << "c" << "c" << true;
}

void tst_SettingsLay::readBeforeTheFileWasMade()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QFETCH(bool, told);
    QVERIFY(!QFile::exists(iniPath()));
    QCOMPARE(Settings(iniPath()).read("g", "k", QStringLiteral("d")).toString(),
        QStringLiteral("d"));
    // The program's settings file is made, empty, where it is missing.
    QCOMPARE(Settings().read("g", "other", QString()).toString(), QString());
    QVERIFY(QFile::exists(iniPath()));
    {
        QSettings plain(iniPath(), QSettings::IniFormat);
        plain.setValue("g/k", QStringLiteral("b"));
    }
    Settings().write("g", "k", written);
    QCOMPARE(Settings().read("g", "k").toString(), expected);
    QCOMPARE(notes.size(), told ? 1 : 0);
}

VORN_TEST_MAIN(tst_SettingsLay)
#include "tst_settingslay.moc"
