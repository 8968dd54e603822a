#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "getreadfiledialog.h"
#include "getwritefiledialog.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "settings.h"
#include "specialfiles.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Every command that writes a file the user chose, found as a user finds it: each menu entry
// is run with the dialogs it opens answered as offered (a clipboard switch turned off, each
// choice of the first dialog's first group in turn), and the files a run makes are the
// files it writes. Each such file is then made a named pipe with a reader, a character
// device and a second name of the open data file, and the command is run again: the reader
// gets the whole output, or the command refuses naming what the target is; nothing is
// replaced.
namespace
{
const char* const answered = "out";

// One command found: a menu entry, the choice taken in its first dialog, a file it wrote.
struct Command {
    int entry = 0;
    QString entryText;
    int variant = 0;
    QString written;
    QByteArray bytes;
};

enum TargetKind { Pipe, Device, OpenSetName };

QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool isToolkitDialog(QDialog* dialog)
{
    return qobject_cast<QMessageBox*>(dialog) || qobject_cast<QProgressDialog*>(dialog)
        || qobject_cast<QFileDialog*>(dialog) || qobject_cast<QInputDialog*>(dialog)
        || QString::fromLatin1(dialog->metaObject()->className()).startsWith(QLatin1String("Q"));
}

QPushButton* acceptButton(QDialog* dialog)
{
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->isDefault() && button->isEnabled())
            return button;
    }
    for (QPushButton* button : buttons) {
        if (plainText(button->text()) == QLatin1String("OK") && button->isEnabled())
            return button;
    }
    return nullptr;
}

// The radio buttons of the first group box that holds two or more.
QList<QRadioButton*> firstChoices(QDialog* dialog)
{
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
        const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>();
        if (radios.size() >= 2)
            return radios;
    }
    return {};
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool isCharacterDevice(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

ino_t inodeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// One run of one menu entry in a folder of its own, with a fresh window on a fresh set.
class WalkRun : public DialogWatcher
{
public:
    WalkRun(const QString& folder, bool consent, int variant)
        : DialogWatcher(2)
        , folder(folder)
        , consent(consent)
        , variant(variant)
    {
    }

    QString folder;
    bool consent;
    int variant;
    int variants = 0;
    bool variantTaken = false;
    QList<Messages::Request> asked;
    QStringList dialogs;

    void install()
    {
        Messages::setHandler([this](const Messages::Request& request) {
            asked << request;
            if (request.kind != Messages::Question && request.kind != Messages::Critical)
                return QMessageBox::Ok;
            if (!consent)
                return request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No
                                                                   : QMessageBox::Cancel;
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes
                                                                : QMessageBox::Ok;
        });
        FileChooser::setHandler([this](const FileChooser::Request& request) {
            if (request.mode != FileChooser::SaveFile)
                return QStringList();
            return QStringList { folder + QLatin1Char('/') + QLatin1String(answered) };
        });
        PrintChooser::setHandler([this](QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(folder + QLatin1Char('/') + QLatin1String(answered)
                + QStringLiteral(".pdf"));
            return true;
        });
        DialogRunner::setRunner([this](QDialog& dialog) { return work(&dialog); });
    }

    // Works a dialog as a user who takes what it offers would, and returns its result.
    int work(QDialog* dialog)
    {
        dialogs << QString::fromLatin1(dialog->metaObject()->className());
        if (auto* chooser = qobject_cast<GetWriteFileDialog*>(dialog)) {
            chooser->fileNameEdit->setText(QLatin1String(answered));
            chooser->activated();
            if (chooser->result() != QDialog::Accepted)
                chooser->reject();
            return chooser->result();
        }
        if (auto* chooser = qobject_cast<GetReadFileDialog*>(dialog)) {
            const QList<QTreeWidgetItem*> items = chooser->treeWidget->findItems(
                QStringLiteral("paper.txt"), Qt::MatchExactly, 0);
            if (items.size() != 1) {
                chooser->reject();
                return QDialog::Rejected;
            }
            chooser->treeWidget->setCurrentItem(items.at(0));
            chooser->activated();
            return chooser->result();
        }
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (plainText(box->text()).contains(QLatin1String("clipboard"), Qt::CaseInsensitive))
                box->setChecked(false);
        }
        if (!variantTaken) {
            const QList<QRadioButton*> choices = firstChoices(dialog);
            if (!choices.isEmpty()) {
                variantTaken = true;
                variants = int(choices.size());
                if (variant < choices.size())
                    choices.at(variant)->setChecked(true);
            }
        }
        QPushButton* ok = acceptButton(dialog);
        if (ok == nullptr) {
            dialog->reject();
            return QDialog::Rejected;
        }
        ok->click();
        return dialog->result();
    }

    // The texts of the warnings and failures the run showed.
    QStringList troubles() const
    {
        QStringList texts;
        for (const Messages::Request& request : asked) {
            if (request.kind == Messages::Warning || request.kind == Messages::Critical)
                texts << request.text;
        }
        return texts;
    }
    QString everything() const
    {
        QStringList texts;
        for (const Messages::Request& request : asked)
            texts << request.text;
        return texts.join(QStringLiteral(" | "));
    }
    bool told(const QString& words) const
    {
        for (const Messages::Request& request : asked) {
            if (request.text.contains(words))
                return true;
        }
        return false;
    }

protected:
    // A dialog a command runs itself (not through the runner) is worked the same way.
    void check(QPointer<QDialog> shown) override
    {
        if (isToolkitDialog(shown.data()))
            return;
        work(shown.data());
        if (!shown.isNull() && shown->isVisible())
            shown->reject();
    }
};
} // namespace

