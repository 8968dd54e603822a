#include "datafilefixture.h"
#include "initext.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "recordview.h"
#include "savefilecommit.h"
#include "settings.h"
#include "settingsfile.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

// Two programs on one home, walked over every window that saves: program A opens a dialog
// (every entry of the main window's and the record editor's menus), another program then
// changes every value the dialog read, and A presses OK, having changed nothing or one
// value. No value the other program stored is lost without A's user being told.
class tst_SettingsWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void menuDialogsKeepWhatTheyCannotShow_data();
    void menuDialogsKeepWhatTheyCannotShow();
    void menuDialogs_data();
    void menuDialogs();
    void mainWindowClose();
    void twoWindowsOfThisProgramClose();
    // Last: what each dialog read at any opening of the walks above is known.
    void menuDialogsReadAtEveryOpening_data();
    void menuDialogsReadAtEveryOpening();

private:
    void openShownRecord(MainWindow& window, const QString& name);
    void addEntryRows();
    QAction* rowEntry(MainWindow& window);

    QTemporaryDir folder;
};

namespace
{
QList<Settings::SaveNote> notes;

// The keys each dialog read at any opening in this run.
QHash<QString, QSet<QString>> everRead;

QString iniPath()
{
    return Settings::programFilePath();
}

// Paths and folders another program would change only to ones that exist.
bool walkable(const QString& key)
{
    static const QRegularExpression named(QStringLiteral("file|folder|dir|path|platform|font"),
        QRegularExpression::CaseInsensitiveOption);
    return !key.contains(named);
}

// Another value of the same kind: a number one more, a switch the other way, a text with a
// letter more.
QString otherValue(const QString& string)
{
    if (string == QLatin1String("true"))
        return QStringLiteral("false");
    if (string == QLatin1String("false"))
        return QStringLiteral("true");
    bool number = false;
    const int n = string.toInt(&number);
    if (number)
        return QString::number(n + 1);
    return string + QLatin1Char('B');
}

// The same for a stored value, a list's first place for a list. Empty for a value of no
// such kind.
QByteArray otherText(const QByteArray& text)
{
    const QVariant value = IniText::textValue(text);
    if (value.typeId() == QMetaType::QStringList) {
        QStringList list = value.toStringList();
        if (list.isEmpty())
            return QByteArray();
        list[0] = otherValue(list.at(0));
        return IniText::valueText(list);
    }
    if (value.typeId() != QMetaType::QString)
        return QByteArray();
    return IniText::valueText(otherValue(value.toString()));
}

QByteArray textIn(const IniText& ini, const QString& key)
{
    return ini.contains(key) ? IniText::valueText(ini.value(key)) : QByteArray("(none)");
}

// Who changes the values meanwhile: another program, or another window of this one.
enum class Other { Program, Window };

// Another window of this program: its reads and writes are its own.
const quintptr otherWindow = quintptr(&notes);

// The other program: changes the values read and writes the file anew, as a save does; or
// another window of this program, which saves them through the settings file.
QMap<QString, QByteArray> otherProgramChanges(
    const QMap<QString, QByteArray>& read, Other other = Other::Program)
{
    IniText ini = IniText::parse(TestSupport::readAll(iniPath()));
    QMap<QString, QByteArray> changed;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!walkable(it.key()))
            continue;
        const QByteArray now = ini.contains(it.key()) ? textIn(ini, it.key()) : it.value();
        const QByteArray changedText = otherText(now);
        if (changedText.isEmpty())
            continue;
        ini.setValue(it.key(), IniText::textValue(changedText));
        changed.insert(it.key(), changedText);
    }
    if (other == Other::Window) {
        const SettingsFile::ReaderScope reader({ otherWindow });
        Settings settings;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            settings.setValue(it.key(), IniText::textValue(it.value()));
        return settings.save() ? changed : QMap<QString, QByteArray>();
    }
    QSaveFile file(iniPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.toBytes()) < 0
        || !commitSaveFile(file, nullptr))
        return {};
    return changed;
}

