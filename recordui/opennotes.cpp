/*
 * Turns the outcome of opening a data file into translated texts for the user: what the opening
 * found, why the set is read only, and what the user can do about it. The outcome comes as a word
 * of bit flags (notes), while names, paths and reasons are asked of the DataBase, so both must
 * belong to the same opening. messages() makes one message for each matching condition and
 * statusNote() picks a single sentence on the index; readerText() joins the two, and tellReader()
 * and readOnlyReason() build on that. The two question functions word choices the user must make
 * before a set is written. Nothing here writes to the set.
 */
#include "opennotes.h"

#include "besidefile.h"
#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "messages.h"
#include "setjournal.h"
#include "setwriter.h"
#include "storetally.h"
#include "thiscomputer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The texts' translation context.
struct OpenNotesText {
    // Gives the free functions below a static tr() under the context "OpenNotes". The translation
    // files look the texts up by that string and not by the struct's name, so changing it would
    // leave the texts untranslated.
    Q_DECLARE_TR_FUNCTIONS(OpenNotes)
};
} // namespace

namespace OpenNotes
{
// Keeps the order of the list it is given and cuts it after FewIds, so that a change of thousands
// of records still fits a message box. An empty list gives an empty string.
QString idsText(const QList<int>& records)
{
    constexpr int FewIds = 20;
    QStringList ids;
    for (int i = 0; i < records.size() && i < FewIds; ++i)
        ids << QString::number(records.at(i));
    const QString listed = ids.join(QStringLiteral(", "));
    // Zero or negative when the whole list was shown: 5 records give -15 and 20 give 0, so the
    // list stands alone. 23 records give 3, and the text ends in "and 3 more"; the same number
    // picks the plural form.
    const int rest = int(records.size()) - FewIds;
    return rest > 0 ? OpenNotesText::tr("%1 and %n more", nullptr, rest).arg(listed) : listed;
}
} // namespace OpenNotes

