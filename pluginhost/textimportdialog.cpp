/*
 * Builds the import window and steers a run through it: the chosen kind of input becomes one
 * ImportSource, an ImportRun reads from it and writes, and the window shows the records and
 * counts. prepareTextImport must come first, since it starts the run and shows the first record.
 * After that nextRecord is the one step forward, called by the timer in a timed run and by the
 * Import button otherwise, and takeRecord settles the waiting record before it reads another. A
 * similar record stops the timer until the user decides. Normal end, failure and abort meet in
 * finish, which closes the dialog once.
 */
#include "textimportdialog.h"

#include "characters.h"
#include "datamodel.h"
#include "displayfont.h"
#include "importsource.h"
#include "plaintext.h"
#include "plugindownload.h"
#include "pluginimport.h"
#include "settings.h"
#include "taggedtextimport.h"
#include "transferimport.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

void Ui_TextImportDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TextImportDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout();
    // Width 0 leaves the field to the layout; a positive width fixes it and aligns the text right,
    // as the two record counters need.
    auto lineEdit = [dialog](const char* name, int width) {
        auto* edit = new QLineEdit(dialog);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->setFixedHeight(24);
        if (width > 0) {
            edit->setFixedWidth(width);
            edit->setAlignment(Qt::AlignRight);
        }
        return edit;
    };
    auto label = [dialog](const char* name, QWidget* buddy) {
        auto* l = plainLabel(dialog);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    importFileNameEdit = lineEdit("importFileNameEdit", 0);
    readNumberEdit = lineEdit("readNumberEdit", 60);
    writtenNumberEdit = lineEdit("writtenNumberEdit", 60);
    checkMethodEdit = lineEdit("checkMethodEdit", 0);
    checkMethodEdit->setMinimumWidth(120);
    checkMethodEdit->setMaximumWidth(140);
    label_2 = label("label_2", importFileNameEdit);
    label_3 = label("label_3", readNumberEdit);
    label_4 = label("label_4", writtenNumberEdit);
    label_5 = label("label_5", checkMethodEdit);
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(importFileNameEdit, 0, 1);
    auto* readRow = new QHBoxLayout();
    readRow->addWidget(readNumberEdit);
    readRow->addStretch();
    grid->addWidget(label_3, 1, 0);
    grid->addLayout(readRow, 1, 1);
    auto* writtenRow = new QHBoxLayout();
    writtenRow->addWidget(writtenNumberEdit);
    writtenRow->addStretch();
    writtenRow->addWidget(label_5);
    writtenRow->addWidget(checkMethodEdit);
    grid->addWidget(label_4, 2, 0);
    grid->addLayout(writtenRow, 2, 1);
    characterCodeEdit = lineEdit("characterCodeEdit", 0);
    codeLabel = label("codeLabel", characterCodeEdit);
    grid->addWidget(codeLabel, 3, 0);
    grid->addWidget(characterCodeEdit, 3, 1);
    vboxLayout->addLayout(grid);
    indexFullLabel = new QLabel(dialog);
    indexFullLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    indexFullLabel->setObjectName(QStringLiteral("indexFullLabel"));
    indexFullLabel->setWordWrap(true);
    // Stays hidden until showCounts finds a record that was stored without all its index entries.
    indexFullLabel->hide();
    vboxLayout->addWidget(indexFullLabel);

    recordEdit = new QTextEdit(dialog);
    recordEdit->setObjectName(QStringLiteral("recordEdit"));
    recordEdit->setReadOnly(true);
    recordEdit->setMinimumHeight(100);
    recordEdit->setMaximumHeight(220);
    vboxLayout->addWidget(recordEdit);
    verifyEdit = new QTextEdit(dialog);
    verifyEdit->setObjectName(QStringLiteral("verifyEdit"));
    verifyEdit->setReadOnly(true);
    verifyEdit->setFixedHeight(100);
    verifyLabel = label("verifyLabel", verifyEdit);
    verifyLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    vboxLayout->addWidget(verifyLabel);
    vboxLayout->addWidget(verifyEdit);

    auto* buttons = new QHBoxLayout();
    auto button = [dialog](const char* name) {
        auto* b = new QPushButton(dialog);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could start
        // the run or import a record unasked.
        b->setAutoDefault(false);
        return b;
    };
    startButton = button("startButton");
    okButton = button("okButton");
    cancelButton = button("cancelButton");
    abortButton = button("abortButton");
    buttons->addStretch();
    for (QPushButton* b : { startButton, okButton, cancelButton, abortButton }) {
        buttons->addWidget(b);
        buttons->addStretch();
    }
    vboxLayout->addLayout(buttons);
    // Each call links just one pair, so the chain has to be set in this order to give one
    // continuous path from the record through the buttons to the fields.
    QWidget::setTabOrder(recordEdit, startButton);
    QWidget::setTabOrder(startButton, okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, abortButton);
    QWidget::setTabOrder(abortButton, importFileNameEdit);
    QWidget::setTabOrder(importFileNameEdit, readNumberEdit);
    QWidget::setTabOrder(readNumberEdit, writtenNumberEdit);
    QWidget::setTabOrder(writtenNumberEdit, checkMethodEdit);
    // Comes last because it sets texts on widgets that must exist by then.
    retranslateUi(dialog);
}

