/*
 * Sorts the command line into options, which begin with a dash, and the path of a data file. One
 * process-wide object holds the options. setWindowStyle fills it from the arguments and applies
 * the style they name, so it has to run before startupOptions() can return anything but the
 * defaults.
 */
#include "startupoptions.h"

#include "settings.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace
{

StartupOptions& processOptions()
{
    // Built on the first call, so reading the options before setWindowStyle yields the defaults.
    static StartupOptions options;
    return options;
}

const QString styleOption = QStringLiteral("-style=");
const QString shiftOption = QStringLiteral("-shift");
const QString homeOption = QStringLiteral("-home");
const QString addinOption = QStringLiteral("-addin=");

} // namespace

StartupOptions parseStartupOptions(const QStringList& arguments)
{
    StartupOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument.startsWith(styleOption)) {
            const QString name = argument.mid(styleOption.size());
            // "-style=a -style=" keeps "a".
            if (!name.isEmpty())
                options.style = name;
        } else if (argument.startsWith(shiftOption)) {
            options.offset = 30;
        } else if (argument.startsWith(homeOption)) {
            options.returnHome = true;
        } else if (argument.startsWith(addinOption)) {
            // Another value, as in "-addin=on", is ignored and does not undo an earlier "off".
            if (argument.mid(addinOption.size()) == QLatin1String("off"))
                options.showAddin = false;
        }
    }
    return options;
}

QString dataFileArgument(const QStringList& arguments)
{
    QString path;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            path = argument;
    }
    return path;
}

QStringList asciiArguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        list.append(QString::fromLatin1(argv[i]));
    return list;
}

QStringList localArguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

void setWindowStyle(int argc, char** argv)
{
    // The whole object is replaced, so references already handed out by startupOptions() see the
    // new values.
    processOptions() = parseStartupOptions(asciiArguments(argc, argv));
    const QString& name = processOptions().style;
    if (name.isEmpty())
        return;
    // The factory returns null for a name it does not know. The application takes ownership of the
    // style it is given.
    if (QStyle* style = QStyleFactory::create(name))
        QApplication::setStyle(style);
}

const StartupOptions& startupOptions()
{
    return processOptions();
}

QString getTranslationFile()
{
    Settings settings;
    return settings.read(QStringLiteral("files"), QStringLiteral("translationFile"), QString())
        .toString();
}
