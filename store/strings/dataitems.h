#ifndef DATAITEMS_H
#define DATAITEMS_H

#include <QList>
#include <QString>
#include <QStringList>

// Item numbers 0-12 are stored, 13-28 derived by a full read; 29 means all items in finds.
enum {
    StoredItemCount = 13,
    ItemCount = 29,
    AllItems = 29,
    StoredItemMask = 0x1fff,
    FullItemMask = 0x1fffffff
};

// The record buffer every subsystem and plug-in passes by pointer.
struct tagDataItems {
    int accessKind = 0;
    int logicalNumber = 0;
    int physicalNumber = 0;
    int modifiedItems = 0;
    int itemMask = 0;
    QString dataFileName;
    QString item[ItemCount];
    QString keySeparator;
    QString authorList;
    QString editorList;
    QString keywordList;
    QString verifyKey;
};
typedef tagDataItems DATAITEMS;

// Access kinds of a read into a record buffer.
enum AccessKind { PlainAccess = 0, DisplayAccess = 1, EditAccess = 2, FullAccess = 3, RawAccess = 4 };

// Item catalogue; every call builds a fresh list.
// The authors, the title and the source with the year, as the import, receive and restore
// dialogs preview a record: HTML whose every character of item text is text.
QString recordPreviewHtml(const tagDataItems& record);

QString refDataFile();
QString transferFile();
QString itemStringInSequence();
QStringList actualItemHeaders();
QStringList derivedItemHeaders();
QStringList extraItemHeaders();
QStringList fieldNames();
QList<int> maxItemLengths();
QList<int> itemHeaderWidths();
QStringList getGroupStrings();

#endif
