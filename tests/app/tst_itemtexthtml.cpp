/*
 * Puts markup into a record's items, shows the record in six different ways and checks the text
 * panes that result. previews() builds the record with hostile() and passes it to the helper named
 * by the data row; each helper ends in checkPanes(). init() creates a file and a named pipe and
 * then watches both with inotify, and checkPanes() reads that watch after the widget has been
 * shown. The file must be written before the watch starts, or its own writing would count as an
 * opening.
 */
#include "characters.h"
#include "checkduplicationdialog.h"
#include "datamodel.h"
#include "receiverecorddialog.h"
#include "recorddelegate.h"
#include "restorerecorddialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "texttags.h"
#include "transfertext.h"
#include "verifydialog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextEdit>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Every dialog and preview that shows a record's items, over items that would name a file,
// an image, a link or a style if they reached the HTML engine as HTML: each shows them as
// the text they are and opens nothing. A named pipe opened for reading would block the test
// until its time limit; /dev/zero would be read until memory runs out.
class tst_ItemTextHtml : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void previews_data();
    void previews();

private:
    // The record of the current row.
    tagDataItems hostile(const QString& markup) const;
    // Every text pane of the widget shows markup as text and no object; nothing was opened.
    void checkPanes(QWidget* widget, const QString& markup);
    void receive(const tagDataItems& record, const QString& markup);
    void restore(const tagDataItems& record, const QString& markup);
    void textImport(const tagDataItems& record, const QString& markup);
    void verify(const tagDataItems& record, const QString& markup);
    void duplicates(const tagDataItems& record, const QString& markup);
    void itemPane(const tagDataItems& record, const QString& markup);

    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFolder;
    // Takes the place of FILE in the markup, as pipe does for PIPE.
    QString plainFile;
    QString pipe;
    // The inotify descriptor, or -1 while there is none.
    int watch = -1;
};

void tst_ItemTextHtml::init()
{
    folder = std::make_unique<QTemporaryDir>();
    settingsFolder = folder->filePath(QStringLiteral(".vorn"));
    QVERIFY(QDir().mkpath(settingsFolder));
    Settings::setInitialDir(settingsFolder, folder->path());
    plainFile = folder->filePath(QStringLiteral("picture.png"));
    QVERIFY(TestSupport::writeAll(plainFile, QByteArray("not a picture")));
    pipe = folder->filePath(QStringLiteral("pipe"));
    // mkfifo() makes the pipe without opening it. No writer is ever attached here, so an open for
    // reading would wait.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Any opening of the file or the pipe is noted here.
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The descriptor is nonblocking: a read with no event queued returns -1 at once, and
    // checkPanes() relies on that.
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(plainFile).constData(), IN_OPEN) >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(pipe).constData(), IN_OPEN) >= 0);
}

void tst_ItemTextHtml::cleanup()
{
    // init() may have stopped before the watch was created, so -1 is not closed.
    if (watch >= 0)
        close(watch);
    watch = -1;
    folder.reset();
}

// Puts the markup into items 1 to 4 with the real paths filled in. Item 2 also carries the word
// Title, by which checkPanes() picks its panes, and a bold effect that must still be rendered.
tagDataItems tst_ItemTextHtml::hostile(const QString& markup) const
{
    QString text = markup;
    // checkPanes() makes the same two replacements, and both places must stay alike or the text
    // searched for would differ from the text stored.
    text.replace(QStringLiteral("PIPE"), pipe).replace(QStringLiteral("FILE"), plainFile);
    tagDataItems record;
    record.item[0] = QStringLiteral("20240510");
    record.item[1] = QStringLiteral("Lee B ") + text;
    record.item[2] = QStringLiteral("Title ") + text + QStringLiteral(" <b>bold</b>");
    record.item[3] = QStringLiteral("J Test ") + text + QStringLiteral(" 1:1-9");
    record.item[4] = QStringLiteral("2001") + text;
    record.item[8] = QStringLiteral("EJ");
    return record;
}

