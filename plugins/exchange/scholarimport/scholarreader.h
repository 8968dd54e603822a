#ifndef SCHOLARREADER_H
#define SCHOLARREADER_H

#include "endnotereader.h"
#include "pluginframe.h"
#include "risreader.h"

#include <QString>

struct tagDataItems;

// Reads what Google Scholar sends: EndNote or RIS text, told apart by the first line (a
// marker line or the first tag line). Any other first line refuses the whole input with
// one warning. QtCore only.
class ScholarReader
{
public:
    ScholarReader();

    void setOptionBits(int) { }
    void setFieldSeparators(const QStringList& separators);
    void setMessageHandler(PluginFrame::MessageHandler handler);

    // The two readers' tables; the form is undecided again.
    void importSetup();
    int importText(QString& line, tagDataItems* record);
    int endOfInput(tagDataItems* record);
    // Why the end of the input left out the record being collected; empty for none.
    QString leftOutReason() const;

    static QString warningTitle();
    static QString warningText();

private:
    void decide(const QString& line);

    EndNoteReader endNote;
    RisReader ris;
    PluginFrame::MessageHandler messageHandler;
    bool ready = false;
    bool isEndNoteExport = false;
    int cnt = 0;
};

#endif