void Ui_TextImportDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Imported record"));
    label_2->setText(QDialog::tr("File to be imported"));
    label_3->setText(QDialog::tr("Read record number"));
    label_4->setText(QDialog::tr("Written record number"));
    label_5->setText(QDialog::tr("Method of display"));
    codeLabel->setText(QDialog::tr("Character code"));
    verifyLabel->setText(
        QDialog::tr("<b>A record exists that is similar to the imported record!</b>"));
    startButton->setText(QDialog::tr("&Start"));
    okButton->setText(QDialog::tr("&Import"));
    cancelButton->setText(QDialog::tr("&Neglect"));
    abortButton->setText(QDialog::tr("&Abort"));
}

namespace
{
// One handler serves all dialogs of the process; as a local static it is created at first use,
// whatever the order in which other static objects are set up.
TextImportDialog::RunHandler& runHandler()
{
    static TextImportDialog::RunHandler handler;
    return handler;
}
} // namespace

void TextImportDialog::setRunHandler(RunHandler handler)
{
    runHandler() = std::move(handler);
}

int TextImportDialog::execute()
{
    // The handler's result takes the place of the one from exec. An empty handler brings back the
    // real modal loop.
    return runHandler() ? runHandler()(*this) : exec();
}

// Hands out a reference to the one process-wide string, so a query set before or during one dialog
// is still there for the next, unless that one is constructed with keepQuery false.
QString& TextImportDialog::queryString()
{
    static QString query;
    return query;
}

TextImportDialog::TextImportDialog(DataModel* dataModel, QString& importFile, tagPlugin* plugin,
    int sourceKind, bool keepQuery, QWidget* parent)
    : QDialog(parent)
    , dataModel(dataModel)
    , importFile(importFile)
    , sourceKind(sourceKind)
{
    // In this body importFile is the caller's string; the member of the same name is a copy, and
    // it is the copy that prepareTextImport later hands to the run.
    setupUi(this);
    if (sourceKind == DirectDownload)
        importFileNameEdit->setText(QStringLiteral("direct download"));
    else
        importFileNameEdit->setText(
            importFile.isEmpty() ? QStringLiteral("from clipboard") : importFile);
    if (!keepQuery)
        queryString().clear();
    // One source per kind, reached only through the source contract.
    if (sourceKind == PluginFile)
        source = std::make_unique<PluginImport>(dataModel, plugin, parent);
    else if (sourceKind == TransferText)
        source = std::make_unique<TransferImport>(dataModel, parent);
    else if (sourceKind == TaggedText)
        source = std::make_unique<TaggedTextImport>(dataModel, parent);
    else if (sourceKind == DirectDownload)
        source = std::make_unique<PluginDownload>(dataModel, plugin, parent);
    // For a sourceKind outside the four known ones source is still null here; prepareTextImport
    // then answers KindNotAvailable before it would start the run.
    importRun = std::make_unique<ImportRun>(dataModel, source.get());
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &TextImportDialog::nextRecord);
    const QFont font = DisplayFont::read();
    recordEdit->setFont(font);
    verifyEdit->setFont(font);
    verifyLabel->hide();
    verifyEdit->hide();
    // The window follows its size hint, so it grows when expand shows the similar record and
    // becomes small again when shrink hides it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(startButton, &QPushButton::clicked, this, &TextImportDialog::loop);
    connect(okButton, &QPushButton::clicked, this, &TextImportDialog::nextRecord);
    connect(cancelButton, &QPushButton::clicked, this, &TextImportDialog::rejectData);
    connect(abortButton, &QPushButton::clicked, this, &TextImportDialog::abortImport);
}

