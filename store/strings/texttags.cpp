#include "texttags.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

qsizetype typedTagAt(QStringView text, qsizetype at)
{
    static const QStringView pair(u"<i></i>>");
    for (const ItemTag& tag : itemTags) {
        const QStringView head = QStringView(tag.text).chopped(1);
        if (text.mid(at).startsWith(head, Qt::CaseInsensitive)
            && text.mid(at + head.size()).startsWith(pair))
            return head.size() + pair.size();
    }
    return 0;
}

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
        if (const qsizetype typed = view.at(at) == u'<' ? typedTagAt(view, at) : 0) {
            at += typed;
            continue;
        }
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

namespace
{
// Nesting depths of the effects while item text is read, in the order of itemTags.
struct EffectDepths {
    int depth[6] = { 0, 0, 0, 0, 0, 0 };

    // Subscript and superscript are one vertical place: subscript wins, as in the editor.
    int effects() const
    {
        int result = 0;
        if (depth[1] > 0)
            result |= ItalicEffect;
        if (depth[2] > 0)
            result |= BoldEffect;
        if (depth[3] > 0)
            result |= UnderlineEffect;
        if (depth[5] > 0)
            result |= SubscriptEffect;
        else if (depth[4] > 0)
            result |= SuperscriptEffect;
        return result;
    }
};

void appendRun(QList<ItemTextRun>& runs, const QString& text, int effects)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().effects == effects)
        runs.last().text += text;
    else
        runs.append({ text, effects });
}

bool isLineBreak(QChar c)
{
    return c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator) || c == u'\r'
        || c == u'\n';
}

// Typed text in its stored form: each text that reads as a tag gets an empty italic pair
// before its ">", and each line break becomes "<br>".
QString typedAsStored(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (isLineBreak(c)) {
            result += QLatin1String("<br>");
            i += c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
            continue;
        }
        const ItemTag* tag = c == u'<' ? tagAt(text, i) : nullptr;
        if (tag == nullptr) {
            result += c;
            ++i;
            continue;
        }
        const qsizetype length = QStringView(tag->text).size();
        result += text.mid(i, length - 1);
        result += QLatin1String("<i></i>>");
        i += length;
    }
    return result;
}

bool needsReading(QStringView stored)
{
    return !showsAsStored(stored);
}

const char* const effectTags[][2] = { { "<sub>", "</sub>" }, { "<sup>", "</sup>" },
    { "<u>", "</u>" }, { "<i>", "</i>" }, { "<b>", "</b>" } };
const int effectOrder[]
    = { SubscriptEffect, SuperscriptEffect, UnderlineEffect, ItalicEffect, BoldEffect };

// The text wrapped in the tags of its effects, bold outermost, as the editor writes them.
QString wrapped(QString text, int effects)
{
    for (int k = 0; k < 5; ++k) {
        if (effects & effectOrder[k])
            text = QLatin1String(effectTags[k][0]) + text + QLatin1String(effectTags[k][1]);
    }
    return text;
}

// One piece of stored item text as the reader takes it: a character the user sees (a line
// break as U+2028) with its effects, or a tag that switches an effect.
struct StoredPiece {
    qsizetype start;
    qsizetype end;
    QChar shown;
    int effects;
    int effect; // the effect a tag switches, 0 for a character
    bool closes;
    bool isTag() const { return effect != 0; }
};

// Walks stored item text piece by piece, handing each to take, without a list of them:
// the shown text of a long item is read at every full read of its record.
template <typename Take> void walkPieces(QStringView stored, Take take)
{
    EffectDepths depths;
    qsizetype i = 0;
    while (i < stored.size()) {
        const QChar c = stored.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar(QChar::ParagraphSeparator)) {
            // Items hold no CR, LF or paragraph separator; a stray one is a line break, as
            // when it is written.
            const qsizetype length
                = c == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n' ? 2 : 1;
            take(StoredPiece { i, i + length, QChar(QChar::LineSeparator), depths.effects(), 0,
                false });
            i += length;
            continue;
        }
        const ItemTag* tag = c == u'<' ? tagAt(stored, i) : nullptr;
        const qsizetype length = tag != nullptr ? QStringView(tag->text).size() : 1;
        if (tag != nullptr && tag->effect == 0) {
            take(StoredPiece { i, i + length, QChar(QChar::LineSeparator), depths.effects(), 0,
                false });
        } else if (tag != nullptr && (!tag->closes || depths.depth[tag->effect] > 0)) {
            // A closing tag that closes nothing is text, so it comes back as it was.
            depths.depth[tag->effect] += tag->closes ? -1 : 1;
            take(StoredPiece { i, i + length, QChar(), 0, tag->effect, tag->closes });
        } else {
            take(StoredPiece { i, i + 1, c, depths.effects(), 0, false });
            i += 1;
            continue;
        }
        i += length;
    }
}

