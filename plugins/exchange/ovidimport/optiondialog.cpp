/*
 * Builds the check-box dialog for the Ovid import by handing its texts and boxes to
 * CheckOptionDialog; each box carries the OvidReader option bit it stands for.
 */
#include "optiondialog.h"

#include "ovidreader.h"

OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("Ovid"),
        tr("Define options for Ovid Reprint/Medlars files"), {},
        { { "fullAuthorBox", tr("Use &full author names"), OvidReader::FullAuthors, -1 },
            { "fullSourceBox", tr("Use &unabbreviated source strings"), OvidReader::FullSource,
                -1 },
            { "keywordBox", tr("Import &keywords"), OvidReader::ImportKeywords, -1 } },
        optionBits, parent)
{
}
