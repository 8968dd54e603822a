#include "dictionarydialog.h"

#include "messages.h"

DictionaryDialog::DictionaryDialog(QWidget* parent)
    : QDialog(parent)
{
}

bool DictionaryDialog::prepareDictionary()
{
    return true;
}

QString DictionaryDialog::output() const
{
    return QString();
}

bool DictionaryDialog::directedToSource() const
{
    return false;
}

int DictionaryDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
