#include "settings.h"
#include "settingsfile.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Two programs change one list of the settings file: each list-valued key merges as the
// settings file's table names it. A list whose order is its meaning (a field sequence, a
// column arrangement) is one value; a list of independent entries (the recent files, the
// remark strings) merges entry by entry, the entries either added first; a list of places
// (the field separators, the group names) merges place by place.
class tst_ListMerge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bothChangeEveryListKey_data();
    void bothChangeEveryListKey();
    void newestRecentFileStaysInTheMenu();
    void unlistedListIsOneValue();
    void widthSetByProgramIsNoConflict_data();
    void widthSetByProgramIsNoConflict();

private:
    QString iniPath() const { return home->path() + "/.vorn/vorn.ini"; }

    std::unique_ptr<QTemporaryDir> home;
    QList<Settings::SaveNote> notes;
};

namespace
{
const QStringList base { "a", "b", "c", "d" };

// A key of the table as the program writes it: "*" stands for one part.
QString concrete(const char* pattern)
{
    return QString::fromLatin1(pattern).replace(QLatin1Char('*'), QStringLiteral("current"));
}

QString groupOf(const QString& key)
{
    return key.section(QLatin1Char('/'), 0, -2);
}

QString nameOf(const QString& key)
{
    return key.section(QLatin1Char('/'), -1);
}

// What a program does to the list: each its own entry, so that the two are told apart.
QStringList changed(const QStringList& list, const QString& op, bool here)
{
    QStringList result = list;
    if (op == "remove") {
        result.removeAll(here ? "b" : "c");
    } else if (op == "move") {
        // Here the last to the top, there the first to the end.
        if (here)
            result.prepend(result.takeLast());
        else
            result.append(result.takeFirst());
    } else if (op == "add") {
        if (here)
            result.prepend("x");
        else
            result.append("y");
    }
    return result;
}

// What the file must hold, worked out apart from the settings file's own code.
QStringList expectedList(SettingsFile::ListMerge merge, const QStringList& read,
    const QStringList& mine, const QStringList& theirs, bool* told)
{
    *told = false;
    if (mine == read)
        return theirs;
    if (theirs == read || theirs == mine)
        return mine;
    if (merge == SettingsFile::ListMerge::Whole) {
        *told = true;
        return mine;
    }
    if (merge == SettingsFile::ListMerge::Places) {
        QStringList places;
        const qsizetype count = qMax(read.size(), qMax(mine.size(), theirs.size()));
        for (qsizetype i = 0; i < count; ++i) {
            const QString r = read.value(i, "\x01");
            const QString m = mine.value(i, "\x01");
            const QString t = theirs.value(i, "\x01");
            const QString kept = m != r ? m : t;
            if (m != r && t != r && t != m)
                *told = true;
            if (kept != "\x01")
                places << kept;
        }
        return places;
    }
    // Entries: added here, added there, then this program's others that both still hold.
    QStringList entries;
    for (const QString& e : mine)
        if (!read.contains(e) && !entries.contains(e))
            entries << e;
    for (const QString& e : theirs)
        if (!read.contains(e) && !entries.contains(e))
            entries << e;
    for (const QString& e : mine)
        if (theirs.contains(e) && !entries.contains(e))
            entries << e;
    return entries;
}

QString mergeName(SettingsFile::ListMerge merge)
{
    switch (merge) {
    case SettingsFile::ListMerge::Whole:
        return QStringLiteral("whole");
    case SettingsFile::ListMerge::Entries:
        return QStringLiteral("entries");
    case SettingsFile::ListMerge::Places:
        return QStringLiteral("places");
    }
    return QString();
}
} // namespace

// Another program: reads the list at the key, then writes the one given ("," joined).
VORN_TEST_CHILD(otherListWriter)
{
    Settings::setInitialDir(arguments.value(0), arguments.value(0));
    const QString key = arguments.value(1);
    const QStringList list = arguments.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
    Settings settings;
    settings.read(groupOf(key), nameOf(key), QStringList());
    settings.write(groupOf(key), nameOf(key), list);
    return settings.save() ? 0 : 1;
}

void tst_ListMerge::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    Settings::setInitialDir(home->path() + "/.vorn", home->path());
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) {
        if (note.kind == Settings::SaveNote::Overlaid)
            notes << note;
    });
}

void tst_ListMerge::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    home.reset();
}

void tst_ListMerge::bothChangeEveryListKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("merge");
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("there");
    // The rows come from the table itself: a key named there is tested here.
    for (const SettingsFile::ListKey& listKey : SettingsFile::listKeys()) {
        const QString key = concrete(listKey.key);
        QCOMPARE(SettingsFile::listMerge(key), listKey.merge);
        for (const char* here : { "remove", "move", "add" }) {
            for (const char* there : { "remove", "move", "add" }) {
                QTest::addRow("%s (%s): %s here, %s there", qPrintable(key),
                    qPrintable(mergeName(listKey.merge)), here, there)
                    << key << int(listKey.merge) << QString::fromLatin1(here)
                    << QString::fromLatin1(there);
            }
        }
        QTest::addRow("%s (%s): nothing here, move there", qPrintable(key),
            qPrintable(mergeName(listKey.merge)))
            << key << int(listKey.merge) << QString() << QStringLiteral("move");
    }
}

