#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

namespace TestSupport {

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

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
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

} // namespace TestSupport

namespace TestSupport {

namespace {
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
