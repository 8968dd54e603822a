/*
 * Holds one number format record in memory for the whole process and lets a dialog edit it. The
 * record is filled from the settings on first use, and the ready flag tells whether that has
 * happened. initializeFormat must run before the dialog is used, since it fills the widgets and
 * takes the copy that Cancel restores. OK moves the widget values into the record only; the
 * settings file changes when writeSettings is called.
 */
#include "numberformatdialog.h"

#include "helpbrowser.h"
#include "settings.h"
#include "standin.h"

namespace {

tagNumberFormat defFmt;
bool ready = false;

const QString numberGroup = QStringLiteral("numberFormat");

} // namespace

NumberFormatDialog::NumberFormatDialog(QWidget* parent)
    : QDialog(parent)
{
    // The style names are shown as written, untranslated.
    const QStringList styles { QStringLiteral("no numbering"),
        QStringLiteral("12, 34 (without parenthesis)"), QStringLiteral("(12, 34)"),
        QStringLiteral("[12, 34]") };
    setupUi(this);
    formatNumberBox->addItems(styles);
    formatNumberBox->setCurrentIndex(1);
    startNumberBox->setRange(1, 10000);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    savedFormat = defFmt;
    // Taken before initializeFormat can load the record, so Cancel on a record that was not loaded
    // leaves it unloaded and the next use reads the settings again.
    savedReady = ready;
    connect(okButton, &QAbstractButton::clicked, this, &NumberFormatDialog::setFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &NumberFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &NumberFormatDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &NumberFormatDialog::help);
}

void NumberFormatDialog::initializeFormat()
{
    readSettings(QString());
    if (!shown) {
        // What Cancel goes back to: the record as this dialog first shows it.
        savedFormat = defFmt;
        // Default runs initializeFormat a second time; without this flag the defaults would
        // replace the saved copy and Cancel could not undo them.
        shown = true;
    }
    // A style the list does not offer (4, braces) is kept at OK unless another is picked.
    const int style = defFmt.formatNumber;
    // The box has four entries, so styles 0 to 3 select their own row, while 4 gives index -1.
    const bool offered = style >= 0 && style < formatNumberBox->count();
    StandIn::showChoice(formatNumberBox, offered ? style : -1, style, QString::number(style));
    startNumberBox->setValue(defFmt.startNumber);
    setSerialNumberBox->setChecked(defFmt.setSerialNumber);
    superScriptBox->setChecked(defFmt.superScript);
}

void NumberFormatDialog::setFormat()
{
    if (StandIn::keeps(formatNumberBox))
        defFmt.formatNumber = StandIn::kept(formatNumberBox).toInt();
    else if (formatNumberBox->currentIndex() >= 0)
        defFmt.formatNumber = formatNumberBox->currentIndex();
    // formatString has no widget here, so it keeps the value it was loaded with.
    defFmt.startNumber = startNumberBox->value();
    defFmt.setSerialNumber = setSerialNumberBox->isChecked();
    defFmt.superScript = superScriptBox->isChecked();
    accept();
}

void NumberFormatDialog::setDefault()
{
    // Must come first: it sets ready, so the readSettings call inside initializeFormat returns at
    // once instead of loading the stored format over the defaults.
    setDefaultFormat();
    initializeFormat();
}

void NumberFormatDialog::reject()
{
    defFmt = savedFormat;
    ready = savedReady;
    QDialog::reject();
}

void NumberFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("numberformatdialog.htm"));
}

tagNumberFormat* NumberFormatDialog::format(const QString& file)
{
    // A loaded record is returned as it is, even when file names another file. The pointer is to
    // the shared record, so a change made through it reaches every user of the format.
    if (!ready)
        readSettings(file);
    return &defFmt;
}

void NumberFormatDialog::readSettings(const QString& file)
{
    // A named file is read even over a loaded record, dropping changes not yet written.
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
    // These values match the fallbacks in readSettings; change both together.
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
