#ifndef HIGHLIGHTER_H
#define HIGHLIGHTER_H

#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Marks the text of an editor's document that matches the pattern of a find.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit Highlighter(QTextDocument* document);

    // An empty pattern becomes "\a", in the caller's string too, which matches nothing
    // in record text. The pattern is matched case-sensitively.
    void setPattern(QString& pattern);
    QRegularExpression expression() const { return pattern; }

    // A user's pattern with a bounded matching effort, so that no pattern can hang the
    // editor: a match that needs more steps than limit at one place counts as no match.
    static QRegularExpression boundedExpression(const QString& pattern, int limit = 100000);

    // What one block may spend on matching: steps shared among the places a search may
    // try, then, for places that may need more, time; highlighting stops for a block that
    // spends it, so typing never waits long on a pattern.
    static constexpr qint64 blockBudget = 4000000;
    static constexpr qint64 blockMilliseconds = 10;

protected:
    void highlightBlock(const QString& text) override;

private:
    // The pattern bounded to the largest step limit not above limit, or the smallest where
    // limit is below it (steps gets it); invalid when limit is 0 (no budget left).
    const QRegularExpression& boundedTo(qint64 limit, qint64* steps);

    QString patternText;
    QRegularExpression pattern;
    // The pattern under each of the step limits, made when first needed.
    QList<QRegularExpression> bounded;
    QTextCharFormat format;
};

#endif
