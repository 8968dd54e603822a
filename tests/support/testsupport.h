#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QString>

namespace TestSupport {
// A file under tests/data of the source tree.
QString dataPath(const QString& name);
// Whole file contents, or an empty array when it cannot be read.
QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
// 16-bit little-endian value at a byte offset of an array.
int word(const QByteArray& bytes, int offset);
// The UTF-16LE bytes of a text, without terminator.
QByteArray utf16le(const QString& text);
} // namespace TestSupport

// Each test file ends with one of these instead of Qt Test's own main macros, so that
// the test programs can group their test classes.
#include <QtTest/QtTest>
#define VORN_TEST_MAIN(Class) QTEST_MAIN(Class)
#define VORN_TEST_GUILESS_MAIN(Class) QTEST_GUILESS_MAIN(Class)

#endif
