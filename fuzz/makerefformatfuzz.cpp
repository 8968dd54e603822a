// Feeds arbitrary bytes as a reference-list format set ("*.fmt") to the method dialog's
// Import, which reads the method and the four formats from it. Checks that nothing crashes
// and that the choices shown keep their rules: citation by number numbers the list, group
// and repeated citation never sort, and each choice box has one button on.
#include "fuzzsettings.h"
#include "makerefdialog.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "makerefformatfuzz: %s\n", what);
    std::abort();
}

// The dialog needs a widget application; it is made before the environment would make a
// plain GUI one.
FuzzEnvironment& environment()
{
    static int argc = 1;
    static char name[] = "makerefformatfuzz";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    static FuzzEnvironment e("makerefformatfuzz", true);
    return e;
}

void run(const QByteArray& bytes)
{
    const QString path = environment().folder.filePath(QStringLiteral("input.fmt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input file");
    file.close();
    MakeRefDialog dialog(environment().folder.path());
    dialog.getFormat(path);
    const QVector<bool> options = dialog.options();
    if (options.size() != 5)
        fail("not five options");
    if (options.at(1) && !options.at(2))
        fail("citation by number with an unnumbered list");
    if ((options.at(3) || options.at(4)) && options.at(0))
        fail("sorting with an atypical citation");
    if (dialog.sortingButton->isChecked() == dialog.noSortingButton->isChecked()
        || dialog.byNumberButton->isChecked() == dialog.byAuthorButton->isChecked()
        || dialog.withNumberingButton->isChecked() == dialog.withoutNumberingButton->isChecked())
        fail("a choice box without exactly one button on");
    dialog.setFormat(environment().folder.filePath(QStringLiteral("output.fmt")));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
