/*
 * Connects the host's import calls to an EndNoteReader: the settings call supplies the field
 * separators, the option call passes on the option bits and sets up the tags, and importText then
 * feeds the reader line by line.
 */
#include "endnoteexport.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QVariant>

EndNoteExport::EndNoteExport(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int EndNoteExport::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("EndNoteExport"),
        QStringLiteral("Imports EndNote export files"), 0);
}

QString EndNoteExport::pluginSetting(QString&, QString& settingsFolder)
{
    reader.setFieldSeparators(PluginFrame::readFieldSeparators(settingsFolder));
    return QStringLiteral("");
}

int EndNoteExport::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    // Cleared before a new run, because importText would otherwise end the input at the first
    // empty line instead of treating it as a gap between records.
    setProperty(EndOfInputProperty, false);
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int EndNoteExport::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool())
        return reader.endOfInput(record);
    return reader.importText(line, record);
}