// A failed QVERIFY in here only leaves this function, so the helpers call it as their last step.
void tst_ItemTextHtml::checkPanes(QWidget* widget, const QString& markup)
{
    QString text = markup;
    text.replace(QStringLiteral("PIPE"), pipe).replace(QStringLiteral("FILE"), plainFile);
    // Shown and laid out, as the user would see it: an image source would be read now.
    widget->show();
    // Lets the queued show, layout and paint events run before the panes are read.
    QCoreApplication::processEvents();
    int panes = 0;
    // findChildren() returns descendants and not the widget itself, which is why duplicates() and
    // itemPane() put their pane inside a holder.
    for (QTextEdit* edit : widget->findChildren<QTextEdit*>()) {
        const QString shown = edit->toPlainText();
        if (!shown.contains(QStringLiteral("Title")))
            continue;
        ++panes;
        QVERIFY2(shown.contains(text), qPrintable(shown));
        // A text document keeps an image as one U+FFFC character, so finding it would mean the
        // markup had become an image.
        QVERIFY2(!shown.contains(QChar::ObjectReplacementCharacter), qPrintable(shown));
        // The effects are still shown.
        QVERIFY(edit->toHtml().contains(QStringLiteral("font-weight")));
    }
    // Without this count a dialog that showed no record at all would pass, as the loop would check
    // nothing.
    QVERIFY2(panes > 0, "no pane showed the record");
    // A queued opening would make read() return its size in bytes, not -1.
    inotify_event events[8];
    QCOMPARE(read(watch, events, sizeof events), ssize_t(-1));
}

void tst_ItemTextHtml::previews_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("markup");
    const QStringList markups { QStringLiteral("<img src=\"PIPE\">"),
        QStringLiteral("<img src=\"/dev/zero\">"), QStringLiteral("<img src=\"FILE\">"),
        QStringLiteral("<img src=\"file://FILE\">"), QStringLiteral("<a href=\"FILE\">link</a>"),
        QStringLiteral("<style>body { background: url(FILE) }</style>"),
        QStringLiteral("<link rel=\"stylesheet\" href=\"PIPE\">") };
    // Six ways of showing times seven markups gives 42 rows.
    for (const char* dialog :
        { "receive", "restore", "text import", "verify", "duplicates", "item pane" }) {
        // Twelve characters are enough to tell the rows apart: the four img markups go on with PI,
        // /d, FI and fi after their first ten.
        for (const QString& markup : markups)
            QTest::addRow("%s %s", dialog, qPrintable(markup.left(12))) << dialog << markup;
    }
}

void tst_ItemTextHtml::previews()
{
    QFETCH(QString, dialog);
    QFETCH(QString, markup);
    const tagDataItems record = hostile(markup);
    // The last branch also takes a name that matches none of the others, so a new way of showing
    // needs a branch of its own.
    if (dialog == QLatin1String("receive"))
        receive(record, markup);
    else if (dialog == QLatin1String("restore"))
        restore(record, markup);
    else if (dialog == QLatin1String("text import"))
        textImport(record, markup);
    else if (dialog == QLatin1String("verify"))
        verify(record, markup);
    else if (dialog == QLatin1String("duplicates"))
        duplicates(record, markup);
    else
        itemPane(record, markup);
}

// The record goes in as transfer text, a first line followed by the record block, and
// examineText() must return 0 for it.
void tst_ItemTextHtml::receive(const tagDataItems& record, const QString& markup)
{
    DataModel model;
    model.setDatabaseFileNames(folder->filePath(QStringLiteral("r.ref")));
    QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
    model.initializeDatabase();
    QString text = TransferText::firstLine(1, QStringLiteral("other"), { 1 })
        + TransferText::recordBlock(record);
    QString own = QStringLiteral("r");
    ReceiveRecordDialog receiving(&model);
    QCOMPARE(receiving.examineText(own, text, false), 0);
    checkPanes(&receiving, markup);
}

