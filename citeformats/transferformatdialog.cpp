#include "transferformatdialog.h"

#include "dataitems.h"
#include "datamodel.h"
#include "messages.h"
#include "settings.h"

namespace
{

tagTransferFormat defFmt;
bool ready = false;

const QString formatGroup = QStringLiteral("formattedText");

} // namespace

TransferFormatDialog::TransferFormatDialog(
    DataModel* model, int mode, bool partial, QWidget* parent)
    : QDialog(parent)
    , model(model)
    , mode(mode)
    , partial(partial)
{
}

tagTransferFormat* TransferFormatDialog::format(DataModel* model)
{
    if (!ready)
        readSettings(model);
    return &defFmt;
}

void TransferFormatDialog::readSettings(DataModel* model)
{
    if (ready)
        return;
    QStringList names;
    for (int item = 0; item < StoredItemCount; ++item)
        names << (model ? model->fieldName(item) : fieldNames().value(item));
    Settings s;
    auto flag
        = [&](const char* key) { return s.read(formatGroup, QLatin1String(key), false).toBool(); };
    // A stored list is taken as it is, an empty one included.
    defFmt.itemSequence = s.read(formatGroup, QStringLiteral("itemSequence"), names).toStringList();
    defFmt.itemSeparator = s.read(formatGroup, QStringLiteral("itemSeparator"), 0).toInt();
    defFmt.neglectFirstLine = flag("neglectFirstLine");
    defFmt.exportFirstLine = flag("exportFirstLine");
    defFmt.exportDeleted = flag("exportDeleted");
    ready = true;
}

void TransferFormatDialog::resetFormat()
{
    defFmt = tagTransferFormat();
    ready = false;
}

int TransferFormatDialog::exec()
{
    Q_UNUSED(model);
    Q_UNUSED(mode);
    Q_UNUSED(partial);
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
