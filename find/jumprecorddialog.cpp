/*
 * Turns a typed number into the list number of a record, reading it as a list number or as a
 * record ID according to the radio buttons. The constructor restores the last choice between the
 * two from the settings, and setJump stores it before it looks at the text, so the choice is kept
 * even when the field is empty. The caller fetches the record through result() once the dialog has
 * closed.
 */
#include "jumprecorddialog.h"

#include "datamodel.h"
#include "messages.h"
#include "settings.h"

#include <QLayout>
#include <QRegularExpression>

namespace
{
const QString group = QStringLiteral("jumpRecord");
const QString key = QStringLiteral("idDisplay");
} // namespace

JumpRecordDialog::JumpRecordDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , model(model)
    , messageParent(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    const bool useId = Settings().read(group, key, false).toBool();
    useIdButton->setChecked(useId);
    useNumberButton->setChecked(!useId);
    connect(okButton, &QAbstractButton::clicked, this, &JumpRecordDialog::setJump);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
}

int JumpRecordDialog::result() const
{
    return chosen;
}

void JumpRecordDialog::setJump()
{
    const bool useId = useIdButton->isChecked();
    Settings().write(group, key, useId);
    const QString text = selectNumberEdit->text().trimmed();
    if (text.isEmpty()) {
        reject();
        return;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    // Digits too many for a number name no record at all; other text names none.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    const bool tooLarge = !ok && digits.match(text).hasMatch();
    // toInt gives 0 for text that is no number, so "abc", "0" and "-3" all close the dialog with
    // chosen still 0, while "99999999999" goes on to the message.
    if (!tooLarge && number < 1) {
        accept();
        return;
    }
    int logical = 0;
    if (tooLarge) {
        logical = 0;
    } else if (useId) {
        if (number <= model->totalPhysicalRecordNumber())
            logical = model->logicalNumber(number);
    } else if (number <= model->recordNumber()) {
        logical = number;
    }
    if (logical >= 1) {
        chosen = logical;
        accept();
        return;
    }
    Messages::information(
        messageParent, tr("Jump record"), tr("The record number does not exist."));
    reject();
}