class tst_OutputTargetWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyChosenFileTakesEveryTarget();

private:
    // A new folder with the set "walk.ref" of three records, all selected, a manuscript
    // citing the first, and a window on the set.
    std::unique_ptr<MainWindow> prepare(const QString& run);
    // Triggers the menu entry of that number; false when it is no longer that entry.
    static bool trigger(MainWindow& window, int entry, const QString& text);

    QTemporaryDir root;
    int runs = 0;
};

void tst_OutputTargetWalk::initTestCase()
{
    QVERIFY(root.isValid());
    Settings::setInitialDir(root.filePath(".vorn"), root.path());
    QDir().mkpath(root.filePath(".vorn"));
    installWalkSeams();
}

void tst_OutputTargetWalk::cleanupTestCase()
{
    DialogRunner::setRunner(nullptr);
    removeWalkSeams();
}

std::unique_ptr<MainWindow> tst_OutputTargetWalk::prepare(const QString& run)
{
    QDir().mkpath(run);
    QString path = createListedDataFile(run + QStringLiteral("/walk.ref"), 3);
    if (path.isEmpty() || !TestSupport::writeAll(run + QStringLiteral("/paper.txt"), "See #1.\n"))
        return nullptr;
    // Every chooser starts in the run's folder.
    Settings settings;
    for (const char* group : { "export", "makeRef", "format" })
        settings.write(QLatin1String(group), QStringLiteral("directory"), run);
    settings.sync();
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    DataModel* model = window->recordModel();
    for (int row = 1; row <= model->recordNumber(); ++row)
        model->select(row);
    return window;
}

bool tst_OutputTargetWalk::trigger(MainWindow& window, int entry, const QString& text)
{
    const QList<QPointer<QAction>> entries = dialogEntries(window.menuBar());
    if (entry >= entries.size() || entries.at(entry).isNull()
        || entries.at(entry)->text() != text)
        return false;
    if (entries.at(entry)->isEnabled())
        entries.at(entry)->trigger();
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            top->close();
    }
    return true;
}

