/*
 * Turns each record into one line of comma-separated values. pluginOption must run first: it
 * settles the column sequence and the header choice and resets the record count. exportText then
 * walks the sequence for each record, passes each value through setString, and puts the header
 * line before the first record if one was asked for.
 */
#include "csv.h"

#include "optiondialog.h"
#include "pluginframe.h"

CSV::CSV(QObject* parent)
    : PluginObject(parent)
{
}

// A name's position is its item number, used in sequences and in record->item: 13 is "Author(s)".
// Reordering the list would put wrong headings over the columns.
QStringList CSV::names()
{
    return { "Date", "Full authors", "Full title", "Source", "Year", "Keywords", "Comment",
        "Alphabetical list", "Group", "Remark", "Memo", "Note", "UID", "Author(s)", "Editor",
        "Title", "Book title", "Location", "Journal", "Volume", "Issue", "Page", "Identifier(doi)",
        "First author", "Last author" };
}

QVector<int> CSV::defaultSequence()
{
    return { 0, 13, 15, 3, 4, 5, 6, 8, 9, 10, 11, 12 };
}

int CSV::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("CSV"),
        QStringLiteral("Export records to a CSV-format file"), 0);
}

QString CSV::pluginSetting(QString&, QString&)
{
    return QStringLiteral("CSV (comma-separated value) (*.csv)");
}

// Returns -1 on cancel, 0 without a dialog, 1 when accepted and 3 when accepted with a header.
int CSV::pluginOption(bool showDialog, int bits, QWidget* parent)
{
    recordCount = 0;
    exportHeader = false;
    itemNames = names();
    itemNames << QString();
    if (!showDialog) {
        itemSequence = defaultSequence();
        return 0;
    }
    OptionDialog dialog(bits != 0, names(), defaultSequence(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    exportHeader = dialog.option();
    itemSequence = dialog.result();
    return exportHeader ? 3 : 1;
}

QString CSV::headerString() const
{
    if (!exportHeader || itemSequence.isEmpty())
        return QString();
    // Names go out without setString, so they must not contain commas or quotes.
    QStringList header;
    for (int n : itemSequence)
        header << itemNames.value(n);
    return header.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// One value as a spreadsheet reads it: quoted as CSV requires, and never taken for a
// formula.
QString CSV::setString(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Done before the quoting test, so such a line break alone doesn't cause quotes.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    bool enclose = false;
    if (!text.isEmpty()) {
        // The apostrophe makes a spreadsheet read the value as text: =1+1 leaves as "'=1+1", and a
        // plain -5 is treated the same way.
        const QChar first = text.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t')
            || first == QLatin1Char('\r')) {
            text.prepend(QLatin1Char('\''));
            enclose = true;
        }
    }
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            enclose = true;
    }
    if (!enclose)
        return text;
    // Inner quotes are doubled before the outer pair is added: say "hi" becomes "say ""hi""".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString CSV::exportText(tagDataItems* record)
{
    QString text;
    if (recordCount == 0) {
        text = headerString();
        if (!text.isEmpty())
            ++recordCount;
    }
    bool first = true;
    for (int n : itemSequence) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        // A number out of range still yields an empty field, which keeps later columns in place.
        text += setString(n >= 0 && n < ItemCount ? record->item[n] : QString());
    }
    text += QLatin1Char('\n');
    ++recordCount;
    return text;
}