TextImportDialog::~TextImportDialog()
{
    tickTimer->stop();
    // The run was given the source as a bare pointer, so it has to go before the source does.
    importRun.reset();
    source.reset();
}

int TextImportDialog::sourceFailure() const
{
    return source ? source->failure() : 0;
}

QString TextImportDialog::sourceFailureDetail() const
{
    return source ? source->failureDetail() : QString();
}

ImportSource::Undecoded TextImportDialog::sourceUndecoded() const
{
    return source ? source->undecoded() : ImportSource::Undecoded();
}

LineReader::CodeCheck TextImportDialog::sourceCodeCheck() const
{
    return source ? source->codeCheck() : LineReader::CodeCheck();
}

int TextImportDialog::prepareTextImport(QString& dataFile, QString& settingsFolder, int readMethod,
    int interval, int codecIndex, int duplicateHandling)
{
    // The interval counts tenths of a second, as loop multiplies it by 100 milliseconds: 5 gives
    // 500 ms, and 250 is cut to 100, which gives 10 seconds. 0 means as fast as possible.
    this->interval = qBound(0, interval, 100);
    readNumberEdit->setText(QStringLiteral("0"));
    writtenNumberEdit->setText(QStringLiteral("0"));
    QString caption;
    if (readMethod == ImportRun::TestRead)
        caption = QStringLiteral("test read");
    else if (readMethod == ImportRun::OneByOne)
        caption = QStringLiteral("read one-by-one");
    else
        caption = QStringLiteral("continuous read");
    // A timed run waits for Start, while reading one by one is driven by Import and Neglect. In a
    // timed run expand brings those two up when a similar record needs a decision.
    startButton->setVisible(readMethod != ImportRun::OneByOne);
    okButton->setVisible(readMethod == ImportRun::OneByOne);
    cancelButton->setVisible(readMethod == ImportRun::OneByOne);
    checkMethodEdit->setText(caption);
    startButton->setEnabled(true);
    if (!source)
        return KindNotAvailable;
    // A direct download has no file: its input is the shared query string, passed in the place of
    // the file name.
    QString& input = sourceKind == DirectDownload ? queryString() : importFile;
    const int answer = importRun->start(
        input, dataFile, settingsFolder, readMethod, codecIndex, duplicateHandling);
    // The code found in the file may not be the one chosen: the user sees which was used.
    const int code = source->codeUsed();
    characterCodeEdit->setText(getCodecNames().value(code));
    // A source answers a negative number when no character code applies, as TransferImport does
    // for clipboard text; the whole row is then hidden.
    codeLabel->setVisible(code >= 0);
    characterCodeEdit->setVisible(code >= 0);
    // The run already holds the first record as pending. It is only shown here; checking and
    // writing wait for the first call of nextRecord.
    if (answer == 1)
        showImport(&importRun->pending(), recordEdit);
    return answer;
}

int TextImportDialog::finalResult() const
{
    return importRun->writtenCount();
}

