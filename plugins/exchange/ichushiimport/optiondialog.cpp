/*
 * Describes the Ichushi reader's options as a table for CheckOptionDialog, each row pairing a
 * check box with the IchuoReader bit it stands for.
 */
#include "optiondialog.h"

#include "ichuoreader.h"

#include <QCoreApplication>

// The group list is empty here, so the rows carry -1 where a group's place would stand.
OptionDialog::OptionDialog(int optionBits, QWidget* parent)
    : CheckOptionDialog(QStringLiteral("import"), QStringLiteral("Ichuo"),
        QCoreApplication::translate("Ichuo", "医中誌 Web のタグ付きファイル読み込みのオプション"), {},
        { { "keywordBox",
              QCoreApplication::translate("Ichuo", "医中誌フリーキーワードを &Keyword field に読み込む"),
              IchuoReader::KeywordsFromFreeTerms, -1 },
            { "memoBox",
                QCoreApplication::translate("Ichuo", "所属機関名(&I)を Memo field に読み込む"),
                IchuoReader::InstitutionToMemo, -1 },
            { "uidBox", QCoreApplication::translate("Ichuo", "文献番号を &UID field に読み込む"),
                IchuoReader::ImportUID, -1 } },
        optionBits, parent)
{
}
