// A plug-in saves its settings through the same checked save as the program, and a value it
// and another program both changed since it read it is kept as the plug-in set it and told
// through the program's message seam once the plug-in has returned. Plug-ins have no seam
// of their own: the program that runs them tells.
#include "../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "datamodel.h"
#include "editrun.h"
#include "pluginaccess.h"
#include "settings.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestPluginSettingsNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void conflictTold_data();
    void conflictTold();

private:
    QTemporaryDir folder;
    std::unique_ptr<QTemporaryDir> bundle;
    std::unique_ptr<DataModel> model;
    QString dataFile;
    QList<Settings::SaveNote> notes;
};

namespace
{
void fillNoteRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = QStringLiteral("Title %1").arg(k);
}
} // namespace

void TestPluginSettingsNotes::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
}

void TestPluginSettingsNotes::init()
{
    static int files = 0;
    bundle = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/edit"))));
    QVERIFY(QDir().mkpath(bundle->filePath(QStringLiteral("bin"))));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    model = std::make_unique<DataModel>();
    dataFile = ModelFixture::createFile(*model,
        folder.filePath(QStringLiteral("refs%1.ref").arg(++files)), QVector<bool>(6, false), 1,
        fillNoteRecord);
    QVERIFY(!dataFile.isEmpty());
    notes.clear();
    Settings::setSaveNoteHandler([this](const Settings::SaveNote& note) { notes << note; });
}

void TestPluginSettingsNotes::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    qunsetenv("VORN_FIXTURE_SETTING");
    qunsetenv("VORN_FIXTURE_OTHER_SETTING");
    model.reset();
    BundlePaths::setExecutableFolder(QString());
    bundle.reset();
}

void TestPluginSettingsNotes::conflictTold_data()
{
    QTest::addColumn<QString>("stored"); // before the plug-in reads it
    QTest::addColumn<QString>("other"); // stored by another program meanwhile; empty: none
    QTest::addColumn<QString>("written"); // by the plug-in
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("told");
    QTest::newRow("changed by the plug-in alone") << "a" << "" << "mine" << "mine" << false;
    QTest::newRow("both changed it") << "a" << "theirs" << "mine" << "mine" << true;
    QTest::newRow("changed alike") << "a" << "mine" << "mine" << "mine" << false;
    QTest::newRow("plug-in wrote back what it read") << "a" << "theirs" << "a" << "theirs"
                                                     << false;
}

void TestPluginSettingsNotes::conflictTold()
{
    QFETCH(QString, stored);
    QFETCH(QString, other);
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QFETCH(bool, told);
    // A key of its own for each row: this program saved no value of it yet.
    static int row = 0;
    const QString key = QStringLiteral("choice%1").arg(++row);
    Settings().write("fixture", key, stored);
    const QString plugin
        = PluginAccess::kindFolder(QStringLiteral("edit")) + QStringLiteral("/libfixtureauthor.so");
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureauthor.so"), plugin));
    QVERIFY(QFile::setPermissions(plugin,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    qputenv("VORN_FIXTURE_SETTING", ("fixture/" + key + '=' + written).toUtf8());
    if (!other.isEmpty())
        qputenv("VORN_FIXTURE_OTHER_SETTING", other.toUtf8());
    tagPlugin edit;
    edit.path = plugin;
    edit.function = 1;
    const EditRunReport report = EditRun::run(
        model.get(), edit, dataFile, Settings::programDataDir(), QVector<short> { 1 });
    QVERIFY2(report.loaded, qPrintable(report.refusal));
    // Told once the plug-in has returned, at the next turn of the event loop.
    QVERIFY(notes.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(Settings().read("fixture", key).toString(), expected);
    QList<Settings::SaveNote> overlaid;
    for (const Settings::SaveNote& note : std::as_const(notes)) {
        if (note.kind == Settings::SaveNote::Overlaid)
            overlaid << note;
    }
    QCOMPARE(overlaid.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(overlaid.at(0).path, Settings::programFilePath());
        const QString text = Settings::noteText(overlaid.at(0));
        QVERIFY2(text.contains("fixture/" + key) && text.contains(written) && text.contains(other),
            qPrintable(text));
    }
}

VORN_TEST_MAIN(TestPluginSettingsNotes)
#include "tst_pluginsettingsnotes.moc"