void tst_OutputTargetWalk::everyChosenFileTakesEveryTarget()
{
    // What the menus offer, and what each entry writes into a new file.
    QList<Command> found;
    QStringList entryTexts;
    {
        auto window = prepare(root.filePath(QStringLiteral("menus")));
        QVERIFY(window);
        for (const QPointer<QAction>& entry : dialogEntries(window->menuBar()))
            entryTexts << entry->text();
    }
    for (int entry = 0; entry < entryTexts.size(); ++entry) {
        for (int variant = 0, variants = 1; variant < variants; ++variant) {
            const QString run = root.filePath(QStringLiteral("find-%1").arg(++runs));
            auto window = prepare(run);
            QVERIFY(window);
            const QStringList before = filesBelow(run);
            WalkRun walk(run, false, variant);
            walk.install();
            QVERIFY2(trigger(*window, entry, entryTexts.at(entry)), qPrintable(entryTexts.at(entry)));
            variants = qMax(1, walk.variants);
            window.reset();
            for (const QString& file : filesBelow(run)) {
                if (before.contains(file) || file.startsWith(QLatin1String("walk/")))
                    continue;
                found.append({ entry, entryTexts.at(entry), variant, file,
                    TestSupport::readAll(run + QLatin1Char('/') + file) });
            }
        }
    }
    QStringList names;
    for (const Command& command : found)
        names << QStringLiteral("%1 [%2] -> %3")
                     .arg(plainText(command.entryText))
                     .arg(command.variant)
                     .arg(command.written);
    qInfo().noquote() << "Commands that write a chosen file:\n " + names.join(QStringLiteral("\n "));
    // The walk reaches the exports (transfer text, lists and plug-ins), the index listing,
    // printing to a file, partial files and the reference-list maker's result.
    for (const char* expected : { "Export data... [0] -> out.txt", "Export data... [1] -> out",
             "List up indexes... [0] -> out", "Print... [0] -> out.pdf",
             "Make up references... [0] -> paper2.txt" }) {
        bool seen = false;
        for (const QString& name : names)
            seen = seen || name.startsWith(QLatin1String(expected));
        QVERIFY2(seen, qPrintable(QLatin1String(expected) + QStringLiteral(" not found in\n ")
                     + names.join(QStringLiteral("\n "))));
    }

    QStringList wrong;
    for (const Command& command : found) {
        for (const TargetKind kind : { Pipe, Device, OpenSetName }) {
            const QString run = root.filePath(QStringLiteral("target-%1").arg(++runs));
            auto window = prepare(run);
            QVERIFY(window);
            const QString target = run + QLatin1Char('/') + command.written;
            const QString set = run + QStringLiteral("/walk.ref");
            const QByteArray setBefore = TestSupport::readAll(set);
            const ino_t setInode = inodeOf(set);
            std::unique_ptr<TestSupport::PipeReader> reader;
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (kind == Pipe) {
                QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
                reader = std::make_unique<TestSupport::PipeReader>(target);
                QVERIFY(reader->isOpen());
            } else if (kind == Device) {
                QVERIFY(QFile::link(QStringLiteral("/dev/null"), target));
            } else {
                QCOMPARE(::link(QFile::encodeName(set).constData(),
                             QFile::encodeName(target).constData()),
                    0);
            }
            WalkRun walk(run, true, command.variant);
            walk.install();
            QVERIFY(trigger(*window, command.entry, command.entryText));
            window.reset();
            const QString row = QStringLiteral("%1 [%2] -> %3 as %4: ")
                                    .arg(plainText(command.entryText))
                                    .arg(command.variant)
                                    .arg(command.written)
                                    .arg(kind == Pipe ? "a named pipe"
                                            : kind == Device ? "a character device"
                                                             : "a name of the open data file");
            if (kind == Pipe) {
                const bool refused = walk.told(QStringLiteral("named pipe"))
                    && !walk.troubles().isEmpty();
                if (!refused) {
                    const QByteArray got = reader->received();
                    const bool pdf = command.bytes.startsWith("%PDF");
                    const bool whole = pdf
                        ? got.startsWith("%PDF") && got.trimmed().endsWith("%%EOF")
                            && qAbs(got.size() - command.bytes.size()) < command.bytes.size() / 10
                        : got == command.bytes;
                    if (!whole || !walk.troubles().isEmpty())
                        wrong << row + QStringLiteral("the reader got %1 of %2 bytes; told: %3")
                                           .arg(got.size())
                                           .arg(command.bytes.size())
                                           .arg(walk.everything());
                }
                reader.reset();
                if (!TestSupport::isPipe(target))
                    wrong << row + QStringLiteral("the pipe was replaced");
            } else if (kind == Device) {
                const bool refused = walk.told(QStringLiteral("character device"))
                    && !walk.troubles().isEmpty();
                if (!refused && !walk.troubles().isEmpty())
                    wrong << row + QStringLiteral("failed without naming it: ") + walk.everything();
                if (!QFileInfo(target).isSymLink() || !isCharacterDevice(target))
                    wrong << row + QStringLiteral("the device was replaced");
            } else {
                if (!walk.told(QStringLiteral("open data file")))
                    wrong << row + QStringLiteral("not refused: ") + walk.everything();
                if (TestSupport::readAll(set) != setBefore || inodeOf(set) != setInode
                    || inodeOf(target) != setInode)
                    wrong << row + QStringLiteral("the data file was replaced");
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

VORN_TEST_MAIN(tst_OutputTargetWalk)
#include "tst_outputtargetwalk.moc"
