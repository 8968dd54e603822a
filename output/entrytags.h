#ifndef ENTRYTAGS_H
#define ENTRYTAGS_H

#include "texttable.h"

#include <QVector>

// The tag runs of one list entry made well nested: a closing tag whose opening is not open
// is dropped, a closing tag that crosses later openings closes those first and opens them
// again after it, and every tag still open at the end is closed, last opened first.
// Tags 1 to 5 open, 6 to 10 close them in the same order; other runs pass unchanged.
QVector<tagTextTable> balanceTags(const QVector<tagTextTable>& runs);

// The text in capitals, its character tags as they are: an upper-case tag ("<B>") is no
// tag and would be written as text.
QString upperOutsideTags(const QString& text);

#endif
