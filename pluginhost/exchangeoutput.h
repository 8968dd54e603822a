#ifndef EXCHANGEOUTPUT_H
#define EXCHANGEOUTPUT_H

#include "plugin.h"
#include "pluginaccess.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class DataModel;
class QIODevice;
class QTextCodec;
class QWidget;

// Exports records through an export plug-in: the plug-in turns each fully read record
// into text, written to a file in the chosen character code or (empty file name) put on
// the clipboard. One object serves one run; the plug-in stays loaded until it is gone.
class ExchangeOutput : public QObject
{
    Q_OBJECT

public:
    enum Failure {
        NoFailure,
        PluginUnusable,
        OptionsCancelled,
        OpenFailed,
        WrongRecord,
        WriteFailed,
        Cancelled,
        UnreadableRecords,
        LostCharactersDeclined
    };

    ExchangeOutput(DataModel* model, QWidget* parent);
    ~ExchangeOutput() override;

    // The number of records written, or -1. The target file is touched only once the
    // plug-in is loaded and its options answered; a run that stops, or that leaves out
    // records it cannot read, leaves an old file of that name as it was; a run that stops
    // puts nothing on the clipboard.
    int output(QString& fileName, tagPlugin plugin, QVector<short> rows, int codecIndex);
    QVariant textConvert(QString text, int codecIndex, int* lost);
    // Asked before the file is put in place when characters of the plug-in's text could not
    // be held by the 8-bit code and were written as "?": how many records hold such
    // characters and how many they are, counted on the text as the plug-in wrote it. An
    // answer of false drops the file (failure LostCharactersDeclined).
    void setLostCharacterQuestion(std::function<bool(int records, int characters)> question)
    {
        lostQuestion = std::move(question);
    }
    int save(QIODevice& file, QVariant data);

    // How the last run ended, why (for a message), and how many unreadable records it
    // left out, and which (as rows).
    Failure failure() const { return failed; }
    QString errorString() const { return failureText; }
    int skippedRecords() const { return skipped; }
    QVector<short> leftOutRows() const { return leftOut; }
    // What the plug-in changed in records so that its output can be read, each note with
    // the rows it concerns, in the order first met.
    QList<QPair<QString, QVector<short>>> changedRecords() const { return changed; }

    // How long a run goes before its progress window shows (100 ms, as every long
    // command's); tests shorten it.
    static void setProgressDelay(int milliseconds);

private:
    int stop(Failure why, const QString& text);
    void dropPluginWidgets();

    DataModel* model;
    QWidget* parent;
    QTextCodec* codec = nullptr;
    QObject* pluginObject = nullptr;
    PluginLoader loader;
    // The parent's children before the plug-in ran: what it adds goes before the unload.
    QList<QPointer<QObject>> childrenBefore;
    Failure failed = NoFailure;
    QString failureText;
    int skipped = 0;
    QVector<short> leftOut;
    QList<QPair<QString, QVector<short>>> changed;
    std::function<bool(int, int)> lostQuestion;
};

#endif
