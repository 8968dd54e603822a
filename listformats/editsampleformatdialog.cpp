/*
 * Edits five sample format commands and keeps them in the settings. The held list is shared by the
 * whole process and replaced by every readSettings call, while each dialog remembers the samples
 * it showed. On OK, setFormat compares the fields with that memory, writes only those that differ
 * and reads the list again. The construct buttons run a ConstructDialog on a held sample and put
 * its result into the field, so nothing is stored before OK.
 */
#include "editsampleformatdialog.h"

#include "constructdialog.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"

#include <limits>

namespace
{

// Shared by all dialogs and the static functions: htmlFormats and setDefault replace it too, so it
// cannot tell what a given dialog showed. shownSamples serves for that.
QStringList formatStrings;

const QString sampleGroup = QStringLiteral("sampleFormat/listFormat");

// The position decides the settings key, entry 0 being "format1", and the number of entries
// decides how many samples readSettings reads. Both must match the five fields.
QStringList defaultSamples()
{
    return { QStringLiteral("A: T. S,Y.<br>"), QStringLiteral("A (Y) T. S.<br>"),
        QStringLiteral("A: T. <u>J</u> (Y) V:P.<br>"),
        QStringLiteral("A: T. <i>J</i> <b>V</b>:P,Y.<br>"),
        QStringLiteral("A (Y) T. <i>J</i> <b>V</b>:P.<br>") };
}

} // namespace

EditSampleFormatDialog::EditSampleFormatDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , dataModel(model)
{
    setupUi(this);
    // The limit is lifted before initializeFormat fills the fields, since setText cuts a text to
    // the limit in force.
    for (QLineEdit* edit : fields())
        edit->setMaxLength(std::numeric_limits<int>::max());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    initializeFormat();
    connect(format1Button, &QAbstractButton::clicked, this, &EditSampleFormatDialog::format1);
    connect(format2Button, &QAbstractButton::clicked, this, &EditSampleFormatDialog::format2);
    connect(format3Button, &QAbstractButton::clicked, this, &EditSampleFormatDialog::format3);
    connect(format4Button, &QAbstractButton::clicked, this, &EditSampleFormatDialog::format4);
    connect(format5Button, &QAbstractButton::clicked, this, &EditSampleFormatDialog::format5);
    connect(okButton, &QAbstractButton::clicked, this, &EditSampleFormatDialog::setFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &EditSampleFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &EditSampleFormatDialog::help);
}

// Replaces the held samples and returns them. With defaults the settings are not read at all;
// otherwise each missing key gets its own default, so a partly filled group still gives five
// samples.
QStringList EditSampleFormatDialog::readSettings(bool defaults)
{
    formatStrings.clear();
    const QStringList samples = defaultSamples();
    if (defaults) {
        formatStrings = samples;
    } else {
        Settings settings;
        for (int i = 0; i < samples.size(); ++i)
            formatStrings << settings
                                 .read(sampleGroup, QStringLiteral("format%1").arg(i + 1),
                                     samples.at(i))
                                 .toString();
    }
    return formatStrings;
}

// Stores the held list as it stands, so readSettings must have filled it first: value() gives an
// empty string for a missing entry, and that would be stored.
void EditSampleFormatDialog::writeSettings()
{
    Settings settings;
    for (int i = 0; i < 5; ++i)
        settings.write(sampleGroup, QStringLiteral("format%1").arg(i + 1), formatStrings.value(i));
}

QStringList EditSampleFormatDialog::htmlFormats()
{
    // As the file holds them now: another program may have changed them.
    readSettings(false);
    QStringList result;
    for (const QString& sample : std::as_const(formatStrings))
        result << removeTags(sample);
    return result;
}

QString EditSampleFormatDialog::removeTags(QString text)
{
    // Every markup character is escaped, not only the format language's tags, so the
    // caption shows the command exactly as typed.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    // The ampersand has to be replaced before this. The other way round, "<" would become "&lt;"
    // and then "&amp;lt;", and the caption would show "&lt;" instead of the bracket.
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// The order ties each field to its sample: index 0 is format1Edit, "format1" and the first held
// sample.
QList<QLineEdit*> EditSampleFormatDialog::fields() const
{
    return { format1Edit, format2Edit, format3Edit, format4Edit, format5Edit };
}

void EditSampleFormatDialog::initializeFormat()
{
    formatStrings = readSettings(false);
    // The baseline for setFormat; it must hold exactly what the fields are given below.
    shownSamples = formatStrings;
    const QList<QLineEdit*> edits = fields();
    for (int i = 0; i < edits.size(); ++i)
        edits.at(i)->setText(formatStrings.value(i));
}

// Changes the fields and the held list, not the settings. shownSamples stays as it was, so OK
// still sees a restored default as an edit wherever it differs from what was shown, and Cancel
// leaves the stored samples alone.
void EditSampleFormatDialog::setDefault()
{
    const QStringList defaults = readSettings(true);
    const QList<QLineEdit*> edits = fields();
    for (int i = 0; i < edits.size(); ++i)
        edits.at(i)->setText(defaults.value(i));
}

void EditSampleFormatDialog::setFormat()
{
    QStringList edited;
    for (QLineEdit* edit : fields())
        edited << edit->text();
    // The file keeps the samples another program changed and this user did not.
    {
        Settings settings;
        // A sample left as shown is not stored: its default stays a default.
        for (int i = 0; i < edited.size(); ++i) {
            // If only the second field was edited, only "format2" is written.
            if (edited.at(i) != shownSamples.value(i))
                settings.write(sampleGroup, QStringLiteral("format%1").arg(i + 1), edited.at(i));
        }
    }
    // Reading again joins this user's edits with samples changed elsewhere in the meantime, and
    // the result becomes the new baseline.
    formatStrings = readSettings(false);
    shownSamples = formatStrings;
    accept();
}

// The command is a copy because startConstruct takes a reference to a variable. A refused command
// returns before exec, so the dialog never appears.
QString EditSampleFormatDialog::construct(QString command)
{
    ConstructDialog dialog(this);
    if (dialog.startConstruct(dataModel, command) != 0)
        return QString();
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.command();
}

void EditSampleFormatDialog::constructSample(int index)
{
    // The construction starts from the held sample, not from text typed since.
    const QString result = construct(formatStrings.value(index));
    // An empty result means refused, cancelled or an empty command, and the field keeps its text.
    // The held sample is not updated, so pressing the button again starts from the same command as
    // before.
    if (!result.isEmpty())
        fields().at(index)->setText(result);
}

// The five button slots differ only in the index, which is the button's number less one.
void EditSampleFormatDialog::format1()
{
    constructSample(0);
}

void EditSampleFormatDialog::format2()
{
    constructSample(1);
}

void EditSampleFormatDialog::format3()
{
    constructSample(2);
}

void EditSampleFormatDialog::format4()
{
    constructSample(3);
}

void EditSampleFormatDialog::format5()
{
    constructSample(4);
}

void EditSampleFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("editsampleformatdialog.htm"));
}
