#include "userdefinedgroupdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"

UserDefinedGroupDialog::UserDefinedGroupDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &UserDefinedGroupDialog::setupGroups);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &UserDefinedGroupDialog::help);
}

void UserDefinedGroupDialog::setUserDefinedGroups(DataModel* records)
{
    model = records;
    // The names as the file holds them now: another window or program may have renamed a
    // group since this window read them.
    const QStringList own = model == nullptr
        ? Settings::extraGroups()
        : QStringList { model->groupString(7), model->groupString(8), model->groupString(9) };
    shown = storedNames(own);
    group1Edit->setText(shown.value(0));
    group2Edit->setText(shown.value(1));
    group3Edit->setText(shown.value(2));
}

QStringList UserDefinedGroupDialog::storedNames(const QStringList& byDefault)
{
    Settings settings;
    const QStringList stored = settings
                                   .read(QStringLiteral("setting"), QStringLiteral("group"),
                                       byDefault)
                                   .toStringList();
    QStringList result;
    for (int i = 0; i < 3; ++i)
        result << groupName(i + 1, stored.value(i));
    return result;
}

QString UserDefinedGroupDialog::groupName(int number, const QString& typed)
{
    const QString prefix = QString::number(number) + QLatin1Char(':');
    if (typed.startsWith(prefix))
        return typed;
    return prefix + typed;
}

void UserDefinedGroupDialog::setupGroups()
{
    const QStringList edited { groupName(1, group1Edit->text()), groupName(2, group2Edit->text()),
        groupName(3, group3Edit->text()) };
    // The names are one key, laid on the file name by name: a name another program changed
    // and this user did not stays.
    {
        Settings settings;
        settings.write(QStringLiteral("setting"), QStringLiteral("group"), edited);
    }
    names = storedNames(edited);
    if (model != nullptr)
        model->setGroups(names);
    // Models opened later in this process take their names from here.
    Settings::setExtraGroups(names);
    shown = names;
    accept();
}

QStringList UserDefinedGroupDialog::groups()
{
    return names;
}

void UserDefinedGroupDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("userdefinedgroupdialog.htm"));
}
