#include "remarkdialog.h"

#include "helpbrowser.h"
#include "settings.h"

#include <QKeyEvent>
#include <QListWidgetItem>

RemarkDialog::RemarkDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    remarkWidget->addItems(getRemarks());
    remarkWidget->startCustomListWidget(true);
    if (remarkWidget->count() > 0) {
        remarkWidget->setCurrentRow(0);
        remarkWidget->item(0)->setSelected(true);
    }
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
    for (int i = 0; i < remarkWidget->count(); ++i)
        remarks << remarkWidget->item(i)->text().left(12);
    return remarks;
}

QStringList RemarkDialog::remarkStrings()
{
    return setRemarks();
}

void RemarkDialog::saveRemarks()
{
    {
        Settings settings;
        settings.write(QStringLiteral("setting"), QStringLiteral("remarkString"), setRemarks());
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
