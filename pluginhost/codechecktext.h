#ifndef CODECHECKTEXT_H
#define CODECHECKTEXT_H

#include "linereader.h"

#include <QMap>
#include <QMessageBox>
#include <QString>

class QWidget;

// What the look through an import file found, in the user's words: the question when
// another code says otherwise than the chosen one, and the refusal when the chosen code
// does not read the file.
namespace CodeCheckText
{
// A code's name as the import dialog shows it; code 0 reads ISO 8859-1.
QString codeName(int code);
// A question that offers no other code (Mixed, Controls without one): OK reads the file as
// chosen, Cancel imports nothing.
bool offersNone(const LineReader::CodeCheck& check);
// The Japanese code that reads all of the file but one place, and that place; empty when
// there is none.
QString nearText(const LineReader::CodeCheck& check);
// The question of an OtherReading, Garbled, Mixed or Controls check: OK takes the offered code, No
// keeps the chosen one (imports nothing when it does not read the file).
QString question(const QString& file, const LineReader::CodeCheck& check);
QMessageBox::StandardButtons questionButtons(const LineReader::CodeCheck& check);
// Where several codes read the file, each button names the code it reads the file in: OK
// the first offered, No the chosen one, Yes, Yes to All, Apply and Retry the others.
QMap<int, QString> choiceLabels(const LineReader::CodeCheck& check);
// Why a refused file (WrongCode, Damaged) was not imported, and the code that reads it
// whole when there is one.
QString refusal(const QString& file, const LineReader::CodeCheck& check);
// Asks a question check through the message seam: true when the file is to be read, in
// the code the check then holds; false when nothing is to be imported.
bool ask(QWidget* parent, const QString& file, LineReader::CodeCheck* check);
} // namespace CodeCheckText

#endif
