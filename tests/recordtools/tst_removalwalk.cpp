#include "datamodel.h"
#include "desktop.h"
#include "enterlinkdialog.h"
#include "fadingdialog.h"
#include "filewidget.h"
#include "linkfixture.h"
#include "messages.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

// A file the user chose to remove (the original of a link, a linked file in the viewer) is
// removed only while it is what was chosen: one that grew, was replaced or appeared while
// the question was open stays, named. Every command that removes or replaces a chosen file
// goes through the one check; the walk finds them in the code.
class TestRemovalWalk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCallerIsWalked();
    void removals_data();
    void removals();

private:
    QTemporaryDir* dir = nullptr;
    QString root;
    QStringList told;
};

namespace
{

// The program's and plug-ins' sources.
QString sourceRoot()
{
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../..");
}

// Each file that removes or replaces a chosen file through the check, and the test that
// walks it with the file changed in between.
const QMap<QString, QString> walked {
    { QStringLiteral("recordtools/enterlinkdialog.cpp"),
        QStringLiteral("tst_removalwalk: registration, delete the original") },
    { QStringLiteral("recordtools/showlinkdialog.cpp"),
        QStringLiteral("tst_removalwalk: link viewer, delete for good") },
    { QStringLiteral("filedialogs/partialfile.cpp"),
        QStringLiteral("tst_partialchosen: save as partial file") },
    { QStringLiteral("filedialogs/openpartialfiledialog.cpp"),
        QStringLiteral("tst_partialfiledialogs: delete a listed partial file") },
    { QStringLiteral("app/mainwindowimport.cpp"),
        QStringLiteral("tst_importnotes: delete the downloaded file") },
    { QStringLiteral("plugins/editaddin/linkrefresh/linkupdate.cpp"),
        QStringLiteral("tst_linkupdate: the original of a moved link") },
    { QStringLiteral("app/mainwindowpartial.cpp"),
        QStringLiteral("tst_partialchosen: the name noted as chosen") },
    { QStringLiteral("filedialogs/getwritefiledialog.cpp"),
        QStringLiteral("tst_outputtargetwalk: every chosen output file") },
    { QStringLiteral("store/datafileutilities.cpp"),
        QStringLiteral("tst_setdeletion: Delete data files, a file changed while copied") },
    { QStringLiteral("manuscripts/makerefrun.cpp"),
        QStringLiteral("tst_targetfile: the maker's log, written since its writer opened") },
};

} // namespace

void TestRemovalWalk::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    root = QDir(dir->path()).canonicalPath();
    told.clear();
    FadingDialog::setHandler([](const QString&) {});
}

void TestRemovalWalk::cleanup()
{
    Messages::setHandler(nullptr);
    FadingDialog::setHandler(nullptr);
    Desktop::setTrashHandler(nullptr);
    Settings().remove(QStringLiteral("link"));
    delete dir;
    dir = nullptr;
}

// Every file of the program and its plug-ins that calls the check is one the walks cover.
void TestRemovalWalk::everyCallerIsWalked()
{
    const QRegularExpression call(
        QStringLiteral(R"(removeIfUnchanged\(|mayReplaceChosen\(|TargetFile::noteChosen\(|replaceOnlyAsNow\()"));
    QStringList found;
    QDirIterator it(
        sourceRoot(), { QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(sourceRoot().size() + 1);
        if (rel.startsWith(QLatin1String("build")) || rel.startsWith(QLatin1String("tests/"))
            || rel.startsWith(QLatin1String("fuzz/")) || rel.startsWith(QLatin1String("bench/"))
            || rel.startsWith(QLatin1String("store/strings/")))
            continue;
        if (QString::fromUtf8(TestSupport::readAll(path)).contains(call))
            found << rel;
    }
    found.sort();
    QVERIFY2(found.size() >= 5, qPrintable(found.join(QLatin1Char(' '))));
    for (const QString& file : std::as_const(found))
        QVERIFY2(walked.contains(file), qPrintable(file + QStringLiteral(" is walked by no test")));
}

void TestRemovalWalk::removals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change"); // what happens to the file while the question is open
    for (const char* command : { "registration", "viewer", "viewer folder" }) {
        for (const char* change : { "none", "grown", "replaced" })
            QTest::addRow("%s, %s", command, change) << command << change;
    }
}

