/*
 * Connects the host's import calls to a CiniiReader: the settings call supplies the field
 * separators, the option call prepares the reader for a run, and each line of input then goes to
 * the reader, which fills the record.
 */
#include "cinii.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QCoreApplication>
#include <QVariant>

Cinii::Cinii(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int Cinii::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("Cinii"),
        QStringLiteral("Imports CiNii Refer/BibIX files"), 0);
}

QString Cinii::pluginSetting(QString&, QString& settingsFolder)
{
    reader.setFieldSeparators(PluginFrame::readFieldSeparators(settingsFolder));
    return QStringLiteral("");
}

int Cinii::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    // A mark left over from an earlier run would make importText take the first blank separator
    // line for the end of the input.
    setProperty(EndOfInputProperty, false);
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int Cinii::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool())
        return reader.endOfInput(record);
    return reader.importText(line, record);
}
