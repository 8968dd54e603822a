#include "messages.h"

#include "windowgeometry.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

static Messages::Handler& currentHandler()
{
    static Messages::Handler handler;
    return handler;
}

void Messages::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

namespace
{

// A text taller than the screen has room for (a list of thousands of records, a long
// report) or with a word wider than a message box (a long path) goes into a scroll area as
// wide as a message box and no taller than the screen allows, so that the box, its buttons
// included, fits any screen it opens on; a text that fits stays as the toolkit shows it.
void scrollLongText(QMessageBox* box, const QRect& area)
{
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const int index = grid != nullptr && label != nullptr ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    box->ensurePolished();
    // Room for the frame, the icon beside the text, the margins and the buttons below.
    const int width = qBound(150, qMin(500, area.width() - 20 - 130), 500);
    const int height = qMax(100, area.height() - 40 - 130);
    const bool wrapped = label->wordWrap();
    label->setWordWrap(true);
    const bool fits
        = label->heightForWidth(width) <= height && label->minimumSizeHint().width() <= width;
    label->setWordWrap(wrapped);
    if (fits)
        return;
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    auto* text = new QLabel(label->text());
    text->setTextFormat(label->textFormat());
    text->setWordWrap(true);
    text->setTextInteractionFlags(
        label->textInteractionFlags() | Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setContentsMargins(label->contentsMargins());
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("vorn_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(text);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    text->setMinimumWidth(qMin(width, text->minimumSizeHint().width()));
    const int needed
        = text->heightForWidth(width) + scroll->horizontalScrollBar()->sizeHint().height();
    scroll->setFixedSize(width + bar, qMin(height, needed));
    label->hide();
    grid->addWidget(scroll, row, column, rows, columns);
}

QMessageBox::Icon iconOf(Messages::Kind kind)
{
    switch (kind) {
    case Messages::Information:
        return QMessageBox::Information;
    case Messages::Warning:
        return QMessageBox::Warning;
    case Messages::Critical:
        return QMessageBox::Critical;
    case Messages::Question:
        break;
    }
    return QMessageBox::Question;
}

} // namespace

QMessageBox::StandardButton Messages::ask(QWidget* parent, const Request& r)
{
    if (currentHandler())
        return currentHandler()(r);
    // As the toolkit's static functions build their box, with the text made to fit.
    QMessageBox box(iconOf(r.kind), r.title, r.text, QMessageBox::NoButton, parent);
    auto* buttonBox = box.findChild<QDialogButtonBox*>();
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint standard = r.buttons & mask;
        if (standard == 0)
            continue;
        QPushButton* button = box.addButton(QMessageBox::StandardButton(standard));
        if (box.defaultButton() != nullptr)
            continue;
        if ((r.defaultButton == QMessageBox::NoButton && buttonBox != nullptr
                && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
            || (r.defaultButton != QMessageBox::NoButton && standard == uint(r.defaultButton)))
            box.setDefaultButton(button);
    }
    scrollLongText(&box, availableScreenArea(parent));
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton Messages::information(QWidget* parent, const QString& title,
                                                  const QString& text)
{
    return ask(parent, {Information, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::warning(QWidget* parent, const QString& title,
                                              const QString& text)
{
    return ask(parent, {Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::critical(QWidget* parent, const QString& title,
                                               const QString& text)
{
    return ask(parent, {Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::critical(QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return ask(parent, {Critical, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton Messages::question(QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return ask(parent, {Question, title, text, buttons, defaultButton});
}
