#ifndef APPLICATION_H
#define APPLICATION_H

#include <QApplication>
#include <QString>

class QEvent;

// The program's application object. The desktop asks a running program to open a
// document with a file-open event; this turns it into a signal the main window answers.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

signals:
    void notifyFileOpenEvent(const QString& file);

protected:
    bool event(QEvent* event) override;
};

#endif
