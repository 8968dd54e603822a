#ifndef WRITETARGET_H
#define WRITETARGET_H

#include <QString>

class QWidget;

// The one question every chooser of a file to write asks before it hands the name on.
namespace WriteTarget
{

// How the writer behind a chooser takes a pipe or a device: written into (TargetFile), or
// refused, as a file that is read again later (a partial file, a format file) must be.
enum Special { WritesInto, RefusesSpecial };

// True when target may be written. A file of a data-file set that is open (in this program
// or written by another) is refused with a message saying why; a file of a set that is not
// open is written only when the user confirms that the data file it names is destroyed. A
// named pipe or a character device is written into only when the user says so (or refused,
// naming it, where the writer takes none); a folder, a socket or a block device is refused,
// naming it.
bool mayWrite(
    QWidget* parent, const QString& title, const QString& target, Special kind = WritesInto);

// The question or refusal for a target that is no regular file, as mayWrite asks it:
// empty when target is a regular file or a new name. question tells which it is.
QString specialText(const QString& target, Special kind, bool* question);

} // namespace WriteTarget

#endif
