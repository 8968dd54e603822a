#include "texttags.h"

QStringList getTags(const QString& kind)
{
    if (kind == QLatin1String("html") || kind == QLatin1String("htm"))
        return { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>", "</u>", "</sup>",
            "</sub>" };
    if (kind == QLatin1String("rtf"))
        return { "\\par ", "{\\i ", "{\\b ", "{\\ul ", "{\\super ", "{\\sub ", "}", "}", "}", "}",
            "}" };
    if (kind == QLatin1String("tex"))
        return { "\\par ", "\\textit{", "\\textbf{", "\\underline{", "$^{", "$_{", "}", "}", "}",
            "}$", "}$" };
    QStringList empty;
    for (int i = 0; i < TagCount; ++i)
        empty.append(QString());
    return empty;
}

QString removeTags(const QString& text)
{
    QString result = text;
    QStringList frame = getTags(QStringLiteral("html"));
    frame << "</P>"
          << "</DIV>"
          << "<HTML>"
          << "<BODY>"
          << "</HTML>"
          << "</BODY>";
    for (const QString& tag : frame)
        result.remove(tag, Qt::CaseInsensitive);

    // Opening tags with attributes end in '">'; any other '<' is dropped. Every step
    // removes at least the '<' it found, so the scan ends.
    static const char* const opening[] = { "<P", "<DIV", "<BODY", "<META" };
    qsizetype pos = 0;
    while ((pos = result.indexOf(QLatin1Char('<'), pos)) >= 0) {
        qsizetype end = -1;
        for (const char* prefix : opening) {
            if (QStringView(result).mid(pos).startsWith(
                    QLatin1String(prefix), Qt::CaseInsensitive)) {
                end = result.indexOf(QLatin1String("\">"), pos + 1);
                break;
            }
        }
        if (end >= 0)
            result.remove(result.mid(pos, end + 2 - pos));
        else
            result.remove(QLatin1Char('<'));
    }
    return result;
}

QString texTextSymbol(QChar c)
{
    switch (c.unicode()) {
    case 0xAC:
        return QStringLiteral("\\textlnot{}");
    case 0xB0:
        return QStringLiteral("\\textdegree{}");
    case 0xB1:
        return QStringLiteral("\\textpm{}");
    case 0xB2:
        return QStringLiteral("\\texttwosuperior{}");
    case 0xB3:
        return QStringLiteral("\\textthreesuperior{}");
    case 0xB5:
        return QStringLiteral("\\textmu{}");
    case 0xB9:
        return QStringLiteral("\\textonesuperior{}");
    case 0xD7:
        return QStringLiteral("\\texttimes{}");
    case 0xF7:
        return QStringLiteral("\\textdiv{}");
    default:
        return QString();
    }
}

namespace
{
// Accents written by a symbol take the letter directly, those by a letter after a blank.
QString accentCommand(char16_t mark)
{
    static const struct {
        char16_t mark;
        const char* command;
    } accents[] = { { 0x0300, "\\`" }, { 0x0301, "\\'" }, { 0x0302, "\\^" }, { 0x0303, "\\~" },
        { 0x0304, "\\=" }, { 0x0307, "\\." }, { 0x0308, "\\\"" }, { 0x0306, "\\u " },
        { 0x030A, "\\r " }, { 0x030B, "\\H " }, { 0x030C, "\\v " }, { 0x0323, "\\d " },
        { 0x0327, "\\c " }, { 0x0328, "\\k " }, { 0x0331, "\\b " } };
    for (const auto& accent : accents) {
        if (mark == accent.mark)
            return QLatin1String(accent.command);
    }
    return QString();
}
} // namespace

