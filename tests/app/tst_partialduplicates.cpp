#include "checkduplicationdialog.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "mainwindow.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "savepartialfiledialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace
{
// Records 1 and 2 are one duplicate pair; record 3 stands alone.
bool createPairFile(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, true, false, false, false }, "dup") != 0)
        return false;
    model.initializeDatabase();
    const QStringList titles { "Same title of a paper", "Same title of a paper", "Other paper" };
    const QStringList authors { "Twin A", "Twin A", "Solo B" };
    for (int i = 0; i < titles.size(); ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = authors.at(i);
        record.item[2] = titles.at(i);
        record.item[3]
            = i == 2 ? QStringLiteral("J Other 1:1-9") : QStringLiteral("J Twin 3:10-20");
        record.item[4] = QStringLiteral("2005");
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.closeDatabase();
    return true;
}

int liveRecords(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return -1;
    model.initializeDatabase();
    const int count = model.recordNumber();
    model.closeDatabase();
    return count;
}
} // namespace

// Check duplication in a partial list: a deletion there takes records out of the partial
// list only, as every deletion of the window does, and the message says so; a pair of which
// a record lies outside the list is told.
class tst_PartialDuplicates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deletionInPartialListIsTold();
    void pairOutsideListIsTold();
    void wholeFileStillDeletes();

private:
    std::unique_ptr<MainWindow> openPartial(const QVector<short>& listed);
    QString path(const QString& name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;
    std::function<int(QDialog&)> checkRunner;
};

void tst_PartialDuplicates::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    DialogRunner::setRunner([this](QDialog& dialog) {
        if (auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog)) {
            open->activated(open->treeWidget->topLevelItem(0), 0);
            return open->result();
        }
        return checkRunner ? checkRunner(dialog) : 0;
    });
}

void tst_PartialDuplicates::cleanupTestCase()
{
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

void tst_PartialDuplicates::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    Settings::setInitialDir(path(".vorn"), folder->path());
    QDir().mkpath(path(".vorn"));
    asked.clear();
    checkRunner = nullptr;
}

void tst_PartialDuplicates::cleanup()
{
    folder.reset();
}

std::unique_ptr<MainWindow> tst_PartialDuplicates::openPartial(const QVector<short>& listed)
{
    QString file = path("refs.ref");
    if (!createPairFile(file) || !QDir(folder->path()).mkpath("refs"))
        return nullptr;
    QString base = QStringLiteral("refs");
    QString partial = path("refs/p.prt");
    QString comment;
    if (SavePartialFileDialog::writePartialFile(base, partial, comment, listed, false) != 0)
        return nullptr;
    auto window = std::make_unique<MainWindow>(0, false, false);
    if (window->openDataFiles(file, true, 0) != 0)
        return nullptr;
    window->openPrt();
    if (window->currentFileState() != 2)
        return nullptr;
    asked.clear();
    return window;
}

// One duplicate pair in the partial list, its newer record chosen: it leaves the list, the
// data file keeps all three records, and the message says just that.
void tst_PartialDuplicates::deletionInPartialListIsTold()
{
    auto window = openPartial({ 1, 2, 3 });
    QVERIFY(window);
    checkRunner = [](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        dialog.deleteNewButton->click();
        return dialog.QDialog::result();
    };
    window->checkDuplication();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("1 record(s) have been taken out of the partial list. They are still in "
                       "the data file: \"Restore record\" in the Record menu puts them back in "
                       "the list."));
    QVERIFY(!asked.at(0).text.contains(QStringLiteral("deleted")));
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    QCOMPARE(window->recordModel()->deletedPartialChain(), QVector<short>({ 2 }));
    window.reset();
    // The data file's count and the message agree: nothing left the data file.
    QCOMPARE(liveRecords(path("refs.ref")), 3);
}

// The partial list holds one record of the pair: the dialog says which record it does not
// hold and does not offer it, and the message tells the pair.
void tst_PartialDuplicates::pairOutsideListIsTold()
{
    auto window = openPartial({ 2, 3 });
    QVERIFY(window);
    bool oldOffered = true;
    bool newOffered = false;
    QString told;
    checkRunner = [&](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        oldOffered = dialog.deleteOldButton->isEnabled();
        newOffered = dialog.deleteNewButton->isEnabled();
        told = dialog.outsideLabel->isVisibleTo(&dialog) ? dialog.outsideLabel->text() : QString();
        dialog.okButton->click();
        return dialog.QDialog::result();
    };
    window->checkDuplication();
    // Record 1 is the one outside the list, on whichever side the index puts it.
    QCOMPARE(oldOffered, !newOffered);
    QCOMPARE(told,
        QStringLiteral("The record on the %1 (ID 1) is not in the partial list shown in the "
                       "window.")
            .arg(oldOffered ? QStringLiteral("right") : QStringLiteral("left")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Duplication in 1 pairs have been found.\n1 pair(s) shown had a record "
                       "that is not in the partial list (ID 1): such records are left as they "
                       "are."));
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    window.reset();
    QCOMPARE(liveRecords(path("refs.ref")), 3);
}

// Without a partial list the chosen record is deleted from the data file, as before.
void tst_PartialDuplicates::wholeFileStillDeletes()
{
    QString file = path("refs.ref");
    QVERIFY(createPairFile(file));
    auto window = std::make_unique<MainWindow>(0, false, false);
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    asked.clear();
    checkRunner = [](QDialog& d) {
        auto& dialog = static_cast<CheckDuplicationDialog&>(d);
        dialog.deleteNewButton->click();
        return dialog.QDialog::result();
    };
    window->checkDuplication();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("1 records have been deleted."));
    window.reset();
    QCOMPARE(liveRecords(file), 2);
}

VORN_TEST_MAIN(tst_PartialDuplicates)
#include "tst_partialduplicates.moc"
