#include "numberformatdialog.h"

#include "messages.h"
#include "settings.h"

namespace {

tagNumberFormat defFmt;
bool ready = false;

const QString numberGroup = QStringLiteral("numberFormat");

} // namespace

NumberFormatDialog::NumberFormatDialog(QWidget* parent)
    : QDialog(parent)
{
}

tagNumberFormat* NumberFormatDialog::format(const QString& file)
{
    if (!ready)
        readSettings(file);
    return &defFmt;
}

void NumberFormatDialog::readSettings(const QString& file)
{
    if (ready && file.isEmpty())
        return;
    Settings s(file);
    defFmt.formatNumber = s.read(numberGroup, QStringLiteral("formatNumber"), 2).toInt();
    defFmt.formatString = s.read(numberGroup, QStringLiteral("formatString"), QString()).toString();
    defFmt.startNumber = s.read(numberGroup, QStringLiteral("startNumber"), 1).toInt();
    defFmt.setSerialNumber = s.read(numberGroup, QStringLiteral("setSerialNumber"), true).toBool();
    defFmt.superScript = s.read(numberGroup, QStringLiteral("superScript"), true).toBool();
    ready = true;
}

void NumberFormatDialog::writeSettings(const QString& file)
{
    // A record never loaded holds zeros; the user's stored format is loaded first so
    // that writing it back cannot wipe it.
    if (!ready)
        readSettings(QString());
    Settings s(file);
    s.write(numberGroup, QStringLiteral("formatNumber"), defFmt.formatNumber);
    s.write(numberGroup, QStringLiteral("formatString"), defFmt.formatString);
    s.write(numberGroup, QStringLiteral("startNumber"), defFmt.startNumber);
    s.write(numberGroup, QStringLiteral("setSerialNumber"), defFmt.setSerialNumber);
    s.write(numberGroup, QStringLiteral("superScript"), defFmt.superScript);
}

void NumberFormatDialog::setDefaultFormat()
{
    defFmt.formatNumber = 2;
    defFmt.formatString.clear();
    defFmt.startNumber = 1;
    defFmt.setSerialNumber = true;
    defFmt.superScript = true;
    ready = true;
}

void NumberFormatDialog::clearReady()
{
    ready = false;
}

void NumberFormatDialog::resetFormat()
{
    defFmt = tagNumberFormat();
    ready = false;
}

int NumberFormatDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
