/*
 * Builds the dialog that asks how the current record is updated from the download service and
 * which old fields survive. setupUi creates the widgets and shows the service address, then the
 * constructor adds the picture and the stored choices. On OK, setOptions gathers the widgets into
 * chosen, stores all but the last value and accepts; Cancel stores nothing. The picture may come
 * from the add-in registry, which must have been filled by then for its icon to be found.
 */
#include "addinupdatedialog.h"

#include "addin.h"
#include "helpbrowser.h"
#include "settings.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// The constructor and setOptions share this group; the service address is read from another one,
// "pubmed".
const QString addinUpdateGroup = QStringLiteral("addinUpdate");

template <typename T> T* addinUpdateWidget(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The update add-in carries its picture as a resource; without it, its toolbar icon.
QPixmap updatePicture()
{
    const QString resource = QStringLiteral(":/images/pubmed.png");
    if (QFile::exists(resource))
        return QPixmap(resource);
    // With no update add-in registered the icon path is empty. The pixmap is then null and the
    // label shows no picture.
    return QPixmap(Addin::addinRecord(QStringLiteral("update")).icon);
}
} // namespace

void Ui_AddinUpdateDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AddinUpdateDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // The dialog takes the size its content asks for, so a long address makes it wider and the
    // user cannot resize it.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto* banner = new QHBoxLayout();
    label = addinUpdateWidget<QLabel>(dialog, "label");
    label->setTextFormat(Qt::PlainText);
    label_2 = addinUpdateWidget<QLabel>(dialog, "label_2");
    label_2->setTextFormat(Qt::PlainText);
    banner->addWidget(label);
    // The stretch of 1 gives spare width to the address; the picture keeps its own.
    banner->addWidget(label_2, 1);
    vboxLayout->addLayout(banner);

    groupBox_2 = addinUpdateWidget<QGroupBox>(dialog, "groupBox_2");
    auto* methods = new QVBoxLayout(groupBox_2);
    // Both buttons have this group box as parent, so they exclude each other.
    useUIDButton = addinUpdateWidget<QRadioButton>(groupBox_2, "useUIDButton");
    useOthersButton = addinUpdateWidget<QRadioButton>(groupBox_2, "useOthersButton");
    methods->addWidget(useUIDButton);
    methods->addWidget(useOthersButton);
    vboxLayout->addWidget(groupBox_2);

    groupBox = addinUpdateWidget<QGroupBox>(dialog, "groupBox");
    auto* kept = new QHBoxLayout(groupBox);
    preserveKeywordsBox = addinUpdateWidget<QCheckBox>(groupBox, "preserveKeywordsBox");
    preserveCommentBox = addinUpdateWidget<QCheckBox>(groupBox, "preserveCommentBox");
    preserveMemoBox = addinUpdateWidget<QCheckBox>(groupBox, "preserveMemoBox");
    preserveNoteBox = addinUpdateWidget<QCheckBox>(groupBox, "preserveNoteBox");
    // The order of this list is the order on the screen from left to right, and the tab order
    // follows the order of creation above.
    for (QCheckBox* box :
        { preserveKeywordsBox, preserveCommentBox, preserveMemoBox, preserveNoteBox })
        kept->addWidget(box);
    vboxLayout->addWidget(groupBox);

    showOptionBox = addinUpdateWidget<QCheckBox>(dialog, "showOptionBox");
    vboxLayout->addWidget(showOptionBox);

    auto* buttons = new QHBoxLayout();
    okButton = addinUpdateWidget<QPushButton>(dialog, "okButton");
    okButton->setDefault(true);
    cancelButton = addinUpdateWidget<QPushButton>(dialog, "cancelButton");
    helpButton = addinUpdateWidget<QPushButton>(dialog, "helpButton");
    for (QPushButton* button : { okButton, cancelButton, helpButton })
        buttons->addWidget(button);
    vboxLayout->addLayout(buttons);
    // Must follow the creation of the widgets, as it sets a text on nearly each of them.
    retranslateUi(dialog);
}

