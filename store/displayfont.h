#ifndef DISPLAYFONT_H
#define DISPLAYFONT_H

#include <QFont>
#include <QString>
#include <QVariant>

// The font of every pane that shows records: the main list, the record panes of the
// dialogs and the format previews read the stored font through this one check, so that a
// damaged size makes none of them unreadable or invisible.
namespace DisplayFont
{

// Arial, 14 points: what a settings file without the key stands for.
QFont defaultFont();

// A font the font dialog could have chosen: 8 to 16 points.
bool readable(const QFont& font);

// The font a stored value stands for: the default where it is a font (or a font's text)
// outside 8 to 16 points, the application's font where it names no font, else as stored.
QFont fromStored(const QVariant& stored);

// The font stored under key in the program's settings file (the main list's
// "display/commonFont", a sample set's "<category>/display/commonFont").
QFont read(const QString& key = QStringLiteral("display/commonFont"));

} // namespace DisplayFont

#endif
