#include "dialogbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* helpCancelOkRow(QPushButton* help, QPushButton* cancel, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}
