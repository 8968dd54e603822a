#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace TestSupport
{

QString dataPath(const QString& name)
{
    return qEnvironmentVariable("VORN_TEST_DATA") + QLatin1Char('/') + name;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool copySet(const QString& from, const QString& to)
{
    const auto base = [](const QString& ref) { return ref.left(ref.size() - 4); };
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString target = base(to) + QLatin1String(suffix);
        QFile::remove(target);
        if (!QFile::copy(base(from) + QLatin1String(suffix), target))
            return false;
    }
    return true;
}

QByteArray readSetFile(const QString& path)
{
    // The records file's identity and state blocks (record 0, bytes 512 to 1072): they name
    // the set and count its changes, which two sets built alike do not share.
    constexpr int From = 512;
    constexpr int To = 1072;
    QByteArray bytes = readAll(path);
    if (path.endsWith(QLatin1String(".ref")) && bytes.size() >= To)
        bytes.replace(From, To - From, QByteArray(To - From, '\0'));
    return bytes;
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> treeSnapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = base.relativeFilePath(path);
        if (info.isSymLink())
            entries.insert(name, "-> " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "<folder>");
        else
            entries.insert(name, readAll(path));
    }
    return entries;
}

int word(const QByteArray& bytes, int offset)
{
    return quint8(bytes.at(offset)) | (quint8(bytes.at(offset + 1)) << 8);
}

QByteArray utf16le(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

bool runProgram(
    const QString& program, const QStringList& arguments, const QString& folder, QByteArray* output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(180000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString pdftotext()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

bool pdfText(const QString& pdf, QString* text)
{
    QProcess process;
    process.start(pdftotext(), { pdf, QStringLiteral("-") });
    if (!process.waitForFinished())
        return false;
    *text = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

void chooseFromMenu(const QString& text, QStringList* entries)
{
    QTimer::singleShot(0, [text, entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries->append(action->isSeparator() ? QString("-") : action->text());
            if (action->text() == text)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
}

} // namespace TestSupport

namespace TestSupport
{

namespace
{
    QMap<QString, TestRunner>& registry()
    {
        static QMap<QString, TestRunner> tests;
        return tests;
    }
} // namespace

bool registerTest(const char* sourceFile, TestRunner runner)
{
    registry().insert(QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName(), runner);
    return true;
}

QMap<QString, TestRunner> registeredTests()
{
    return registry();
}

} // namespace TestSupport