void TextImportDialog::loop()
{
    startButton->setEnabled(false);
    // From here on takeRecord answers true after an ordinary record, which makes nextRecord start
    // the timer again. In reading one by one this stays false, so each record waits for a click.
    ticking = true;
    tickTimer->setInterval(interval * 100);
    tickTimer->start();
}

namespace
{
QString recordText(const tagDataItems* record)
{
    return recordPreviewHtml(*record);
}
} // namespace

bool TextImportDialog::paintDeferred() const
{
    // A test read shows records at the screen's pace; a continuous run a few times a
    // second, which is all the eye follows and keeps the drawing off the import's time.
    const qint64 period = importRun->method() == ImportRun::Continuous ? 150 : 16;
    // lastPaint is invalid until something was drawn, so the first record of a run is never
    // deferred. In a continuous run at interval 0 a record that comes 40 ms after the last drawing
    // is deferred, one that comes after 160 ms is drawn.
    return interval == 0 && ticking && lastPaint.isValid() && lastPaint.elapsed() < period;
}

void TextImportDialog::showUnshown()
{
    if (!unshown)
        return;
    unshown = false;
    recordEdit->setHtml(recordText(&unshownRecord));
}

// Ends the run, and does so only once however many paths lead here. The flag is set before the
// writes are finished and the dialog closes, so a later call only stops the timer.
void TextImportDialog::finish(bool accepted)
{
    tickTimer->stop();
    if (finished)
        return;
    finished = true;
    // Records count as written once they are in the file; a last batch that cannot be
    // written ends the run as a failure.
    if (!importRun->finishWrites())
        accepted = false;
    // The last record and the counts skipped while drawing was deferred.
    showUnshown();
    showCounts();
    // The base class is named on purpose for the other outcome: this class's reject leads through
    // abortImport back to finish, which would return at once because finished is set, and the
    // dialog would stay open.
    if (accepted)
        accept();
    else
        QDialog::reject();
}

void TextImportDialog::nextRecord()
{
    // The timer rests while records are taken and is started again only if the run goes on, so a
    // record that needs the user's decision halts the run simply by leaving it stopped.
    tickTimer->stop();
    // At interval 0 a tick takes records for a few milliseconds: the window still answers
    // between ticks, and a round of the event loop is not paid for every record.
    constexpr qint64 SliceMilliseconds = 10;
    QElapsedTimer slice;
    slice.start();
    importRun->beginBurst();
    bool again = takeRecord();
    // With an interval above 0 the loop is skipped and a tick takes one record. At 0 the time is
    // tested between records, so a slow record may overrun the slice.
    while (again && interval == 0 && slice.elapsed() < SliceMilliseconds)
        again = takeRecord();
    importRun->endBurst();
    if (again)
        tickTimer->start();
}

// One record read and checked; true when the run goes on at the next tick.
bool TextImportDialog::takeRecord()
{
    if (finished)
        return false;
    // Going forward while a similar record is shown means the user chose Import, so the record is
    // written without a second check. Any other waiting record goes through verify first, which
    // may stop the run here.
    if (similarShown) {
        acceptData();
        if (finished)
            return false;
    } else if (importRun->hasPending()) {
        if (!verify())
            return false;
    }
    // The source may deliver its last record together with the end. That record has just been
    // settled, so there is nothing left to read.
    if (importRun->inputEnded()) {
        finish(true);
        return false;
    }
    const int answer = importRun->readNext();
    if (answer < 0) {
        finish(false);
        return false;
    }
    // The answer is a set of flags: a record and the end of the input can arrive in one answer, so
    // each is tested on its own.
    if (answer & ImportRecord) {
        // At short intervals the record is shown and drawn now and then, not once per
        // record: laying out its text costs more than storing it.
        if (!paintDeferred()) {
            unshown = false;
            showImport(&importRun->pending(), recordEdit);
            // Draws at once; an update left to the event loop would have to wait until the slice
            // is over. The clock starts after the drawing, so its cost does not count towards the
            // pause.
            repaint();
            lastPaint.start();
        } else {
            // Shared copies of the shown items: no text is built until it is drawn.
            for (int i = 1; i <= 4; ++i)
                unshownRecord.item[i] = importRun->pending().item[i];
            unshown = true;
        }
        if (!(answer & ImportEnd)) {
            return ticking;
        }
        // The last record: in read one by one it waits like every other.
        if (importRun->method() == ImportRun::OneByOne)
            return false;
        // No further tick would come to settle the last record of a timed run, so it is checked
        // now. If it is similar to another, the dialog stays open, and the user's choice leads
        // back through nextRecord to the inputEnded test.
        if (verify())
            finish(true);
        return false;
    }
    if (answer & ImportEnd)
        finish(true);
    return false;
}

