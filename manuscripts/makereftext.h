#ifndef MAKEREFTEXT_H
#define MAKEREFTEXT_H

#include <QCoreApplication>
#include <QString>

// The run's messages are translated in the context of its dialog, whichever file says them.
namespace MakeRefText {
inline QString tr(const char* text)
{
    return QCoreApplication::translate("MakeRefExecuteDialog", text);
}
} // namespace MakeRefText

#endif
