/*
 * Searches the program's sources for string literals that name help pages or icons, and checks
 * that each one exists and can be used. The two data functions turn the names found into test
 * rows, and the test functions then look at one name each. A misspelt name in the code thus fails
 * under that name, without any window being opened. Icons are looked up in the compiled resources,
 * help pages in the source tree.
 */
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The icons live in the application library; a test program registers them itself.
static void registerIcons()
{
    // The macro declares a function of the resource, so it has to be used outside any namespace;
    // that is why this helper stands alone up here.
    Q_INIT_RESOURCE(vorn);
}

namespace
{

QString sourceRoot()
{
    return QDir::cleanPath(TestSupport::dataPath(QStringLiteral("../..")));
}

// Every string literal of the program's own sources (plug-ins carry their own pages and
// images) that the pattern captures, once each.
QStringList literals(const QRegularExpression& pattern)
{
    static const QStringList skipped { QStringLiteral("tests"), QStringLiteral("plugins"),
        QStringLiteral("fuzz"), QStringLiteral("bench"), QStringLiteral("resources") };
    QSet<QString> found;
    const QString root = sourceRoot();
    QDirIterator it(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The first part of the path below the root: "plugins/x/a.cpp" gives "plugins" and is
        // skipped, as is any build folder whose name begins with "build".
        const QString top = QDir(root).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        if (skipped.contains(top) || top.startsWith(QLatin1String("build")))
            continue;
        const QString text = QString::fromUtf8(TestSupport::readAll(path));
        // The pattern must have a first capture group. The text is searched as it stands, so a
        // quoted name inside a comment counts too.
        auto match = pattern.globalMatch(text);
        while (match.hasNext())
            found.insert(match.next().captured(1));
    }
    // A set has no fixed order; sorting gives the rows the same order on each run.
    QStringList names(found.begin(), found.end());
    names.sort();
    return names;
}

} // namespace

class TestResourceNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void helpPages_data();
    void helpPages();
    void icons_data();
    void icons();
};

void TestResourceNames::initTestCase()
{
    registerIcons();
    // A wrong root would make the search look in the wrong place, so it is checked before any
    // names are gathered.
    QVERIFY2(QFileInfo(sourceRoot() + QStringLiteral("/resources/vorn.qrc")).isFile(),
        qPrintable(sourceRoot()));
}

void TestResourceNames::helpPages_data()
{
    // Names built from a pattern, with the highest number the code fills in (the tabs
    // after the first of the list format dialog).
    static const QHash<QString, int> patterns { { QStringLiteral("listformatdialog-%1.htm"), 5 } };
    // Literals ending in .htm that are no help page: the personal memo of the backup.
    static const QStringList notPages { QStringLiteral("vorn.htm") };

    QTest::addColumn<QString>("page");
    const QStringList names
        = literals(QRegularExpression(QStringLiteral("\"([A-Za-z0-9_%-]+\\.htm)\"")));
    // Guards against a search that finds next to nothing and would let the test pass with hardly a
    // row.
    QVERIFY(names.size() > 50);
    for (const QString& name : names) {
        if (notPages.contains(name))
            continue;
        if (!name.contains(QLatin1Char('%'))) {
            QTest::newRow(qPrintable(name)) << name;
            continue;
        }
        QVERIFY2(patterns.contains(name),
            qPrintable(name + QStringLiteral(": say here which numbers the code fills in")));
        // One row for each number from 1: the pattern above gives listformatdialog-1.htm to
        // listformatdialog-5.htm. The name is copied first because replace() changes the string it
        // is called on.
        for (int n = 1; n <= patterns.value(name); ++n) {
            const QString page = QString(name).replace(QStringLiteral("%1"), QString::number(n));
            QTest::newRow(qPrintable(page)) << page;
        }
    }
}

void TestResourceNames::helpPages()
{
    QFETCH(QString, page);
    const QString path = sourceRoot() + QStringLiteral("/resources/doc/") + page;
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(QStringLiteral("missing help page ") + path));
    const QString text = QString::fromUtf8(TestSupport::readAll(path));
    QVERIFY2(text.contains(QLatin1String("<title>Vorn: ")), qPrintable(page));
    QVERIFY2(text.contains(QLatin1String("<h1>")), qPrintable(page));
}

void TestResourceNames::icons_data()
{
    QTest::addColumn<QString>("icon");
    const QStringList names = literals(QRegularExpression(QStringLiteral("\"(:/images/[^\"]+)\"")));
    // As with the help pages, too few names point to a broken search, not to a program without
    // icons.
    QVERIFY(names.size() > 30);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestResourceNames::icons()
{
    QFETCH(QString, icon);
    QVERIFY2(QFileInfo::exists(icon), qPrintable(QStringLiteral("missing icon ") + icon));
    // A file can exist and still be no readable picture; QImage is null then.
    QVERIFY(!QImage(icon).isNull());
}

VORN_TEST_MAIN(TestResourceNames)
#include "tst_resourcenames.moc"
