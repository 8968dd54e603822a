#include "writetarget.h"

#include "messages.h"
#include "opensets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace WriteTarget
{

bool mayWrite(QWidget* parent, const QString& title, const QString& target)
{
    const QString refused = OpenSets::refusal(target);
    if (!refused.isEmpty()) {
        Messages::warning(parent, title,
            refused + QLatin1Char('.') + QLatin1Char('\n')
                + QCoreApplication::translate("WriteTarget", "Choose another file name."));
        return false;
    }
    const QString records = OpenSets::setOf(target);
    if (records.isEmpty())
        return true;
    QString text = QCoreApplication::translate("WriteTarget",
        "%1 is a file of the data file %2.\nWriting it destroys the data file %2 and its "
        "records.\nDo you really want to destroy the data file %2?");
    text.replace(QStringLiteral("%1"), QFileInfo(target).fileName());
    text.replace(QStringLiteral("%2"), QDir::toNativeSeparators(records));
    return Messages::critical(
               parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace WriteTarget