// A change a user makes in a dialog: the first switch turned, or the first number or text
// field changed.
bool changeOneValue(QDialog* dialog)
{
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(dialog) || !widget->isEnabled())
            continue;
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->click();
            return true;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            spin->setValue(spin->value() == spin->maximum() ? spin->value() - 1 : spin->value() + 1);
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // The text of a box (a font name box) is a pick in that box, not another value.
            if (edit->isReadOnly() || edit->text().isEmpty() || edit->validator() != nullptr
                || qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr)
                continue;
            edit->setText(edit->text() + QLatin1Char('A'));
            return true;
        }
    }
    return false;
}

QPushButton* okButton(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        const QString text = button->text().remove(QLatin1Char('&')).trimmed();
        if (button->isVisibleTo(dialog) && button->isEnabled()
            && text.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            return button;
    }
    return nullptr;
}

// What one dialog's walk found.
struct Row {
    QString dialog;
    QMap<QString, QByteArray> changed;
    bool pressedOk = false;
    bool changedHere = false;
};

// For each dialog an entry opens: the other program changes what it read, then OK.
class SettingsWalker : public DialogWatcher
{
public:
    SettingsWalker(bool changeHere, Other other)
        : DialogWatcher(2)
        , changeHere(changeHere)
        , other(other)
    {
    }

    quint64 mark = 0;
    bool busy = false;
    QList<Row> rows;

protected:
    void check(QPointer<QDialog> shown) override
    {
        // A dialog the first one opens (a question, a chooser, the next step) is answered
        // No: the row is the first dialog's.
        if (busy || !rows.isEmpty()) {
            shown->reject();
            return;
        }
        busy = true;
        Row row;
        row.dialog = QString::fromLatin1(shown->metaObject()->className());
        const QMap<QString, QByteArray> read = SettingsFile::readSince(iniPath(), mark);
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            everRead[row.dialog].insert(it.key());
        row.changed = otherProgramChanges(read, other);
        if (changeHere)
            row.changedHere = changeOneValue(shown.data());
        if (QPushButton* ok = okButton(shown.data())) {
            row.pressedOk = true;
            ok->click();
        }
        if (!shown.isNull() && shown->isVisible())
            shown->reject();
        rows << row;
        busy = false;
    }

private:
    bool changeHere;
    Other other;
};

// The values the other program stored that are gone, though nobody was told.
QStringList silentlyLost(const Row& row)
{
    const IniText ini = IniText::parse(TestSupport::readAll(iniPath()));
    QStringList told;
    for (const Settings::SaveNote& note : std::as_const(notes)) {
        if (note.kind == Settings::SaveNote::Overlaid)
            told << note.overlaid;
    }
    QStringList lost;
    for (auto it = row.changed.cbegin(); it != row.changed.cend(); ++it) {
        const QByteArray now = textIn(ini, it.key());
        if (now == it.value())
            continue;
        // In a list the other program changed the first place only: the others are each
        // program's own values.
        const QVariant theirs = IniText::textValue(it.value());
        if (theirs.typeId() == QMetaType::QStringList && ini.contains(it.key())
            && ini.value(it.key()).toStringList().value(0) == theirs.toStringList().value(0))
            continue;
        const QString prefix = it.key() + QLatin1Char(':');
        const bool named = std::any_of(
            told.cbegin(), told.cend(), [&](const QString& line) { return line.startsWith(prefix); });
        if (!named)
            lost << QStringLiteral("%1: %2 went from \"%3\" to \"%4\" untold")
                        .arg(row.dialog, it.key(), QString::fromUtf8(it.value()),
                            QString::fromUtf8(now));
    }
    if (!lost.isEmpty())
        lost << QStringLiteral("told: ") + told.join(QLatin1String(" | "));
    return lost;
}

QList<QPointer<QAction>> menuEntries(QMenuBar* bar, bool dialogsOnly)
{
    QList<QPointer<QAction>> entries;
    for (const QPointer<QAction>& entry : dialogEntries(bar)) {
        if (dialogsOnly && !entry->text().endsWith(QLatin1String("...")))
            continue;
        entries << entry;
    }
    return entries;
}

QMenuBar* rowBar(MainWindow& window, bool editor)
{
    return editor ? window.recordEditor()->findChild<QMenuBar*>() : window.menuBar();
}

QString entryName(QAction* entry)
{
    QString text = entry->text();
    return text.remove(QLatin1Char('&'));
}

