#ifndef DICTIONARYDIALOG_H
#define DICTIONARYDIALOG_H

#include <QDialog>
#include <QString>

// Looks up journal names in the journal dictionary. Until it is written, running it tells the user
// that the command is not available yet.
class DictionaryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DictionaryDialog(QWidget* parent = nullptr);
    // Opens the dictionary files; false when they are missing.
    bool prepareDictionary();
    // The chosen journal name, empty when none was chosen.
    QString output() const;
    // Whether the output goes to the Source item.
    bool directedToSource() const;
    int exec() override;
};

#endif
