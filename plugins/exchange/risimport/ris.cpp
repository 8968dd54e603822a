/*
 * Passes the host's import calls on to a RisReader. pluginSetting supplies the user's field
 * separators, and pluginOption hands over the option bits and resets the reader for a new run.
 */
#include "ris.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QVariant>

Ris::Ris(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int Ris::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("Ris"),
        QStringLiteral("Imports RIS/Science Direct output files"), 0);
}

QString Ris::pluginSetting(QString&, QString& settingsFolder)
{
    reader.setFieldSeparators(PluginFrame::readFieldSeparators(settingsFolder));
    return QStringLiteral("");
}

int Ris::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    // A mark left over from an earlier run would make importText take the first empty line for the
    // end of the input.
    setProperty(EndOfInputProperty, false);
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int Ris::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool()) {
        const int answer = reader.endOfInput(record);
        // Has to follow endOfInput, which is where the reader notes that an unfinished record was
        // left out.
        setProperty(RecordLeftOutProperty, reader.leftOutReason());
        return answer;
    }
    return reader.importText(line, record);
}
