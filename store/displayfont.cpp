#include "displayfont.h"

#include "settings.h"

namespace DisplayFont
{

QFont defaultFont()
{
    return QFont(QStringLiteral("Arial"), 14);
}

bool readable(const QFont& font)
{
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 8 && points <= 16;
}

QFont fromStored(const QVariant& stored)
{
    QFont font;
    if (stored.typeId() == QMetaType::QFont) {
        font = stored.value<QFont>();
    } else {
        // The text form names at least the family and the size ("Arial,14,...").
        const QString text = stored.toString();
        if (!text.contains(QLatin1Char(',')) || !font.fromString(text))
            return QFont();
    }
    return readable(font) ? font : defaultFont();
}

QFont read(const QString& key)
{
    // Raw, as stored: a text converts to a font whatever it says.
    return fromStored(Settings().value(key, defaultFont()));
}

} // namespace DisplayFont