QList<StoredPiece> storedPieces(QStringView stored)
{
    QList<StoredPiece> pieces;
    walkPieces(stored, [&pieces](const StoredPiece& piece) { pieces.append(piece); });
    return pieces;
}
} // namespace

QList<ItemTextRun> readItemText(QStringView stored)
{
    QList<ItemTextRun> runs;
    QString run;
    int effects = 0;
    for (const StoredPiece& piece : storedPieces(stored)) {
        if (piece.isTag())
            continue;
        if (piece.effects != effects) {
            appendRun(runs, run, effects);
            run.clear();
            effects = piece.effects;
        }
        run += piece.shown;
    }
    appendRun(runs, run, effects);
    return runs;
}

QString writeItemText(const QList<ItemTextRun>& runs)
{
    QList<ItemTextRun> merged;
    for (const ItemTextRun& run : runs)
        appendRun(merged, run.text, run.effects);
    QString result;
    for (const ItemTextRun& run : merged)
        result += wrapped(typedAsStored(run.text), run.effects);
    return result;
}

// Every record stored and keyed passes its items through here: eight units at a time.
bool showsAsStored(QStringView stored)
{
    const char16_t* p = stored.utf16();
    const qsizetype size = stored.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i tag = _mm_set1_epi16(short(u'<'));
    const __m128i carriage = _mm_set1_epi16(short(u'\r'));
    const __m128i lineFeed = _mm_set1_epi16(short(u'\n'));
    const __m128i paragraph = _mm_set1_epi16(short(QChar::ParagraphSeparator));
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(units, tag), _mm_cmpeq_epi16(units, carriage)),
            _mm_or_si128(_mm_cmpeq_epi16(units, lineFeed), _mm_cmpeq_epi16(units, paragraph)));
        if (_mm_movemask_epi8(hits) != 0)
            return false;
    }
#endif
    for (; i < size; ++i) {
        const char16_t c = p[i];
        if (c == u'<' || c == u'\r' || c == u'\n' || c == char16_t(QChar::ParagraphSeparator))
            return false;
    }
    return true;
}

QString shownItemText(const QString& stored)
{
    if (!needsReading(stored))
        return stored;
    QString result;
    result.reserve(stored.size());
    walkPieces(stored, [&result](const StoredPiece& piece) {
        if (!piece.isTag())
            result += piece.shown;
    });
    return result;
}

QString shownItemText(const QString& stored, QList<int>* origins)
{
    QString result;
    origins->clear();
    walkPieces(stored, [&result, origins](const StoredPiece& piece) {
        if (piece.isTag())
            return;
        result += piece.shown;
        origins->append(int(piece.start));
    });
    return result;
}

QString typedItemText(const QString& typed)
{
    // Most text holds nothing that would read otherwise, and is kept without a copy.
    for (const QChar c : typed) {
        if (c == u'<' || isLineBreak(c))
            return typedAsStored(typed);
    }
    return typed;
}

int typedTextExtra(const QString& typed)
{
    return int(typedAsStored(typed).size() - typed.size());
}

QString itemTextAsHtml(const QString& stored)
{
    QString result;
    for (const ItemTextRun& run : readItemText(stored)) {
        QString text = run.text.toHtmlEscaped();
        text.replace(QChar(QChar::LineSeparator), QLatin1String("<br>"));
        result += wrapped(text, run.effects);
    }
    return result;
}

namespace
{
// Whether text, typed into text without a "<", is stored as it is and reads as itself: no
// "<" that could begin a tag, no line break the writer turns into "<br>".
bool typedAsItself(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'<' || isLineBreak(c))
            return false;
    }
    return true;
}

// The edits made to plain stored text, which shows as it is stored: what the reader and the
// writer would give, without a reading; false where an edit's text needs them.
bool plainEdited(const QString& stored, const QList<ShownTextEdit>& edits, QString* result)
{
    for (const ShownTextEdit& edit : edits) {
        if (!typedAsItself(edit.text))
            return false;
    }
    result->reserve(stored.size());
    qsizetype at = 0;
    for (const ShownTextEdit& edit : edits) {
        // The same bounds as the reading below.
        const qsizetype start = qBound(at, edit.start, stored.size());
        const qsizetype end = qBound(start, edit.start + edit.length, stored.size());
        *result += QStringView(stored).mid(at, start - at);
        *result += edit.text;
        at = end;
    }
    *result += QStringView(stored).mid(at);
    return true;
}
} // namespace