// Runs one entry with the walker: the values read since it began are the dialog's.
QStringList walkEntry(QAction* entry, bool changeHere, Other other, QWidget* keep)
{
    const auto forget = qScopeGuard([] { SettingsFile::forgetReader(otherWindow); });
    SettingsWalker walker(changeHere, other);
    notes.clear();
    walker.mark = SettingsFile::readCount();
    entry->trigger();
    // A dialog shown without waiting is walked a few turns later.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != keep && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            top->close();
    }
    QStringList lost;
    for (const Row& row : std::as_const(walker.rows)) {
        lost << silentlyLost(row);
        if (row.changed.isEmpty())
            qInfo("%s: reads no value another program could change", qPrintable(row.dialog));
    }
    return lost;
}

// A family no machine has: a box shows it through a stand-in.
const QString absentFamily = QStringLiteral("Vorn Absent Family Qx");
// A code no item or choice box offers.
const QString absentCode = QStringLiteral("97");

// What one opening of a dialog did: the keys it read and what its choice boxes showed.
struct Opening {
    bool shown = false;
    QString dialog;
    QMap<QString, QByteArray> read;
    QStringList boxes;
    bool fontBox = false;
};

QStringList choiceBoxes(QDialog* dialog)
{
    QStringList shown;
    for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
        if (box->isVisibleTo(dialog))
            shown << box->objectName() + QLatin1String(": ") + box->currentText();
    }
    return shown;
}

// Hands the first dialog an entry opens to act; every other is answered No.
class OnceWatcher : public DialogWatcher
{
public:
    explicit OnceWatcher(std::function<void(QDialog*)> act)
        : DialogWatcher(2)
        , act(std::move(act))
    {
    }

protected:
    void check(QPointer<QDialog> shown) override
    {
        if (busy || done) {
            shown->reject();
            return;
        }
        busy = done = true;
        act(shown.data());
        if (!shown.isNull() && shown->isVisible())
            shown->reject();
        busy = false;
    }

private:
    std::function<void(QDialog*)> act;
    bool busy = false;
    bool done = false;
};

// Opens entry once; act sees the dialog after what it read at its opening is noted.
Opening openOnce(QAction* entry, QWidget* keep, const std::function<void(QDialog*)>& act = nullptr)
{
    Opening opening;
    const quint64 mark = SettingsFile::readCount();
    {
        OnceWatcher watcher([&](QDialog* dialog) {
            opening.shown = true;
            opening.dialog = QString::fromLatin1(dialog->metaObject()->className());
            opening.read = SettingsFile::readSince(iniPath(), mark);
            for (auto it = opening.read.cbegin(); it != opening.read.cend(); ++it)
                everRead[opening.dialog].insert(it.key());
            opening.boxes = choiceBoxes(dialog);
            opening.fontBox = !dialog->findChildren<QFontComboBox*>().isEmpty();
            if (act)
                act(dialog);
        });
        entry->trigger();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != keep && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            top->close();
    }
    return opening;
}

// Changes one value as a user would and presses OK; whether OK was there.
bool changeOneAndConfirm(QDialog* dialog)
{
    changeOneValue(dialog);
    QPushButton* ok = okButton(dialog);
    if (ok == nullptr)
        return false;
    ok->click();
    return true;
}

// The family a stored font value names: a font, or a font's text ("Arial,14,...").
QString familyOf(const QByteArray& text)
{
    const QVariant value = IniText::textValue(text);
    if (value.typeId() == QMetaType::QFont)
        return value.value<QFont>().family();
    return value.toString().section(QLatin1Char(','), 0, 0);
}

// The same value naming family; empty for a value that names no font.
QByteArray withFamily(const QString& key, const QByteArray& text, const QString& family)
{
    if (!key.contains(QLatin1String("font"), Qt::CaseInsensitive))
        return QByteArray();
    const QVariant value = IniText::textValue(text);
    if (value.typeId() == QMetaType::QFont) {
        QFont font = value.value<QFont>();
        font.setFamily(family);
        return IniText::valueText(QVariant(font));
    }
    if (value.typeId() != QMetaType::QString)
        return QByteArray();
    const QString string = value.toString();
    bool number = false;
    string.toInt(&number);
    if (number)
        return QByteArray();
    const int comma = string.indexOf(QLatin1Char(','));
    return IniText::valueText(comma < 0 ? family : family + string.mid(comma));
}

