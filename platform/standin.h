#ifndef STANDIN_H
#define STANDIN_H

#include <QFont>
#include <QString>
#include <QVariant>

class QComboBox;
class QFontComboBox;

// What a box shows in place of a stored value it cannot show (a font this machine lacks, an
// item or code the box does not offer) is not the user's choice. The box gets an entry of
// its own for the stored value, named "<stored> (shown as <stand-in>)", current until the
// user picks another entry of that box; while it is current the box answers the stored
// value, so OK writes back what the file held. Every font, item and choice box of the
// dialogs shows stored values through these functions.
namespace StandIn
{

// The text of the entry that keeps a stored value: "Arial (shown as Liberation Sans)", or
// "Full Authors (kept as stored)" where nothing stands in for it.
QString label(const QString& stored, const QString& shownAs);

// Item and choice boxes. Makes the entry at index current. Where the stored value has no
// entry (index < 0), an entry that keeps it is added at the end of the box, named by
// name and by the text of the entry at standIn (none where standIn < 0); the offered
// entries keep their places. An entry kept from an earlier showing is taken away first.
void showChoice(
    QComboBox* box, int index, const QVariant& stored, const QString& name, int standIn = -1);

// Whether the box shows a stored value through its stand-in: the entry that keeps it is
// current.
bool keeps(const QComboBox* box);

// The stored value the box keeps (invalid unless keeps()).
QVariant kept(const QComboBox* box);

// The value of the box: the kept one while its entry is current, else offered(index).
template <typename Offered> QVariant value(const QComboBox* box, int currentIndex, Offered offered)
{
    return keeps(box) ? kept(box) : QVariant(offered(currentIndex));
}

// The index of the offered entry the box uses for what it shows: the stand-in's while the
// kept entry is current (-1 where nothing stands in), else the current index.
int shownIndex(const QComboBox* box);

// Font boxes. Makes family current; a family the box does not list as it is written (not
// on this machine, or listed only with its foundry) gets an entry of its own at the top,
// shown through the font this machine draws for it.
void showFont(QFontComboBox* box, const QString& family);

// The family to store: the kept one while its entry is current, else the current font's.
QString family(const QFontComboBox* box);

// The family the machine draws for the box's text (the edit text of an editable box): the
// stand-in's for the entry that keeps a family.
QString shownFamily(const QFontComboBox* box, const QString& text);

// The font the box draws with at the given point size.
QFont shownFont(const QFontComboBox* box, int pointSize);

} // namespace StandIn

#endif
