// Temporary bodies of the members whose own files have not landed yet; each one goes
// when its real definition arrives.
#include "mainwindow.h"
