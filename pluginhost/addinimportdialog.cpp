/*
 * Builds the dialog that asks how downloaded records are imported, and keeps its choices between
 * runs. setupUi creates the widgets, then the constructor loads the stored choices into the fields
 * and from there into the widgets. After that the widgets lead: the fields change again only in
 * setResult, which copies the widgets back, stores them and accepts. Cancel goes straight to
 * reject, so neither fields nor settings change. The character code has no field and is read from
 * its combo box each time.
 */
#include "addinimportdialog.h"

#include "characters.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The constructor and setResult must use the same group and keys, or stored choices are not found
// again.
const QString addinImportGroup = QStringLiteral("addinImport");

// The object name is set along with the parent, which owns the widget and deletes it.
template <typename T> T* addinImportWidget(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

void Ui_AddinImportDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AddinImportDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // The dialog is held at its layout's size hint. The user cannot resize it, but it grows by
    // itself when setOption shows the hidden group.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);

    groupBox = addinImportWidget<QGroupBox>(dialog, "groupBox");
    auto* fileColumn = new QVBoxLayout(groupBox);
    auto* grid = new QGridLayout();
    label = addinImportWidget<QLabel>(groupBox, "label");
    label->setTextFormat(Qt::PlainText);
    fileEdit = addinImportWidget<QLineEdit>(groupBox, "fileEdit");
    fileEdit->setMinimumWidth(240);
    // The buddy lets the label's shortcut move the focus to the field, as a label takes no input
    // itself.
    label->setBuddy(fileEdit);
    openButton = addinImportWidget<QToolButton>(groupBox, "openButton");
    codeLabel = addinImportWidget<QLabel>(groupBox, "codeLabel");
    codeLabel->setTextFormat(Qt::PlainText);
    codeBox = addinImportWidget<QComboBox>(groupBox, "codeBox");
    codeLabel->setBuddy(codeBox);
    grid->addWidget(label, 0, 0);
    grid->addWidget(fileEdit, 0, 1);
    grid->addWidget(openButton, 0, 2);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(codeBox, 1, 1);
    fileColumn->addLayout(grid);
    readFromClipboardBox = addinImportWidget<QCheckBox>(groupBox, "readFromClipboardBox");
    avoidTestReadBox = addinImportWidget<QCheckBox>(groupBox, "avoidTestReadBox");
    deleteDownloadedFileBox = addinImportWidget<QCheckBox>(groupBox, "deleteDownloadedFileBox");
    fileColumn->addWidget(readFromClipboardBox);
    fileColumn->addWidget(avoidTestReadBox);
    fileColumn->addWidget(deleteDownloadedFileBox);
    vboxLayout->addWidget(groupBox);

    optionBox = addinImportWidget<QGroupBox>(dialog, "optionBox");
    auto* optionColumn = new QVBoxLayout(optionBox);
    showOptionBox = addinImportWidget<QCheckBox>(optionBox, "showOptionBox");
    optionColumn->addWidget(showOptionBox);
    vboxLayout->addWidget(optionBox);

    line = addinImportWidget<QFrame>(dialog, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    vboxLayout->addWidget(line);
    label_2 = addinImportWidget<QLabel>(dialog, "label_2");
    label_2->setTextFormat(Qt::PlainText);
    vboxLayout->addWidget(label_2);
    // The three radio buttons share the dialog as parent, which makes them exclusive: checking one
    // unchecks the others. Moving one into a box of its own would break that.
    autoExcludeButton = addinImportWidget<QRadioButton>(dialog, "autoExcludeButton");
    confirmExcludeButton = addinImportWidget<QRadioButton>(dialog, "confirmExcludeButton");
    noExcludeButton = addinImportWidget<QRadioButton>(dialog, "noExcludeButton");
    vboxLayout->addWidget(autoExcludeButton);
    vboxLayout->addWidget(confirmExcludeButton);
    vboxLayout->addWidget(noExcludeButton);

    auto* buttons = new QHBoxLayout();
    okButton = addinImportWidget<QPushButton>(dialog, "okButton");
    // The default button lets Enter confirm the dialog.
    okButton->setDefault(true);
    optionButton = addinImportWidget<QPushButton>(dialog, "optionButton");
    cancelButton = addinImportWidget<QPushButton>(dialog, "cancelButton");
    helpButton = addinImportWidget<QPushButton>(dialog, "helpButton");
    for (QPushButton* button : { okButton, optionButton, cancelButton, helpButton })
        buttons->addWidget(button);
    vboxLayout->addLayout(buttons);
    // The texts come last because retranslateUi uses the widgets created above.
    retranslateUi(dialog);
}

// Sets texts only, so it can run again without touching any choice. The shortcut letters F, C, R,
// A, D, S, E, W, N, O and H are all different; a new text needs a letter not yet taken. The texts
// are looked up in the translation context of QDialog, not of this class.
void Ui_AddinImportDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Import from downloaded file"));
    groupBox->setTitle(QDialog::tr("Downloaded file to be imported in the current data file"));
    label->setText(QDialog::tr("&File name"));
    openButton->setText(QStringLiteral("..."));
    codeLabel->setText(QDialog::tr("&Character code"));
    readFromClipboardBox->setText(QDialog::tr("&Read from clipboard"));
    avoidTestReadBox->setText(
        QDialog::tr("&Avoid test read (records are incorporated automatically)"));
    deleteDownloadedFileBox->setText(
        QDialog::tr("&Delete downloaded file when importing finished"));
    optionBox->setTitle(QDialog::tr("Options"));
    showOptionBox->setText(QDialog::tr("&Show plugin options for data import"));
    label_2->setText(QDialog::tr("Options for duplicated records"));
    autoExcludeButton->setText(QDialog::tr("Automatically &exclude from import"));
    confirmExcludeButton->setText(QDialog::tr("Confirm &whether it is imported or excluded"));
    noExcludeButton->setText(QDialog::tr("Do &nothing (just import)"));
    okButton->setText(QDialog::tr("OK"));
    optionButton->setText(QDialog::tr("&Options"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

AddinImportDialog::AddinImportDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Declared outside the block because the combo box is filled only after the settings object is
    // gone. The 1 here is replaced by the read below, which has its own default of 1.
    int code = 1;
    {
        Settings settings;
        fileName
            = settings.read(addinImportGroup, QStringLiteral("downloadFile"), QString()).toString();
        readFromClipboard
            = settings.read(addinImportGroup, QStringLiteral("readFromClipboard"), false).toBool();
        avoidTestRead
            = settings.read(addinImportGroup, QStringLiteral("avoidTestRead"), false).toBool();
        bool ok = false;
        automaticExclude
            = settings.read(addinImportGroup, QStringLiteral("automaticExclude"), 1).toInt(&ok);
        // A value no button stands for would be stored as 0 by the next OK.
        if (!ok || automaticExclude < 0 || automaticExclude > 2)
            automaticExclude = 1;
        showOption = settings.read(addinImportGroup, QStringLiteral("showOption"), false).toBool();
        deleteDownloadFile
            = settings.read(addinImportGroup, QStringLiteral("deleteDownloadFile"), false).toBool();
        code = settings.read(addinImportGroup, QStringLiteral("characterCode"), 1).toInt();
    }
    fileEdit->setText(fileName);
    // The file chooser starts in the folder of the last file: /data/new.txt gives /data. An empty
    // name is kept apart, since QFileInfo would otherwise turn it into a path of the working
    // directory.
    folder = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
    readFromClipboardBox->setChecked(readFromClipboard);
    avoidTestReadBox->setChecked(avoidTestRead);
    showOptionBox->setChecked(showOption);
    deleteDownloadedFileBox->setChecked(deleteDownloadFile);
    codeBox->addItems(getCodecNames());
    // The list must be filled before an index can be chosen. A stored index outside it falls back
    // to 1: with five entries, 4 is kept and 7 becomes 1.
    codeBox->setCurrentIndex(code >= 0 && code < codeBox->count() ? code : 1);
    // The position in this array is the stored value: 0 imports everything, 1 excludes duplicates,
    // 2 asks. setResult maps the buttons back to the same numbers, so both places must change
    // together. The range check above keeps the index inside the array.
    QRadioButton* excludes[] = { noExcludeButton, autoExcludeButton, confirmExcludeButton };
    excludes[automaticExclude]->setChecked(true);
    // The group is hidden, but its check box still holds the stored choice, and OK saves it even
    // if the group was never opened.
    optionBox->hide();
    connect(openButton, &QToolButton::clicked, this, &AddinImportDialog::getFileName);
    connect(okButton, &QPushButton::clicked, this, &AddinImportDialog::setResult);
    connect(optionButton, &QPushButton::clicked, this, &AddinImportDialog::setOption);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &AddinImportDialog::help);
}

// Callers pick the values by position, so the order must stay. This hides QDialog::result(), so
// the accepted or rejected code is best taken from what exec() returns.
QVector<bool> AddinImportDialog::result() const
{
    return { readFromClipboard, avoidTestRead, showOption, deleteDownloadFile };
}

int AddinImportDialog::characterCode() const
{
    // This is the position in the list from getCodecNames, so a stored number keeps its meaning
    // only while that order stays the same.
    return codeBox->currentIndex();
}

void AddinImportDialog::getFileName()
{
    const QString chosen
        = FileChooser::getOpenFileName(this, tr("Select downloaded file to import"), folder,
            QStringLiteral("Text files (*.txt);;Any files (*.*)"));
    // A cancelled chooser returns an empty string, and the name already typed stays. The choice
    // goes into the edit field only; fileName follows on OK.
    if (!chosen.isEmpty())
        fileEdit->setText(chosen);
}

void AddinImportDialog::setOption()
{
    optionBox->show();
    // Nothing hides the group again while the dialog lives, so the button has no further use.
    optionButton->setEnabled(false);
}

// This is the slot of the OK button and hides QDialog::setResult(int). The dialog's own result
// code is set by accept() at the end.
void AddinImportDialog::setResult()
{
    readFromClipboard = readFromClipboardBox->isChecked();
    // With the clipboard chosen, importFile() gives an empty name whatever the field holds. The
    // empty name is stored too, so the next dialog opens without a file.
    fileName = readFromClipboard ? QString() : fileEdit->text();
    avoidTestRead = avoidTestReadBox->isChecked();
    showOption = showOptionBox->isChecked();
    deleteDownloadFile = deleteDownloadedFileBox->isChecked();
    automaticExclude = autoExcludeButton->isChecked() ? 1
        : confirmExcludeButton->isChecked()           ? 2
                                                      : 0;
    {
        // The block ends the life of the settings object before accept() lets the caller go on.
        Settings settings;
        settings.write(addinImportGroup, QStringLiteral("downloadFile"), fileName);
        settings.write(addinImportGroup, QStringLiteral("readFromClipboard"), readFromClipboard);
        settings.write(addinImportGroup, QStringLiteral("avoidTestRead"), avoidTestRead);
        settings.write(addinImportGroup, QStringLiteral("automaticExclude"), automaticExclude);
        settings.write(addinImportGroup, QStringLiteral("showOption"), showOption);
        settings.write(addinImportGroup, QStringLiteral("deleteDownloadFile"), deleteDownloadFile);
        settings.write(addinImportGroup, QStringLiteral("characterCode"), characterCode());
    }
    accept();
}

void AddinImportDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("addinimportdialog.htm"));
}
