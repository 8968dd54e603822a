#include "userdefinedgroupdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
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
    if (model == nullptr)
        return;
    group1Edit->setText(model->groupString(7));
    group2Edit->setText(model->groupString(8));
    group3Edit->setText(model->groupString(9));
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
    names = QStringList { groupName(1, group1Edit->text()), groupName(2, group2Edit->text()),
        groupName(3, group3Edit->text()) };
    if (model != nullptr)
        model->setGroups(names);
    // Models opened later in this process take their names from here.
    Settings::setExtraGroups(names);
    {
        Settings settings;
        settings.write(QStringLiteral("setting"), QStringLiteral("group"), names);
    }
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
