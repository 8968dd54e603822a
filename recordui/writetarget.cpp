/*
 * Decides whether a chosen file name may be written, asking the user where that is his decision.
 * mayWrite checks in a fixed order: first files of open sets, then targets that are no regular
 * files, and last files of a data file that is not open. The first check that applies settles the
 * answer. specialText words the middle case and tells through question whether it is a question or
 * a refusal.
 */
#include "writetarget.h"

#include "messages.h"
#include "opensets.h"
#include "targetfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace WriteTarget
{

QString specialText(const QString& target, Special kind, bool* question)
{
    *question = false;
    // An empty result does not prove a regular file: for RefusesSpecial a folder gets one too, and
    // mayWrite then goes on to its last check.
    const QString named = TargetFile::specialKind(target);
    // A writer of whole files refuses a folder itself, naming its path.
    if (named.isEmpty() || (kind == RefusesSpecial && QFileInfo(target).isDir()))
        return QString();
    *question = kind == WritesInto && TargetFile::isWrittenInto(target);
    QString text = *question
        ? QCoreApplication::translate("WriteTarget", "%1 is %2.\nDo you want to write into it?")
        : QCoreApplication::translate(
            "WriteTarget", "%1 is %2, which cannot be written as a file.");
    // The name goes in last, so that a "%2" in it stays as it is.
    text.replace(QStringLiteral("%2"), named);
    text.replace(QStringLiteral("%1"), QFileInfo(target).fileName());
    return text;
}

bool mayWrite(QWidget* parent, const QString& title, const QString& target, Special kind)
{
    const QString refused = OpenSets::refusal(target);
    if (!refused.isEmpty()) {
        Messages::warning(parent, title,
            refused + QLatin1Char('.') + QLatin1Char('\n')
                + QCoreApplication::translate("WriteTarget", "Choose another file name."));
        return false;
    }
    bool question = false;
    const QString special = specialText(target, kind, &question);
    // Text without question is a final refusal, so the user gets a warning with nothing to decide.
    if (!special.isEmpty() && !question) {
        Messages::warning(parent, title, special);
        return false;
    }
    // The answer is final here, so a pipe or device that the user accepts is not looked up as part
    // of a data file.
    if (!special.isEmpty())
        return Messages::question(parent, title, special) == QMessageBox::Ok;
    const QString records = OpenSets::setOf(target);
    if (records.isEmpty())
        return true;
    QString text = QCoreApplication::translate("WriteTarget",
        "%1 is a file of the data file %2.\nWriting it destroys the data file %2 and its "
        "records.\nDo you really want to destroy the data file %2?");
    text.replace(QStringLiteral("%1"), QFileInfo(target).fileName());
    text.replace(QStringLiteral("%2"), QDir::toNativeSeparators(records));
    // No is the default button, so pressing Enter without reading does not destroy the records;
    // anything but an explicit Yes counts as a refusal.
    return Messages::critical(
               parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace WriteTarget
