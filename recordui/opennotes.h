#ifndef OPENNOTES_H
#define OPENNOTES_H

#include <QList>
#include <QString>

class DataBase;
class QWidget;
struct BesideFile;

// What an opening of a data-file set found besides its result (DataBase::openNotes), in
// the words every window and dialog that opens a set uses: the main window's opening and
// its reading again of a set it follows, and the dialogs that read another data file
// (comparison, multi-file find, the cited files of the reference-list maker) or store into
// the window's own (Receive).
namespace OpenNotes
{
struct Message {
    bool warning = false;
    QString text;
};

// The first IDs of records and the count of the rest ("3, 4, 5 and 12 more"), so that a
// change of thousands of records is told in a few lines.
QString idsText(const QList<int>& records);

// The messages of an opening of store's set, in the order they are told; name is the data
// file's name. The status bar's note (statusNote) is not among them.
QList<Message> messages(DataBase& store, int notes, const QString& name);
// The one-line note an opening leaves in the status bar (index rebuilt, index that may
// miss records, full index), or empty.
QString statusNote(DataBase& store, int notes);
// What a file beside a set that kept it read-only is (its owner, why it is not trusted), and
// a way out that works for this user: remove it where he may, else ask its owner or the
// folder's, or move the set. Empty for anything but such a file.
QString besideFileText(const QString& name, const BesideFile& file);
// The question an opening for writing asks when the set was being written when its writer
// ended and its journal is not beside it: what writing it anyway leaves, and how to put the
// journal back (naming a journal of the set left under another name).
QString writeWithoutJournalQuestion(DataBase& store, const QString& name);
// The question an opening for writing asks when the set names a writer that cannot be seen
// from here (another host, another user): what taking it over does.
QString takeOverQuestion(DataBase& store, const QString& name);
// What a cut-off change that the opening put back did to the records: the records it had
// changed are as before, the records a cut Restore had taken back stay deleted (and can be
// restored again), the records it had added are gone.
QString takenBackText(const QString& name, DataBase& store);

// Whether the set's journal holds a change (under way, or cut off).
bool changePending(const QString& refPath);
// Whether a change the journal holds has no writer any more: no window or program holds
// the set for writing (its lock, or where there are no locks its writer's mark), so the
// change was cut off and waits for an opening for writing, which puts it back.
bool writerGone(const QString& refPath);
// A change under way (writerGone false) or cut off (true), as a reader is told of it.
QString pendingText(const QString& name, bool writerGone);

// Whether what a reader reads now is not what the set holds: records a pending change
// touches may read half written.
bool readsWrong(int notes);

// Why openDatabase(refPath) failed with result: which file, and why (missing, a folder,
// not readable, not a data file), in the system's words where it has them. capital: the
// words of the window and the comparison ("Data File"), else of the finds ("Data file").
QString openFailure(const QString& refPath, int result, bool capital = true);

// For a dialog that opened the set of refPath only to read it: tells, in one message over
// parent, what the opening found, before the dialog shows anything it read. Returns false
// when what it would read is not the set as it stands (a change pending): the message
// then also says notDone, what the dialog leaves undone.
bool tellReader(QWidget* parent, const QString& title, DataBase& store, const QString& refPath,
    const QString& notDone);
// The text tellReader tells, and whether it refuses; empty when nothing is to be told.
QString readerText(DataBase& store, const QString& refPath, const QString& notDone, bool* refused);

// Why the set of refPath, open in store, takes no writes: what its opening found (another
// window writes it, a change not over, ...), else the file that refuses writing and the
// system's reason, else the user's choice to open it read only.
QString readOnlyReason(DataBase& store, const QString& refPath);
} // namespace OpenNotes

#endif
