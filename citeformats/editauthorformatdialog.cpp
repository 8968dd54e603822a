/*
 * Lets the user edit five sample citation formats, checks them and keeps them in the settings
 * file. The edits, the default list and the numbered keys are tied together by position alone. One
 * list shared by the whole process holds the samples last loaded or typed, while the dialog
 * remembers what it showed, so that OK stores just the samples that differ from that. On OK the
 * texts are checked first, then written, then read back.
 */
#include "editauthorformatdialog.h"

#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "texttags.h"

namespace {

QStringList formatCommands;

const QString sampleGroup = QStringLiteral("sampleFormat/citeFormat");

// Position decides the key: the first entry is the default of "format1", so reordering this list
// changes what a missing key yields.
QStringList defaultFormats()
{
    return { QStringLiteral("(A, Y)"), QStringLiteral("(A)"), QStringLiteral("[A, Y]"),
        QStringLiteral("[A]"), QStringLiteral("(A, [Y])") };
}

// Keys count from 1 while the lists count from 0: index 0 gives "format1".
QString formatKey(int index)
{
    return QStringLiteral("format") + QString::number(index + 1);
}

} // namespace

EditAuthorFormatDialog::EditAuthorFormatDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , model(model)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    initializeFormat();
    connect(okButton, &QAbstractButton::clicked, this, &EditAuthorFormatDialog::setFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &EditAuthorFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &EditAuthorFormatDialog::help);
}

QList<QLineEdit*> EditAuthorFormatDialog::edits() const
{
    return { format1Edit, format2Edit, format3Edit, format4Edit, format5Edit };
}

void EditAuthorFormatDialog::initializeFormat()
{
    formatCommands = readSettings(false);
    // This is the baseline setFormat() compares with. setDefault() leaves it alone, so defaults
    // loaded over changed samples count as edits and are written on OK.
    shownCommands = formatCommands;
    const QList<QLineEdit*> fields = edits();
    for (int i = 0; i < fields.size(); ++i)
        fields.at(i)->setText(formatCommands.value(i));
}

void EditAuthorFormatDialog::setFormat()
{
    formatCommands.clear();
    for (QLineEdit* edit : edits())
        formatCommands << edit->text();
    QString lines;
    int sum = 0;
    for (int i = 0; i < formatCommands.size(); ++i) {
        const int result = checkFormatCommands(formatCommands.at(i));
        if (result == 0)
            continue;
        lines += QStringLiteral("format") + QString::number(i + 1) + QStringLiteral(": ")
            + errorString(result) + QLatin1Char('\n');
        // Codes add up over the samples: two unenclosed ones make 1 + 1 = 2 and are refused,
        // although either alone would pass.
        sum += result;
    }
    if (sum != 0) {
        // The title and findings are shown as written, untranslated.
        Messages::information(this, QStringLiteral("Error in formats"), lines);
        // Only a single missing enclosure is let through.
        if (sum >= 2)
            return;
    }
    // The file keeps the samples another program changed and this user did not.
    {
        // The block ends this Settings object before readSettings() creates its own.
        Settings s;
        // A sample left as shown is not stored: its default stays a default.
        for (int i = 0; i < formatCommands.size() && i < 5; ++i) {
            if (formatCommands.at(i) != shownCommands.value(i))
                s.write(sampleGroup, formatKey(i), formatCommands.at(i));
        }
    }
    formatCommands = readSettings(false);
    shownCommands = formatCommands;
    accept();
}

void EditAuthorFormatDialog::setDefault()
{
    formatCommands = readSettings(true);
    const QList<QLineEdit*> fields = edits();
    for (int i = 0; i < fields.size(); ++i)
        fields.at(i)->setText(formatCommands.value(i));
}

void EditAuthorFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("editauthorformatdialog.htm"));
}

QStringList EditAuthorFormatDialog::readSettings(bool useDefaults)
{
    const QStringList defaults = defaultFormats();
    if (useDefaults) {
        formatCommands = defaults;
        return formatCommands;
    }
    formatCommands.clear();
    Settings s;
    for (int i = 0; i < defaults.size(); ++i)
        formatCommands << s.read(sampleGroup, formatKey(i), defaults.at(i)).toString();
    return formatCommands;
}

// Stores the shared list as it stands, without the comparison setFormat() makes, so samples equal
// to their defaults are written too.
void EditAuthorFormatDialog::writeSettings()
{
    Settings s;
    for (int i = 0; i < formatCommands.size() && i < 5; ++i)
        s.write(sampleGroup, formatKey(i), formatCommands.at(i));
}

int EditAuthorFormatDialog::checkFormatCommands(QString format)
{
    const QString t = format.trimmed();
    // "()" and a bare "A" both end here as empty; "(A)" is long enough to go on.
    if (t.size() <= 2)
        return 2;
    // The two ends must match: "(A]" is not enclosed and keeps both marks in the body.
    const bool enclosed = (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        || (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')));
    const QString body = enclosed ? t.mid(1, t.size() - 2) : t;
    // A tag ends the check at once, so 16 is never combined with the other bits.
    for (const QString& tag : getTags(QStringLiteral("htm"))) {
        if (!tag.isEmpty() && body.contains(tag, Qt::CaseInsensitive))
            return 16;
    }
    // Letters inside braces do not count: "({A}, Y)" has its A at depth 1 and gives 4.
    int depth = 0;
    bool author = false;
    for (const QChar c : body) {
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            --depth;
        } else if (depth == 0) {
            const QChar u = c.toUpper();
            if (u == QLatin1Char('A') || u == QLatin1Char('F') || u == QLatin1Char('Z')
                || u == QLatin1Char('W'))
                author = true;
        }
    }
    int result = 0;
    if (!author)
        result += 4;
    if (depth != 0)
        result += 8;
    if (!enclosed)
        result += 1;
    return result;
}

QString EditAuthorFormatDialog::errorString(int code)
{
    // These texts are shown as written, untranslated.
    static const char* const texts[] = { "Not enclosed in parentheses or brackets; ",
        "Format is empty; ", "Author names not included; ", "Parentheses not balanced; ",
        "Tags are not acceptable; " };
    QString result;
    // A set bit picks the text at its position: 5 is 1 + 4 and gives the texts on enclosure and
    // author names.
    for (int bit = 0; bit < 5; ++bit) {
        if (code & (1 << bit))
            result += QLatin1String(texts[bit]);
    }
    return result;
}
