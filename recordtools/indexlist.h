#ifndef INDEXLIST_H
#define INDEXLIST_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class DataModel;
class TargetFile;
class QWidget;

// Pieces of the index listing text; plain functions, so the text is made and checked
// without a window.
namespace IndexListText
{
QString header(const QString& dataFile, bool authors, bool keywords, const QString& date);
QString footer(int keywords, int entries);
// The key, a blank, periods up to 26 characters, a blank.
QString keywordField(const QString& key);
// The number right-aligned to width digits after one blank (none when it is wider).
QString numberField(int number, int width);
// One keyword's block in line format 0, 1 or 2; numbers are already the ones to show.
QString block(int format, const QString& key, const QVector<int>& numbers, int width);
// The decimal digits of count, at least 1.
int numberWidth(int count);
} // namespace IndexListText

// Writes every key of the index with the records filed under it, to a file or to the
// clipboard. Keys that check duplication are left out.
class IndexList : public QObject
{
    Q_OBJECT

public:
    // IndexUnreadable: a page of the index cannot be read; nothing is listed, since what
    // could be would pass for the whole.
    enum Failure { NoFailure, CannotOpen, WriteFailed, NoEntry, Declined, IndexUnreadable };

    IndexList(DataModel* model, QVector<int> options, QWidget* parent = nullptr);
    ~IndexList() override;

    // The number of keywords listed, or -1; an empty file name means the clipboard.
    int listup(const QString& dataFile, const QString& fileName);
    Failure failure() const { return failed; }
    // Asked before a file is put in place whose code cannot hold some characters of the keys
    // (written as "?"), with the number of lines (keys and header) and of characters, as the
    // lists ask; false leaves the old file as it was (failure() Declined).
    void setLostCharacterQuestion(std::function<bool(int, int)> question)
    {
        lostQuestion = std::move(question);
    }
    // The characters the last listing wrote as "?".
    int lostCharacterTotal() const { return lostCharacters; }
    // Why the file could not be written, in the system's words where it had some.
    QString errorString() const { return reason; }

private:
    bool writeList(const QString& piece);
    bool setList(const QString& key, const QVector<int>& physical);

    DataModel* model;
    QWidget* parentWidget;
    std::unique_ptr<TargetFile> file;
    bool toFile = false;
    bool firstPiece = true;
    QString clipboardText;
    bool logicalNumbers = true;
    int format = 0;
    bool toClipboard = false;
    int code = 1;
    int width = 1;
    Failure failed = NoFailure;
    QString reason;
    std::function<bool(int, int)> lostQuestion;
    int lostCharacters = 0;
    int lostKeys = 0;
};

#endif
