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

// One command found: a menu entry, the choice taken in its first dialog (a choice of its
// first group, or one of its other buttons), a file it wrote.
struct Command {
    int entry = 0;
    QString entryText;
    int variant = 0;
    int button = -1;
    QString written;
    QByteArray bytes;
    QString run;
};

enum TargetKind { Pipe, Device, OpenSetName };

QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool isToolkitDialog(QDialog* dialog)
{
    return qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog)
        || qobject_cast<QInputDialog*>(dialog)
        || QString::fromLatin1(dialog->metaObject()->className()).startsWith(QLatin1String("Q"));
}

// The buttons of a dialog that do something of their own: not OK, Cancel, Help or Close.
QList<QPushButton*> otherButtons(QDialog* dialog)
{
    QList<QPushButton*> found;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        const QString text = plainText(button->text());
        if (!button->isEnabled() || button->isDefault() || text == QLatin1String("OK")
            || text == QLatin1String("Cancel") || text == QLatin1String("Help")
            || text == QLatin1String("Close") || text.isEmpty())
            continue;
        found << button;
    }
    return found;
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
    WalkRun(const QString& folder, bool consent, int variant, int button)
        : DialogWatcher(2)
        , folder(folder)
        , consent(consent)
        , variant(variant)
        , button(button)
    {
    }

    QString folder;
    bool consent;
    int variant;
    int button;
    int variants = 0;
    int buttons = 0;
    bool variantTaken = false;
    bool buttonTaken = false;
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
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        FileChooser::setHandler([this](const FileChooser::Request& request) {
            if (request.mode != FileChooser::SaveFile)
                return QStringList();
            return QStringList { folder + QLatin1Char('/') + QLatin1String(answered) };
        });
        PrintChooser::setHandler([this](QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(
                folder + QLatin1Char('/') + QLatin1String(answered) + QStringLiteral(".pdf"));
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
            const QList<QTreeWidgetItem*> items
                = chooser->treeWidget->findItems(QStringLiteral("paper.txt"), Qt::MatchExactly, 0);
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
        if (!buttonTaken) {
            buttonTaken = true;
            const QList<QPushButton*> others = otherButtons(dialog);
            buttons = int(others.size());
            if (button >= 0 && button < others.size()) {
                // What the button does is the command; the dialog then goes as cancelled.
                QPointer<QDialog> kept(dialog);
                others.at(button)->click();
                if (!kept.isNull() && kept->result() != QDialog::Accepted)
                    kept->reject();
                return kept.isNull() ? int(QDialog::Rejected) : kept->result();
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
    // Whether a message that asks nothing (a refusal, a failure) named it.
    bool refused(const QString& words) const
    {
        for (const Messages::Request& request : asked) {
            if (request.kind != Messages::Question && request.text.contains(words))
                return true;
        }
        return false;
    }

protected:
    // A dialog a command runs itself (not through the runner) is worked the same way.
    void check(QPointer<QDialog> shown) override
    {
        // A progress window goes by itself; another of the toolkit's is cancelled.
        if (qobject_cast<QProgressDialog*>(shown.data()))
            return;
        if (isToolkitDialog(shown.data())) {
            shown->reject();
            return;
        }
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
    // Each run has settings of its own: what one run stores (a folder, a code) is no
    // default of the next.
    Settings::setInitialDir(run + QStringLiteral("/.vorn"), run);
    QDir().mkpath(run + QStringLiteral("/.vorn"));
    QString path = createListedDataFile(run + QStringLiteral("/walk.ref"), 3);
    if (path.isEmpty() || !TestSupport::writeAll(run + QStringLiteral("/paper.txt"), "See #1.\n"))
        return nullptr;
    // Every chooser starts in the run's folder.
    Settings settings;
    for (const char* group : { "export", "makeRef" })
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
    if (entry >= entries.size() || entries.at(entry).isNull() || entries.at(entry)->text() != text)
        return false;
    // Its menus open first, as a user reaches it: each sets its commands' states.
    openMenusOf(entries.at(entry));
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
    // Each choice of the first dialog's first group, then each of its other buttons.
    for (int entry = 0; entry < entryTexts.size(); ++entry) {
        int variants = 1;
        int buttons = 0;
        for (int step = 0; step < variants + buttons; ++step) {
            const int variant = step < variants ? step : 0;
            const int button = step < variants ? -1 : step - variants;
            const QString run = root.filePath(QStringLiteral("find-%1").arg(++runs));
            auto window = prepare(run);
            QVERIFY(window);
            const QStringList before = filesBelow(run);
            WalkRun walk(run, false, variant, button);
            walk.install();
            QVERIFY2(
                trigger(*window, entry, entryTexts.at(entry)), qPrintable(entryTexts.at(entry)));
            if (step == 0) {
                variants = qMax(1, walk.variants);
                buttons = walk.buttons;
            }
            window.reset();
            for (const QString& file : filesBelow(run)) {
                if (before.contains(file) || file.startsWith(QLatin1String("walk/"))
                    || file.startsWith(QLatin1String(".vorn/")))
                    continue;
                found.append({ entry, entryTexts.at(entry), variant, button, file,
                    TestSupport::readAll(run + QLatin1Char('/') + file), run });
            }
        }
    }
    const auto nameOf = [](const Command& command) {
        return QStringLiteral("%1 [%2%3] -> %4")
            .arg(plainText(command.entryText))
            .arg(command.variant)
            .arg(command.button >= 0 ? QStringLiteral(" button %1").arg(command.button) : QString())
            .arg(command.written);
    };
    QStringList names;
    for (const Command& command : found)
        names << nameOf(command);
    qInfo().noquote() << "Commands that write a chosen file:\n "
            + names.join(QStringLiteral("\n "));
    // The walk reaches the exports (transfer text, lists and plug-ins), the index listing,
    // printing to a file, partial files and the reference-list maker's result.
    for (const char* expected : { "Export... [0] -> out.txt", "Export... [1] -> out.txt",
             "Export... [2] -> out.bib", "List up indexes... [0] -> out", "Print... [0] -> out.pdf",
             "Save as partial file... [0] -> out.prt", "Make references... [0] -> paper2.txt",
             "Make references... [0 button 2] -> out.fmt" }) {
        bool seen = false;
        for (const QString& name : names)
            seen = seen || name.startsWith(QLatin1String(expected));
        QVERIFY2(seen,
            qPrintable(QLatin1String(expected) + QStringLiteral(" not found in\n ")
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
            WalkRun walk(run, true, command.variant, command.button);
            walk.install();
            QVERIFY(trigger(*window, command.entry, command.entryText));
            // The set is looked at while it is open: closing it writes its own state.
            const bool setKept = TestSupport::readAll(set) == setBefore && inodeOf(set) == setInode
                && inodeOf(target) == setInode;
            window.reset();
            const QString row = nameOf(command)
                + QStringLiteral(" as %1: ")
                      .arg(kind == Pipe        ? "a named pipe"
                              : kind == Device ? "a character device"
                                               : "a name of the open data file");
            if (kind == Pipe) {
                const bool refused = walk.refused(QStringLiteral("named pipe"));
                if (!refused) {
                    const QByteArray got = reader->received();
                    // What names the run's folder (the index listing's header) names this one.
                    QByteArray expected = command.bytes;
                    expected.replace(QFile::encodeName(command.run), QFile::encodeName(run));
                    const bool pdf = command.bytes.startsWith("%PDF");
                    const bool whole = pdf
                        ? got.startsWith("%PDF") && got.trimmed().endsWith("%%EOF")
                            && qAbs(got.size() - command.bytes.size()) < command.bytes.size() / 10
                        : got == expected;
                    if (!whole || !walk.troubles().isEmpty())
                        wrong << row
                                + QStringLiteral("the reader got %1 of %2 bytes; told: %3")
                                      .arg(got.size())
                                      .arg(command.bytes.size())
                                      .arg(walk.everything());
                }
                reader.reset();
                if (!TestSupport::isPipe(target))
                    wrong << row + QStringLiteral("the pipe was replaced");
            } else if (kind == Device) {
                const bool refused = walk.refused(QStringLiteral("character device"));
                if (!refused && !walk.troubles().isEmpty())
                    wrong << row + QStringLiteral("failed without naming it: ") + walk.everything();
                if (!QFileInfo(target).isSymLink() || !isCharacterDevice(target))
                    wrong << row + QStringLiteral("the device was replaced");
            } else {
                if (!walk.refused(QStringLiteral("open data file"))
                    && !walk.refused(QStringLiteral("open for writing")))
                    wrong << row + QStringLiteral("not refused: ") + walk.everything();
                if (!setKept)
                    wrong << row + QStringLiteral("the data file was replaced");
            }
        }
    }
    for (const QString& line : wrong)
        qWarning().noquote() << line;
    QVERIFY2(
        wrong.isEmpty(), qPrintable(QStringLiteral("%1 targets went wrong").arg(wrong.size())));
}

VORN_TEST_MAIN(tst_OutputTargetWalk)
#include "tst_outputtargetwalk.moc"
