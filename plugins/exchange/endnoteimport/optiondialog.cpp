/*
 * Builds the option dialog of the EndNote reader entirely from tables handed to CheckOptionDialog:
 * first the titled groups, then one row for each check box. A row ties a label to an EndNoteReader
 * bit, so dialog and reader agree through that enum.
 */
#include "optiondialog.h"

#include "endnotereader.h"

// The last number of a row is the place of its group in the list above, 0 for names and 1 for
// other fields. Bits combine by OR: 0x42 is SpacesInInitials (0x2) with Custom2AsDOI (0x40).
OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("EndNoteExport"),
        tr("Define options for reading EndNote expoprt files"),
        { { "nameOptionBox", tr("Options for author names") },
            { "groupBox", tr("Options for other fields") } },
        { { "addSpaceBox", tr("Add &Spaces between author's initial characters"),
              EndNoteReader::SpacesInInitials, 0 },
            { "addPeriodBox", tr("Add &Periods after author's initial characters"),
                EndNoteReader::PeriodsInInitials, 0 },
            { "convertNameBox", tr("&Convert author's first and middle names to initals"),
                EndNoteReader::ConvertToInitials, 0 },
            { "issueParenthesisBox", tr("Import &Issue in Source within parentheses"),
                EndNoteReader::IssueInParentheses, 1 },
            { "listBox", tr("Import Tertiary Author (%Y) to &List field"),
                EndNoteReader::TertiaryToList, 1 },
            { "uidBox", tr("Import Custom 1 (%1) to &UID field"), EndNoteReader::Custom1ToUID,
                1 },
            { "doiBox", tr("Import Custom 2 (%2) as &DOI"), EndNoteReader::Custom2AsDOI, 1 } },
        optionBits, parent)
{
}