void tst_ListMerge::bothChangeEveryListKey()
{
    QFETCH(QString, key);
    QFETCH(int, merge);
    QFETCH(QString, here);
    QFETCH(QString, there);
    const QString folder = home->path() + "/.vorn";
    {
        Settings settings;
        settings.write(groupOf(key), nameOf(key), base);
    }
    const QStringList mine = changed(base, here, true);
    const QStringList theirs = changed(base, there, false);
    {
        Settings settings;
        QCOMPARE(settings.read(groupOf(key), nameOf(key), QStringList()).toStringList(), base);
        QCOMPARE(TestSupport::runChild("otherListWriter", { folder, key, theirs.join(',') }), 0);
        settings.write(groupOf(key), nameOf(key), mine);
        QVERIFY(settings.save());
    }
    bool told = false;
    const QStringList expected
        = expectedList(SettingsFile::ListMerge(merge), base, mine, theirs, &told);
    const QStringList stored
        = Settings().read(groupOf(key), nameOf(key), QStringList()).toStringList();
    QCOMPARE(stored, expected);
    QCOMPARE(notes.size(), told ? 1 : 0);
    if (told) {
        // Both lists are named, the one kept as the file holds it after the save.
        const QString line = notes.at(0).overlaid.value(0);
        QVERIFY2(line.startsWith(key + ":"), qPrintable(line));
        QVERIFY2(line.contains("kept \"" + stored.join(", ") + "\""), qPrintable(line));
        QVERIFY2(line.contains("\"" + theirs.join(", ") + "\""), qPrintable(line));
    }
}

// Another program opened g.ref and closed; this one, which read the list before, opened h.ref
// and closes: both new files stand before the five the menu shows.
void tst_ListMerge::newestRecentFileStaysInTheMenu()
{
    const QString folder = home->path() + "/.vorn";
    const QStringList read { "/f1.ref", "/f2.ref", "/f3.ref", "/f4.ref", "/f5.ref" };
    {
        Settings settings;
        settings.writeEntries("files", "recentFiles", read);
    }
    Settings settings;
    QCOMPARE(settings.read("files", "recentFiles", QStringList()).toStringList(), read);
    QCOMPARE(TestSupport::runChild("otherListWriter",
                 { folder, "files/recentFiles", (QStringList { "/g.ref" } + read).join(',') }),
        0);
    settings.writeEntries("files", "recentFiles", QStringList { "/h.ref" } + read);
    QVERIFY(settings.save());
    const QStringList stored
        = Settings().read("files", "recentFiles", QStringList()).toStringList();
    QCOMPARE(stored.mid(0, 2), (QStringList { "/h.ref", "/g.ref" }));
    QCOMPARE(stored.mid(2), read);
    QVERIFY(notes.isEmpty());
}

// A list the table does not name is one value: never merged place by place into a list
// neither program made.
void tst_ListMerge::unlistedListIsOneValue()
{
    const QString folder = home->path() + "/.vorn";
    const QString key = QStringLiteral("somewhere/columns");
    QCOMPARE(SettingsFile::listMerge(key), SettingsFile::ListMerge::Whole);
    {
        Settings settings;
        settings.write("somewhere", "columns", QStringList { "23", "13", "15", "-1", "-1" });
    }
    Settings settings;
    settings.read("somewhere", "columns", QStringList());
    QCOMPARE(TestSupport::runChild(
                 "otherListWriter", { folder, key, QStringLiteral("23,15,13,-1,-1") }),
        0);
    settings.write("somewhere", "columns", QStringList { "23", "15", "-1", "13", "-1" });
    QVERIFY(settings.save());
    QCOMPARE(Settings().read("somewhere", "columns", QStringList()).toStringList(),
        (QStringList { "23", "15", "-1", "13", "-1" }));
    QCOMPARE(notes.size(), 1);
}

void tst_ListMerge::widthSetByProgramIsNoConflict_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::newRow("set by the program") << false;
    QTest::newRow("set by the user") << true;
}

// Another program's user widened a column; this program then stretched its own to fit: the
// other's width stays and nobody is told. A width this program's user set is kept and told,
// and the note names what the file holds.
void tst_ListMerge::widthSetByProgramIsNoConflict()
{
    QFETCH(bool, byUser);
    const QString folder = home->path() + "/.vorn";
    const QStringList read { "220", "88", "300", "0", "0" };
    {
        Settings settings;
        settings.write("display/current", "width", read);
    }
    Settings settings;
    QCOMPARE(settings.read("display/current", "width", QStringList()).toStringList(), read);
    QCOMPARE(TestSupport::runChild("otherListWriter",
                 { folder, "display/current/width", QStringLiteral("220,88,252,0,0") }),
        0);
    const QStringList mine { "220", "88", "360", "0", "0" };
    if (byUser)
        settings.write("display/current", "width", mine);
    else
        settings.writeSetByProgram("display/current", "width", mine);
    QVERIFY(settings.save());
    const QStringList stored
        = Settings().read("display/current", "width", QStringList()).toStringList();
    QCOMPARE(stored, byUser ? mine : (QStringList { "220", "88", "252", "0", "0" }));
    QCOMPARE(notes.size(), byUser ? 1 : 0);
    if (byUser) {
        QVERIFY(notes.at(0).overlaid.value(0).contains("kept \"220, 88, 360, 0, 0\""));
        QVERIFY(notes.at(0).overlaid.value(0).contains("\"220, 88, 252, 0, 0\""));
    }
}

VORN_TEST_MAIN(tst_ListMerge)
#include "tst_listmerge.moc"
