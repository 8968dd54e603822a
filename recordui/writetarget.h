#ifndef WRITETARGET_H
#define WRITETARGET_H

#include <QString>

class QWidget;

// The one question every chooser of a file to write asks before it hands the name on.
namespace WriteTarget
{

// True when target may be written. A file of a data-file set that is open (in this program
// or written by another) is refused with a message saying why; a file of a set that is not
// open is written only when the user confirms that the data file it names is destroyed.
bool mayWrite(QWidget* parent, const QString& title, const QString& target);

} // namespace WriteTarget

#endif
