#ifndef ADDINUPDATEDIALOG_H
#define ADDINUPDATEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class Ui_AddinUpdateDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QRadioButton* useUIDButton = nullptr;
    QRadioButton* useOthersButton = nullptr;
    QGroupBox* groupBox = nullptr;
    QCheckBox* preserveKeywordsBox = nullptr;
    QCheckBox* preserveCommentBox = nullptr;
    QCheckBox* preserveMemoBox = nullptr;
    QCheckBox* preserveNoteBox = nullptr;
    QCheckBox* showOptionBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class AddinUpdateDialog : public Ui_AddinUpdateDialog
{
};
} // namespace Ui

// How the current record is updated through the update add-in: by UID or by journal,
// volume, page and year, which old items are kept, and whether the reader shows its
// options. Kept in the settings, group "addinUpdate" (all but the last choice).
class AddinUpdateDialog : public QDialog, public Ui::AddinUpdateDialog
{
    Q_OBJECT

public:
    AddinUpdateDialog(QWidget* parent = nullptr);
    // Use UID, preserve keywords, comment, memo, note, set import options; after OK.
    QVector<bool> options() const { return chosen; }

    // The address the update add-in fetches from (settings "pubmed"/"fetchAddress").
    static QString fetchAddress();

public slots:
    void setOptions();
    void help();

private:
    QVector<bool> chosen;
};

#endif
