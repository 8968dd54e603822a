/*
 * Connects the host's import calls to the Scholar reader. The constructor routes the reader's
 * warning to showMessage, pluginSetting hands over the field separators, and pluginOption starts a
 * new run. After that importText passes lines through one at a time until the host marks the final
 * empty line, which goes to endOfInput instead.
 */
#include "google.h"

#include <QVariant>

Google::Google(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
    // The warning goes through the plug-in's message seam; without a listener it is a
    // box over the parent that pluginOption was given.
    reader.setMessageHandler([this](const QString& title, const QString& text) {
        showMessage(title, text, parentWidget);
    });
}

int Google::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("Google"),
        QStringLiteral("Imports EndNote/RefMan files by Google Sholar"), 0);
}

QString Google::pluginSetting(QString&, QString& settingsFolder)
{
    reader.setFieldSeparators(PluginFrame::readFieldSeparators(settingsFolder));
    return QStringLiteral("");
}

int Google::pluginOption(bool, int, QWidget* parent)
{
    // The mark may still be set from the previous run; an empty first line would then be taken for
    // the end.
    setProperty(EndOfInputProperty, false);
    parentWidget = parent;
    reader.importSetup();
    // With no option bits to report, this is 2 x 0 + 1, the same form importPluginOption answers
    // in.
    return 1;
}

int Google::importText(QString& line, tagDataItems* record)
{
    // Both tests are needed: an empty line can also occur inside the text, and then it is ordinary
    // input.
    if (line.isEmpty() && property(EndOfInputProperty).toBool()) {
        const int answer = reader.endOfInput(record);
        // Asked after endOfInput, which is the call that may leave a record out.
        setProperty(RecordLeftOutProperty, reader.leftOutReason());
        return answer;
    }
    return reader.importText(line, record);
}
