#include "programstart.h"

#include "mainwindow.h"
#include "messages.h"
#include "programfolders.h"
#include "settings.h"
#include "settingsfile.h"
#include "startupoptions.h"
#include "translationcheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>

MainWindow* buildMainWindow(int argc, char** argv, QTranslator* translator)
{
    setWindowStyle(argc, argv);
    // A second window starts this very program again, wherever it was started from.
    QString programPath = QCoreApplication::applicationFilePath();
    QString settingsFolder = setProgramData(programPath);
    // Without a parent: the window may already be closing when the settings are written.
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) {
        Messages::warning(
            nullptr, QCoreApplication::translate("Settings", "Settings"), Settings::noteText(note));
    });
    // A settings lock whose maker cannot be seen: the user decides, once for each lock. A
    // save made by a worker thread asks nobody and keeps it.
    SettingsFile::setLockQuestion([](const QString& text) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return false;
        return Messages::question(nullptr, QCoreApplication::translate("Settings", "Settings"),
                   text)
            == QMessageBox::Ok;
    });

    // The translator reads the bytes it was given as long as it lives: they are kept, and
    // they are the bytes that were checked. A file that cannot be used is named, and the
    // program starts with its own texts.
    static QList<QByteArray> translationsKept;
    const QString translation = getTranslationFile();
    if (!translation.isEmpty() && QFileInfo(translation).isFile()) {
        QByteArray bytes;
        const QString problem = readTranslation(translation, &bytes);
        if (problem.isEmpty()
            && translator->load(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                QFileInfo(translation).absolutePath())) {
            translationsKept << bytes;
            QCoreApplication::installTranslator(translator);
        } else {
            const QString reason = problem.isEmpty()
                ? QCoreApplication::translate("LanguageDialog", "the translator refuses it")
                : problem;
            Messages::warning(nullptr,
                QCoreApplication::translate(
                    "LanguageDialog", "Selecting Language for this program."),
                QCoreApplication::translate("LanguageDialog",
                    "The translation file %1 cannot be used: %2.\nThe program starts in English; "
                    "choose another language file in the language dialog.")
                    .arg(translation, reason));
        }
    }

    const StartupOptions& options = startupOptions();
    auto* window = new MainWindow(options.offset, options.returnHome, options.showAddin);
    window->setProgramDirectory(programPath, settingsFolder);
    window->setProgramOptions(argc, argv);
    return window;
}
