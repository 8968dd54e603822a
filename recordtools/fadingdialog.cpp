/*
 * Shows a brief message box that needs no click: the constructor fills the layout and starts a
 * timer, whose timeout runs stop, which closes the dialog and so ends the exec call in notify. A
 * handler kept for the whole program can take the text in place of the dialog.
 */
#include "fadingdialog.h"

#include "plaintext.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace
{
FadingDialog::Handler& fadingHandler()
{
    // Built on the first call, so a handler can be set at any time, even during static
    // initialisation.
    static FadingDialog::Handler handler;
    return handler;
}
} // namespace

void Ui_FadingDialog::setupUi(QDialog* dialog)
{
    gridLayout = new QGridLayout(dialog);
    iconLabel = plainLabel(dialog);
    QPixmap picture(QStringLiteral(":/images/info.png"));
    // Falls back to the style's own icon when the resource picture cannot be loaded.
    if (picture.isNull())
        picture = dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32);
    iconLabel->setPixmap(picture);
    messageLabel = plainLabel(dialog);
    messageLabel->setMinimumSize(240, 20);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    gridLayout->addWidget(iconLabel, 0, 0);
    gridLayout->addWidget(messageLabel, 0, 1, 1, 2);
    retranslateUi(dialog);
}

void Ui_FadingDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(FadingDialog::tr("Information"));
    messageLabel->setText(FadingDialog::tr("Message is placed here"));
}

FadingDialog::FadingDialog(const QString& text, QWidget* parent)
    : QDialog(parent)
    , timer(new QTimer(this))
{
    setupUi(this);
    // Must follow setupUi, which puts the placeholder text into the label.
    messageLabel->setText(text);
    timer->setInterval(700);
    connect(timer, &QTimer::timeout, this, &FadingDialog::stop);
    timer->start();
}

FadingDialog::~FadingDialog()
{
    // Deleting the timer also takes it off the dialog's child list, so QObject does not delete it
    // a second time.
    delete timer;
}

void FadingDialog::stop()
{
    // The timer repeats by default, so it is stopped before the dialog is accepted.
    timer->stop();
    accept();
}

void FadingDialog::notify(const QString& text, QWidget* parent)
{
    // An empty function tests false, so setting an empty handler brings the dialog back.
    if (fadingHandler()) {
        fadingHandler()(text);
        return;
    }
    FadingDialog dialog(text, parent);
    dialog.exec();
}

void FadingDialog::setHandler(Handler handler)
{
    fadingHandler() = std::move(handler);
}
