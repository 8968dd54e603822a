#ifndef MAINWINDOWSTUB_H
#define MAINWINDOWSTUB_H

#include <QMainWindow>

// Placeholder window until the real main window lands.
class MainWindowStub : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowStub(QWidget* parent = nullptr);
};

#endif
