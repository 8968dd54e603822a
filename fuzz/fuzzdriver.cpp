// The plain driver of a fuzz harness: feeds every file named on the command line, or
// found in a folder named there, to the harness once. A harness that finds a fault
// aborts, so the replay fails with the name of the input it was reading.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

int main(int argc, char** argv)
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            for (const QFileInfo& file : QDir(path).entryInfoList(QDir::Files, QDir::Name))
                inputs << file.absoluteFilePath();
        } else {
            inputs << path;
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "%s: no input\n", argv[0]);
        return 1;
    }
    for (const QString& input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], qPrintable(input));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s\n", qPrintable(QFileInfo(input).fileName()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(bytes.constData()),
            size_t(bytes.size()));
    }
    std::printf("%s: %d inputs replayed\n", argv[0], int(inputs.size()));
    return 0;
}
