#ifndef DUPLICATESFIXTURE_H
#define DUPLICATESFIXTURE_H

#include "../recordui/modelfixture.h"
#include "datamodel.h"

#include <QString>
#include <QVector>

// Data files for the duplicate checks: records given by authors, title and source, twins
// among them.
namespace DuplicatesFixture
{

struct Rec {
    QString authors;
    QString title;
    QString source;
};

// One of a pair of duplicates: the same authors and title.
inline Rec twin(const QString& source = QStringLiteral("J Twin 3:10-20"))
{
    return { QStringLiteral("Twin A"), QStringLiteral("Same title of a paper"), source };
}

// A record like no other.
inline Rec single(int n)
{
    return { QStringLiteral("Solo%1 A").arg(n), QStringLiteral("Paper %1").arg(n),
        QStringLiteral("J Other %1:%1-9").arg(n) };
}

// A new data file at path holding the records, all of 2005, closed: false on any failure.
// Authors, keywords and (with verifyKeys) duplicate-check keys are indexed.
inline bool createFile(const QString& path, const QVector<Rec>& records, bool verifyKeys = true)
{
    DataModel model;
    const bool made
        = !ModelFixture::createFile(model, path, { true, true, verifyKeys, false, false, false },
            int(records.size()), [&records](int k, tagDataItems& record) {
                const Rec& r = records.at(k - 1);
                record.item[1] = r.authors;
                record.item[2] = r.title;
                record.item[3] = r.source;
                record.item[4] = QStringLiteral("2005");
                record.item[8] = QStringLiteral("EJ");
            }).isEmpty();
    model.closeDatabase();
    return made;
}

} // namespace DuplicatesFixture

#endif