QString editShownItemText(const QString& stored, const QList<ShownTextEdit>& edits)
{
    // Most items hold no tag and no line break: edited as they are, as Replace did before
    // it read item text.
    if (QString plain; showsAsStored(stored) && plainEdited(stored, edits, &plain))
        return plain;
    return editShownItemTextByReading(stored, edits);
}

QString editShownItemTextByReading(const QString& stored, const QList<ShownTextEdit>& edits)
{
    const QList<StoredPiece> pieces = storedPieces(stored);
    QList<const StoredPiece*> shown;
    for (const StoredPiece& piece : pieces) {
        if (!piece.isTag())
            shown.append(&piece);
    }
    // What the changed text shows, character by character with its effects.
    QList<ItemTextRun> expected;
    qsizetype at = 0;
    for (const ShownTextEdit& edit : edits) {
        const qsizetype start = qBound(at, edit.start, shown.size());
        const qsizetype end = qBound(start, edit.start + edit.length, shown.size());
        for (qsizetype k = at; k < start; ++k)
            appendRun(expected, shown.at(k)->shown, shown.at(k)->effects);
        const int effects = start < end ? shown.at(start)->effects
            : start > 0                 ? shown.at(start - 1)->effects
                                        : 0;
        appendRun(expected, edit.text, effects);
        at = end;
    }
    for (qsizetype k = at; k < shown.size(); ++k)
        appendRun(expected, shown.at(k)->shown, shown.at(k)->effects);

    // The stored text changed where the user's text changed, and nowhere else: characters
    // of a replaced stretch go, the tags among them stay (a pair left empty goes too), and
    // the new text is written in the place of the first.
    QString result;
    qsizetype copied = 0;
    qsizetype next = 0;
    at = 0;
    for (const ShownTextEdit& edit : edits) {
        const qsizetype start = qBound(at, edit.start, shown.size());
        const qsizetype end = qBound(start, edit.start + edit.length, shown.size());
        // New text with nothing replaced goes right behind the character before it.
        const qsizetype from = start < end ? shown.at(start)->start
            : start > 0                    ? shown.at(start - 1)->end
                                           : 0;
        const qsizetype to = end > start ? shown.at(end - 1)->end : from;
        result += QStringView(stored).mid(copied, from - copied);
        result += typedAsStored(edit.text);
        QList<const StoredPiece*> kept;
        while (next < pieces.size() && pieces.at(next).start < from)
            ++next;
        for (; next < pieces.size() && pieces.at(next).start < to; ++next) {
            const StoredPiece& piece = pieces.at(next);
            if (!piece.isTag())
                continue;
            if (piece.closes && !kept.isEmpty() && !kept.last()->closes
                && kept.last()->effect == piece.effect)
                kept.removeLast();
            else
                kept.append(&piece);
        }
        for (const StoredPiece* tag : kept)
            result += QStringView(stored).mid(tag->start, tag->end - tag->start);
        copied = to;
        at = end;
    }
    result += QStringView(stored).mid(copied);
    // Where the new text meets its neighbours so that they read otherwise (a kept "<" before
    // a new "b>"), the whole text is written again by the writer.
    if (readItemText(result) == expected)
        return result;
    return writeItemText(expected);
}

QString joinItemText(const QString& first, const QString& between, const QString& second)
{
    QList<ItemTextRun> expected;
    for (const ItemTextRun& run : readItemText(first))
        appendRun(expected, run.text, run.effects);
    appendRun(expected, between, 0);
    for (const ItemTextRun& run : readItemText(second))
        appendRun(expected, run.text, run.effects);
    const QString plain = first + typedAsStored(between) + second;
    if (readItemText(plain) == expected)
        return plain;
    return writeItemText(expected);
}