// Lets the run check the waiting record and, if nothing stands against it, store it. True means
// the record is settled and reading may go on; false means that the run waits for the user or has
// been ended by finish.
bool TextImportDialog::verify()
{
    tagDataItems similar;
    int number = 0;
    switch (importRun->checkPending(&similar, &number)) {
    case ImportRun::Written:
    case ImportRun::Excluded:
        if (!paintDeferred())
            showImport(nullptr, nullptr);
        return true;
    case ImportRun::Similar:
        expand(&similar, number);
        return false;
    case ImportRun::Failed:
        break;
    }
    finish(false);
    return false;
}

void TextImportDialog::acceptData()
{
    // Clears similarShown first, so that the next step treats its record as a new one.
    shrink();
    if (importRun->hasPending() && !importRun->writePending())
        finish(false);
    showImport(nullptr, nullptr);
}

void TextImportDialog::rejectData()
{
    // The neglected record is settled before shrink, because shrink clears the flag that tells the
    // two cases apart. shrink in turn has to come before nextRecord, since takeRecord would take a
    // set similarShown as consent to write.
    if (finished)
        return;
    // Neglected beside its similar record, it is left out as a duplicate.
    if (similarShown)
        importRun->neglectSimilar();
    else
        importRun->dropPending();
    shrink();
    nextRecord();
}

void TextImportDialog::abortImport()
{
    // The run is told before finish, which still calls finishWrites and then closes the dialog as
    // rejected.
    importRun->abort();
    finish(false);
}

void TextImportDialog::reject()
{
    // Escape and the close box abort like the Abort button.
    abortImport();
}

// Without a record or a view only the counts are refreshed, which is what the calls with two null
// pointers are for.
void TextImportDialog::showImport(const tagDataItems* record, QTextEdit* view)
{
    if (record && view)
        view->setHtml(recordText(record));
    showCounts();
}

void TextImportDialog::showCounts()
{
    readNumberEdit->setText(QString::number(importRun->readCount()));
    writtenNumberEdit->setText(QString::number(importRun->writtenCount()));
    // With 3 such records, the first being the 120th read, the label names record 120 and "3 so
    // far". It is never hidden again during the run.
    const int missing = importRun->indexFullCount();
    if (missing == 0)
        return;
    indexFullLabel->setText(tr("<b>The index is full</b>: from record %1 on, records are stored "
                               "without all their index entries (%2 so far).")
                                .arg(importRun->firstIndexFullRead())
                                .arg(missing));
    indexFullLabel->show();
}

void TextImportDialog::expand(const tagDataItems* similarRecord, int logicalNumber)
{
    verifyLabel->setText(QStringLiteral("<b>The record %1 is similar to the imported record!</b>")
                             .arg(logicalNumber));
    verifyLabel->show();
    verifyEdit->show();
    // The user compares against the record that waits, not the last one drawn.
    showUnshown();
    showImport(similarRecord, verifyEdit);
    similarShown = true;
    // In reading one by one both buttons are visible from the start.
    if (importRun->method() != ImportRun::OneByOne) {
        okButton->show();
        cancelButton->show();
    }
}

void TextImportDialog::shrink()
{
    // Does nothing when no similar record is shown, so acceptData and rejectData may call it in
    // every case.
    if (!similarShown)
        return;
    similarShown = false;
    verifyLabel->hide();
    verifyEdit->hide();
}
