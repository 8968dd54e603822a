/*
 * Fills a table with the plug-ins of one kind that fit a mask and hands back the row the user
 * picks as a tagPlugin. start has to run before execute: it scans the kind folder into rows and
 * refused, then fills the table from them. Table row i stands for rows[i], so the order of the two
 * must stay the same. select copies the chosen entry into members and closes the dialog, and
 * result builds its answer from those members alone.
 */
#include "plugindialog.h"

#include "dialogrunner.h"
#include "helpbrowser.h"
#include "messages.h"
#include "plaintext.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "settings.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

void Ui_PluginDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("PluginDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // The window follows the layout's size hint, so it grows or shrinks when the passed-over label
    // is shown or hidden, and the user cannot resize it.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);

    titleLabel = new QLabel(dialog);

    titleLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    vboxLayout->addWidget(titleLabel);

    pluginWidget = new QTableWidget(dialog);
    pluginWidget->setObjectName(QStringLiteral("pluginWidget"));
    pluginWidget->setMinimumSize(400, 160);
    vboxLayout->addWidget(pluginWidget);

    auto* grid = new QGridLayout();
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    optionBox = new QCheckBox(dialog);
    optionBox->setObjectName(QStringLiteral("optionBox"));
    grid->addWidget(optionBox, 0, 1);
    vboxLayout->addLayout(grid);

    passedOverLabel = plainLabel(dialog);
    passedOverLabel->setObjectName(QStringLiteral("passedOverLabel"));
    passedOverLabel->setWordWrap(true);
    passedOverLabel->setTextFormat(Qt::PlainText);
    // The window takes its size from its contents, so without this cap a long reason would widen
    // it instead of wrapping.
    passedOverLabel->setMaximumWidth(520);
    passedOverLabel->hide();
    vboxLayout->addWidget(passedOverLabel);

    auto* buttons = new QHBoxLayout();
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    helpButton = new QPushButton(dialog);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    vboxLayout->addLayout(buttons);

    titleLabel->setBuddy(pluginWidget);
    // Each call places its second widget after its first, so the calls must stay in chain order:
    // select, cancel, help, table, option box.
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    QWidget::setTabOrder(helpButton, pluginWidget);
    QWidget::setTabOrder(pluginWidget, optionBox);
    retranslateUi(dialog);
}

void Ui_PluginDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select plugin"));
    // Only a default: the constructor puts its caption over it after setupUi, so a later call of
    // retranslateUi would bring this text back.
    titleLabel->setText(QDialog::tr("Plugins for data import"));
    optionBox->setText(QDialog::tr("Show &options when options are available"));
    okButton->setText(QDialog::tr("&Select"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

PluginDialog::PluginDialog(const QString& caption, const QString& kind, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PluginDialog)
    , helpKind(kind)
{
    ui->setupUi(this);
    ui->titleLabel->setText(caption);
    setupTable();
    ui->pluginWidget->setSelectionMode(QAbstractItemView::NoSelection);
    // select has two overloads, so qOverload names the one meant: the button uses the current row,
    // a double click passes its own cell.
    connect(ui->okButton, &QPushButton::clicked, this, qOverload<>(&PluginDialog::select));
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->helpButton, &QPushButton::clicked, this, &PluginDialog::help);
    connect(ui->pluginWidget, &QTableWidget::cellDoubleClicked, this,
        qOverload<int, int>(&PluginDialog::select));
}

PluginDialog::~PluginDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog, and Qt deletes
    // them with it.
    delete ui;
}

QTableWidget* PluginDialog::table() const
{
    return ui->pluginWidget;
}

QCheckBox* PluginDialog::optionCheckBox() const
{
    return ui->optionBox;
}

QLabel* PluginDialog::passedOverLabel() const
{
    return ui->passedOverLabel;
}

QString PluginDialog::passedOverText(const QStringList& refused)
{
    if (refused.isEmpty())
        return QString();
    return tr("Passed over:") + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
}

void PluginDialog::setupTable()
{
    QTableWidget* table = ui->pluginWidget;
    table->setSortingEnabled(false);
    // Rows get one text line of the table's font plus 2 pixels, and the Fixed mode keeps that
    // height.
    const int height = QFontMetrics(table->font()).lineSpacing() + 2;
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(height);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Has an effect only once column 0 exists, which is why setPluginWidget calls setupTable again
    // after setting the column count.
    table->setColumnWidth(0, 140);
}

bool PluginDialog::appropriatePlugin(int value, int mask)
{
    // A negative value never fits. Otherwise it must equal the mask or share a bit with it: value
    // 6 fits mask 4 (6 & 4 = 4), value 3 does not (3 & 4 = 0). With mask 0 only value 0 fits,
    // through the equality.
    return value >= 0 && (value == mask || (value & mask) != 0);
}

int PluginDialog::start(const QString& kind, int mask)
{
    this->kind = kind;
    // A kind with no stored row starts at 0, and a negative number is raised to 0. The upper bound
    // can be checked only after loading.
    row = qMax(0, Settings().read(QStringLiteral("plugindisplay"), kind, 0).toInt());
    if (mask != 0)
        ui->optionBox->setEnabled(false);
    const int count = loadPlugins(kind, mask);
    // Plug-ins may have gone since the row was stored: a stored 5 with 3 plug-ins listed falls
    // back to 0.
    if (row >= count)
        row = 0;
    ui->passedOverLabel->setText(passedOverText(refused));
    ui->passedOverLabel->setVisible(!refused.isEmpty());
    if (count > 0)
        setPluginWidget(count);
    return count;
}

