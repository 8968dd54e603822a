#ifndef FILECHOOSER_H
#define FILECHOOSER_H

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The system file choosers; tests answer them through a handler.
class FileChooser {
public:
    enum Mode { OpenFile, OpenFiles, SaveFile, Folder };
    // Options of a folder question, as the system chooser takes them.
    enum Option { ShowDirsOnly = 0x1, DontResolveSymlinks = 0x2, DontConfirmOverwrite = 0x4 };
    struct Request {
        Mode mode;
        QString caption;
        QString folder;
        QString filter;
        int options = ShowDirsOnly;
    };
    // The chosen paths; empty when cancelled.
    using Handler = std::function<QStringList(const Request&)>;

    static QString getOpenFileName(QWidget* parent, const QString& caption,
                                   const QString& folder, const QString& filter = QString());
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                        const QString& folder, const QString& filter = QString());
    static QString getSaveFileName(QWidget* parent, const QString& caption,
                                   const QString& folder, const QString& filter = QString(),
                                   int options = 0);
    static QString getExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& folder, int options = ShowDirsOnly);

    static void setHandler(Handler handler);
    // True while a handler answers in place of the choosers.
    static bool hasHandler();

private:
    static QStringList choose(QWidget* parent, const Request& request);
};

#endif