QString texLetterOf(const QString& character)
{
    if (character.size() == 1) {
        static const struct {
            char16_t c;
            const char* letter;
        } own[] = { { 0x0141, "{\\L}" }, { 0x0142, "{\\l}" }, { 0x00D8, "{\\O}" },
            { 0x00F8, "{\\o}" }, { 0x00C6, "{\\AE}" }, { 0x00E6, "{\\ae}" }, { 0x0152, "{\\OE}" },
            { 0x0153, "{\\oe}" }, { 0x00DF, "{\\ss}" }, { 0x00C5, "{\\AA}" }, { 0x00E5, "{\\aa}" },
            { 0x0131, "{\\i}" } };
        for (const auto& entry : own) {
            if (character.at(0).unicode() == entry.c)
                return QLatin1String(entry.letter);
        }
    }
    // A letter with one accent, composed or (where no composed form exists) not.
    QString parts = character;
    if (character.size() == 1 && character.at(0).decompositionTag() == QChar::Canonical)
        parts = character.at(0).decomposition();
    if (parts.size() == 2 && parts.at(0).unicode() < 0x80 && parts.at(0).isLetter()) {
        const QString command = accentCommand(parts.at(1).unicode());
        if (!command.isEmpty())
            return QLatin1Char('{') + command + parts.at(0) + QLatin1Char('}');
    }
    return QString();
}

namespace
{
struct ItemTag {
    const char16_t* text;
    int effect; // 0 for a line break, 1-5 for an effect
    bool closes;
};

const ItemTag itemTags[] = { { u"<br>", 0, false }, { u"<i>", 1, false }, { u"<b>", 2, false },
    { u"<u>", 3, false }, { u"<sup>", 4, false }, { u"<sub>", 5, false }, { u"</i>", 1, true },
    { u"</b>", 2, true }, { u"</u>", 3, true }, { u"</sup>", 4, true }, { u"</sub>", 5, true } };

const char16_t* const closers[] = { u"", u"</i>", u"</b>", u"</u>", u"</sup>", u"</sub>" };

const ItemTag* tagAt(QStringView text, qsizetype at)
{
    if (text.at(at) != u'<')
        return nullptr;
    for (const ItemTag& tag : itemTags) {
        if (text.mid(at).startsWith(QStringView(tag.text), Qt::CaseInsensitive))
            return &tag;
    }
    return nullptr;
}

int closerLength(int effect)
{
    return int(QStringView(closers[effect]).size());
}
} // namespace

QString cutItemText(const QString& text, int capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (text.size() <= capacity)
        return text;
    const QStringView view(text);
    // Effects open before the current place, innermost last, and the length of their closers.
    QList<int> open;
    int closing = 0;
    qsizetype best = 0;
    QList<int> bestOpen;
    // Right behind an opening tag is no place to end: the effect would be empty.
    bool afterOpening = false;
    qsizetype at = 0;
    for (;;) {
        // Every place between two whole pieces may end the kept text when the closers of
        // the effects open there fit behind it.
        if (!afterOpening && at + closing <= capacity) {
            best = at;
            bestOpen = open;
        }
        if (at >= view.size() || at > capacity)
            break;
        afterOpening = false;
        const ItemTag* tag = tagAt(view, at);
        if (tag == nullptr) {
            const bool pair = view.at(at).isHighSurrogate() && at + 1 < view.size()
                && view.at(at + 1).isLowSurrogate();
            at += pair ? 2 : 1;
            continue;
        }
        at += QStringView(tag->text).size();
        if (tag->effect == 0)
            continue;
        if (!tag->closes) {
            open.append(tag->effect);
            closing += closerLength(tag->effect);
            afterOpening = true;
            continue;
        }
        // A closer without its opener is kept as it stands.
        const qsizetype i = open.lastIndexOf(tag->effect);
        if (i >= 0) {
            open.remove(i);
            closing -= closerLength(tag->effect);
        }
    }
    QString result = text.left(best);
    for (qsizetype i = bestOpen.size() - 1; i >= 0; --i)
        result += QStringView(closers[bestOpen.at(i)]);
    return result;
}
