#include "remarkdialog.h"

#include "dataitems.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "texttags.h"

#include <QKeyEvent>
#include <QListWidgetItem>
#include <QValidator>

// The item a remark is stored in.
static const int remarkDialogItem = 9;

namespace
{

// A box at its length limit cuts what is inserted to the units left, which can leave the
// first half of a surrogate pair: the half is dropped, so that the character is either
// taken whole or not at all.
class RemarkPairKeeper : public QValidator
{
public:
    RemarkPairKeeper(int capacity, QObject* parent)
        : QValidator(parent)
        , capacity(capacity)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        // A typed tag costs what its stored form takes: the box takes no more than that.
        if (input.size() + typedTextExtra(input) > capacity)
            return Invalid;
        if (input.size() >= capacity && pos > 0 && pos <= input.size()
            && input.at(pos - 1).isHighSurrogate()
            && (pos == input.size() || !input.at(pos).isLowSurrogate())) {
            input.remove(pos - 1, 1);
            --pos;
        }
        return Acceptable;
    }

private:
    int capacity;
};

// A remark string as a record's remark keeps it: its stored form, a typed tag as typed,
// held to the remark's capacity. True when something was cut.
bool cutRemark(QString& remark)
{
    QString stored = typedItemText(remark);
    if (!DataModel::cutToCapacity(stored, remarkDialogItem))
        return false;
    remark = shownItemText(stored);
    return true;
}

} // namespace

RemarkDialog::RemarkDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A new remark takes no more than a record's remark holds.
    holdToRemarkCapacity(remarkEdit);
    remarkWidget->addItems(getRemarks());
    remarkWidget->startCustomListWidget(true);
    if (remarkWidget->count() > 0) {
        remarkWidget->setCurrentRow(0);
        remarkWidget->item(0)->setSelected(true);
    }
    // Enter answers OK, or adds the new remark while one is typed, as the buttons show.
    okButton->setDefault(true);
    connect(remarkEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        addButton->setDefault(!text.isEmpty());
        okButton->setDefault(text.isEmpty());
    });
    connect(addButton, &QPushButton::clicked, this, &RemarkDialog::addItem);
    connect(okButton, &QPushButton::clicked, this, &RemarkDialog::saveRemarks);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &RemarkDialog::help);
}

QStringList RemarkDialog::getRemarks()
{
    Settings settings;
    const QStringList defaults { QStringLiteral("copied"), QStringLiteral("not copied"),
        QStringLiteral("linked") };
    return settings.read(QStringLiteral("setting"), QStringLiteral("remarkString"), defaults)
        .toStringList();
}

int RemarkDialog::remarkCapacity()
{
    return maxItemLengths().value(remarkDialogItem) - 1;
}

void RemarkDialog::holdToRemarkCapacity(QLineEdit* box)
{
    box->setMaxLength(remarkCapacity());
    box->setValidator(new RemarkPairKeeper(remarkCapacity(), box));
}

void RemarkDialog::addItem()
{
    if (remarkEdit->text().isEmpty())
        return;
    remarkWidget->addItem(remarkEdit->text());
    remarkEdit->clear();
}

void RemarkDialog::removeItem()
{
    QListWidgetItem* item = remarkWidget->currentItem();
    if (item == nullptr)
        return;
    delete remarkWidget->takeItem(remarkWidget->row(item));
}

QStringList RemarkDialog::setRemarks()
{
    QStringList remarks;
    for (int i = 0; i < remarkWidget->count(); ++i) {
        QString remark = remarkWidget->item(i)->text();
        cutRemark(remark);
        remarks << remark;
    }
    return remarks;
}

// Remarks dropped into the list or kept from earlier settings may be longer than a
// record's remark holds: they are cut, and the user is told which.
void RemarkDialog::tellCutRemarks()
{
    QStringList cut;
    for (int i = 0; i < remarkWidget->count(); ++i) {
        QString remark = remarkWidget->item(i)->text();
        if (cutRemark(remark))
            cut << QStringLiteral("\"%1\" \u2192 \"%2\"")
                       .arg(remarkWidget->item(i)->text(), remark);
    }
    if (cut.isEmpty())
        return;
    Messages::information(this, tr("Remark strings"),
        tr("A record's remark holds at most %1 characters. These remarks are kept cut to "
           "that length:\n%2")
            .arg(QString::number(remarkCapacity()), cut.join(QLatin1Char('\n'))));
}

QStringList RemarkDialog::remarkStrings()
{
    return setRemarks();
}

void RemarkDialog::saveRemarks()
{
    tellCutRemarks();
    {
        // A remark another program added or took away meanwhile stays so.
        Settings settings;
        settings.writeEntries(
            QStringLiteral("setting"), QStringLiteral("remarkString"), setRemarks());
    }
    accept();
}

void RemarkDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!remarkEdit->text().isEmpty())
            addItem();
        else
            saveRemarks();
        return;
    case Qt::Key_Delete:
        removeItem();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void RemarkDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("remarkdialog.htm"));
}
