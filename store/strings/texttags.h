#ifndef TEXTTAGS_H
#define TEXTTAGS_H

#include <QString>
#include <QStringList>

// Item text writes line breaks and character formatting as short tags: "<br>", "<b>",
// "<i>", "<u>", "<sup>", "<sub>" and their closing forms. Output kinds translate them
// position by position through one column of the tag table.
enum TagPosition {
    TagLineBreak = 0,
    TagItalicOn = 1,
    TagBoldOn = 2,
    TagUnderlineOn = 3,
    TagSuperscriptOn = 4,
    TagSubscriptOn = 5,
    TagItalicOff = 6,
    TagBoldOff = 7,
    TagUnderlineOff = 8,
    TagSuperscriptOff = 9,
    TagSubscriptOff = 10,
    TagCount = 11
};

// The eleven tags of an output kind: "html"/"htm" (the item text tags), "rtf" or "tex";
// any other kind gives eleven empty strings, which drops every tag.
QStringList getTags(const QString& kind);

// The text without item text tags and without the HTML frame a rich-text widget adds.
QString removeTags(const QString& text);

// The TeX text command of a Latin-1 character that the "latin1" input encoding declares
// as a math symbol ("\\textmu{}" for U+00B5, "\\texttimes{}" for U+00D7, ...), or an
// empty string for any other character. Written as it is in text, such a character stops
// pdflatex with "Missing $ inserted".
QString texTextSymbol(QChar c);

// The TeX letter of one character beyond ASCII, given with the combining marks that follow
// it: a brace group that begins with a control sequence, which bibtex counts as one letter
// and TeX reads in every input code ("{\\\"u}", "{\\c c}", "{\\L}", "{\\ss}"); an ASCII
// letter with one such mark takes the same form. Empty when TeX has no such letter.
QString texLetterOf(const QString& character);

// Item text cut to at most capacity units, as every place that holds item text to a
// capacity cuts it: never inside an item text tag (matched without regard to letter case)
// nor inside the stored form of a typed tag ("<b<i></i>>", below),
// never between the two halves of a surrogate pair, and with every effect still open at the
// cut closed again within the capacity. Only the tags above are tags; any other "<" is text.
// An effect opened right at the cut is dropped rather than left empty. A text that fits is
// returned unchanged.
QString cutItemText(const QString& text, int capacity);
// What a reader holds beyond an item's capacity while it collects the item's text, so that
// the final cut sees every tag that begins inside the capacity whole (the longest tag is
// six units, the longest typed tag's stored form thirteen).
enum { ItemTagSlack = 16 };

// Item text as the record editor reads it, the one reading every path shares: the tags
// above (in any letter case) switch effects, a closing tag that closes nothing is text, and
// every other "<" is text. A typed text that would read as a tag is stored with an empty
// italic pair before its ">" ("<b<i></i>>"), so that it reads as the characters typed.
enum ItemTextEffect {
    ItalicEffect = 1,
    BoldEffect = 2,
    UnderlineEffect = 4,
    SuperscriptEffect = 8,
    SubscriptEffect = 16
};
// A stretch of characters shown with one set of effects; a line break is U+2028.
struct ItemTextRun {
    QString text;
    int effects = 0;
    bool operator==(const ItemTextRun& other) const
    {
        return text == other.text && effects == other.effects;
    }
};
QList<ItemTextRun> readItemText(QStringView stored);
// The stored form of the runs: effects as tags, line breaks as "<br>", and every typed
// text that would read as a tag written so that it reads as typed.
QString writeItemText(const QList<ItemTextRun>& runs);
// Whether the user sees stored as it is (no tag, no line end to read): shownItemText gives
// it back unchanged.
bool showsAsStored(QStringView stored);
// The characters the user sees, line breaks as U+2028.
QString shownItemText(const QString& stored);
// The same, with the place in stored of each character shown (of a line break, where its
// "<br>" begins): a reader that changes what it sees changes the stored text there.
QString shownItemText(const QString& stored, QList<int>* origins);
// What a user typed without effects, in its stored form.
QString typedItemText(const QString& typed);
// The item text for a rich-text widget: the effects as HTML tags, line breaks as "<br>",
// every character as text, so that nothing in it names a file, an image, a link or a style.
QString itemTextAsHtml(const QString& stored);
// One change of the text the user sees: length characters from start become text, shown
// with the effects of the first character they replace (or of the one before).
struct ShownTextEdit {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
};
// The stored text with the changes (in order, not overlapping) made to what it shows.
QString editShownItemText(const QString& stored, const QList<ShownTextEdit>& edits);
// The same, always read and written again; editShownItemText gives the same text without
// a reading where stored and the new texts hold no tag and no line break.
QString editShownItemTextByReading(const QString& stored, const QList<ShownTextEdit>& edits);
// Two item texts joined by typed text (a blank, a comma), each part reading as it read
// alone: an effect one leaves open or a closing tag the other starts with changes nothing.
QString joinItemText(const QString& first, const QString& between, const QString& second);
// The part of stored item text that shows length characters of its shown text from start
// (shownItemText's positions), reading alone as it read within the whole: each effect it
// shows is opened and closed within it, and typed text stays typed, so a part cut at a
// separator shows neither a stray tag nor half of a typed tag's stored form.
QString itemTextPart(const QString& stored, qsizetype start, qsizetype length);
// The same for several stretches (in order, not overlapping), read in one pass.
struct ShownSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};
QStringList itemTextParts(const QString& stored, const QList<ShownSpan>& spans);
// Item text as an output writes it, read as readItemText reads it: runs of shown text (tag
// -1, line breaks apart) and the tags (TagPosition) that switch effects or break the line,
// in the order they stand; every effect the text opens is closed by its end.
struct ItemTextPiece {
    int tag = -1;
    QString text;
};
QList<ItemTextPiece> itemTextPieces(QStringView stored);

// The Memo's lines, split where the user sees a line break (a "<br>" tag, CR, LF), never at
// a typed "<br>", empty lines left out: each as the user sees it (no effects, typed tags as
// typed), for a reader of "Link:" lines and web addresses.
QStringList memoLines(const QString& memo);
// The same lines as item text, each reading alone as it read in the Memo, for a writer that
// keeps some of them.
QStringList storedMemoLines(const QString& memo);
// The Memo of lines given as item text (storedMemoLines), one line each.
QString joinMemoLines(const QStringList& storedLines);
// A line the program writes ("Link:" and a file name) as Memo item text: what it says as
// typed text, never a tag, on one line.
QString memoLineText(const QString& line);
// The Memo with such a line on its top.
QString memoWithLineOnTop(const QString& memo, const QString& line);
// The length of the stored form of a typed tag at at ("<b<i></i>>"), or 0. A cut keeps it
// whole or drops it whole; a reader of tags reads it as text.
qsizetype typedTagAt(QStringView text, qsizetype at);
// How many units the stored form of typed text takes beyond the text itself.
int typedTextExtra(const QString& typed);

#endif