int PluginDialog::loadPlugins(const QString& kind, int mask)
{
    // Cleared before the folder check, so after a -1 no entries of an earlier kind remain for
    // select or help to find.
    rows.clear();
    refused.clear();
    const QString kindPath = PluginAccess::kindFolder(kind);
    if (kindPath.isEmpty())
        return -1;
    folder = QDir(kindPath);
    this->mask = mask;
    PluginAccess::scan(
        kind,
        [&](const QString& path, PluginInterface* plugin, int answer, const QString&,
            const QString& description) {
            QString empty;
            // scan unloads the plug-in once this callback returns, so whatever the dialog needs
            // from it has to be asked for here.
            const QString pluginSettingText = plugin->pluginSetting(empty, empty);
            // A plug-in that does not fit the mask is left out without being named in refused,
            // which scan fills only with files it turned down.
            if (!appropriatePlugin(answer, mask))
                return;
            tagPluginFunction entry;
            entry.value = answer;
            entry.fileName = QFileInfo(path).fileName();
            entry.description = description;
            entry.setting = pluginSettingText;
            rows.append(entry);
        },
        &refused);
    // Not scan's own count, which includes plug-ins the mask left out: with 5 visited and 2
    // fitting, the answer is 2.
    return rows.size();
}

void PluginDialog::setPluginWidget(int count)
{
    QTableWidget* table = ui->pluginWidget;
    // clear drops the header items along with the cells, so the labels are set again below.
    table->clear();
    table->setRowCount(count);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Function") });
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setupTable();
    for (int i = 0; i < count && i < rows.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(rows.at(i).fileName));
        table->setItem(i, 1, new QTableWidgetItem(rows.at(i).description));
    }
    // Makes the remembered row current, so the select button works without a click first. start
    // has already brought row into range.
    table->setCurrentCell(row, 0);
}

void PluginDialog::select()
{
    const int current = ui->pluginWidget->currentRow();
    // With no current row Qt answers -1; the dialog then stays open and nothing is stored.
    if (current < 0 || current >= rows.size())
        return;
    select(current, 0);
}

void PluginDialog::select(int clicked, int)
{
    if (clicked < 0 || clicked >= rows.size())
        return;
    row = clicked;
    const tagPluginFunction& entry = rows.at(clicked);
    // The file keeps its own name: the naming rule already tied it to the reported name.
    path = folder.absoluteFilePath(entry.fileName);
    value = entry.value;
    setting = entry.setting;
    showOption = ui->optionBox->isChecked();
    // Stores the position in the list, not the file name, hence the check against the new count in
    // start. Cancelling never gets here, so the earlier choice stays remembered.
    Settings().write(QStringLiteral("plugindisplay"), kind, row);
    accept();
}

namespace
{
PluginDialog::RunHandler& runHandler()
{
    // A local static is built on first use, so a handler can be set at any time, even during
    // static initialisation.
    static PluginDialog::RunHandler handler;
    return handler;
}
} // namespace

void PluginDialog::setRunHandler(RunHandler handler)
{
    runHandler() = std::move(handler);
}

int PluginDialog::execute()
{
    return runHandler() ? runHandler()(*this) : DialogRunner::exec(*this);
}

tagPlugin PluginDialog::result() const
{
    tagPlugin plugin;
    plugin.path = path;
    plugin.setting = setting;
    plugin.showOption = showOption;
    // Turns a single-bit value into its bit number: 8 gives 3, and 4096 gives 12, the highest
    // tried. Zero, a value with several bits such as 6, or a larger one keeps -1.
    plugin.function = -1;
    if (value > 0) {
        for (int i = 0; i <= 12; ++i) {
            if ((1 << i) == value) {
                plugin.function = i;
                break;
            }
        }
    }
    return plugin;
}

QString PluginDialog::getRealPluginName() const
{
    const int current = ui->pluginWidget->currentRow();
    if (current < 0 || current >= rows.size())
        return QString();
    const QStringList parts = rows.at(current).fileName.split(QLatin1Char('.'));
    // Cuts the first three characters, the "lib" that scanned files start with: "libpubmed.so"
    // gives "pubmed". "lib.so" has nothing after them and gives an empty name.
    if (parts.size() >= 2 && parts.at(0).size() > 3)
        return parts.at(0).mid(3);
    return QString();
}

void PluginDialog::help()
{
    const int current = ui->pluginWidget->currentRow();
    if (current < 0 || current >= rows.size())
        return;
    const QString root = PluginAccess::pluginsFolder();
    if (root.isEmpty())
        return;
    const QString name = getRealPluginName();
    // Uses the kind given to the constructor, not the one given to start. For kind "import" and
    // "libpubmed.so" the page is import/doc/pubmed.htm under the plug-in folder.
    const QString docFolder = root + QLatin1Char('/') + helpKind + QStringLiteral("/doc");
    const QString page = docFolder + QLatin1Char('/') + name + QStringLiteral(".htm");
    if (!name.isEmpty() && QFile::exists(page)) {
        HelpBrowser::showPluginPage(docFolder, name + QStringLiteral(".htm"));
        return;
    }
    // One replacement per placeholder: both texts come from the file system.
    QString text = tr("Help file [%1] is not available\n  for plugin [%2].");
    text = text.arg(page, rows.at(current).fileName);
    Messages::information(this, tr("Selecting a plugin"), text);
}
