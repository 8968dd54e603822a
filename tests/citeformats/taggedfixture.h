#ifndef TAGGEDFIXTURE_H
#define TAGGEDFIXTURE_H

#include "filechooser.h"
#include "messages.h"
#include "settings.h"
#include "taggedtextdialog.h"

#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// What the tagged-text format tests share: a settings folder of each test function's own,
// the format as the program starts with it, and every message kept in messages and
// answered with answer.
class TaggedFixture
{
protected:
    // For init.
    void freshFormat()
    {
        folder = std::make_unique<QTemporaryDir>();
        settingsFolder = folder->filePath(QStringLiteral("settings"));
        QDir().mkpath(settingsFolder);
        Settings::setInitialDir(settingsFolder, folder->path());
        TaggedTextDialog::resetFormat();
        messages.clear();
        answer = QMessageBox::Ok;
        Messages::setHandler([this](const Messages::Request& request) {
            messages << request;
            return answer;
        });
    }

    // For cleanup.
    static void resetFormat()
    {
        Messages::setHandler(nullptr);
        FileChooser::setHandler(nullptr);
        TaggedTextDialog::resetFormat();
    }

    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFolder;
    QList<Messages::Request> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

#endif
