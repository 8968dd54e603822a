#ifndef LINKUPDATE_H
#define LINKUPDATE_H

#include "filestamp.h"
#include "plugininterfaces.h"

#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Moves the files named by "Link:" lines of the Memo into the record's own link folder
// and drops the lines that were brought over.
class LinkUpdate : public QObject, public EditInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(EditInterface)

public:
    explicit LinkUpdate(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString edit(tagDataItems* record) override;

    // After the host stored the record of the last edit call (see EditWrittenMethod):
    // removes the originals of the files copied into the record's folder when the record
    // is on the disk, takes the copies back when it is as it was, and keeps both when
    // that is not known. Answers what is where, one line per file, when there is more to
    // tell than "moved".
    Q_INVOKABLE QStringList recordWritten(int outcome);

    QString isLinkedFile(const QString& line) const;
    bool setEachLinkItem(
        const QString& path, const QString& linkFolder, const QString& recordFolder);
    // Places a copy of source in folder under name (or a free numbered name beside it; a
    // file there already with the same bytes serves as the copy). The source itself is
    // never removed here: placedAt (when given) is the copy's path, empty when source
    // already was the file at its place, and reused tells whether the copy was there
    // before. On failure, why in reason (when given).
    static bool copyLink(const QString& source, const QString& folder, const QString& name,
        QString* reason = nullptr, QString* placedAt = nullptr, bool* reused = nullptr);
    static bool makeDirectory(const QString& folder);
    // A copy of source in folder under a temporary name, synced and read back whole.
    static bool copyChecked(
        const QString& source, const QString& folder, QString* temporary, QString* reason);
    static QString parentDirectory(const QString& path);
    // The records file of the set whose folders hold (or will hold) folder; empty where none.
    static QString setOfFolder(const QString& folder);

private:
    // Why the entry at path may not be taken away for the record being edited; empty when
    // it may (LinkFolders::takeRefusal).
    QString takeRefusal(const QString& path) const;
    // Who else names the file at entry by a "Link:" line (see EditSetLinksProperty), told as
    // part of a sentence; empty when no one does.
    QString otherNamer(const QString& entry) const;
    // Removes what a killed run left in folder: copies under their temporary names that no
    // run is writing any more.
    static void clearLeftTemporaries(const QString& folder);

    QString dataFolder;
    QString dataName;
    QString linkPath;
    QString settingsFolder;
    QString backupFolder;
    int recordNumber = 0;
    // The files of this edit call that were found but could not be placed, with why.
    QStringList notPlaced;
    // A file copied into the record's folder whose original goes once the record no longer
    // names it (entry: the name the line gave, a symbolic link removed as a link).
    struct PendingMove {
        QString entry;
        QString copy;
        bool reused = false;
        FileStamp seen; // the entry as it was copied: one changed since stays
    };
    QList<PendingMove> pending;
    // The set's "Link:" lines by the file name they end in: the record ID, its number and
    // the path; known only when the host told them.
    struct Naming {
        int physical = 0;
        int logical = 0;
        QString path;
    };
    QMultiHash<QString, Naming> setLinks;
    // Files a line's path may stand for, in the folders where Link update looks for it.
    QStringList namingCandidates(const QString& path) const;
    // Files the naming's line names, under each name it reaches them by.
    void addNaming(const Naming& naming);
    bool setLinksKnown = false;
    // Records whose Memo the host could not read: they might name any file.
    QList<int> unreadMemos;
    // The lines this edit call left in the Memo.
    QStringList keptLines;
    // The other sets' "Link:" lines in the data folder, which every set there searches: by
    // file name, the set's file name and the path; known only when the host told them.
    QMultiHash<QString, QPair<QString, QString>> folderLinks;
    bool folderLinksKnown = false;
    // Sets in the data folder whose Memos the host could not read.
    QStringList unreadSets;
    // What another set in the data folder says of the file entry there (it names it, or may
    // name it); empty when entry lies elsewhere or no other set names it.
    QString otherSetNamer(const QString& entry) const;
};

#endif
