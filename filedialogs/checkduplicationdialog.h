#ifndef CHECKDUPLICATIONDIALOG_H
#define CHECKDUPLICATIONDIALOG_H

#include "dataitems.h"
#include "verify.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

class DataModel;
class LongCommand;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class Ui_CheckDuplicationDialog
{
public:
    QLabel* label_3;
    QLabel* label;
    QLineEdit* numberOldEdit;
    QPushButton* deleteOldButton;
    QLabel* label_2;
    QLineEdit* numberNewEdit;
    QPushButton* deleteNewButton;
    QTextEdit* oldEdit;
    QTextEdit* newEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;
    // Says which record of the pair the list does not hold (a partial list); hidden else.
    QLabel* outsideLabel;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class CheckDuplicationDialog : public Ui_CheckDuplicationDialog
{
};
} // namespace Ui

// Walks the duplicate-check keys of the index and shows each pair of records that share a
// key and that the duplicate test confirms: every record of a run of equal keys is tested
// against every earlier record of the run that is not chosen for deletion, so that once the
// chosen records are gone a second walk finds no pair the user did not keep. The user picks
// records to delete; the caller deletes them after the dialog closes, whichever way it
// closed.
class CheckDuplicationDialog : public QDialog, public Ui::CheckDuplicationDialog
{
    Q_OBJECT

public:
    CheckDuplicationDialog(DataModel* model, QWidget* parent = nullptr);

    // Checks the index and walks to the first confirmed pair; false when there is none
    // (a refusal has shown its message).
    bool prepareCheckDuplication();
    void start();
    // Physical numbers chosen for deletion, in the order chosen; may hold one twice.
    QVector<int> result() const { return positions; }
    int duplication() const { return pairs; }
    // Pairs shown of which a record is not in the list the window shows (a partial list),
    // and the IDs of those records, each once, in the order met.
    int pairsOutsideList() const { return outsidePairs; }
    QVector<int> recordsOutsideList() const { return outsideRecords; }

    // The record as the panes show it: authors, title, then "source,year" (HTML).
    static QString shortText(const tagDataItems& record);

    // True when the user stopped the walk in its progress window; before the first pair
    // nothing is chosen, and after it Stop keeps the choices as the dialog's Stop does.
    bool stopped() const { return stoppedByUser; }

public slots:
    void deleteOld();
    void deleteNew();
    void checkDuplication();
    void help();

private:
    // Steps on through the index to the next confirmed pair; false at the end of the
    // duplicate-check keys, on a read error or when the user stopped it. Handles the
    // window's events between records, with a progress window over progressParent.
    bool walk(QWidget* progressParent);
    bool walkSteps(LongCommand& command);
    // Reads the index entry of record p as the newer record of the next pairs, filed under
    // filedKey.
    void takeEntry(int p, const QString& filedKey);
    // Once the index is walked: the next record filed under a key other than today's as the
    // newer record, with the records under today's key as its run; false when none is left.
    bool takeMisfiled();
    // Once the misfiled records are taken too: the next record that shares its DOI with a
    // record of another key, as the newer record, with the records of that DOI before it as
    // its run; false when none is left.
    bool takeDoiTwins();
    // Files the newer record in the run, so that later records meet it.
    void addToRun();
    // The records of the run the newer record may be similar to, in run order.
    void findCandidates();
    void clearRun();
    bool chosen(int p) const;
    void showDuplication();

    DataModel* model;
    QWidget* parentWindow;
    tagDataItems oldRecord;
    tagDataItems newRecord;
    int oldPosition = 0;
    int newPosition = 0;
    QString previousKey;
    QString currentKey;
    QVector<int> positions;
    QSet<int> chosenSet;
    int pairs = 0;
    int outsidePairs = 0;
    QVector<int> outsideRecords;
    // The deleted records when the walk began.
    QSet<int> freeRecords;

    // The current run of equal keys: its records before the newer one, in index order, filed
    // by the texts the duplicate test compares, so that a record meets only the records it
    // may be similar to. Only numbers and texts are kept; a record is read again when it is
    // shown.
    struct RunRecord {
        int position;
        QString filedKey; // the key the index files it under, folded
    };
    QVector<RunRecord> run;
    // Positions in run by DOI, and by the texts of year, author and title with or without
    // a DOI, and with the identifier, the UID or both.
    QHash<QString, QVector<int>> runBuckets;
    // The records the index files under today's key of the misfiled records taken now.
    QSet<int> underKey;
    // The newer record: its texts, the key it is filed under, and its candidates.
    SimilarityTexts newTexts;
    QString newFiledKey;
    QVector<int> candidates;
    int candidate = 0;
    // The newer record was read and is still to be tested against the run.
    bool entryPending = false;
    // Records the index files under another key than the one made for them today (an
    // earlier build made it), with both keys folded; sorted by today's key once the index is
    // walked, then taken in turn.
    struct MisfiledRecord {
        int position;
        QString filedKey;
        QString key;
        QString todayKey; // as made, to look it up
    };
    QVector<MisfiledRecord> misfiled;
    int misfiledNext = 0;
    bool indexWalked = false;
    // The same DOI is the same work whatever the keys: the records with a DOI as the walk
    // met them, by DOI, and the pairs of them already shown; walked last.
    QMap<QString, QVector<int>> doiRecords;
    QSet<QPair<int, int>> shownPairs;
    QVector<int> doiWalk;
    int doiNext = 0;
    bool misfiledWalked = false;
    bool stoppedByUser = false;
    int entriesWalked = 0;
    int keyLength = 0;
    bool keyByUid = false;
};

#endif
