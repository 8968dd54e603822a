/*
 * Runs the window's multi-file find over two data files with the same records, once with the open
 * one shown whole and once through a partial list, and compares the result rows. No dialog waits
 * for a user: handlers installed once for the class answer messages and drive the dialogs from
 * inside. They leave what they see in shared lists, which are emptied before each data row and
 * read by the test after the search returns.
 */
#include "datamodel.h"
#include "dialogrunner.h"
#include "duplicatesfixture.h"
#include "lineedit.h"
#include "mainwindow.h"
#include "messages.h"
#include "multifilefinddialog.h"
#include "openpartialfiledialog.h"
#include "savepartialfiledialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace
{
// Four strings per file, as the list of data files gives them.
QStringList partialFindEntry(const QString& path, const QString& count)
{
    const QFileInfo info(path);
    return { info.absolutePath(), info.fileName(), count, QStringLiteral("c") };
}

// A cell without an item gives an empty string, so the later texts keep their column positions.
QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}
} // namespace

// Multi-file find while the window shows a partial list of its data file: the open file is
// counted as the window lists it, and its row says that the count is the partial list's.
class tst_PartialListFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rowSaysWhatWasCounted_data();
    void rowSaysWhatWasCounted();

private:
    QString path(const QString& name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;
    QStringList found;
    // Runs parallel to found: the same index means the same table row.
    QStringList tips;
};

void tst_PartialListFind::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // Any dialog other than the two handled here is rejected, so an unexpected one cannot block
    // the run.
    DialogRunner::setRunner([this](QDialog& dialog) {
        if (auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog)) {
            // Takes the first entry of the tree, which works because the test writes a single
            // partial file, p.prt.
            open->activated(open->treeWidget->topLevelItem(0), 0);
            return open->result();
        }
        auto* find = qobject_cast<MultifileFindDialog*>(&dialog);
        if (find == nullptr)
            return int(QDialog::Rejected);
        find->command1Edit->setText(QStringLiteral("Twin"));
        find->okButton->click();
        find->okButton->click();
        for (int row = 0; row < find->tableWidget->rowCount(); ++row) {
            // Column 0 is left out, so a row reads from the file name on, such as "refs.ref|2|3".
            found << rowTexts(find->tableWidget, row).mid(1).join(QLatin1Char('|'));
            tips << find->tableWidget->item(row, 2)->toolTip();
        }
        find->okButton->click();
        return find->result();
    });
}

void tst_PartialListFind::cleanupTestCase()
{
    // The message and dialog handlers hold this object, so they must not outlive it.
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    MultifileFindDialog::setFileListRunner(nullptr);
}

void tst_PartialListFind::init()
{
    // A new folder for each data row keeps the file copies from meeting files of the row before,
    // as QFile::copy does not overwrite.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    Settings::setInitialDir(path(".vorn"), folder->path());
    QDir().mkpath(path(".vorn"));
    asked.clear();
    found.clear();
    tips.clear();
}

void tst_PartialListFind::cleanup()
{
    folder.reset();
}

void tst_PartialListFind::rowSaysWhatWasCounted_data()
{
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QStringList>("rows");
    // Two of the three records match "Twin". The partial list holds records 1 and 3, of which only
    // record 1 matches, hence 1 of 2 below; the copy stays at 2 of 3.
    QTest::newRow("whole data file shown")
        << false << QStringList { "refs.ref|2|3", "copy.ref|2|3" };
    QTest::newRow("partial list shown")
        << true << QStringList { "refs.ref : p.prt|1|2 (partial list)", "copy.ref|2|3" };
}

void tst_PartialListFind::rowSaysWhatWasCounted()
{
    QFETCH(bool, partial);
    // Records 1 and 2 are by Twin A; the partial list holds records 1 and 3.
    const QString file = path("refs.ref");
    QVERIFY(DuplicatesFixture::createFile(file,
        { DuplicatesFixture::twin(), DuplicatesFixture::twin(), DuplicatesFixture::single(1) }));
    // The copy is never opened in the window, so its row shows that the partial list affects the
    // open file alone.
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(
            path(QStringLiteral("refs") + suffix), path(QStringLiteral("copy") + suffix)));
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QString base = QStringLiteral("refs");
    QString partialFile = path("refs/p.prt");
    QString comment;
    QCOMPARE(
        SavePartialFileDialog::writePartialFile(base, partialFile, comment, { 1, 3 }, false), 0);
    MainWindow window(0, false, false);
    QString opened = file;
    QCOMPARE(window.openDataFiles(opened, true, 0), 0);
    if (partial) {
        window.openPrt();
        // Confirms the switch before searching; otherwise a partial list that failed to open would
        // show up only as wrong counts.
        QCOMPARE(window.currentFileState(), 2);
    }
    const QString copy = path("copy.ref");
    // Stands in for choosing files: four strings for the open file, with the model's own record
    // count, then four for the copy. The lambda refers to a local of this function, so each data
    // row installs its own.
    MultifileFindDialog::setFileListRunner([&](DataModel* model, QString& current, QWidget*) {
        return partialFindEntry(current, QString::number(model->recordNumber()))
            + partialFindEntry(copy, QStringLiteral("3"));
    });
    // Drops messages from the opening steps, so the check below concerns the search alone.
    asked.clear();
    window.multifileFind();
    QVERIFY(asked.isEmpty());
    // A mismatch ends the test here, so both tips exist when they are indexed below.
    QTEST(found, "rows");
    QCOMPARE(tips.at(0).contains(QStringLiteral("partial list p.prt")), partial);
    QVERIFY(tips.at(1).isEmpty());
}

VORN_TEST_MAIN(tst_PartialListFind)
#include "tst_partiallistfind.moc"
