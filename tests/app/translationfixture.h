#ifndef TRANSLATIONFIXTURE_H
#define TRANSLATIONFIXTURE_H

#include <QByteArray>

namespace TranslationFixture
{
// The translation of tests/data/vorn_xx.ts ("Record" and "&Update" in French) as lrelease
// makes it: a whole translation file of 165 bytes.
inline QByteArray french()
{
    return QByteArray::fromHex(
        "3cb86418caef9c95cd211cbf60a1bddda70000000266724200000010058ba6840000003e0bc6a88500000000"
        "690000006d030000001800260045006e0072006500670069007300740072006500720800000000060000000726"
        "557064617465070000000a5265636f72645669657701030000000a0046006900630068006508000000000600"
        "0000065265636f7264070000000a5265636f7264566965770188000000020301");
}
} // namespace TranslationFixture

#endif