QStringList itemTextParts(const QString& stored, const QList<ShownSpan>& spans)
{
    // One walk for all the parts: a list of many names is cut into each of them. Most parts
    // keep their stored form, so the runs of the others are read in a second walk.
    struct Part {
        QList<ItemTextRun> runs;
        qsizetype from = -1;
        qsizetype to = -1;
        int firstEffects = 0;
        int lastEffects = 0;
        bool written = false;
    };
    QList<Part> parts(spans.size());
    const auto walk = [&](bool collect) {
        qsizetype at = 0;
        qsizetype k = 0;
        walkPieces(stored, [&](const StoredPiece& piece) {
            if (piece.isTag())
                return;
            while (k < spans.size() && at >= spans.at(k).start + spans.at(k).length)
                ++k;
            if (k < spans.size() && at >= spans.at(k).start) {
                Part& part = parts[k];
                if (collect) {
                    if (part.written)
                        appendRun(part.runs, QString(piece.shown), piece.effects);
                } else {
                    if (part.from < 0) {
                        part.from = piece.start;
                        part.firstEffects = piece.effects;
                    }
                    part.to = piece.end;
                    part.lastEffects = piece.effects;
                }
            }
            ++at;
        });
    };
    walk(false);
    bool anyWritten = false;
    for (Part& part : parts) {
        // Something open where the part begins or ends: it is written with its effects.
        part.written = part.from >= 0 && (part.firstEffects != 0 || part.lastEffects != 0);
        anyWritten = anyWritten || part.written;
    }
    if (anyWritten)
        walk(true);
    QStringList result;
    result.reserve(parts.size());
    for (const Part& part : std::as_const(parts)) {
        if (part.from < 0)
            result << QString();
        else if (part.written)
            result << writeItemText(part.runs);
        else
            // Nothing is open where the part begins or ends: its stored form reads alone as
            // it read within the whole.
            result << stored.mid(part.from, part.to - part.from);
    }
    return result;
}

QString itemTextPart(const QString& stored, qsizetype start, qsizetype length)
{
    return itemTextParts(stored, { ShownSpan { start, length } }).value(0);
}

QList<ItemTextPiece> itemTextPieces(QStringView stored)
{
    QList<ItemTextPiece> pieces;
    QList<int> open;
    QString text;
    const auto flush = [&pieces, &text] {
        if (!text.isEmpty())
            pieces.append({ -1, text });
        text.clear();
    };
    for (const StoredPiece& piece : storedPieces(stored)) {
        if (!piece.isTag()) {
            if (piece.shown != QChar(QChar::LineSeparator)) {
                text += piece.shown;
                continue;
            }
            flush();
            pieces.append({ TagLineBreak, QString() });
            continue;
        }
        flush();
        if (!piece.closes) {
            open.append(piece.effect);
            pieces.append({ piece.effect, QString() });
        } else {
            open.removeAt(open.lastIndexOf(piece.effect));
            // An effect around nothing (the stored form of a typed tag) writes nothing.
            if (!pieces.isEmpty() && pieces.last().tag == piece.effect) {
                pieces.removeLast();
                // The text before it goes on.
                if (!pieces.isEmpty() && pieces.last().tag < 0)
                    text = pieces.takeLast().text;
            } else
                pieces.append({ piece.effect + TagItalicOff - TagItalicOn, QString() });
        }
    }
    flush();
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
        // An effect opened at the very end holds nothing: it writes nothing.
        if (!pieces.isEmpty() && pieces.last().tag == open.at(i))
            pieces.removeLast();
        else
            pieces.append({ open.at(i) + TagItalicOff - TagItalicOn, QString() });
    }
    return pieces;
}

namespace
{
// Whether the Memo holds nothing that reads otherwise than it stands and no line break.
bool memoIsOneLine(const QString& memo)
{
    for (const QChar c : memo) {
        if (c == u'<' || isLineBreak(c))
            return false;
    }
    return true;
}
} // namespace

QStringList memoLines(const QString& memo)
{
    if (memoIsOneLine(memo))
        return memo.isEmpty() ? QStringList() : QStringList { memo };
    return shownItemText(memo).split(QChar(QChar::LineSeparator), Qt::SkipEmptyParts);
}

QStringList storedMemoLines(const QString& memo)
{
    if (memoIsOneLine(memo))
        return memo.isEmpty() ? QStringList() : QStringList { memo };
    const QString seen = shownItemText(memo);
    QList<ShownSpan> spans;
    qsizetype from = 0;
    while (from <= seen.size()) {
        qsizetype at = seen.indexOf(QChar(QChar::LineSeparator), from);
        if (at < 0)
            at = seen.size();
        if (at > from)
            spans.append({ from, at - from });
        from = at + 1;
    }
    return itemTextParts(memo, spans);
}

QString joinMemoLines(const QStringList& storedLines)
{
    return storedLines.join(QLatin1String("<br>"));
}

QString memoLineText(const QString& line)
{
    QString text = line;
    for (QChar& c : text) {
        if (isLineBreak(c))
            c = u' ';
    }
    return typedItemText(text.trimmed());
}

QString memoWithLineOnTop(const QString& memo, const QString& line)
{
    const QString text = memoLineText(line);
    if (memo.isEmpty() || text.isEmpty())
        return memo.isEmpty() ? text : memo;
    return text + QLatin1String("<br>") + memo;
}
