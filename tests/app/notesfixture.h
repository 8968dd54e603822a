#ifndef NOTESFIXTURE_H
#define NOTESFIXTURE_H

#include "messages.h"
#include "savefilecommit.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// What the tests of the window's notes and messages share: every message kept in asked
// (a question answered No, the rest Ok), and a fresh folder for each test function.
class NotesFixture
{
protected:
    // For initTestCase. With quickSyncs, the store's syncs do not wait for the disk: nothing
    // here cuts the power.
    void keepMessages(bool quickSyncs)
    {
        syncsQuick = quickSyncs;
        if (syncsQuick)
            setSyncOverride([](int) { return true; });
        Messages::setHandler([this](const Messages::Request& request) {
            asked << request;
            return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
        });
    }

    // For cleanupTestCase.
    void releaseMessages()
    {
        if (syncsQuick)
            setSyncOverride(nullptr);
        Messages::setHandler(nullptr);
    }

    // For init.
    void newFolder()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        asked.clear();
    }

    // For cleanup.
    void dropFolder() { folder.reset(); }

    QString path(const QString& name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;

private:
    bool syncsQuick = false;
};

#endif
