#ifndef LINKMEMO_H
#define LINKMEMO_H

#include <QString>
#include <QStringList>

// The "Link:" lines of a Memo item, as the link-update plug-in reads them.
namespace LinkMemo
{

// The Memo's lines: split at "<br>" (any case) and at carriage-return/line-feed pairs,
// empty lines dropped; only "Link:" lines have their "\" turned into "/".
QStringList lines(const QString& memo);

// The file path a line names: the text after "Link:" (any case, at the first character),
// trimmed; empty for any other line, for a web address and for a drive-letter path.
QString linkedFile(const QString& line);

} // namespace LinkMemo

#endif
