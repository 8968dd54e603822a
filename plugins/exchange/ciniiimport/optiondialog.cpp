/*
 * Describes the CiNii import dialog as a table of three check boxes, each tied to one CiniiReader
 * option bit, and leaves building and running it to CheckOptionDialog.
 */
#include "optiondialog.h"

#include "ciniireader.h"

OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("Cinii"),
        tr("Define options for CiNii Refer/BibIX files"), {},
        { { "issnBox", tr("Import &ISSN to Commnet field"), CiniiReader::IssnToComment, -1 },
            { "publisherBox", tr("Import &Publisher to Comment field"),
                CiniiReader::PublisherToComment, -1 },
            { "doiBox", tr("Import &DOI when exists"), CiniiReader::ImportDOI, -1 } },
        optionBits, parent)
{
}
