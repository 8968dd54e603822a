#include "datafilefixture.h"
#include "datamodel.h"
#include "filechooser.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{
// Closes every dialog it is shown, as a user who cancels it.
class Canceller : public DialogWatcher
{
public:
    Canceller()
        : DialogWatcher(2)
    {
    }

protected:
    void check(QPointer<QDialog> shown) override { shown->reject(); }
};
} // namespace

// A window that only reads a set makes nothing in the set's folder: every command of its
// menus, cancelled where it asks, and its quitting with the last session's option on leave
// the folder's tree as it was.
class tst_ReaderWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCommandOfAReader_data();
    void everyCommandOfAReader();

private:
    QTemporaryDir folder;
};

void tst_ReaderWalk::initTestCase()
{
    QVERIFY(folder.isValid());
    installWalkSeams();
}

void tst_ReaderWalk::cleanupTestCase()
{
    removeWalkSeams();
}

void tst_ReaderWalk::everyCommandOfAReader_data()
{
    QTest::addColumn<bool>("writerOpen");
    QTest::newRow("opened read only") << false;
    QTest::newRow("another window writes it") << true;
}

void tst_ReaderWalk::everyCommandOfAReader()
{
    QFETCH(bool, writerOpen);
    const QString lab
        = folder.filePath(writerOpen ? QStringLiteral("held") : QStringLiteral("read"));
    QVERIFY(QDir().mkpath(lab));
    QString path = createListedDataFile(lab + QStringLiteral("/papers.ref"), 5);
    std::unique_ptr<MainWindow> writer;
    if (writerOpen) {
        writer = std::make_unique<MainWindow>(0, false, true);
        QCOMPARE(writer->openDataFiles(path, true, 0), 0);
    }
    const QMap<QString, QByteArray> before = TestSupport::treeSnapshot(lab);
    QStringList offered;
    FileChooser::setHandler([&offered](const FileChooser::Request& request) {
        offered << request.folder;
        return QStringList();
    });
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, writerOpen, 0), 0);
        QVERIFY(!window.recordModel()->databaseWritable());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.recordModel()->setFileAutoSelect(true);
        window.recordModel()->multiSelect({ 0, 1, 3 });
        Canceller canceller;
        QList<QPointer<QAction>> entries = dialogEntries(window.menuBar());
        for (const QPointer<QAction>& entry : entries) {
            if (entry.isNull() || !entry->isEnabled())
                continue;
            entry->trigger();
            QCoreApplication::processEvents();
            // Every command leaves the set's folder as it was, its own folder unmade.
            QVERIFY2(TestSupport::treeSnapshot(lab) == before, qPrintable(entry->text()));
        }
        QVERIFY2(canceller.seen.size() >= 20, qPrintable(canceller.seen.join(QLatin1Char(' '))));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
                top->close();
        }
        window.writeSettings(false);
    }
    QVERIFY(TestSupport::treeSnapshot(lab) == before);
    // No chooser started in the set's folders.
    for (const QString& start : offered)
        QVERIFY2(!start.startsWith(lab + QStringLiteral("/papers")), qPrintable(start));
    FileChooser::setHandler([](const FileChooser::Request&) { return QStringList(); });
}

VORN_TEST_MAIN(tst_ReaderWalk)
#include "tst_readerwalk.moc"