// The same value with the absent code: a number, or a list's first place. Empty for others.
QByteArray withAbsentCode(const QByteArray& text)
{
    const QVariant value = IniText::textValue(text);
    bool number = false;
    if (value.typeId() == QMetaType::QStringList) {
        QStringList list = value.toStringList();
        if (list.isEmpty())
            return QByteArray();
        list.first().trimmed().toInt(&number);
        if (!number)
            return QByteArray();
        list[0] = absentCode;
        return IniText::valueText(list);
    }
    if (value.typeId() != QMetaType::QString)
        return QByteArray();
    value.toString().toInt(&number);
    return number ? IniText::valueText(absentCode) : QByteArray();
}

bool holdsAbsentCode(const QByteArray& text)
{
    const QVariant value = IniText::textValue(text);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().value(0).trimmed() == absentCode;
    return value.toString() == absentCode;
}

// The file as another program leaves it: bytes, or none.
void putFile(const QByteArray& bytes, bool exists)
{
    if (!exists) {
        QFile::remove(iniPath());
        return;
    }
    QSaveFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) == bytes.size());
    QVERIFY(commitSaveFile(file, nullptr));
}

void putFile(const IniText& ini)
{
    putFile(ini.toBytes(), true);
}
} // namespace

void tst_SettingsWalk::openShownRecord(MainWindow& window, const QString& name)
{
    // Each row its own data file: what a row's commands did to one stays there.
    static int made = 0;
    QString path = createListedDataFile(
        folder.filePath(QStringLiteral("%1-%2").arg(++made).arg(name)), 3);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window whose menu a user picks is the active one.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.rowActivated(window.recordModel()->index(0, 1));
}

void tst_SettingsWalk::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    installWalkSeams();
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) { notes << note; });
}

void tst_SettingsWalk::cleanupTestCase()
{
    Settings::setSaveNoteHandler(nullptr);
    removeWalkSeams();
}

void tst_SettingsWalk::init()
{
    notes.clear();
}

// The rows are the entries of the main window's menus and the record editor's, found in a
// window as the program builds it.
void tst_SettingsWalk::menuDialogs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("changeHere");
    QTest::addColumn<bool>("byWindow");
    MainWindow window(0, false, true);
    openShownRecord(window, QStringLiteral("rows.ref"));
    for (const bool editor : { false, true }) {
        QMenuBar* bar = rowBar(window, editor);
        QVERIFY(bar != nullptr);
        const char* where = editor ? "record editor" : "main window";
        for (const QPointer<QAction>& entry : menuEntries(bar, editor)) {
            const QString name = entryName(entry);
            QTest::addRow("%s: %s, nothing changed here", where, qPrintable(name))
                << name << editor << false << false;
            QTest::addRow("%s: %s, one value changed here", where, qPrintable(name))
                << name << editor << true << false;
            QTest::addRow("%s: %s, another window in this program", where, qPrintable(name))
                << name << editor << true << true;
        }
    }
}

void tst_SettingsWalk::menuDialogs()
{
    QFETCH(QString, entry);
    QFETCH(bool, editor);
    QFETCH(bool, changeHere);
    QFETCH(bool, byWindow);
    MainWindow window(0, false, true);
    openShownRecord(window, QStringLiteral("walk.ref"));
    QMenuBar* bar = rowBar(window, editor);
    QVERIFY(bar != nullptr);
    QAction* found = nullptr;
    for (const QPointer<QAction>& each : menuEntries(bar, editor)) {
        if (entryName(each) == entry)
            found = each;
    }
    QVERIFY(found != nullptr);
    if (!found->isEnabled())
        QSKIP("not offered as the window opens");
    // The window whose menu a user picks is the active one.
    QWidget* top = bar->window();
    top->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(top));
    const QStringList lost
        = walkEntry(found, changeHere, byWindow ? Other::Window : Other::Program, &window);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
}

