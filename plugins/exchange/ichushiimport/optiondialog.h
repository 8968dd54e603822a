#ifndef OPTIONDIALOG_H
#define OPTIONDIALOG_H

#include "pluginobject.h"

// The reader's options: one box per option bit.
class OptionDialog : public CheckOptionDialog
{
    Q_OBJECT

public:
    OptionDialog(int optionBits, QWidget* parent);
};

#endif
