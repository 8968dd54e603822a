/*
 * Builds the check-box dialog for the RIS import through CheckOptionDialog; each box carries the
 * RisReader option bit it stands for.
 */
#include "optiondialog.h"

#include "risreader.h"

OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("Ris"),
        tr("Define options for RIS (Science Direct) format files"), {},
        { { "fullSourceBox", tr("Use &unabbreviated source strings"),
              RisReader::UnabbreviatedSource, -1 },
            { "keywordBox", tr("Import &keywords"), RisReader::ImportKeywords, -1 } },
        optionBits, parent)
{
}
