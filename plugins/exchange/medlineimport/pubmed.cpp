/*
 * Connects the host to PubMedReader: settings supply the separator for editors, options prepare a
 * run, and importText passes lines on one at a time.
 */
#include "pubmed.h"

#include "optiondialog.h"

PubMed::PubMed(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
    // The handler captures this, which is sound because the reader is a member and goes when the
    // plug-in does.
    reader.setMessageHandler(
        [this](const QString& title, const QString& text) { showMessage(title, text); });
}

int PubMed::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("PubMed"),
        QStringLiteral("Imports MEDLINE format files from PubMed"), 0);
}

QString PubMed::pluginSetting(QString&, QString& settingsFolder)
{
    // Book editors follow the user's own separator, as the other readers write them.
    reader.setFieldSeparators(PluginFrame::readFieldSeparators(settingsFolder));
    return QStringLiteral("");
}

int PubMed::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        // Restarts the line count on which the check for Summary format relies, and drops a
        // half-read record. The editor separator stays.
        reader.importSetup();
    });
}

int PubMed::importText(QString& line, tagDataItems* record)
{
    return reader.importText(line, record);
}
