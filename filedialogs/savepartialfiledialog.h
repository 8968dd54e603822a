#ifndef SAVEPARTIALFILEDIALOG_H
#define SAVEPARTIALFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_SavePartialFileDialog
{
public:
    QLabel* label;
    QLabel* label_2;
    QLineEdit* directoryEdit;
    QLabel* label_3;
    QLineEdit* fileNameEdit;
    QLabel* label_5;
    QLineEdit* recordNumberEdit;
    QLabel* label_6;
    QLabel* label_4;
    QLineEdit* commentEdit;
    QCheckBox* toPartialFileBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class SavePartialFileDialog : public Ui_SavePartialFileDialog
{
};
} // namespace Ui

// Saves the selected records, in the order they were selected, as a partial file with a
// comment, and can make the window show that file at once. The writer is static so that
// the window rewrites the partial file it shows without a dialog.
class SavePartialFileDialog : public QDialog, public Ui::SavePartialFileDialog
{
    Q_OBJECT

public:
    explicit SavePartialFileDialog(QWidget* parent = nullptr);

    void preparePartialFile(DataModel* model, QString& folder, QString& baseName, QString& path);
    // The new row count when the user asked to show the saved file (the list is then
    // replaced by it), else 0.
    int moveToPartialFile(DataModel* model);

    static QString comment();
    // Writes the partial file whole or not at all: 0 on success, -1 on failure (an empty
    // list, a missing file with mustExist, a write failure). The positions are kept for
    // moveToPartialFile only when the write succeeded. setId, the identity of the set the
    // positions belong to, is named in the file where its format leaves room.
    static int writePartialFile(QString& baseName, QString& path, QString& comment,
        QVector<short> positions, bool mustExist, const QByteArray& setId = QByteArray());
    // Why the last write failed.
    static QString lastError();
    static QVector<short> writtenPositions();
    // The bytes the last successful write put into the file.
    static QByteArray writtenBytes();

public slots:
    void save();
    void help();

private:
    QString baseName;
    QString partialPath;
    DataModel* model = nullptr;
};

#endif
