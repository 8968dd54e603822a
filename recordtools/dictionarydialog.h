#ifndef DICTIONARYDIALOG_H
#define DICTIONARYDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class Dictionary;
class LineEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class Ui_DictionaryDialog
{
public:
    QLabel* label;
    LineEdit* keywordEdit;
    QListWidget* entryWidget;
    QGroupBox* groupBox;
    QRadioButton* fullNameButton;
    QRadioButton* abbreviatedNameButton;
    QGroupBox* groupBox_2;
    QRadioButton* fullTextButton;
    QRadioButton* abbreviatedTextButton;
    QCheckBox* toSourceBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class DictionaryDialog : public Ui_DictionaryDialog
{
};
} // namespace Ui

// Looks journal names up in the journal dictionary as the user types their beginning, and
// gives back the full or abbreviated name of the one chosen.
class DictionaryDialog : public QDialog, public Ui::DictionaryDialog
{
    Q_OBJECT

public:
    // Lookups that reach this many entries list nothing: the text is too short to choose.
    enum { MaximumEntries = 200 };

    explicit DictionaryDialog(QWidget* parent = nullptr);
    ~DictionaryDialog() override;

    // Opens the dictionary files; false when they are missing or unreadable.
    bool prepareDictionary();
    // The chosen journal name, empty when none was chosen.
    QString output() const { return outputText; }
    // Whether the output goes to the Source item.
    bool directedToSource() const;

public slots:
    void setupKeywords(const QString& text);
    void selectItem(QListWidgetItem* item);
    void select();
    void changeFullName(bool on);
    void changeFullText(bool on);
    void help();

private:
    void setParameters();

    Dictionary* dictionary = nullptr;
    QStringList names;
    QStringList outputs;
    QString outputText;
    bool showFullName = true;
    bool outputFullText = false;
};

#endif
