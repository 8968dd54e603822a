#ifndef FADINGDIALOG_H
#define FADINGDIALOG_H

#include <QDialog>
#include <QString>
#include <functional>

class QGridLayout;
class QLabel;
class QTimer;

class Ui_FadingDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* iconLabel;
    QLabel* messageLabel;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class FadingDialog : public Ui_FadingDialog
{
};
} // namespace Ui

// A short notice that closes itself 700 ms after it was made.
class FadingDialog : public QDialog, public Ui::FadingDialog
{
    Q_OBJECT

public:
    FadingDialog(const QString& text, QWidget* parent = nullptr);
    ~FadingDialog() override;

    // Shows the notice modally until it has closed itself; a test handler, when set,
    // receives the text instead.
    static void notify(const QString& text, QWidget* parent);
    using Handler = std::function<void(const QString&)>;
    static void setHandler(Handler handler);

public slots:
    void stop();

private:
    QTimer* timer;
};

#endif
