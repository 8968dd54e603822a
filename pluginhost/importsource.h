#ifndef IMPORTSOURCE_H
#define IMPORTSOURCE_H

#include "codechecktext.h"
#include "linereader.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

struct tagDataItems;

// What every import source answers: negative for a failure, bit 0 for a record in the
// caller's buffer, bit 1 for the end of the input. A source never answers 0.
enum ImportAnswer { ImportRecord = 1, ImportEnd = 2 };

// The contract every import source follows. The import run creates one source, calls
// startImport once and then readFile after each answer that has bit 0 and not bit 1.
// The caller's buffer is empty when a record begins; the source keeps no pointer to it.
class ImportSource
{
public:
    virtual ~ImportSource() { }
    // Hands the source the open data file and the settings folder before the start; a
    // plug-in reads its settings there.
    virtual void prepare(QString& dataFile, QString& settingsFolder)
    {
        Q_UNUSED(dataFile);
        Q_UNUSED(settingsFolder);
    }
    // fileName: the file to read, empty for the clipboard (or, for a download, the query,
    // which the source may change); codecIndex: the file's character code.
    virtual int startImport(QString& fileName, tagDataItems* record, int codecIndex) = 0;
    virtual int readFile(tagDataItems* record) = 0;
    // Takes the strings of the caller's buffer, done with, before it is emptied for the
    // next record: a source that reads on a thread of its own frees them there.
    virtual void giveBack(tagDataItems& record) { Q_UNUSED(record); }

    // Why a source is not ready, so the caller can say so (a cancelled options dialog
    // needs no message).
    enum Failure {
        NoFailure = 0,
        LoadFailed, // the plug-in does not load or fails its checks
        OptionsCancelled, // the user cancelled its options dialog
        OptionsRefused, // it answered its options with nothing to run on
        OpenFailed, // the input file cannot be opened
        DownloadFailed, // nothing was fetched
        BadPattern, // the tagged-text separator is no usable regular expression
        Undecodable, // a byte of the file is no character of the code it is read in
        CodeDeclined // the user answered the question about the file's code with no import
    };
    virtual int failure() const { return NoFailure; }
    // More about the failure, where the source has more to say (the pattern's fault).
    virtual QString failureDetail() const { return QString(); }
    // The character code the input is read in (an index into getCodecNames()), once
    // started; -1 where no file is decoded (the clipboard, a download).
    virtual int codeUsed() { return -1; }

    // Where a file that is not text of its code (Undecodable) stops being so: the offset
    // of its first byte that is no character of that code, and the code.
    struct Undecoded {
        qint64 offset = -1;
        int code = -1;
    };
    Undecoded undecoded() const { return undecodedInput; }
    // All that the look through the file found: why it was refused, or that it is read
    // only up to NUL padding or a cut last character.
    const LineReader::CodeCheck& codeCheck() const { return checked; }
    // The file ends inside a character: it was cut short.
    bool inputCut() const { return checked.cut; }
    // The cut character stands alone on the file's last line (blanks before it at most):
    // the cut took no record text, and the record before it is whole.
    bool cutStandsAlone() const { return cutAlone; }
    // Bytes at the file's end that hold no text (a cut character, NUL padding); 0 none.
    qint64 tailBytes() const
    {
        return checked.textEnd >= 0 && inputSize > checked.textEnd ? inputSize - checked.textEnd
                                                                   : 0;
    }
    // Why the end of the input left out a record the source was collecting (it lacks the
    // line that ends it); empty when it left out none.
    virtual QString leftOutAtEnd() const { return QString(); }

    // Called after each piece of the input file is read, on the thread that reads it, before
    // any line of it is handed out (the run looks at the file there); set before the start.
    void watchInput(std::function<void()> watch) { inputWatch = std::move(watch); }

protected:
    // Looks a file through before anything of it is read: false, with undecoded() set,
    // when the chosen code does not read it (refused, or the user declined the code
    // offered). Where a mark or another code says otherwise than the chosen one, the user
    // is asked; the chosen code is never replaced silently.
    bool checkCode(QIODevice* device, int codecIndex)
    {
        declined = false;
        checked = LineReader::checkCode(device, codecIndex);
        if (checked.verdict == LineReader::CodeCheck::OtherReading
            || checked.verdict == LineReader::CodeCheck::Garbled
            || checked.verdict == LineReader::CodeCheck::Mixed
            || checked.verdict == LineReader::CodeCheck::Controls) {
            const auto* file = qobject_cast<const QFile*>(device);
            if (!CodeCheckText::ask(nullptr, file ? file->fileName() : QString(), &checked)) {
                declined = true;
                undecodedInput = Undecoded { checked.offset, checked.code };
                return false;
            }
        }
        const bool clean = checked.verdict == LineReader::CodeCheck::Clean;
        undecodedInput = clean ? Undecoded() : Undecoded { checked.offset, checked.code };
        // Whether the cut took record text is read in the code the file is read in.
        inputSize = device->size();
        cutAlone = clean && LineReader::cutStandsAlone(device, checked);
        return clean;
    }
    // Why checkCode said false: the user declined (no message follows) or it was refused.
    int codeFailure() const { return declined ? CodeDeclined : Undecodable; }
    // A reader of the checked file: in the code the check found, up to where its text ends.
    std::unique_ptr<LineReader> checkedReader(QIODevice* device)
    {
        auto reader = std::make_unique<LineReader>(device, checked.code);
        reader->setExactCode(true);
        reader->setEnd(checked.textEnd);
        reader->setAfterPiece(inputWatch);
        return reader;
    }

    Undecoded undecodedInput;
    LineReader::CodeCheck checked;
    bool declined = false;
    bool cutAlone = false;
    qint64 inputSize = 0;
    std::function<void()> inputWatch;
};

#endif
