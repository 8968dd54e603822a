/*
 * Renders five stored format commands on one fixed record so that the user can compare them and
 * take one. The constructor checks the button of the last choice and calls setSamples, which sends
 * each command through htmlText into its own field. Accepting with select puts the chosen index in
 * formatNumber, which outlives the dialog, and formatString then looks up the command at that
 * index in freshly read settings.
 */
#include "sampleformatdialog.h"

#include "datamodel.h"
#include "displayfont.h"
#include "editsampleformatdialog.h"
#include "helpbrowser.h"
#include "settings.h"
#include "textoutput.h"

#include <QFontMetrics>

namespace
{

// The sample taken last, shared by every chooser of the process.
int formatNumber = 0;

const int sampleRow = 122;

} // namespace

SampleFormatDialog::SampleFormatDialog(
    DataModel* model, const tagListFormat* format, QString category, QWidget* parent)
    : QDialog(parent)
    , dataModel(model)
    , listFormat(format)
    , category(category)
{
    setupUi(this);
    const QList<QRadioButton*> buttons { sample1Button, sample2Button, sample3Button, sample4Button,
        sample5Button };
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setChecked(i == formatNumber);
    setSamples(format);
    // The window follows its size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QAbstractButton::clicked, this, &SampleFormatDialog::select);
    connect(editButton, &QAbstractButton::clicked, this, &SampleFormatDialog::edit);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &SampleFormatDialog::help);
}

QFont SampleFormatDialog::sampleFont() const
{
    return DisplayFont::read(category + QStringLiteral("/display/commonFont"));
}

void SampleFormatDialog::setSamples(const LISTFORMAT* format)
{
    const QFont font = sampleFont();
    const QList<QTextEdit*> fields { textEdit_1, textEdit_2, textEdit_3, textEdit_4, textEdit_5 };
    for (QTextEdit* field : fields)
        field->setFont(font);

    tagDataItems record;
    if (dataModel)
        dataModel->clearItems(&record, PlainAccess);
    record.logicalNumber = sampleRow;
    record.physicalNumber = sampleRow;
    record.item[1] = QStringLiteral("Tolvan JD, Ostrand FHC");
    record.item[2] = QStringLiteral(
        "Molecular structure of nucleic adid. A structure for deoxyribose nucleic acid");
    record.item[3] = QStringLiteral("Nature 171:737-738");
    record.item[4] = QStringLiteral("1953");
    record.item[8] = QStringLiteral("EJ");

    const QStringList commands = EditSampleFormatDialog::readSettings(false);
    const QStringList captions = EditSampleFormatDialog::htmlFormats();
    // A copy, so the caller's format is never changed.
    tagListFormat copy;
    if (format)
        copy = *format;
    for (int i = 0; i < fields.size(); ++i) {
        // Entry 0 takes the sample and ten empty strings follow, so none of the caller's own
        // commands reaches the samples. With fewer than five stored commands, value(i) gives an
        // empty one instead of failing.
        copy.formatCommand = QStringList { commands.value(i) };
        for (int group = 0; group < 10; ++group)
            copy.formatCommand << QString();
        const QString entry = htmlText(&copy, &record, font);
        fields.at(i)->setText(
            QStringLiteral("<b>Format: ") + captions.value(i) + QStringLiteral("</b>") + entry);
    }
}

QString SampleFormatDialog::htmlText(tagListFormat* format, tagDataItems* record, QFont font)
{
    TextOutput output(dataModel, 4, nullptr);
    output.startList(format, 0, 12);
    const QString number = output.setNumberString(sampleRow, sampleRow, 0);
    // The width of the number and one blank becomes both margin and negative indent: at 30 pixels
    // the block moves right by 30 and its first line back by 30, so wrapped lines start under the
    // entry text. HTML collapses the three blanks written below to the one measured here.
    const int width = QFontMetrics(font).horizontalAdvance(number + QLatin1Char(' '));
    return QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%1px\">").arg(width)
        + number + QStringLiteral("   ") + output.setHtmlString(record, sampleRow)
        + QStringLiteral("</div>");
}

QString SampleFormatDialog::formatString()
{
    return EditSampleFormatDialog::readSettings(false).value(formatNumber);
}

void SampleFormatDialog::select()
{
    const QList<QRadioButton*> buttons { sample1Button, sample2Button, sample3Button,
        sample4Button };
    // The fifth button is not in the list, so 4 stands unless one of the first four is checked;
    // the third gives 2.
    formatNumber = 4;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->isChecked()) {
            formatNumber = i;
            break;
        }
    }
    accept();
}

void SampleFormatDialog::edit()
{
    EditSampleFormatDialog editor(dataModel, this);
    // The caller's format is read again here through the stored pointer, so it must outlive the
    // dialog. A cancelled editor leaves the samples as they are.
    if (editor.exec())
        setSamples(listFormat);
}

void SampleFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("sampleformatdialog.htm"));
}
