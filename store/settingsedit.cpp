/*
 * Compares three states of a setting, as shown, as edited and as stored now, to settle what a save
 * keeps. lay decides for one value; layEntries applies it by position and writeChanged takes only
 * its clash flag, while mergeList matches whole entries by text.
 */
#include "settingsedit.h"

#include "settings.h"

#include <QCoreApplication>

namespace SettingsEdit
{

QVariant lay(const QVariant& shown, const QVariant& edited, const QVariant& now, bool* overOther)
{
    const bool changedHere = edited != shown;
    // The same change made on both sides is no clash: shown 1, edited 2, now 3 sets it, now 2 does
    // not.
    if (overOther)
        *overOther = changedHere && now != shown && now != edited;
    return changedHere ? edited : now;
}

QStringList layEntries(const QStringList& shown, const QStringList& edited,
    const QStringList& now, QList<int>* overOther)
{
    // Past a list's end value(i) gives an empty string, so an entry dropped from the end of edited
    // stays as an empty place.
    const qsizetype count = qMax(edited.size(), qMax(shown.size(), now.size()));
    QStringList result;
    for (qsizetype i = 0; i < count; ++i) {
        bool both = false;
        result << lay(shown.value(i), edited.value(i), now.value(i), &both).toString();
        if (both && overOther)
            overOther->append(int(i));
    }
    return result;
}

QStringList mergeList(const QStringList& read, const QStringList& mine, const QStringList& now)
{
    QStringList result;
    for (const QString& entry : mine) {
        if (!result.contains(entry))
            result << entry;
    }
    for (const QString& entry : now) {
        // What this window read and no longer holds, its user took away.
        if (!result.contains(entry) && !read.contains(entry))
            result << entry;
    }
    return result;
}

bool writeChanged(Settings& settings, const QString& group, const QString& key,
    const QVariant& shown, const QVariant& edited, const QVariant& defaultValue)
{
    if (edited == shown)
        return false;
    const QVariant now = settings.read(group, key, defaultValue);
    bool both = false;
    // Only the flag matters here: edited differs from shown, so lay would return edited.
    lay(shown, edited, now, &both);
    settings.write(group, key, edited);
    return both;
}

QString keptText(const QStringList& names)
{
    return QCoreApplication::translate("SettingsEdit",
               "Another program changed these settings too after this window read them; "
               "the values set here were kept:")
        + QLatin1Char('\n') + names.join(QLatin1Char('\n'));
}

} // namespace SettingsEdit