// The main window writes its place, size and switches when it closes: only those its user
// changed.
void tst_SettingsWalk::mainWindowClose()
{
    Row row;
    row.dialog = QStringLiteral("MainWindow");
    {
        const quint64 mark = SettingsFile::readCount();
        MainWindow window(0, false, true);
        openShownRecord(window, QStringLiteral("close.ref"));
        row.changed = otherProgramChanges(SettingsFile::readSince(iniPath(), mark));
        QVERIFY(row.changed.contains(QStringLiteral("display/showGrid")));
        QVERIFY(row.changed.contains(QStringLiteral("exit/confirmExit")));
        window.writeSettings(true);
    }
    const QStringList lost = silentlyLost(row);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
}

// Two main windows of this program: B turns its grid off and closes; A, which changed
// nothing, closes after it. A writes back the switch it read, which is no change: B's stays.
void tst_SettingsWalk::twoWindowsOfThisProgramClose()
{
    const auto gridOf = [](MainWindow& window) {
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text().remove(QLatin1Char('&')) == QLatin1String("Show grid"))
                return action;
        }
        return static_cast<QAction*>(nullptr);
    };
    MainWindow a(0, false, true);
    openShownRecord(a, QStringLiteral("twoA.ref"));
    QAction* gridA = gridOf(a);
    QVERIFY(gridA != nullptr);
    const bool shown = gridA->isChecked();
    notes.clear();
    {
        MainWindow b(0, false, true);
        openShownRecord(b, QStringLiteral("twoB.ref"));
        QAction* gridB = gridOf(b);
        QVERIFY(gridB != nullptr);
        QCOMPARE(gridB->isChecked(), shown);
        gridB->trigger();
        b.writeSettings(true);
    }
    QCOMPARE(Settings().read("display", "showGrid", shown).toBool(), !shown);
    a.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    a.writeSettings(true);
    QCOMPARE(Settings().read("display", "showGrid", shown).toBool(), !shown);
    QVERIFY(notes.isEmpty());
}

void tst_SettingsWalk::addEntryRows()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("editor");
    MainWindow window(0, false, true);
    openShownRecord(window, QStringLiteral("rows.ref"));
    for (const bool editor : { false, true }) {
        QMenuBar* bar = rowBar(window, editor);
        QVERIFY(bar != nullptr);
        const char* where = editor ? "record editor" : "main window";
        for (const QPointer<QAction>& entry : menuEntries(bar, editor)) {
            const QString name = entryName(entry);
            QTest::addRow("%s: %s", where, qPrintable(name)) << name << editor;
        }
    }
}

// The entry of the row in a window of its own, made active as a user's pick makes it.
QAction* tst_SettingsWalk::rowEntry(MainWindow& window)
{
    QFETCH(QString, entry);
    QFETCH(bool, editor);
    openShownRecord(window, QStringLiteral("walk.ref"));
    QMenuBar* bar = rowBar(window, editor);
    if (bar == nullptr)
        return nullptr;
    QAction* found = nullptr;
    for (const QPointer<QAction>& each : menuEntries(bar, editor)) {
        if (entryName(each) == entry)
            found = each;
    }
    if (found == nullptr || !found->isEnabled())
        return nullptr;
    QWidget* top = bar->window();
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top))
        return nullptr;
    return found;
}

void tst_SettingsWalk::menuDialogsReadAtEveryOpening_data()
{
    addEntryRows();
}

// A dialog shows what the file holds at each opening: every key it read at any opening
// of the walk it reads again at a second opening, so that no copy outlives its showing.
void tst_SettingsWalk::menuDialogsReadAtEveryOpening()
{
    MainWindow window(0, false, true);
    QAction* entry = rowEntry(window);
    if (entry == nullptr)
        QSKIP("not offered as the window opens");
    const Opening first = openOnce(entry, &window);
    if (!first.shown)
        QSKIP("opens no dialog");
    const Opening second = openOnce(entry, &window);
    QVERIFY(second.shown);
    const QSet<QString> known = everRead.value(first.dialog);
    if (known.isEmpty()) {
        qInfo("%s: reads no setting", qPrintable(first.dialog));
        return;
    }
    QStringList notRead;
    for (const QString& key : std::as_const(known)) {
        if (!second.read.contains(key))
            notRead << key;
    }
    notRead.sort();
    QVERIFY2(notRead.isEmpty(),
        qPrintable(QStringLiteral("%1 shows a copy at its second opening, not the file: %2")
                       .arg(first.dialog, notRead.join(QLatin1String(", ")))));
}

