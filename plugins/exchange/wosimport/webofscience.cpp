/*
 * Connects the host's import calls to the Web of Science reader. pluginOption settles the option
 * bits and resets the reader, importText then feeds it line by line, and the marked final line
 * closes the run and reports why a record was left out.
 */
#include "webofscience.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QCoreApplication>
#include <QVariant>

WebOfScience::WebOfScience(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int WebOfScience::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("webofscience"),
        QStringLiteral("Imports ISI (Web of Science) tagged files"), 0);
}

QString WebOfScience::pluginSetting(QString&, QString&)
{
    return QStringLiteral("");
}

int WebOfScience::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    setProperty(EndOfInputProperty, false);
    // The setup reads bits when it is called, after the dialog's choice is stored. Full authors
    // and DOI, 0x1 and 0x8, give bits 9 and the answer 19. On Cancel the setup does not run, so
    // the reader keeps its earlier options.
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int WebOfScience::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool()) {
        const int answer = reader.endOfInput(record);
        setProperty(RecordLeftOutProperty, reader.leftOutReason());
        return answer;
    }
    return reader.importText(line, record);
}