// The dialog lists deleted records, so the record is first stored as number 1 and then deleted.
void tst_ItemTextHtml::restore(const tagDataItems& record, const QString& markup)
{
    DataModel model;
    model.setDatabaseFileNames(folder->filePath(QStringLiteral("d.ref")));
    QCOMPARE(model.createDatabase(QVector<bool>(6, false), QStringLiteral("test")), 0);
    model.initializeDatabase();
    tagDataItems stored;
    model.clearItems(&stored, PlainAccess);
    QCOMPARE(model.getRecord(1, &stored), 0);
    // Copies the stored items alone and leaves the rest of the structure as clearItems() and
    // getRecord() set it.
    for (int k = 0; k < StoredItemCount; ++k)
        stored.item[k] = record.item[k];
    stored.modifiedItems = StoredItemMask;
    QCOMPARE(model.putRecord(1, &stored), 1);
    QVERIFY(model.deleteRecords({ 1 }, false, false) >= 0);
    // The chain is read after the deletion, so that it holds the record just removed.
    RestoreRecordDialog restoring(&model, model.deletedChain());
    checkPanes(&restoring, markup);
}

void tst_ItemTextHtml::textImport(const tagDataItems& record, const QString& markup)
{
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("i.ref"));
    model.setDatabaseFileNames(path);
    QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
    model.initializeDatabase();
    QString input = folder->filePath(QStringLiteral("in.txt"));
    const QString text = TransferText::firstLine(1, QStringLiteral("other"), { 1 })
        + TransferText::recordBlock(record);
    // Written as UTF-8 to match the CodeUtf8 passed to prepareTextImport().
    QVERIFY(TestSupport::writeAll(input, text.toUtf8()));
    tagPlugin plugin;
    TextImportDialog importing(
        &model, input, &plugin, TextImportDialog::TransferText, false, nullptr);
    QString dataFile = path;
    QCOMPARE(importing.prepareTextImport(
                 dataFile, settingsFolder, ImportRun::Continuous, 0, CodeUtf8, 0),
        1);
    // As Start runs the steps, without a modal loop.
    importing.loop();
    QElapsedTimer clock;
    clock.start();
    // The import advances on its timer, so events are pumped until the timer stops. After 20
    // seconds the wait ends anyway, and the check of the final result decides.
    while (importing.timer()->isActive() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCOMPARE(importing.finalResult(), 1);
    checkPanes(&importing, markup);
}

void tst_ItemTextHtml::verify(const tagDataItems& record, const QString& markup)
{
    // recordPreviewHtml() returns HTML, so the markup must already be escaped in it while the bold
    // effect stays a tag.
    VerifyDialog notice(1, recordPreviewHtml(record), nullptr);
    checkPanes(&notice, markup);
}

void tst_ItemTextHtml::duplicates(const tagDataItems& record, const QString& markup)
{
    // The panes of the duplicate check take this text as HTML.
    QWidget holder;
    auto* pane = new QTextEdit(&holder);
    // setHtml() parses whatever it gets, so the outcome depends on shortText() having escaped the
    // items.
    pane->setHtml(CheckDuplicationDialog::shortText(record));
    checkPanes(&holder, markup);
}

void tst_ItemTextHtml::itemPane(const tagDataItems& record, const QString& markup)
{
    // An item shown in a text pane that is not the record editor's own.
    QWidget holder;
    auto* pane = new QTextEdit(&holder);
    // Item 2 alone holds all that checkPanes() looks for: the word Title, the markup and the bold
    // text.
    RecordDelegate::showItem(pane, record.item[2]);
    checkPanes(&holder, markup);
}

VORN_TEST_MAIN(tst_ItemTextHtml)
#include "tst_itemtexthtml.moc"
