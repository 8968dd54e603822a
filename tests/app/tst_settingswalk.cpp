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
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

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
    void menuDialogs_data();
    void menuDialogs();
    void mainWindowClose();
    void twoWindowsOfThisProgramClose();

private:
    void openShownRecord(MainWindow& window, const QString& name);

    QTemporaryDir folder;
};

namespace
{
QList<Settings::SaveNote> notes;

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
            if (edit->isReadOnly() || edit->text().isEmpty() || edit->validator() != nullptr)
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
        row.changed = otherProgramChanges(SettingsFile::readSince(iniPath(), mark), other);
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

VORN_TEST_MAIN(tst_SettingsWalk)
#include "tst_settingswalk.moc"
