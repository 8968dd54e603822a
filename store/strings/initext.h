#ifndef INITEXT_H
#define INITEXT_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// The text of an ini file in the form Qt's QSettings reads and writes (IniFormat): sections
// of keys, values escaped as Qt escapes them, so that either reads what the other wrote.
// Each value is kept as the text it has in the file: a value nobody changed is written back
// byte for byte, whatever it holds. Keys are full paths ("group/key"), case-sensitive.
class IniText
{
public:
    // Reads an ini file's bytes as QSettings does. What the reading cannot keep (a line
    // without "=", a comment, a byte-order mark, text after a section's "]", a key that a
    // later line gives again, a key that is not UTF-8) is noted in unreadLines().
    static IniText parse(const QByteArray& bytes);

    // The file's bytes as QSettings lays them out: sections in name order, "[General]"
    // first, keys in name order, "\n" line ends.
    QByteArray toBytes() const;
    // The same bytes cut in one piece per section.
    QList<QByteArray> sectionTexts() const;
    // The blocks as one text.
    static QByteArray joined(const QList<QByteArray>& blocks);

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    // Removes key and every key below it; an empty key removes everything.
    void remove(const QString& key);
    QStringList keys() const;
    bool isEmpty() const { return entries.isEmpty(); }

    // The lines (1-based numbers with their text) of the parsed bytes that this content
    // does not hold as written; empty for a file QSettings wrote.
    QStringList unreadLines() const { return unread; }
    // True when the bytes held something QSettings reports as a format error.
    bool formatError() const { return damaged || !unread.isEmpty(); }
    // The unread lines that held more than a byte-order mark or a comment (a line beginning
    // with ";" or "#"): lines whose values a reader of the file does not get as written.
    QStringList lostLines() const { return lost; }

    // A key as QSettings takes it: no empty parts, "\" as "/".
    static QString normalKey(const QString& key);
    // The text a value has after "=" in the file, and the value such a text gives.
    static QByteArray valueText(const QVariant& value);
    static QVariant textValue(const QByteArray& text);

private:
    struct Entry {
        QByteArray text;
        QVariant value; // as set in this process, when known
        bool known = false;
        // Where the parsed bytes gave it (start and length of its line), for a note.
        qsizetype lineStart = -1;
        qsizetype lineLength = 0;
        // The length of the section's part of its key, where the parsed bytes gave it.
        qsizetype sectionLength = 0;
    };
    QMap<QString, Entry> entries;
    QStringList unread;
    QStringList lost;
    bool damaged = false;
};

#endif
