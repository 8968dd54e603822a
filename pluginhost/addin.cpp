/*
 * Fills three process-wide records, one for each function word, from the libraries that a folder
 * scan offers, and hands out copies of them. The constructor starts the scan through setAddin and
 * uses ready to skip it next time. Writing and lookup both go through slotFor, so they agree on
 * which words exist. Lookups never scan by themselves: an Addin has to be constructed, or setAddin
 * called, before they find anything.
 */
#include "addin.h"

#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "plugininterfaces.h"

#include <QFileInfo>
#include <QMap>
#include <QWidget>

namespace
{
tagAddin importAddin;
tagAddin updateAddin;
tagAddin showAddin;
bool ready = false;

// Gives the address of the static record, so setAddin can write through it. Null means an unknown
// word, and callers must test for it.
tagAddin* slotFor(const QString& function)
{
    if (function == QLatin1String("import"))
        return &importAddin;
    if (function == QLatin1String("update"))
        return &updateAddin;
    if (function == QLatin1String("show"))
        return &showAddin;
    return nullptr;
}
} // namespace

Addin::Addin(QWidget* parent)
    : QObject(nullptr)
{
    if (ready)
        return;
    const QStringList words
        = { QStringLiteral("import"), QStringLiteral("update"), QStringLiteral("show") };
    // A scan that registers nothing leaves the registry open to the next one.
    if (setAddin(words, parent) > 0)
        ready = true;
}

QStringList Addin::getAddin(QString& function)
{
    const tagAddin record = addinRecord(function);
    return { record.function, record.path, record.setting, record.icon };
}

tagAddin Addin::addinRecord(const QString& function)
{
    const tagAddin* slot = slotFor(function);
    return slot ? *slot : tagAddin();
}

bool Addin::appropriatePlugin(int value, QString& function, QStringList words)
{
    // Only plug-ins that report the value 0 and a word the caller asked for are taken.
    return value == 0 && words.contains(function);
}

int Addin::setAddin(QStringList words, QWidget* parent)
{
    int answer = 0;
    QStringList refused;
    // The files registered for each function, in the order met (by name).
    QMap<QString, QStringList> serving;
    const int visited = PluginAccess::scan(
        QStringLiteral("addin"),
        [&](const QString& path, PluginInterface* plugin, int value, const QString& name,
            const QString& description) {
            // The plug-in's description is its function word. It is copied because
            // appropriatePlugin takes a reference that is not const.
            QString function = description;
            tagAddin* slot = slotFor(function);
            if (!slot || !appropriatePlugin(value, function, words))
                return;
            const QFileInfo file(path);
            // The icon is looked for beside the library: the name "PubMed" in /p/addin gives
            // /p/addin/images/pubmed.png.
            const QString icon
                = file.absolutePath() + QStringLiteral("/images/") + name.toLower() + ".png";
            // Without its icon an add-in is not registered, and a record that an earlier file
            // filled stays as it was.
            if (!QFileInfo(icon).isFile()) {
                Messages::information(parent, tr("Setting up plugins for addin function"),
                    tr("Icon image file %1 is missing!").arg(icon));
                return;
            }
            QString none;
            QString noFolder;
            const QString setting = plugin->pluginSetting(none, noFolder);
            *slot = { function, file.absoluteFilePath(), setting, icon };
            serving[function] << file.fileName();
            // Import and show together give 1 | 4 = 5. The last branch can only be "show", as
            // slotFor has turned away other words.
            answer |= function == QLatin1String("import") ? 1
                : function == QLatin1String("update")     ? 2
                                                          : 4;
        },
        &refused);
    // None is passed over without a word: files refused, and add-ins that another for the
    // same function replaced (the last by name serves, whatever order the folder lists).
    QStringList notes;
    for (auto it = serving.cbegin(); it != serving.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        QStringList others = it.value();
        // Each later file overwrote the slot, so the last name is the one in use: for a, b and c,
        // c serves and a and b are reported.
        const QString used = others.takeLast();
        notes << tr("Add-ins for \"%1\": %2 serves; passed over: %3.")
                     .arg(it.key(), used, others.join(QStringLiteral(", ")));
    }
    if (!refused.isEmpty())
        notes << PluginDialog::passedOverText(refused);
    if (!notes.isEmpty())
        Messages::information(
            parent, tr("Setting up plugins for addin function"), notes.join(QLatin1Char('\n')));
    // Both -1 and 0 leave ready unset in the constructor.
    return visited < 0 ? -1 : answer;
}

void Addin::clear()
{
    importAddin = tagAddin();
    updateAddin = tagAddin();
    showAddin = tagAddin();
    ready = false;
}
