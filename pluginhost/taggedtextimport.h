#ifndef TAGGEDTEXTIMPORT_H
#define TAGGEDTEXTIMPORT_H

#include "importsource.h"
#include "separatormatcher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class DataModel;
class Dictionary;
class LineReader;
class QFile;
class QWidget;
struct tagTaggedTextFormat;

// Reads records from user-defined tagged text, a file or the clipboard: a line that
// begins with a tag carries data for the item of that tag, a line that begins with a
// blank or a tab continues the item above, an empty line ends a record. The tags, the
// separator between tag and data and the conversions come from the current reading
// method, which the source reads as it goes and never changes.
class TaggedTextImport : public QObject, public ImportSource
{
    Q_OBJECT

public:
    // What getType answers for a continuation line: no slot has this number.
    enum { ContinuationLine = 25 };

    TaggedTextImport(DataModel* model, QWidget* parent);
    ~TaggedTextImport() override;

    int startImport(QString& fileName, tagDataItems* items, int codecIndex) override;
    int readFile(tagDataItems* items) override;
    int failure() const override { return notStarted; }
    int codeUsed() override;
    // Why the reading method's separator was refused (BadPattern).
    QString failureDetail() const override { return detail; }

private:
    int getType(const QString& line, QString& data, int current) const;
    void setText(const QString& text, tagDataItems* items, int item);
    QString reformText(const QString& text, int item) const;
    QString setAuthor(const QString& text) const;
    static QChar countSeparator(const QString& text);
    int save(tagDataItems* items, bool take);
    void setSource(tagDataItems* items);

    DataModel* model;
    QStringList separators;
    tagTaggedTextFormat* readingMethod;
    SeparatorMatcher matcher;
    QString clipboardText;
    std::unique_ptr<QFile> file;
    std::unique_ptr<LineReader> stream;
    std::unique_ptr<Dictionary> dictionary;
    bool inRecord = false;
    int currentItem = 0;
    QString journal;
    QString volume;
    QString issue;
    QString firstPage;
    QString lastPage;
    int notStarted = NoFailure;
    QString detail;
};

#endif