void tst_SettingsWalk::menuDialogsKeepWhatTheyCannotShow_data()
{
    addEntryRows();
}

// Each stored value a dialog shows that this machine lacks (a font not installed, a code
// no box offers) is shown through a stand-in; OK after another value was changed keeps
// it as stored.
void tst_SettingsWalk::menuDialogsKeepWhatTheyCannotShow()
{
    const quint64 windowMark = SettingsFile::readCount();
    MainWindow window(0, false, true);
    QAction* entry = rowEntry(window);
    if (entry == nullptr)
        QSKIP("not offered as the window opens");
    const bool existed = QFile::exists(iniPath());
    const QByteArray before = TestSupport::readAll(iniPath());
    const auto restore = qScopeGuard([&] { putFile(before, existed); });
    Opening first = openOnce(entry, &window);
    if (!first.shown)
        QSKIP("opens no dialog");
    // A window may hand its font box what it read when it started.
    const QMap<QString, QByteArray> byWindow = first.fontBox
        ? SettingsFile::readSince(iniPath(), windowMark)
        : QMap<QString, QByteArray>();
    for (auto it = byWindow.cbegin(); it != byWindow.cend(); ++it) {
        if (it.key().contains(QLatin1String("font"), Qt::CaseInsensitive))
            first.read.insert(it.key(), it.value());
    }
    QStringList lost;

    // Every font it or its window reads names a family this machine lacks, or one it
    // shows through another (an alias such as Arial, whether installed or not); a window
    // started on that file opens the dialog.
    int fontKeyCount = 0;
    for (const QString& family : { absentFamily, QStringLiteral("Arial") }) {
        IniText fonts = IniText::parse(before);
        QStringList fontKeys;
        for (auto it = first.read.cbegin(); it != first.read.cend(); ++it) {
            const QByteArray stored = withFamily(it.key(), it.value(), family);
            if (stored.isEmpty())
                continue;
            fonts.setValue(it.key(), IniText::textValue(stored));
            fontKeys << it.key();
        }
        fontKeyCount += fontKeys.size();
        if (fontKeys.isEmpty())
            continue;
        putFile(fonts);
        bool confirmed = false;
        {
            MainWindow started(0, false, true);
            QAction* again = rowEntry(started);
            QVERIFY(again != nullptr);
            openOnce(again, &started,
                [&](QDialog* dialog) { confirmed = changeOneAndConfirm(dialog); });
        }
        const IniText after = IniText::parse(TestSupport::readAll(iniPath()));
        for (const QString& key : std::as_const(fontKeys)) {
            const QString now = familyOf(textIn(after, key));
            if (confirmed && now != family)
                lost << QStringLiteral("%1: %2 went from \"%3\" to \"%4\"")
                            .arg(first.dialog, key, family, now);
        }
        putFile(before, existed);
    }

    // Each number it reads, one at a time, is a code no box offers; where a box then shows
    // something else, the box shows it through a stand-in and OK keeps it.
    int shownByBoxes = 0;
    for (auto it = first.read.cbegin(); it != first.read.cend(); ++it) {
        if (!walkable(it.key()))
            continue;
        const QByteArray absent = withAbsentCode(it.value());
        if (absent.isEmpty())
            continue;
        IniText ini = IniText::parse(before);
        ini.setValue(it.key(), IniText::textValue(absent));
        putFile(ini);
        bool confirmed = false;
        openOnce(entry, &window, [&](QDialog* dialog) {
            if (choiceBoxes(dialog) == first.boxes)
                return;
            ++shownByBoxes;
            confirmed = changeOneAndConfirm(dialog);
        });
        const QByteArray now = textIn(IniText::parse(TestSupport::readAll(iniPath())), it.key());
        if (confirmed && !holdsAbsentCode(now))
            lost << QStringLiteral("%1: %2 became \"%3\"")
                        .arg(first.dialog, it.key(), QString::fromUtf8(now));
        putFile(before, existed);
    }
    if (fontKeyCount == 0 && shownByBoxes == 0)
        qInfo("%s: shows no stored font or code in a box", qPrintable(first.dialog));
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
}

VORN_TEST_MAIN(tst_SettingsWalk)
#include "tst_settingswalk.moc"
