/*
 * Asks for paths through one function: the public getters pack their arguments into a request, and
 * choose answers it from the installed handler or else from the matching QFileDialog call. The
 * handler is state shared by all calls. Answers travel as a list, and the single-path getters take
 * its first entry.
 */
#include "filechooser.h"

#include <QFileDialog>

static FileChooser::Handler& chooserHandler()
{
    // Built on first use, so a handler can be set even while other static objects are being
    // constructed.
    static FileChooser::Handler handler;
    return handler;
}

void FileChooser::setHandler(Handler handler)
{
    chooserHandler() = std::move(handler);
}

bool FileChooser::hasHandler()
{
    return bool(chooserHandler());
}

QStringList FileChooser::choose(QWidget* parent, const Request& r)
{
    if (chooserHandler())
        return chooserHandler()(r);
    switch (r.mode) {
    case OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter);
        // Cancel gives an empty string; it becomes an empty list, not a list of one empty path, so
        // all modes report it alike.
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case OpenFiles:
        return QFileDialog::getOpenFileNames(parent, r.caption, r.folder, r.filter);
    case SaveFile: {
        QFileDialog::Options options;
        if (r.options & DontConfirmOverwrite)
            options |= QFileDialog::DontConfirmOverwrite;
        const QString f = QFileDialog::getSaveFileName(parent, r.caption, r.folder, r.filter,
                                                       nullptr, options);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case Folder: {
        // The request's bits are translated one by one to the toolkit's flags: 0x3 sets both here,
        // and 0x4 has no effect on a folder question.
        QFileDialog::Options options;
        if (r.options & ShowDirsOnly)
            options |= QFileDialog::ShowDirsOnly;
        if (r.options & DontResolveSymlinks)
            options |= QFileDialog::DontResolveSymlinks;
        const QString f = QFileDialog::getExistingDirectory(parent, r.caption, r.folder, options);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    }
    return {};
}

QString FileChooser::getOpenFileName(QWidget* parent, const QString& caption,
                                     const QString& folder, const QString& filter)
{
    // value(0) yields an empty string for an empty list, where indexing would be out of range.
    return choose(parent, {OpenFile, caption, folder, filter}).value(0);
}

QStringList FileChooser::getOpenFileNames(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter)
{
    return choose(parent, {OpenFiles, caption, folder, filter});
}

QString FileChooser::getSaveFileName(QWidget* parent, const QString& caption,
                                     const QString& folder, const QString& filter, int options)
{
    return choose(parent, {SaveFile, caption, folder, filter, options}).value(0);
}

QString FileChooser::getExistingDirectory(QWidget* parent, const QString& caption,
                                          const QString& folder, int options)
{
    return choose(parent, {Folder, caption, folder, QString(), options}).value(0);
}
