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
    // editor: a match that needs more counts as no match.
    static QRegularExpression boundedExpression(const QString& pattern);

protected:
    void highlightBlock(const QString& text) override;

private:
    QRegularExpression pattern;
    QTextCharFormat format;
};

#endif
