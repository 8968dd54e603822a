#ifndef OPTIONDIALOG_H
#define OPTIONDIALOG_H

#include "pluginobject.h"

// The EndNote reader's options: author names, then the other fields.
class OptionDialog : public CheckOptionDialog
{
    Q_OBJECT

public:
    OptionDialog(int optionBits, QWidget* parent);
};

#endif
