#include "makerefrun.h"

#include "characters.h"
#include "datamodel.h"
#include "richtextparse.h"
#include "textextparse.h"

#include <QFile>

MakeRefRun::MakeRefRun(DataModel* model, int manuscriptKind, int codecIndex)
    : model(model)
    , codecIndex(manuscriptKind == RichText ? 1 : codecIndex)
    , manuscriptKind(manuscriptKind)
    , dataFileNames { model ? strippedNode(model->databaseFileName()) : QString() }
    , dataModels { model }
{
}

QVector<tagRecordPosition> MakeRefRun::textParse()
{
    if (manuscriptKind == RichText) {
        RichTextParse scanner(dataFileNames.value(0), manuscriptBytes, codecForCode(codecIndex));
        if (scanner.parse() != 0)
            return {};
        dataFileNames = scanner.dataFileList();
        deletePositions = scanner.deletePositions();
        return scanner.recordPositions();
    }
    if (manuscriptKind == TeX) {
        // TeX has no escapes: every "#" stays.
        TeXTextParse scanner(dataFileNames.value(0), model, manuscriptText);
        scanner.parse();
        dataFileNames = scanner.dataFileList();
        deletePositions.clear();
        return scanner.recordPositions();
    }
    TextParse scanner(dataFileNames.value(0), manuscriptText, manuscriptKind == Html);
    if (scanner.parse() != 0)
        return {};
    dataFileNames = scanner.dataFileList();
    deletePositions = scanner.deletePositions();
    return scanner.recordPositions();
}

int MakeRefRun::removeUnneededChar(QFile& source, QFile& target)
{
    if (!source.seek(0))
        return 0;
    char buffer[65536];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        if (target.write(buffer, got) != got)
            return 0;
    }
    return target.flush() ? 1 : 0;
}