namespace
{

// Why the file at path cannot be opened to be read, in the system's words; empty when
// it can.
QString unreadableReason(const QString& path)
{
    // Told apart first, because stat() on an empty name would answer "No such file or directory",
    // which says nothing of a name that was never given.
    if (path.isEmpty())
        return OpenNotesText::tr("no file is named");
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    // stat() follows symbolic links, so the tests below judge the file a link leads to, and a link
    // that leads nowhere fails here. errno must be read before another call can change it.
    if (::stat(name.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return OpenNotesText::tr("it is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return OpenNotesText::tr("it is no regular file");
    // The file is really opened, since mode bits alone do not settle whether the system will allow
    // it. O_NONBLOCK keeps the call from waiting for a writer, should a named pipe have taken the
    // file's place since the stat() above. O_CLOEXEC keeps the descriptor out of child programs.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return QString();
}

// The other files of the set name, as a message lists them.
QString otherSetFiles(const QString& name)
{
    // completeBaseName() cuts the folder and the last suffix and nothing more: "/data/a.b.ref"
    // gives "a.b", and so "a.b.ovf, a.b.idx".
    const QString base = QFileInfo(name).completeBaseName();
    return base + QStringLiteral(".ovf, ") + base + QStringLiteral(".idx");
}

// How the journal of a set whose writer ended without it is put back: a journal of the set
// found in its folder under another name, or the hidden file named after an old name.
QString journalBackText(DataBase& store)
{
    const QString journalName = QFileInfo(store.missingJournal()).fileName();
    // With a stray journal found, the text can name both the file to rename and its new name.
    // Without one the user must look for the hidden file himself, so the second text describes how
    // it is named. In both cases the new name is the one missingJournal() expects, without its
    // folder.
    const QString stray = store.strayJournal();
    if (!stray.isEmpty())
        return OpenNotesText::tr(
            "A journal of this data file lies in its folder as\n%1\n(the data file was "
            "renamed or moved without it). Rename that file to %2 and open the data file "
            "again for writing: the change that was cut off is then put back.")
            .arg(stray, journalName);
    return OpenNotesText::tr(
        "If the data file was renamed, moved or copied without its journal (a hidden file "
        "named after the data file's old name, ending in \".journal\"), put that file beside "
        "it as %1 and open the data file again for writing: the change that was cut off is "
        "then put back.")
        .arg(journalName);
}

// What a change cut off without its journal may have left.
QString mixedRecordsText()
{
    return OpenNotesText::tr(
        "A change that was cut off stays as it was cut: a record it was writing may hold part "
        "of its old text and part of its new one, or read as damaged, and the data-file check "
        "cannot tell the two versions apart nor put either back.");
}

// The processes of other programs whose lock kept the set from being written, as this
// machine's lock table names them, with a way out; empty where it names none of them (only
// this program's own windows, or a lock held on another machine).
QString lockHoldersText(DataBase& store)
{
    QStringList lines;
    for (const FileLocks::Holder& holder : store.lockHolders()) {
        // One lock of this very process empties the whole text, also the lines already gathered:
        // with holders 4120 and then this process, nothing is said of 4120. messages() then falls
        // back to its "another window" text.
        if (holder.pid == qint64(::getpid()))
            return QString();
        const QString user
            = holder.user.isEmpty() ? OpenNotesText::tr("a user not shown here") : holder.user;
        const QString program
            = holder.program.isEmpty() ? OpenNotesText::tr("a program") : holder.program;
        lines << (holder.exclusive
                ? OpenNotesText::tr("process %1 (%2) of %3 holds it for writing.")
                      .arg(QString::number(holder.pid), program, user)
                : OpenNotesText::tr("process %1 (%2) of %3 holds a lock for reading on it, "
                                    "which keeps every writer out.")
                      .arg(QString::number(holder.pid), program, user));
    }
    if (lines.isEmpty())
        return QString();
    return lines.join(QLatin1Char('\n'))
        + OpenNotesText::tr("\nOnce that program has let the data file go (ask its user to "
                            "close it, or end the process), open the data file again to "
                            "write it.");
}

// Why a user who may not write the set's file at path only reads it: whose the file is,
// and a way out that works for him (never a wait for another program: closing it gives him
// nothing).
QString notPermittedText(const QString& name, const QString& path)
{
    struct stat st = {};
    // Without a file to look at there is no owner, group or mode to tell, so the message stops at
    // the bare fact instead of naming a wrong way out.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return OpenNotesText::tr("%1 is opened read only: you may not write its files.").arg(name);
    const QString owner = BesideFile::userName(st.st_uid);
    const QString group = BesideFile::groupName(st.st_gid);
    // The mask drops the file-type bits, and the rest is written in octal with four digits, as
    // chmod takes it: a regular file's 0100644 becomes "0644".
    QString text
        = OpenNotesText::tr(
            "%1 is opened read only: you may not write its files.\n%2 belongs to %3 (group %4, "
            "mode %5).")
              .arg(name, path, owner, group,
                  QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    // Starts with "or" and a small letter because it ends the sentence the branches below begin.
    // Each of them must therefore end in a comma and a space.
    const QString copy = OpenNotesText::tr(
        "or copy %1 with its other files (%2) to a folder of your own and open the copy there.")
                             .arg(name, otherSetFiles(name));
    // The order follows the way the system checks rights: for the owner the owner's bits count,
    // whatever the group may do, so ownership is asked first. Then comes a user outside the group,
    // for whom g+w would change nothing, and then a member whose group lacks the write bit. In the
    // last branch the group's bits already allow writing, so a chmod g+w is not offered.
    if (st.st_uid == ::geteuid())
        text += OpenNotesText::tr("\nThey are yours: give yourself the right to write them "
                                  "(chmod u+w on %1 and %2), ")
                    .arg(name, otherSetFiles(name));
    else if (!BesideFile::inGroup(st.st_gid))
        text += OpenNotesText::tr("\nAsk %1, their owner, to give a group you belong to the "
                                  "right to write them, ")
                    .arg(owner);
    else if (!(st.st_mode & S_IWGRP))
        text += OpenNotesText::tr("\nAsk %1, their owner, to give the group %2 the right to "
                                  "write them (chmod g+w on %3 and %4), ")
                    .arg(owner, group, name, otherSetFiles(name));
    else
        text += OpenNotesText::tr("\nAsk %1, their owner, to give you the right to write "
                                  "them, ")
                    .arg(owner);
    return text + copy;
}

// The writer a set names; one whose note in the data file cannot be read is said so.
QString writerText(DataBase& store)
{
    const SetWriter writer = store.writerElsewhere();
    if (writer.isValid())
        return writer.describeRenewed();
    return OpenNotesText::tr("a program the data file cannot name (its note of who writes it "
                             "is damaged or cut off)");
}
} // namespace

namespace OpenNotes
{

// Meant to be appended to a message that has just named the file, as the text begins with a blank
// line and "That file". For a kind other than Untrusted it is empty, so callers append it without
// asking first.
QString besideFileText(const QString& name, const BesideFile& file)
{
    if (file.kind != BesideFile::Untrusted)
        return QString();
    QString text = OpenNotesText::tr("\n\nThat file belongs to %1").arg(file.owner);
    text += file.why.isEmpty() ? OpenNotesText::tr(".")
                               : OpenNotesText::tr(", and it is not trusted: %1.").arg(file.why);
    if (file.removable) {
        text += OpenNotesText::tr(
            "\nIf no change of this data file is left in it, remove it and open the data file "
            "again.");
        return text;
    }
    // The folder's owner is named beside the file's owner because removing a file is a right on
    // its folder: in a folder with the sticky bit, either of the two may do it, but not another
    // ordinary user.
    text += OpenNotesText::tr(
        "\nYou may not remove it. Ask %1, its owner, or %2, the owner of the folder %3, to "
        "remove it; or move %4 with its other files (%5) to a folder of your own and open it "
        "there.")
                .arg(file.owner, file.folderOwner, file.folder, name, otherSetFiles(name));
    return text;
}

// The dialog that shows this must offer Yes and No, since the text refers to the No button. No is
// the answer that leaves the way open to put the journal back first; Yes gives that up, which is
// why the text on mixed records is part of the question.
QString writeWithoutJournalQuestion(DataBase& store, const QString& name)
{
    return OpenNotesText::tr(
        "%1 was being written when the program that had it open ended, and its journal of "
        "changes is not beside it:\n%2\n\n%3 To do so, click No.\n\nOpen it for writing "
        "anyway? Its index is made again. %4 With No it is opened read only.")
        .arg(name, store.missingJournal(), journalBackText(store), mixedRecordsText());
}

// Asks the user what the program cannot find out: whether the writer named in the data file has
// ended. The two wordings differ in what he should check, not in what Yes and No do. writerText()
// also covers a note that cannot be read, so the question has a subject even then.
QString takeOverQuestion(DataBase& store, const QString& name)
{
    // A computer made from this one's disk image names itself as this one does on another
    // boot: what the user knows of both computers answers it, not "switched off".
    if (store.writerElsewhere().thisComputerAnotherBoot()) {
        // Zero or less counts as an unknown start, and the text then says so instead of showing a
        // date in 1970.
        const qint64 booted = ThisComputer::bootTime();
        // The ISO form parts date and time with a "T"; it becomes a space, so 2001-02-03T04:05:06
        // reads 2001-02-03 04:05:06. The time is local, to be compared with what the user
        // remembers.
        const QString started = booted > 0
            ? QDateTime::fromSecsSinceEpoch(booted)
                  .toLocalTime()
                  .toString(Qt::ISODate)
                  .replace(QLatin1Char('T'), QLatin1Char(' '))
            : OpenNotesText::tr("at a time the system does not tell");
        const SetWriter w = store.writerElsewhere();
        // A writer without a user name is shown by number, such as #1001, so that the process can
        // still be looked for on its computer.
        const QString who = w.user.isEmpty() ? QStringLiteral("#%1").arg(w.uid) : w.user;
        // One replacement: the names come from the file.
        return OpenNotesText::tr(
            "%1 is open for writing by %2, as the data file says.\n\nThat program runs or ran "
            "on a computer with this computer's name and id, but not within this computer's "
            "present start (at %3). It may have been this computer before that start, or "
            "another computer made from the same disk image (a copy of a virtual machine or of "
            "its disk) that is running now and still writing: the data file cannot tell "
            "which.\n\nTake it "
            "over? Do so only if you know that this program, its process %4 of user %5 on "
            "%6, has ended: a change it left cut off is then put back, the index is made "
            "again, and this window writes the data file. Were that program still writing, "
            "both would write at once and records would be damaged.\n\nWith No the data file "
            "is opened read only.")
            .arg(name, writerText(store), started, QString::number(w.pid), who, w.host);
    }
    return OpenNotesText::tr(
        "%1 is open for writing by %2, as the data file says, and whether that program still "
        "writes it cannot be seen from here.\n\nTake it over? Do so only if that program no "
        "longer has the data file open (its computer was switched off, or it ended without "
        "closing the data file): a change it left cut off is then put back, the index is made "
        "again, and this window writes the data file. Were that program still writing, both "
        "would write at once and records would be damaged.\n\nWith No the data file is opened "
        "read only.")
        .arg(name, writerText(store));
}

// Must be called while the store is open after the put-back, because it reads the free chain and
// the record count as they are now to tell what became of the records the change had made live.
QString takenBackText(const QString& name, DataBase& store)
{
    const QList<int> back = store.takenBackRecords();
    const QList<int> removed = store.takenBackRemovedRecords();
    // A record the change had made live that the put-back left in the records file is a
    // deleted record again (a cut Restore had taken it off the free chain): it can be
    // restored again. Records it had appended went with the file's end.
    QList<int> deleted;
    QList<int> gone;
    if (!removed.isEmpty()) {
        // The chain is read when there are removed records to sort, and turned into a set so that
        // each lookup does not walk the whole chain.
        const QVector<short> chain = store.deletedChain();
        const QSet<int> free(chain.cbegin(), chain.cend());
        for (int p : removed) {
            // A record is told as restorable if it lies within the file and is on the free chain.
            // With 100 physical records and 40 on the chain, removed records 40 and 101 part into
            // "stay deleted" for 40 and "are removed" for 101. A record inside the file but off
            // the chain counts as removed too, since there is no deleted record to restore.
            if (p <= store.totalPhysicalRecordNumber() && free.contains(p))
                deleted << p;
            else
                gone << p;
        }
    }
    // When nothing but removed records is known, the sentence ends early and the lines below give
    // the detail. With both lists empty, the change is described by the headers and free records
    // it touched, so the message never names an empty list of IDs.
    QString text = back.isEmpty() && !removed.isEmpty()
        ? OpenNotesText::tr(
            "A change of %1 was cut off when the program ended. It has been taken back.")
              .arg(name)
        : OpenNotesText::tr(
            "A change of %1 was cut off when the program ended. It has been taken back: "
            "%2 are as they were before it.")
              .arg(name,
                  back.isEmpty() ? OpenNotesText::tr("the data file's headers and free records")
                                 : OpenNotesText::tr("the records with ID %1").arg(idsText(back)));
    if (!deleted.isEmpty()) {
        text += QLatin1Char('\n');
        text += OpenNotesText::tr(
            "%n record(s) the change was restoring stay deleted (ID %1): they can be "
            "restored again.",
            nullptr, int(deleted.size()))
                    .arg(idsText(deleted));
    }
    if (!gone.isEmpty()) {
        text += QLatin1Char('\n');
        text += OpenNotesText::tr(
            "%n record(s) the change had added are removed (ID %1).", nullptr, int(gone.size()))
                    .arg(idsText(gone));
    }
    // The lists never stand for the whole change when the journal lost some of its names.
    const int unnamed = store.takenBackUnnamedRecords();
    // Zero means the lists are complete. A positive value is the number of records the journal
    // does not name; a negative one means that this number is unknown, so the text must not show
    // it.
    if (unnamed != 0) {
        text += QLatin1Char('\n');
        text += unnamed > 0
            ? OpenNotesText::tr("Its journal is cut off or damaged: the change was about %n "
                                "more record(s) than the journal names, which are not listed "
                                "here.",
                nullptr, unnamed)
            : OpenNotesText::tr("Its journal is cut off or damaged, or was written by an "
                                "earlier version: it may not name every record the change was "
                                "about, so the change may have been about more records than "
                                "are listed here.");
    }
    return text;
}

// Looks at the journal files by path alone and needs no open DataBase, so it can be asked before
// an opening or for a set another window holds.
bool changePending(const QString& refPath)
{
    return SetJournal::pending(SetJournal::journalPaths(refPath));
}

// A pending journal alone does not show that its writer ended, as a change still being made has
// one too; a missing lock settles it. The answer holds for the moment of asking, since another
// program may start writing right after.
bool writerGone(const QString& refPath)
{
    return changePending(refPath) && !DataBase::heldForWriting(refPath);
}

QString pendingText(const QString& name, bool gone)
{
    if (gone)
        return OpenNotesText::tr(
            "A change of %1 was cut off when the program making it ended, and no window "
            "or program is writing the data file now. It is opened read only, and "
            "records the change touches may read as damaged until the data file is "
            "opened for writing (Open in the File menu), which puts the change back.")
            .arg(name);
    return OpenNotesText::tr(
        "A change of %1 is under way in another window or program. The data file is "
        "opened read only, and records the change touches may read as damaged until "
        "the change ends.")
        .arg(name);
}

// True when the files may hold a half-made change, so that what is read from them cannot be relied
// on. Other flags, such as a missing journal or an unfinished switch, are told as warnings but do
// not count here. A flag added here also needs a text in messages(): tellReader() takes an empty
// text as leave to go on.
bool readsWrong(int notes)
{
    return notes & (DataBase::OpenChangePending | DataBase::OpenChangeNotTakenBack);
}

// The blocks are independent, so one opening can give several messages, in the order of the code.
// Where conditions overlap, an else-chain or an extra test keeps the same trouble from being told
// twice.
QList<Message> messages(DataBase& store, int notes, const QString& name)
{
    // The flag in a Message is true for a warning and false for plain information; the two helpers
    // keep that choice in one place.
    QList<Message> told;
    const auto info = [&told](const QString& text) { told << Message { false, text }; };
    const auto warn = [&told](const QString& text) { told << Message { true, text }; };
    if (notes & DataBase::OpenNotPermitted)
        info(notPermittedText(name, store.notPermittedFile()));
    // The best-known holder wins: first the writer the data file names, then the processes in this
    // machine's lock table, and last the general "another window". The mark file is mentioned in
    // that last case alone, where the user has nothing else to go by.
    if ((notes & DataBase::OpenLockedElsewhere) && store.writerElsewhere().isValid()) {
        info(OpenNotesText::tr("%1 is open for writing by %2.\nIt is opened read only here.")
                 .arg(name, writerText(store)));
    } else if ((notes & DataBase::OpenLockedElsewhere) && !lockHoldersText(store).isEmpty()) {
        info(OpenNotesText::tr("%1 is locked by another program:\n%2\nIt is opened read only "
                               "here.")
                 .arg(name, lockHoldersText(store)));
    } else if (notes & DataBase::OpenLockedElsewhere) {
        QString text
            = OpenNotesText::tr("%1 is open in another window.\nIt is opened read only here.")
                  .arg(name);
        if (!store.heldByMark().isEmpty())
            text += OpenNotesText::tr(
                "\nThe file %1 marks it as open for writing. If no program has it open "
                "any more, remove that file.")
                        .arg(store.heldByMark());
        info(text);
    }
    // Uses the store's plantedMark() and not its fileBeside(), which the journal messages below
    // ask for: the two can describe different files.
    if (notes & DataBase::OpenMarkUntrusted) {
        const BesideFile mark = store.plantedMark();
        info(OpenNotesText::tr("%1 lies where the mark of a program that did not close %2 "
                               "would lie, but it is not taken for one: the data file opens as "
                               "usual, and its index is not made again.")
                 .arg(mark.path, name)
            + besideFileText(name, mark));
    }
    if (notes & DataBase::OpenWriterUnseen)
        info(OpenNotesText::tr(
            "%1 is open for writing by %2, as the data file says, and whether that program "
            "still writes it cannot be seen from here.\nIt is opened read only. Once that "
            "program has surely ended, open the data file again to take it over.")
                 .arg(name, writerText(store)));
    if (notes & DataBase::OpenFileLinked) {
        const QString link = store.refusedFileLink();
        info(OpenNotesText::tr(
            "%1 is a symbolic link to %2, which is not a file of this data file.\n"
            "The data file is opened read only, so that nothing is written there.")
                 .arg(link, QFileInfo(link).canonicalFilePath()));
    }
    // Unlike a linked file of the set, told above, this does not make the data file read only in
    // the text: records can still be stored, but the index stays as it is.
    if (notes & DataBase::OpenIndexLinked) {
        const QString link = store.refusedIndexLink();
        info(OpenNotesText::tr(
            "The index %1 is a symbolic link to %2, which is not this data file's own "
            "index.\nIt is only read: records stored now are not indexed, and the index "
            "cannot be rebuilt.")
                 .arg(link, QFileInfo(link).canonicalFilePath()));
    }
    // One flag with three outcomes. If the store is not writable, the failure cost the user the
    // writing; if the mark found another place, nothing is lost and he is told where it lies. In
    // the remaining case an unclean end would go unseen, hence a warning. Whether the store is
    // writable must be asked first, as the other two texts speak of a set open for writing.
    if ((notes & DataBase::OpenMarkNotWritten) && !store.databaseWritable())
        info(OpenNotesText::tr(
            "The mark that shows other windows that %1 is open for writing cannot be "
            "written:\n%2\nIt is opened read only here.")
                 .arg(name, store.markFailure()));
    else if ((notes & DataBase::OpenMarkNotWritten) && !store.markBesideSet().isEmpty())
        info(OpenNotesText::tr(
            "The mark that tells whether %1 was closed properly cannot be written:\n%2\n"
            "It is kept beside the data file as %3 instead.")
                 .arg(name, store.markFailure(), store.markBesideSet()));
    else if (notes & DataBase::OpenMarkNotWritten)
        warn(OpenNotesText::tr(
            "The mark that tells whether %1 was closed properly cannot be written:\n%2\n"
            "If this program ends without closing the data file, that will not be "
            "detected: rebuild the index (Tools menu) after such an end.")
                 .arg(name, store.markFailure()));
    if (notes & DataBase::OpenFileCutShort)
        warn(OpenNotesText::tr(
            "The data file %1 is damaged: it is shorter than its header says.\n"
            "Every record it still holds is kept. \"Check the data file\" in the File menu "
            "repairs it.")
                 .arg(name));
    const BesideFile note = store.fileBeside();
    // The advice to change rights fits one case: the put-back failed over the file of landed
    // writes, which belongs to someone else. fileBeside() may describe another file, so its path
    // is compared too; otherwise the general text is used. A failed put-back also goes before a
    // successful one, so the two are never told together.
    if ((notes & DataBase::OpenChangeNotTakenBack) && note.kind == BesideFile::Untrusted
        && note.path == SetJournal::landedWritesPath(store.databaseFileName()))
        warn(OpenNotesText::tr(
            "A change of %1 was cut off when the program ended, and it could not be put "
            "back:\n%2\nThe data file is opened read-only.\n\n%3 belongs to %4, and you may "
            "not add to it. Ask %4 to give the group the right to write it (chmod g+w %3), "
            "then open the data file again.")
                 .arg(name, store.takeBackFailure(), note.path, note.owner));
    else if (notes & DataBase::OpenChangeNotTakenBack)
        warn(OpenNotesText::tr(
            "A change of %1 was cut off when the program ended, and it could not be put "
            "back:\n%2\nThe data file is opened read-only. The change is put back at the "
            "next opening once the data files can be written.")
                 .arg(name, store.takeBackFailure()));
    else if (notes & DataBase::OpenChangeTakenBack)
        info(takenBackText(name, store));
    // Left out when the put-back failed, since the warning above already tells of that change.
    // Whether the writer is gone is asked now and not taken from the opening, so the text fits the
    // moment it is made.
    if ((notes & DataBase::OpenChangePending) && !(notes & DataBase::OpenChangeNotTakenBack))
        warn(pendingText(name, writerGone(store.databaseFileName())));
    // takeBackFailure() gives the detail for this flag as well as for a failed put-back, an
    // unfinished switch and an unusable journal place. If two of these flags come together, their
    // messages show the same detail.
    if (notes & DataBase::OpenJournalRefused)
        warn(OpenNotesText::tr(
                 "A journal of changes lies beside %1, but it is not this data file's own or "
                 "was written by a user who may not write it:\n%2\nIt is not played back, and "
                 "the data file is opened read only.")
                 .arg(name, store.takeBackFailure())
            + besideFileText(name, store.fileBeside()));
    if (notes & DataBase::OpenSwitchLeft)
        warn(OpenNotesText::tr(
                 "A backup's switch of the copies of %1 was cut off, and it is not finished "
                 "here:\n%2\nThe data file is opened read only: its files may be partly the "
                 "earlier copies and partly the new ones. If it is one of your backups, open the "
                 "data file where its folder can be written, which finishes the switch.")
                 .arg(name, store.takeBackFailure())
            + besideFileText(name, store.fileBeside()));
    if (notes & DataBase::OpenJournalMissing)
        warn(OpenNotesText::tr(
                 "%1 is opened read only: it was being written when the program that had it "
                 "open ended, and its journal of changes is not beside it:\n%2")
                 .arg(name, store.missingJournal())
            + QStringLiteral("\n") + journalBackText(store));
    // The flag covers two troubles: the folder takes no new file, or something already stands in
    // the journal's place. The kind of fileBeside() tells them apart, and the general branch below
    // takes what is not FolderClosed.
    if ((notes & DataBase::OpenJournalUnshared)
        && store.fileBeside().kind == BesideFile::FolderClosed) {
        const BesideFile folder = store.fileBeside();
        QString text = OpenNotesText::tr(
            "%1 is opened read only: its folder takes no new file, and a change is written "
            "only with its journal of changes beside the data file:\n%2: %3")
                           .arg(name, folder.path, folder.why);
        // On a file system mounted read only, rights in the folder are not the obstacle, so its
        // owner is not named there.
        if (folder.error == EROFS)
            text += OpenNotesText::tr(
                "\nThe folder lies on a file system that is mounted read only (a "
                "write-protected disk, say).");
        else
            text += OpenNotesText::tr(
                "\nYou may not make files in that folder (its owner is %1). To write the data "
                "file, copy %2 with its other files (%3) to a folder of your own and open it "
                "there.")
                        .arg(folder.folderOwner, name, otherSetFiles(name));
        warn(text);
    } else if (notes & DataBase::OpenJournalUnshared) {
        warn(OpenNotesText::tr(
                 "A file stands where the journal of changes of %1 must lie, and it cannot be "
                 "used:\n%2\nThe data file is opened read only.")
                 .arg(name, store.takeBackFailure())
            + besideFileText(name, store.fileBeside()));
    }
    // Told here when there is a reason to show; statusNote() reports the failed rebuild with or
    // without one. The parentheses around the choice matter: without them arg() would fill in the
    // second text alone, and a backup's message would keep its bare %1 and %2.
    if ((notes & DataBase::OpenIndexRebuildFailed) && !store.rebuildFailure().isEmpty())
        warn((notes & DataBase::OpenCopiedWhileOpen
                     ? OpenNotesText::tr("%1 is a backup made while the data file was open, and "
                                         "its index could not be made again:\n%2")
                     : OpenNotesText::tr(
                         "%1 was not closed properly, and its index could not be rebuilt:\n%2"))
                .arg(name, store.rebuildFailure()));
    if (notes & DataBase::OpenIndexFull)
        info(OpenNotesText::tr(
            "The index of %1 has been rebuilt, but it is full: the index file holds as "
            "many pages as it can (30,000), and the last records have not all their index "
            "entries.\n%2")
                 .arg(name, DataModel::indexFullConsequence()));
    return told;
}

// Gives the first sentence that fits, so the order is the rule: combined flags stand before the
// single flags they contain. A backup whose index was rebuilt must be caught by its own test,
// since the later test for a rebuilt index would tell of a crash that never was. A new case
// belongs above the more general ones.
QString statusNote(DataBase& store, int notes)
{
    // A backup of a set that was open: no crash to tell of.
    const bool copy = notes & DataBase::OpenCopiedWhileOpen;
    if (copy && (notes & DataBase::OpenIndexRebuildFailed))
        return OpenNotesText::tr(
            "This data file is a backup made while the data file was open; making its index "
            "again, as such a backup's is, failed: rebuild the index (Tools menu).");
    // Must come before the tests on a full index further down, which say that the data file was
    // not closed properly.
    if (copy && (notes & DataBase::OpenIndexFull))
        return OpenNotesText::tr(
            "This data file is a backup made while the data file was open: its index has been "
            "made again, as such a backup's is, as far as the index file holds (it is full).");
    // A cut index is told as such, not as a crash's.
    if ((notes & DataBase::OpenIndexCutShort) && (notes & DataBase::OpenIndexRebuildFailed))
        return OpenNotesText::tr("The index file is shorter than its header says, and "
                                 "rebuilding it failed: rebuild the index (Tools menu).");
    if ((notes & DataBase::OpenIndexCutShort) && (notes & DataBase::OpenIndexRebuilt))
        return OpenNotesText::tr("The index file was shorter than its header says (a copy cut "
                                 "off, or a full disk): it has been rebuilt.");
    // Reached when the index was neither rebuilt nor failed to be, as both of those returned
    // above: it is still short, and lookups through it stay incomplete.
    if (notes & DataBase::OpenIndexCutShort)
        return OpenNotesText::tr(
            "The index file is shorter than its header says: it cannot be read whole, and finds "
            "from the index miss records until the data file is opened for writing, which "
            "makes it again.");
    if (notes & DataBase::OpenIndexRebuildFailed)
        return OpenNotesText::tr(
            "The data file was not closed properly; rebuilding its index failed: "
            "rebuild the index (Tools menu).");
    // A full index is left to the next test, because "has been rebuilt" would promise entries that
    // found no room.
    if ((notes & DataBase::OpenIndexBehind) && !(notes & DataBase::OpenIndexFull))
        return OpenNotesText::tr(
            "The index lacked the last records stored (the data file was not closed "
            "properly): it has been rebuilt.");
    if (notes & DataBase::OpenIndexFull)
        return OpenNotesText::tr(
            "The data file was not closed properly: its index has been rebuilt as far "
            "as the index file holds (it is full).");
    if ((notes & DataBase::OpenCopiedWhileOpen) && (notes & DataBase::OpenIndexRebuilt))
        return OpenNotesText::tr("This data file is a backup made while the data file was open: "
                                 "its index has been made again, as such a backup's is.");
    if ((notes & DataBase::OpenCopiedWhileOpen) && (notes & DataBase::OpenIndexMayBeStale))
        return OpenNotesText::tr(
            "This data file is a backup made while the data file was open: its index may "
            "miss records until the data file is opened for writing, which makes it again.");
    if (notes & DataBase::OpenIndexRebuilt)
        return OpenNotesText::tr(
            "The data file was not closed properly: its index has been rebuilt.");
    if (notes & DataBase::OpenIndexMayBeStale)
        return OpenNotesText::tr(
            "The data file was not closed properly: its index may miss records until "
            "the data file is opened for writing, which makes it again.");
    // Stands last because it tells of no event at this opening, just of a lasting state of the
    // index. readerText() masks this flag out before it asks.
    if (notes & DataBase::OpenIndexHasNoRoom)
        return StoreTally::fullIndexNote(store.recordsLackingKeys());
    return QString();
}

// Words a failed opening for a message box. The result code does not carry the system's reason, so
// the file is looked at again here. The parameter capital chooses between two spellings of the
// first line, and does not change the rest.
QString openFailure(const QString& refPath, int result, bool capital)
{
    // Answered before the file is examined: such a file could be read, so unreadableReason() would
    // find nothing wrong with it.
    if (result == DataBase::OpenNotDataFile)
        return OpenNotesText::tr(
            "%1 is not a data file: it lacks the data-file signature.\nIt is not "
            "opened, and nothing is written to it.")
            .arg(refPath);
    // A set can fail over its overflow file although the data file is fine; the path shown must
    // then be the .ovf one, or the user would look at the wrong file. Other results are put down
    // to the data file itself.
    const bool overflow = result == DataBase::OpenNoOverflow;
    const QString path = overflow ? makeFileName(refPath, QStringLiteral(".ovf")) : refPath;
    const QString why = unreadableReason(path);
    struct stat st = {};
    // Just ENOENT counts as missing. A folder on the way that may not be entered gives EACCES, and
    // the text then says "cannot be opened", as the file may well exist. An empty path counts as
    // missing without a stat().
    const bool missing = path.isEmpty()
        || (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT);
    QString first;
    if (missing && overflow)
        first = capital ? OpenNotesText::tr("Overflow File does not exist.")
                        : OpenNotesText::tr("Overflow file does not exist.");
    else if (missing)
        first = capital ? OpenNotesText::tr("Data File does not exist.")
                        : OpenNotesText::tr("Data file does not exist.");
    else if (overflow)
        first = capital ? OpenNotesText::tr("Overflow File cannot be opened.")
                        : OpenNotesText::tr("Overflow file cannot be opened.");
    else
        first = capital ? OpenNotesText::tr("Data File cannot be opened.")
                        : OpenNotesText::tr("Data file cannot be opened.");
    // With no path to print, the reason follows directly: "Data File does not exist." and on the
    // next line "no file is named."
    if (path.isEmpty())
        return first + QLatin1Char('\n') + why + QLatin1Char('.');
    // The reason can be empty, because the look taken here comes after the failed opening and the
    // file may be readable by now.
    return first + QLatin1Char('\n') + path + QStringLiteral(": ")
        + (why.isEmpty() ? OpenNotesText::tr("the system refused to open it") : why);
}

// Joins what the opening told into one text, parted by blank lines; an empty result means there is
// nothing to say. notDone, the caller's sentence on what it will not do, is added just when the
// records cannot be relied on. refused may be null for a caller that wants the text alone.
QString readerText(DataBase& store, const QString& refPath, const QString& notDone, bool* refused)
{
    const int notes = store.openNotes();
    const QString name = QFileInfo(refPath).fileName();
    QStringList parts;
    for (const Message& message : messages(store, notes, name))
        parts << message.text;
    // A full index is told by the commands that look records up through it, with what they
    // then miss.
    const QString note = statusNote(store, notes & ~int(DataBase::OpenIndexHasNoRoom));
    if (!note.isEmpty())
        parts << name + QStringLiteral(": ") + note;
    const bool wrong = readsWrong(notes);
    if (wrong && !notDone.isEmpty())
        parts << notDone;
    if (refused)
        *refused = wrong;
    return parts.join(QStringLiteral("\n\n"));
}

// Gives a reason in every case: first what the opening noted, then the first file of the set that
// may not be written, and at last a plain statement. The second step is needed because the notes
// can be empty for a set that is read only.
QString readOnlyReason(DataBase& store, const QString& refPath)
{
    QString why = readerText(store, refPath, QString(), nullptr);
    if (!why.isEmpty())
        return why;
    const int point = refPath.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the start of a suffix only if it comes after the last slash. "/data/set.ref"
    // gives "/data/set", while "/data.old/set" stays whole, as its dot belongs to the folder.
    // Without a dot or a slash both positions are -1, and the name stays whole too.
    const QString stem
        = point > refPath.lastIndexOf(QLatin1Char('/')) ? refPath.left(point) : refPath;
    for (const QString& suffix : { QStringLiteral(".ref"), QStringLiteral(".ovf") }) {
        const QString path = stem + suffix;
        // Asks the system afresh, so this reports the rights as they are now. access() judges by
        // the real user and not the effective one. The index is not tried.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return OpenNotesText::tr("%1 was opened read only.").arg(QFileInfo(refPath).fileName());
}

// Returns false when the caller must not go on, because records may read as damaged; the user has
// then been told, with notDone in the text. True means go on, even if a message was shown. The
// message is shown before returning, so the caller has no need to tell it again.
bool tellReader(QWidget* parent, const QString& title, DataBase& store, const QString& refPath,
    const QString& notDone)
{
    bool refused = false;
    const QString text = readerText(store, refPath, notDone, &refused);
    // Cannot hide a refusal: both flags that readsWrong() tests give a message, so the text is not
    // empty when refused is true.
    if (text.isEmpty())
        return true;
    if (refused || (store.openNotes() & ~int(DataBase::OpenIndexHasNoRoom)) != 0)
        Messages::warning(parent, title, text);
    else
        Messages::information(parent, title, text);
    return !refused;
}

} // namespace OpenNotes
