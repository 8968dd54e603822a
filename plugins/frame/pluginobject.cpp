/*
 * Provides the message boxes and option dialogs of the plug-ins. A message goes to a connected
 * listener if there is one, else to a box, which is queued when the caller is on another thread.
 * An option dialog is built from lists of groups and boxes; OK composes the checked bits and
 * accepts, while Cancel leaves the starting bits as they were. The caller reads the outcome
 * through result.
 */
#include "pluginobject.h"

#include "pluginframe.h"
#include "plaintext.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

PluginObject::PluginObject(QObject* parent)
    : QObject(parent)
{
}

void PluginObject::showMessage(const QString& title, const QString& text, QWidget* parent)
{
    // Tested first and on any thread, so a listener replaces the box altogether.
    if (isSignalConnected(QMetaMethod::fromSignal(&PluginObject::messageRequested))) {
        emit messageRequested(title, text);
        return;
    }
    // Widgets live on the GUI thread only: from a reading thread the box is queued there
    // and the reading goes on.
    if (QThread::currentThread() != thread()) {
        // The lambda holds its own copies of the texts because it runs after this call has
        // returned. The parent is not carried along, since it could be destroyed before then. With
        // this object as context, Qt drops the call if the object itself is gone.
        QMetaObject::invokeMethod(
            this,
            [title, text] { showPluginMessage(nullptr, title, text); }, Qt::QueuedConnection);
        return;
    }
    showPluginMessage(parent, title, text);
}

std::unique_ptr<QMessageBox> pluginMessageBox(
    QWidget* parent, const QString& title, const QString& text)
{
    // Created with an empty text, so that makePlain has done its work before the real text is set;
    // by default Qt guesses from the text whether it is rich text.
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, title, QString(), QMessageBox::Ok, parent);
    // Messages name files, settings values and what a service answered.
    makePlain(box.get());
    box->setText(text);
    return box;
}

void showPluginMessage(QWidget* parent, const QString& title, const QString& text)
{
    // exec blocks until the box is closed; the temporary that owns the box lives to the end of
    // this statement.
    pluginMessageBox(parent, title, text)->exec();
}

PluginOptionDialog::PluginOptionDialog(
    const QString& kind, const QString& reportedName, QWidget* parent)
    : QDialog(parent)
    , kind(kind)
    , reportedName(reportedName)
{
}

void PluginOptionDialog::help()
{
    // fromLocalFile builds a proper file URL, which a path with blanks or a "#" in it needs.
    QDesktopServices::openUrl(QUrl::fromLocalFile(PluginFrame::helpPagePath(kind, reportedName)));
}

CheckOptionDialog::CheckOptionDialog(const QString& kind, const QString& reportedName,
    const QString& title, const QList<Group>& groups, const QList<Box>& boxes, int optionBits,
    QWidget* parent)
    : PluginOptionDialog(kind, reportedName, parent)
    , bits(optionBits)
{
    setObjectName(QStringLiteral("OptionDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its contents ask for and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QList<QVBoxLayout*> groupLayouts;
    for (const Group& group : groups) {
        auto* box = new QGroupBox(group.title, this);
        box->setObjectName(QLatin1String(group.objectName));
        groupLayouts << new QVBoxLayout(box);
        layout->addWidget(box);
    }
    for (const Box& box : boxes) {
        // An index outside the groups is treated like -1: the box goes straight into the dialog's
        // own layout, below the groups.
        const bool grouped = box.group >= 0 && box.group < groupLayouts.size();
        QWidget* owner = grouped ? groupLayouts.at(box.group)->parentWidget() : this;
        auto* check = new QCheckBox(box.text, owner);
        check->setObjectName(QLatin1String(box.objectName));
        check->setChecked(optionBits & box.bit);
        if (grouped)
            groupLayouts.at(box.group)->addWidget(check);
        else
            layout->addWidget(check);
        // Keeps each box with its bit; setOption relies on these pairs and not on the order or the
        // names of the boxes.
        checks << qMakePair(check, box.bit);
    }
    auto* buttons = new QHBoxLayout();
    // Each button brings a stretch in front of it, and one more follows the last, so the three are
    // spread evenly over the row.
    auto makeButton = [this, buttons](const char* name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        buttons->addStretch();
        buttons->addWidget(button);
        return button;
    };
    QPushButton* ok = makeButton("okButton", tr("OK"));
    ok->setDefault(true);
    QPushButton* cancel = makeButton("cancelButton", tr("Cancel"));
    QPushButton* helpButton = makeButton("helpButton", tr("&Help"));
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CheckOptionDialog::setOption);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &PluginOptionDialog::help);
}

void CheckOptionDialog::setOption()
{
    // Composed from zero, so a starting bit without a check box is lost. Boxes for 0x1 and 0x4
    // checked give 5.
    int composed = 0;
    for (const auto& check : checks) {
        if (check.first->isChecked())
            composed |= check.second;
    }
    // Stored before accept, which ends exec and lets the caller read result.
    bits = composed;
    accept();
}
