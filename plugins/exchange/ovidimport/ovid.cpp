/*
 * Passes the host's import calls on to an OvidReader. pluginOption prepares a run: its callback
 * gives the reader the option bits and resets its state before lines arrive through importText.
 */
#include "ovid.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QCoreApplication>
#include <QVariant>

Ovid::Ovid(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int Ovid::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("Ovid"),
        QStringLiteral("Imports Ovid Reprint/Medlars files"), 0);
}

QString Ovid::pluginSetting(QString&, QString&)
{
    return QStringLiteral("");
}

int Ovid::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    // A mark left over from an earlier run would make importText take the first empty line for the
    // end of the input.
    setProperty(EndOfInputProperty, false);
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int Ovid::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool())
        return reader.endOfInput(record);
    return reader.importText(line, record);
}
