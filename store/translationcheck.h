#ifndef TRANSLATIONCHECK_H
#define TRANSLATIONCHECK_H

#include <QByteArray>
#include <QString>

// Translation files (".qm") are read by the toolkit's translator, which trusts the offsets
// and lengths inside them: a damaged file makes it read outside the file at the first look-up.
// A file is therefore checked whole before it is installed, and installed from the bytes that
// were checked.

// The most a translation file may hold; ours are a few hundred kilobytes.
constexpr qint64 MaxTranslationBytes = 32 * 1024 * 1024;

// Empty when bytes are a translation file every look-up of which stays inside it; else what
// is wrong with it, in a short sentence.
QString translationProblem(const QByteArray& bytes);

// Reads the file at path into bytes and checks it: empty when it may be installed.
QString readTranslation(const QString& path, QByteArray* bytes);

#endif
