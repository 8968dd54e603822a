#ifndef RECEIVERECORDDIALOG_H
#define RECEIVERECORDDIALOG_H

#include "dataitems.h"
#include "storetally.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class LineReader;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class Ui_ReceiveRecordDialog
{
public:
    QLabel* label_2;
    QLineEdit* importFileNameEdit;
    QLabel* label_3;
    QLineEdit* readNumberEdit;
    QLabel* label_4;
    QLineEdit* writtenNumberEdit;
    QLabel* label_5;
    QLineEdit* totalNumberEdit;
    QTextEdit* recordEdit;
    QLabel* verifyLabel;
    QTextEdit* verifyEdit;
    QCheckBox* autoExcludeBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* abortButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ReceiveRecordDialog : public Ui_ReceiveRecordDialog
{
};
} // namespace Ui

// Stores the records of a transfer text sent by another window, one at a time, each after
// a look for a similar registered record. A text from the window's own data file is not
// read: recPos only works out the list order that adds its records to a partial list.
class ReceiveRecordDialog : public QDialog, public Ui::ReceiveRecordDialog
{
    Q_OBJECT

public:
    // Answers of examineText.
    enum { Refused = -1, Accepted = 0, OwnFile = 1 };

    ReceiveRecordDialog(DataModel* model, QWidget* parent = nullptr);
    ~ReceiveRecordDialog() override;

    // text must outlive the dialog: it is read as the run goes on.
    int examineText(QString& ownBaseName, QString& text, bool single);
    void read();
    QVector<short> recPos(int position);
    int finalResult() const { return writtenCount; }
    int readResult() const { return readCount; }
    int announcedCount() const { return announced; }
    // The sending data file's base name as examineText read it.
    QString senderName() const { return sender; }
    // Why the run stopped early, empty when it did not.
    QString failure() const { return failureText; }

    // Kept for the whole process, not stored in the settings.
    static bool autoExclude;

public slots:
    void nextRecord();
    void rejectData();
    void abortReceive();
    void onAutoExcludeBox(bool checked);
    void help();

private:
    enum { RecordComplete = 1, TextEnded = 2 };

    int readText();
    int setString(QString& line, int item);
    int verifyData();
    void showImport(QTextEdit* pane, tagDataItems* record);
    void expand(int logicalNumber);
    void shrink();
    void acceptData();
    bool saveData();
    void readNext();
    void finishText();
    bool hasItems() const;
    // After a run that stored records: a full index or an index that could not be updated,
    // and the items cut to their capacity.
    void tellIndexTrouble();
    // An item longer than the store holds: its line breaks as the sender stored them (a
    // line end for each "<br>" the transfer wrote), and only when that is too long still,
    // cut, with what was cut kept for the end of the run.
    void fitReceivedItem(int item);

    DataModel* model = nullptr;
    LineReader* stream = nullptr;
    QVector<int> receivedPositions;
    int readCount = 0;
    int writtenCount = 0;
    int announced = 0;
    tagDataItems receivedRecord;
    tagDataItems similarRecord;
    bool expanded = false;
    bool runOver = false;
    QString failureText;
    QString sender;
    StoreTally tally;
    // The received record's items cut, and the lines that name what was cut from the
    // records stored.
    QStringList pendingCuts;
    QStringList cutNotes;
    QStringList toldCuts;

public:
    // What the run has cut so far, one line per item (tests read it).
    QStringList cuts() const { return toldCuts + cutNotes; }
};

#endif