void Ui_AddinUpdateDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Update current record"));
    // The address is put in when the texts are set, so a later change in the settings shows only
    // after this runs again. fetchAddress is static and needs no finished dialog.
    label_2->setText(QDialog::tr("Download from ") + AddinUpdateDialog::fetchAddress());
    // The shortcut letters U, J, K, C, M, N and H are all different; a further text needs another
    // letter.
    groupBox_2->setTitle(QDialog::tr("Method of retrieving data to update"));
    useUIDButton->setText(QDialog::tr("Use &UID when it is registered"));
    useOthersButton->setText(QDialog::tr("Use &Journal,  Volume, Page and Year"));
    groupBox->setTitle(QDialog::tr("Old data are preserved in the following fields"));
    preserveKeywordsBox->setText(QDialog::tr("&Keywords"));
    preserveCommentBox->setText(QDialog::tr("&Comment"));
    preserveMemoBox->setText(QDialog::tr("&Memo"));
    preserveNoteBox->setText(QDialog::tr("&Note"));
    showOptionBox->setText(QDialog::tr("Set import options when options are available"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

// Reads the settings at each call and keeps no copy. The address given here serves only while none
// is stored.
QString AddinUpdateDialog::fetchAddress()
{
    return Settings()
        .read(QStringLiteral("pubmed"), QStringLiteral("fetchAddress"),
            QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/efetch.fcgi"))
        .toString();
}

AddinUpdateDialog::AddinUpdateDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The label was made without content, so the picture is set once setupUi has created it.
    label->setPixmap(updatePicture());
    // The address is shown as text, never as markup.
    label_2->setTextFormat(Qt::PlainText);
    {
        Settings settings;
        const bool useUID
            = settings.read(addinUpdateGroup, QStringLiteral("useUID"), false).toBool();
        useUIDButton->setChecked(useUID);
        // Both buttons are set, because unchecking one does not check the other. With nothing
        // stored, useUID is false and the journal method is chosen.
        useOthersButton->setChecked(!useUID);
        // The four fields are preserved unless the user chose otherwise: a missing value counts as
        // true, so a first update does not drop old data unasked.
        preserveKeywordsBox->setChecked(
            settings.read(addinUpdateGroup, QStringLiteral("preserveKeyword"), true).toBool());
        preserveCommentBox->setChecked(
            settings.read(addinUpdateGroup, QStringLiteral("preserveComment"), true).toBool());
        preserveMemoBox->setChecked(
            settings.read(addinUpdateGroup, QStringLiteral("preserveMemo"), true).toBool());
        preserveNoteBox->setChecked(
            settings.read(addinUpdateGroup, QStringLiteral("preserveNote"), true).toBool());
    }
    // This choice is not kept in the settings and starts unchecked in each new dialog.
    showOptionBox->setChecked(false);
    connect(okButton, &QPushButton::clicked, this, &AddinUpdateDialog::setOptions);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &AddinUpdateDialog::help);
}

void AddinUpdateDialog::setOptions()
{
    // The positions are fixed: 0 use UID, 1 keywords, 2 comment, 3 memo, 4 note, 5 show options.
    // The writes below rely on them, so a value put in the middle would shift what is stored under
    // each key. Keeping only the memo with the journal method gives false, false, false, true,
    // false, and then the options choice.
    chosen = { useUIDButton->isChecked(), preserveKeywordsBox->isChecked(),
        preserveCommentBox->isChecked(), preserveMemoBox->isChecked(), preserveNoteBox->isChecked(),
        showOptionBox->isChecked() };
    {
        Settings settings;
        settings.write(addinUpdateGroup, QStringLiteral("useUID"), chosen.at(0));
        settings.write(addinUpdateGroup, QStringLiteral("preserveKeyword"), chosen.at(1));
        settings.write(addinUpdateGroup, QStringLiteral("preserveComment"), chosen.at(2));
        settings.write(addinUpdateGroup, QStringLiteral("preserveMemo"), chosen.at(3));
        settings.write(addinUpdateGroup, QStringLiteral("preserveNote"), chosen.at(4));
    }
    // Accepting comes last, so chosen and the settings are complete when the caller goes on.
    accept();
}

void AddinUpdateDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("addinupdate.htm"));
}
