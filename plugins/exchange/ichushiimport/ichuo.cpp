/*
 * Connects the host to the Ichushi reader. pluginOption gives the reader its option bits and
 * prepares it for a run; importText then passes on one line per call and returns the reader's
 * answer.
 */
#include "ichuo.h"

#include "optiondialog.h"
#include "pluginframe.h"

#include <QCoreApplication>
#include <QVariant>

Ichuo::Ichuo(QObject* parent)
    : PluginObject(parent)
{
    setProperty(ReadsOffGuiThreadProperty, true);
}

int Ichuo::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("Ichuo"),
        QCoreApplication::translate("Ichuo", "医中誌Webのタグ付き形式ファイルを読み込む"), 0);
}

QString Ichuo::pluginSetting(QString&, QString&)
{
    return QStringLiteral("");
}

int Ichuo::pluginOption(bool showDialog, int optionBits, QWidget* parent)
{
    // The mark may still be set from an earlier run; left so, the first empty line of the next
    // text would be taken for the end of input.
    setProperty(EndOfInputProperty, false);
    return importPluginOption<OptionDialog>(showDialog, optionBits, parent, &bits, [this] {
        reader.setOptionBits(bits);
        reader.importSetup();
    });
}

int Ichuo::importText(QString& line, tagDataItems* record)
{
    // The host marks the final empty line: the record being collected is complete.
    if (line.isEmpty() && property(EndOfInputProperty).toBool())
        return reader.endOfInput(record);
    return reader.importText(line, record);
}
