#ifndef DATAFILECHECK_H
#define DATAFILECHECK_H

#include <QFile>
#include <QString>
#include <QVector>
#include <QtGlobal>

class DataFile;

// What the check knows of one record of the records file, by physical number.
struct tagRefInfo {
    qint16 link = 0; // free-chain word, 0 for a live record
    qint16 cut = 0; // -1: the overflow head is to be cleared
    qint16 chainLength = 0; // overflow records walked for it
    qint16 head = 0; // first overflow record, 0 for none or an impossible head
};

// What the check knows of one record of the overflow file.
struct tagOvfInfo {
    qint16 link = 0; // free-chain word, 0 for a record in use
    qint16 uses = 0; // chains that reached it
    qint16 cut = 0; // -1: its next link is to be set to -1
    qint16 previous = 0; // the record before it in the chain that reached it
    qint16 next = 0; // its next link, -1 at the end of a chain
};

// The check and repair of an open data-file set: the free chains and counts of its three
// files, then the overflow chain of every record. Broken, looping, shared and over-long
// chains are cut; overflow records that no chain uses are freed by a check that finds
// every chain sound. A record that cannot be decoded after that is written again from
// what can still be read of it. Every step goes into "overflow.log" in the folder the
// caller names.
//
// The files are changed in place; the store that owns them must forget what it remembers
// of records (access slots, counts) once the check is over.
class DataFileCheck
{
public:
    // index is the index file when it is open and ready, else null.
    DataFileCheck(DataFile& records, DataFile& overflow, DataFile* index);

    // Records file sound, overflow file sound, overflow chains sound, index file sound (or
    // not in use); true means that nothing had to be repaired.
    QVector<bool> checkDataFiles(const QString& name, const QString& folder);
    // True when every chain and record was sound; false when a read failed, a chain had to
    // be cut or a record had to be rewritten.
    bool checkOverflow();
    // Marks a cut: at the overflow record previous, or at the record's head when it is 0.
    void fixOverflow(int record, int previous);
    // Appends a line feed to text and writes it while the log is open.
    void writeLog(QString& text);

    // Overflow records a chain may hold: what the record reader accepts.
    static int chainLimit();

private:
    bool readTables();
    void walkChain(int r, int* broken);
    void repairChains();
    int collectGarbage();
    int repairImages();
    QString dumpStrings(const char* record) const;

    DataFile& refFile;
    DataFile& ovfFile;
    DataFile* idxFile;
    QVector<tagRefInfo> refInfo;
    QVector<tagOvfInfo> ovfInfo;
    // Records already decoded whole from the records file: no image repair needed.
    QVector<bool> imageSound;
    QFile logFile;
};

#endif
