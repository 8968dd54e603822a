#ifndef BUILDMANIFEST_H
#define BUILDMANIFEST_H

#include "testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

// CMake writes the manifest of every install into the build folder, where the removal
// looks for installs made before each install kept its own list. A test's install takes
// its manifest and puts the user's back as it was (or none, where there was none).
class BuildManifest
{
public:
    explicit BuildManifest(const QString& build)
        : path(build + QStringLiteral("/install_manifest.txt"))
        , existed(QFileInfo::exists(path))
        , before(existed ? TestSupport::readAll(path) : QByteArray())
    {
    }
    ~BuildManifest() { putBack(); }
    BuildManifest(const BuildManifest&) = delete;
    BuildManifest& operator=(const BuildManifest&) = delete;

    // The manifest the test's install wrote; the user's is back.
    QByteArray take()
    {
        const QByteArray written = TestSupport::readAll(path);
        putBack();
        return written;
    }

private:
    void putBack()
    {
        if (existed)
            TestSupport::writeAll(path, before);
        else
            QFile::remove(path);
    }

    QString path;
    bool existed;
    QByteArray before;
};

#endif
