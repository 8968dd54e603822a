#include "standin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QFontInfo>

namespace
{

// Where a box keeps a stored value: the row of its entry, the entry's text (a box that
// fills its list anew loses the entry, and the row then names another), the value, and
// what stands in for it (an index, or a family for a font box).
const char* const rowProperty = "standInRow";
const char* const labelProperty = "standInLabel";
const char* const keptProperty = "standInKept";
const char* const shownProperty = "standInShown";

int keptRow(const QComboBox* box)
{
    const QVariant row = box->property(rowProperty);
    if (!row.isValid())
        return -1;
    const int at = row.toInt();
    return at >= 0 && at < box->count() && box->itemText(at) == box->property(labelProperty) ? at
                                                                                             : -1;
}

void forget(QComboBox* box)
{
    const int row = keptRow(box);
    box->setProperty(rowProperty, QVariant());
    box->setProperty(labelProperty, QVariant());
    box->setProperty(keptProperty, QVariant());
    box->setProperty(shownProperty, QVariant());
    if (row >= 0)
        box->removeItem(row);
}

void keep(
    QComboBox* box, int row, const QString& text, const QVariant& stored, const QVariant& shown)
{
    // Inserted without data: a font box's list takes no roles beyond its text.
    box->insertItem(row, text);
    box->setProperty(rowProperty, row);
    box->setProperty(labelProperty, text);
    box->setProperty(keptProperty, stored);
    box->setProperty(shownProperty, shown);
    box->setCurrentIndex(row);
}

int listedRow(const QComboBox* box, const QString& family)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(family, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The entry of the family the machine draws for name: listed as it is, or with its foundry.
int drawnRow(const QComboBox* box, const QString& name)
{
    const QString drawn = QFontInfo(QFont(name)).family();
    const int row = listedRow(box, drawn);
    if (row >= 0)
        return row;
    const QString withFoundry = drawn + QStringLiteral(" [");
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(withFoundry, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace

namespace StandIn
{

QString label(const QString& stored, const QString& shownAs)
{
    // A name of any length keeps the box (and a dialog of fixed size) on the screen.
    const int longest = 60;
    const QString name
        = stored.size() > longest ? stored.left(longest - 1) + QChar(0x2026) : stored;
    // One replacement: a stored name may itself hold "%1".
    if (shownAs.isEmpty())
        return QCoreApplication::translate("StandIn", "%1 (kept as stored)").arg(name);
    return QCoreApplication::translate("StandIn", "%1 (shown as %2)").arg(name, shownAs);
}

void showChoice(QComboBox* box, int index, const QVariant& stored, const QString& name, int standIn)
{
    forget(box);
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
        return;
    }
    const QString shownAs
        = standIn >= 0 && standIn < box->count() ? box->itemText(standIn) : QString();
    const QString named = name.isEmpty() ? stored.toString() : name;
    keep(box, box->count(), label(named, shownAs), stored, standIn);
}

bool keeps(const QComboBox* box)
{
    // A name typed into an editable box is a pick in that box.
    const int row = keptRow(box);
    return row >= 0 && box->currentIndex() == row && box->currentText() == box->itemText(row);
}

QVariant kept(const QComboBox* box)
{
    return keeps(box) ? box->property(keptProperty) : QVariant();
}

int shownIndex(const QComboBox* box)
{
    if (!keeps(box))
        return box->currentIndex();
    const QVariant shown = box->property(shownProperty);
    return shown.typeId() == QMetaType::Int ? shown.toInt() : -1;
}

void showFont(QFontComboBox* box, const QString& family)
{
    forget(box);
    const int listed = listedRow(box, family);
    if (listed >= 0 || family.isEmpty()) {
        box->setCurrentIndex(listed >= 0 ? listed : std::max(0, drawnRow(box, family)));
        return;
    }
    const int drawn = drawnRow(box, family);
    const QString shownAs = drawn >= 0 ? box->itemText(drawn) : QFontInfo(QFont(family)).family();
    keep(box, 0, label(family, shownAs), family, shownAs);
}

QString family(const QFontComboBox* box)
{
    return keeps(box) ? kept(box).toString() : box->currentFont().family();
}

QString shownFamily(const QFontComboBox* box, const QString& text)
{
    const int row = keptRow(box);
    if (row >= 0 && text == box->itemText(row))
        return box->property(shownProperty).toString();
    return text;
}

QFont shownFont(const QFontComboBox* box, int pointSize)
{
    QFont font = box->currentFont();
    if (keptRow(box) >= 0 && box->currentText() == box->itemText(keptRow(box)))
        font = QFont(box->property(shownProperty).toString());
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace StandIn
