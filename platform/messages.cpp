/*
 * Turns each notice or question into a request and answers it with a button. The public functions
 * only fill in the request; ask hands it to the handler if one is set, and otherwise runs the box
 * built by box() in a modal loop. The handler is shared by all calls and kept in a function-local
 * static.
 */
#include "messages.h"

#include "plaintext.h"
#include "windowgeometry.h"

#include <QDialogButtonBox>
#include <QPushButton>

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
        // Question leaves the switch and takes the return below, which also covers a value outside
        // the enumeration.
        break;
    }
    return QMessageBox::Question;
}

} // namespace

QMessageBox::StandardButton Messages::ask(QWidget* parent, const Request& r)
{
    // The handler's answer is returned as given, without checking that it is among the request's
    // buttons.
    if (currentHandler())
        return currentHandler()(r);
    const std::unique_ptr<QMessageBox> shown = box(parent, r);
    if (shown->exec() == -1)
        return QMessageBox::Cancel;
    // Answers with the button's standard value, so a replaced label does not change what the
    // caller compares.
    return shown->standardButton(shown->clickedButton());
}

std::unique_ptr<QMessageBox> Messages::box(QWidget* parent, const Request& r)
{
    // As the toolkit's static functions build their box, with the text made to fit, and
    // shown as the characters it holds: a message names files, keys and items.
    auto made = std::make_unique<QMessageBox>(
        iconOf(r.kind), r.title, QString(), QMessageBox::NoButton, parent);
    QMessageBox& box = *made;
    // Called while the text is still empty; the real text is set only after it.
    makePlain(&box);
    box.setText(r.text);
    auto* buttonBox = box.findChild<QDialogButtonBox*>();
    // Each standard button is one bit, so doubling the mask visits them from lowest to highest: Ok
    // | No adds Ok (0x400) first, then No (0x10000).
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint standard = r.buttons & mask;
        if (standard == 0)
            continue;
        QPushButton* button = box.addButton(QMessageBox::StandardButton(standard));
        if (r.labels.contains(int(standard)))
            button->setText(r.labels.value(int(standard)));
        // The first match stays the default; later buttons are still added and labelled.
        if (box.defaultButton() != nullptr)
            continue;
        // Without a requested default, the first button with the accept role gets it: Ok has that
        // role, while Yes and No have roles of their own. A requested default that is not among
        // the buttons matches nothing here.
        if ((r.defaultButton == QMessageBox::NoButton && buttonBox != nullptr
                && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
            || (r.defaultButton != QMessageBox::NoButton && standard == uint(r.defaultButton)))
            box.setDefaultButton(button);
    }
    // Has to follow setText, as it measures the text the box holds.
    scrollLongMessage(&box, availableScreenArea(parent));
    return made;
}

QMessageBox::StandardButton Messages::information(QWidget* parent, const QString& title,
                                                  const QString& text)
{
    // NoButton lets box() make Ok the default by its accept role.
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

QMessageBox::StandardButton Messages::question(QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton,
                                               const QMap<int, QString>& labels)
{
    return ask(parent, {Question, title, text, buttons, defaultButton, labels});
}
