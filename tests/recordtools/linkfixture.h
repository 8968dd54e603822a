#ifndef LINKFIXTURE_H
#define LINKFIXTURE_H

#include "../recordui/modelfixture.h"
#include "datamodel.h"
#include "messages.h"
#include "settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

// What the tests of registering and deleting links share: files to link, records whose
// Memos name them, the link options, and the questions asked on the way.
namespace LinkFixture
{

// Writes bytes to path, making its folders: false when it cannot.
inline bool makeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Creates the set at path, authors, keywords and duplicate-check keys indexed, open in set,
// with records records ("Title 1" on), record n's Memo the n-th of memos (or none): false
// on any failure.
inline bool createSet(
    DataModel& set, const QString& path, int records, const QStringList& memos = {})
{
    return !ModelFixture::createFile(set, path, { true, true, true, false, false, false }, records,
        [&memos](int n, tagDataItems& record) {
            record.item[1] = QStringLiteral("Author A");
            record.item[2] = QStringLiteral("Title %1").arg(n);
            record.item[8] = QStringLiteral("EJ");
            record.item[10] = n <= memos.size() ? memos.at(n - 1) : QString();
        }).isEmpty();
}

// The registration options: the standard registration (else the compatible one), unique
// names, and what becomes of the original (the setting's number).
inline void setOptions(bool standard, bool uniqueName, int deleteFile)
{
    Settings settings;
    settings.write(QStringLiteral("link"), QStringLiteral("defaultRegistration"), standard);
    settings.write(QStringLiteral("link"), QStringLiteral("uniqueName"), uniqueName);
    settings.write(QStringLiteral("link"), QStringLiteral("deleteFile"), deleteFile);
}

// Every message's text kept in asked, each answered by the next of answers (OK when none is
// left); both emptied first.
inline void keepMessages(QStringList* asked, QList<QMessageBox::StandardButton>* answers)
{
    asked->clear();
    answers->clear();
    Messages::setHandler([asked, answers](const Messages::Request& request) {
        *asked << request.text;
        return answers->isEmpty() ? QMessageBox::Ok : answers->takeFirst();
    });
}

} // namespace LinkFixture

#endif
