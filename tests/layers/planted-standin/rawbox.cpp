// Planted for the stand-in check: a stored code made current in a box around StandIn.
void showStored(QComboBox* codeBox, int code)
{
    codeBox->setCurrentIndex(code);
}