void TestRemovalWalk::removals()
{
    QFETCH(QString, command);
    QFETCH(QString, change);
    const QString dataFile = root + QStringLiteral("/s.ref");
    QVERIFY(LinkFixture::createSet(*std::make_unique<DataModel>(), dataFile, 3, {}));
    // The file the user chose: a download still under way, or a file in the viewer.
    const QString chosen = command == QLatin1String("registration")
        ? root + QStringLiteral("/in/supplement.pdf")
        : command == QLatin1String("viewer")
        ? root + QStringLiteral("/s/link/s00001/own.pdf")
        : root + QStringLiteral("/s/link/s00001/papers/own.pdf");
    QVERIFY(LinkFixture::makeFile(chosen, QByteArray(4096, 's')));
    const QByteArray later
        = change == QLatin1String("replaced") ? QByteArray(4096, 'r') : QByteArray(64096, 's');
    const QString question = command == QLatin1String("registration")
        ? QStringLiteral("Delete the original file to link?")
        : QStringLiteral("Delete it for good?");
    Messages::setHandler([&](const Messages::Request& request) {
        told << request.text;
        if (request.text.contains(question) && change == QLatin1String("grown")) {
            QFile file(chosen);
            if (file.open(QIODevice::Append))
                file.write(QByteArray(60000, 's'));
        } else if (request.text.contains(question) && change == QLatin1String("replaced")) {
            const QString other = chosen + QStringLiteral(".new");
            TestSupport::writeAll(other, later);
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(chosen).constData());
        }
        return QMessageBox::Ok;
    });
    DataModel model;
    model.setDatabaseFileNames(dataFile);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    if (command == QLatin1String("registration")) {
        LinkFixture::setOptions(true, true, 2);
        EnterLinkDialog::setLink(&model, nullptr, dataFile, chosen, 1);
        // The copy is the file as it was when copied.
        QCOMPARE(TestSupport::readAll(root + QStringLiteral("/s/link/s00001/supplement.pdf")),
            QByteArray(4096, 's'));
    } else {
        Desktop::setTrashHandler([](const QString&, QString* reason) {
            *reason = QStringLiteral("no trash on this disk");
            return false;
        });
        ShowLinkDialog dialog;
        QString folder = root + QStringLiteral("/s");
        QString base = QStringLiteral("s");
        QString memo;
        QVERIFY(dialog.start(folder, base, 1, memo));
        QFocusEvent event(QEvent::FocusIn);
        QCoreApplication::sendEvent(dialog.fileTreeWidget, &event);
        dialog.fileTreeWidget->clearSelection();
        dialog.fileTreeWidget
            ->findItems(command == QLatin1String("viewer") ? "own.pdf" : "papers", Qt::MatchExactly)
            .first()
            ->setSelected(true);
        dialog.removeItem();
    }
    model.closeDatabase();
    QVERIFY2(told.join(QLatin1Char('\n')).contains(question), qPrintable(told.join('\n')));
    if (change == QLatin1String("none")) {
        QVERIFY(!QFileInfo::exists(chosen));
        return;
    }
    // Kept as it is now, and named with why.
    QCOMPARE(TestSupport::readAll(chosen), later);
    QVERIFY2(told.last().contains(chosen) && told.last().contains(QStringLiteral("was kept")),
        qPrintable(told.join(QLatin1Char('\n'))));
}

VORN_TEST_MAIN(TestRemovalWalk)
#include "tst_removalwalk.moc"
