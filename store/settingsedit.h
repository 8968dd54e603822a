#ifndef SETTINGSEDIT_H
#define SETTINGSEDIT_H

#include <QString>
#include <QStringList>
#include <QVariant>

class Settings;

// A window writes only what its user changed in it, laid on what the settings file holds
// now: another program (or another window) may have saved since the window read the file,
// and what it saved stays unless the user here changed the same value.
namespace SettingsEdit
{
// The value to keep of one the window showed (shown) and its user left (edited), where
// the file holds now: edited when the user changed it, else now. overOther (when given) is
// set when both the user here and someone else changed it; the user's value is kept.
QVariant lay(
    const QVariant& shown, const QVariant& edited, const QVariant& now, bool* overOther = nullptr);

// The same, place by place, for a list whose places are separate values (the group names,
// the samples). overOther gets the places both changed.
QStringList layEntries(const QStringList& shown, const QStringList& edited,
    const QStringList& now, QList<int>* overOther = nullptr);

// A list both programs add to (the recent files): this window's entries in its order, then
// the entries the file gained since the window read it (read); an entry the window removed
// since it read the list stays removed.
QStringList mergeList(const QStringList& read, const QStringList& mine, const QStringList& now);

// Writes group/key only when edited differs from shown, laid on the stored value (read with
// defaultValue). True when another program had changed it too since it was shown.
bool writeChanged(Settings& settings, const QString& group, const QString& key,
    const QVariant& shown, const QVariant& edited, const QVariant& defaultValue);

// The message for values changed here and by another program since this window read them
// (names, one per line): this window's were kept.
QString keptText(const QStringList& names);
} // namespace SettingsEdit

#endif
