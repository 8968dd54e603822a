#ifndef FORMATFIXTURE_H
#define FORMATFIXTURE_H

#include "../recordui/modelfixture.h"
#include "listformat.h"
#include "messages.h"
#include "names.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Shared set-up of the format editor tests: a data file with records of several groups
// and languages, answered message boxes and answered nested dialogs.
namespace FormatFixture
{

// Record k: 1 journal, 2 review, 3 local-language journal, 4 book, 5 review, 6 journal.
inline void fillRecord(int k, tagDataItems& r)
{
    static const char* const groups[] = { "EJ", "ER", "KJ", "EB", "ER", "EJ" };
    r.item[1] = k == 3 ? QString::fromUtf8("山田 太郎、鈴木 花子")
                       : QStringLiteral("Author%1 K, Second%1 L, Third%1 M").arg(k);
    r.item[2] = QStringLiteral("Title %1 of <record> & more").arg(k);
    r.item[3] = QStringLiteral("J Biol Chem %1(3):1234-40").arg(k);
    r.item[4] = QStringLiteral("20%1").arg(k, 2, 10, QLatin1Char('0'));
    r.item[8] = QString::fromLatin1(groups[(k - 1) % 6]);
}

// Collects every message box and answers from a queue (OK when the queue is empty).
struct MessageLog {
    QList<Messages::Request> requests;
    QList<QMessageBox::StandardButton> answers;
    void install()
    {
        requests.clear();
        Messages::setHandler([this](const Messages::Request& r) {
            requests << r;
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
    }
    QStringList texts() const
    {
        QStringList list;
        for (const Messages::Request& r : requests)
            list << r.text;
        return list;
    }
};

// Runs action on the next modal dialog of type T once the event loop turns; a dialog of
// another type, or none, is left alone (a missing dialog shows as an unrun action).
template <typename T> inline void answerModal(std::function<void(T*)> action, bool* ran = nullptr)
{
    QTimer::singleShot(0, [action, ran]() {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (ran)
                *ran = true;
            action(dialog);
        } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Never leave a test waiting on a dialog it did not expect.
            other->reject();
        }
    });
}

inline void removeSettingsFile()
{
    QFile::remove(Settings::programFilePath());
}

} // namespace FormatFixture

#endif
