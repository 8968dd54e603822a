/*
 * Declares the RIS options dialog, a CheckOptionDialog that adds a constructor.
 */
#ifndef OPTIONDIALOG_H
#define OPTIONDIALOG_H

#include "pluginobject.h"

// The RIS reader's options.
class OptionDialog : public CheckOptionDialog
{
    Q_OBJECT

public:
    OptionDialog(int optionBits, QWidget* parent);
};

#endif
