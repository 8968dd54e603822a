/*
 * Lays out the import options as four ungrouped check boxes, each tied to one WebOfScienceReader
 * option bit, so the composed result can go to the reader's setOptionBits unchanged. The reported
 * name passed here also decides which help page opens.
 */
#include "optiondialog.h"

#include "webofsciencereader.h"

OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("webofscience"),
        tr("Define options for ISI format tagged fiels"), {},
        { { "fullAuthorBox", tr("Use &full author names"), WebOfScienceReader::FullAuthors, -1 },
            { "fullSourceBox", tr("Use &unabbreviated source names"),
                WebOfScienceReader::FullSource, -1 },
            { "uidBox", tr("Import &ISI unique article identifier"),
                WebOfScienceReader::ImportUID, -1 },
            { "doiBox", tr("Import DOI in Source field"), WebOfScienceReader::ImportDOI, -1 } },
        optionBits, parent)
{
}
