/*
 * Lets the user type the start of a keyword, lists the matching index keys with their counts, and
 * makes a find result of the picked ones. prepareIndex must supply the record model first; each
 * change of the text then runs setupKeywords, and OK runs execFind. Both walk the index through
 * the model's findKey, nextKey and foundKey, where a positive number is a record, 0 ends the walk
 * and a negative one means an unreadable index. Keys that differ only in letter case are treated
 * as one key in both walks.
 */
#include "indexdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "lineedit.h"
#include "messages.h"
#include "plaintext.h"
#include "tableview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <utility>

namespace
{

// A key as the index orders keys: each UTF-16 unit upper-cased on its own, so a text never
// changes its length and two keys compare as they are filed.
QString indexOrder(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

// Letter case by character: a pair of surrogates is one letter and changes case as one.
QString upperKey(const QString& text)
{
    QString upper;
    upper.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        upper += QChar::fromUcs4(QChar::toUpper(c));
    return upper;
}

// Decides where one key ends and the next begins while walking the index, so "Cat" and "CAT" fall
// into the same row and the same find.
bool sameKey(const QString& a, const QString& b)
{
    return upperKey(a) == upperKey(b);
}

// The first (last false) or last (last true) text in index order that equals typed in some
// mix of letter case. The index does not fold letters beyond 16 bits, so their two cases
// lie apart there.
QString caseBound(const QString& typed, bool last)
{
    QString bound;
    for (const char32_t c : typed.toUcs4()) {
        const QString upper = QStringView(QChar::fromUcs4(QChar::toUpper(c))).toString();
        const QString lower = QStringView(QChar::fromUcs4(QChar::toLower(c))).toString();
        // For letters within 16 bits both cases fold to the same unit, so upperFirst is true: the
        // first bound takes the upper case, the last one the lower. U+10400 and its lower case
        // U+10428 stay apart as D801 DC00 and D801 DC28, and the bounds then span both.
        const bool upperFirst = indexOrder(upper) <= indexOrder(lower);
        bound += upperFirst != last ? upper : lower;
    }
    return bound;
}

// Counts code points, so a letter stored as a surrogate pair counts once towards the minimum
// length in setupKeywords.
int characterCount(const QString& text)
{
    return int(text.toUcs4().size());
}

QLineEdit* numberField(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setMinimumSize(50, 24);
    edit->setMaximumSize(60, 24);
    return edit;
}

} // namespace

// Builds the widgets and their layouts from top to bottom: numbers, text to find, key list,
// buttons. The texts are set last, as retranslateUi uses the labels and buttons made here.
void Ui_IndexDialog::setupUi(QDialog* dialog)
{
    label_2 = plainLabel(dialog);
    findTurnEdit = numberField(dialog);
    findTurnEdit->setObjectName(QStringLiteral("findTurnEdit"));
    label_3 = plainLabel(dialog);
    keywordNumberEdit = numberField(dialog);
    keywordNumberEdit->setObjectName(QStringLiteral("keywordNumberEdit"));
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(label_2);
    numbers->addWidget(findTurnEdit);
    numbers->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    numbers->addWidget(label_3);
    numbers->addWidget(keywordNumberEdit);

    label = plainLabel(dialog);
    commandEdit = new LineEdit(dialog);
    commandEdit->setObjectName(QStringLiteral("commandEdit"));
    commandEdit->setMinimumHeight(24);
    auto* command = new QHBoxLayout;
    command->addWidget(label);
    command->addWidget(commandEdit);

    indexView = new TableView(dialog);
    indexView->setObjectName(QStringLiteral("indexView"));
    indexView->setMinimumSize(330, 300);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    // Keeps Enter from pressing Help when the focus moves there; OK stays the default button.
    helpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(helpButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(numbers);
    layout->addLayout(command);
    layout->addWidget(indexView);
    layout->addLayout(buttons);

    label_2->setBuddy(findTurnEdit);
    label_3->setBuddy(keywordNumberEdit);
    label->setBuddy(commandEdit);
    retranslateUi(dialog);
}

// Ui_IndexDialog is no QObject, so these texts are looked up in the translation context QDialog,
// not IndexDialog; translations must be kept under that name.
void Ui_IndexDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Find from index"));
    label_2->setText(QDialog::tr("Find number"));
    label_3->setText(QDialog::tr("Keyword number"));
    label->setText(QDialog::tr("String to find"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("Help"));
}

StandardItemModel::StandardItemModel(int rows, int columnCount, QObject* parent)
    : QStandardItemModel(rows, columnCount, parent)
    , columns(columnCount)
{
}

// Gives the fixed number for any parent, whatever rows are added or removed.
int StandardItemModel::columnCount(const QModelIndex&) const
{
    return columns;
}

// Leaving out ItemIsEditable stops editing in the view only; setupKeywords still fills the cells
// through setData.
Qt::ItemFlags StandardItemModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

IndexDialogDelegate::IndexDialogDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}

// Draws the whole cell itself instead of using the base painting. The periods after a key are a
// fixed run that may be wider than the cell, so the clip rectangle is what cuts them off at its
// edge.
void IndexDialogDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background = selected ? QColor(0, 0, 128) : QColor(Qt::white);
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setBackground(background);
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->setFont(option.font);
    painter->setClipRect(option.rect);
    if (index.column() == 0) {
        painter->drawText(option.rect.adjusted(2, 0, -2, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            text + QStringLiteral(" ........................."));
    } else {
        QRect left = option.rect;
        // A QRect's right edge is its left plus width less 1: a cell at 210 with width 100 gives a
        // right edge of 259, thus 50 pixels for the count.
        left.setRight(option.rect.left() + option.rect.width() / 2 - 1);
        painter->drawText(left, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
}

QSize IndexDialogDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index);
}

IndexDialog::IndexDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The model is a child of the dialog's parent, not of the dialog, so the destructor has to
    // delete it; with no parent nothing else would.
    listModel = new StandardItemModel(0, 2, parent);
    listModel->setHorizontalHeaderLabels({ tr("Keyword"), tr("Number") });
    indexView->setModel(listModel);
    delegate = new IndexDialogDelegate(indexView);
    indexView->setItemDelegate(delegate);
    indexView->setSortingEnabled(false);
    indexView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    indexView->setSelectionBehavior(QAbstractItemView::SelectRows);
    indexView->horizontalHeader()->setSectionsClickable(false);
    indexView->horizontalHeader()->setHighlightSections(false);
    // The width can be set only now: the header has no columns until the model is attached.
    indexView->setColumnWidth(0, 210);
    indexView->verticalHeader()->hide();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(commandEdit, &QLineEdit::textChanged, this, &IndexDialog::setupKeywords);
    connect(okButton, &QPushButton::clicked, this, &IndexDialog::execFind);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &IndexDialog::help);
}

// The view still exists here, as child widgets are destroyed after this body. It is detached from
// the delegate and the model first, so that it holds neither once they are deleted.
IndexDialog::~IndexDialog()
{
    indexView->setItemDelegate(nullptr);
    indexView->setModel(nullptr);
    delete delegate;
    delete listModel;
}

// Keeps a borrowed pointer: the dialog never deletes the model, which must stay alive as long as
// the dialog uses it. The caller has to look at the answer, which is false for a null model or an
// index that is not ready.
bool IndexDialog::prepareIndex(DataModel* recordModel)
{
    model = recordModel;
    return model != nullptr && model->indexReady();
}

// Rebuilds the key list for the typed text. Each round of the outer loop handles one key: the
// inner loop counts its entries and stops at the first different key, which starts the next round.
// Every way out leaves the number field agreeing with the rows shown.
void IndexDialog::setupKeywords(const QString& text)
{
    const QString typed = upperKey(text);
    // Short texts leave the list as it was: they would match too many keys.
    if (characterCount(typed) < 3)
        return;
    listModel->removeRows(0, listModel->rowCount());
    keywordNumberEdit->setText(QStringLiteral("0"));
    if (model == nullptr)
        return;
    // Keys that begin with the text in any letter case lie from the first bound to the
    // last; keys between them that begin otherwise are passed over.
    const QString first = caseBound(typed, false);
    // Folded like the keys it is compared with below; a lower-case bound would sort behind the
    // folded keys and let the walk run too far.
    const QString last = indexOrder(caseBound(typed, true));
    int record = model->findKey(first);
    if (record == 0)
        record = model->searchKey();
    if (record < 0)
        tellUnreadable();
    if (record <= 0)
        return;
    QString current = model->foundKey();
    int rows = 0;
    // Only as many units as the bound has are compared. For "net" the bound is "NET": "network" is
    // cut to "NET" and goes on, while "newt" gives "NEW" and ends the loop.
    while (indexOrder(current.left(last.size())) <= last) {
        record = model->findKey(current);
        if (record <= 0)
            break;
        // Entries are counted, not distinct records, and only those whose record has a logical
        // number above 0, that is, a place in the current list.
        int count = model->logicalNumber(record) > 0 ? 1 : 0;
        QString next;
        while ((record = model->nextKey()) > 0) {
            next = model->foundKey();
            if (!sameKey(next, current))
                break;
            if (model->logicalNumber(record) > 0)
                ++count;
        }
        // The count of this key is incomplete, so it gets no row; the test after the loop then
        // drops the whole list.
        if (record < 0)
            break;
        // Keys whose records are all outside the list are passed over.
        if (count > 0 && upperKey(current).startsWith(typed)) {
            const int row = listModel->rowCount();
            listModel->insertRow(row);
            listModel->setData(listModel->index(row, 0), current);
            listModel->setData(listModel->index(row, 1), count);
            ++rows;
        }
        // The hundredth key empties the list instead of showing a part of it. The message comes
        // only from the fourth character on; with three the list just stays empty, since more
        // typing is likely to follow.
        if (rows > KeyLimit) {
            if (characterCount(typed) > 3)
                Messages::information(this, tr("Finding keywords form index"),
                    tr("Too many keywords during this search.\nEnter more characters."));
            listModel->removeRows(0, listModel->rowCount());
            rows = 0;
            break;
        }
        // The end of the index, or a damaged one whose keys do not ascend.
        if (record <= 0 || indexOrder(next) <= indexOrder(current))
            break;
        current = next;
    }
    if (record < 0) {
        tellUnreadable();
        return;
    }
    keywordNumberEdit->setText(QString::number(rows));
}

// The list is emptied at every call, but the warning is shown only while unreadableTold is false;
// exchange reads the flag and sets it in one step.
void IndexDialog::tellUnreadable()
{
    listModel->removeRows(0, listModel->rowCount());
    keywordNumberEdit->setText(QStringLiteral("0"));
    // Once a showing: the list is set up again at each letter typed.
    if (std::exchange(unreadableTold, true))
        return;
    Messages::warning(this, tr("Find from index"),
        tr("The index file cannot be read whole (it is damaged or shorter than its header "
           "says): its keywords cannot be listed or found.\nRebuild the index (Tools menu), or "
           "open the data file for writing, which makes a cut index again."));
}

// Marks the records of all picked keys and stores the result in the model. Picking "CAT" and "DOG"
// gives the command "Idx: CAT OR DOG"; picking nothing still ends with OK, as a find of 0 records.
// Without a model the dialog is just rejected.
void IndexDialog::execFind()
{
    QString command = QStringLiteral("Idx: ");
    if (model == nullptr) {
        reject();
        return;
    }
    model->prepareFind();
    // Comes before the first mark and again when the index turns out unreadable, so no marks of a
    // broken-off find are kept.
    model->setFound(0);
    // Each record of the list is marked and counted once, however many picked keys reach
    // it, so the stored count agrees with the marks.
    QSet<int> marked;
    const QModelIndexList picked = indexView->selectionModel()->selectedRows(0);
    for (const QModelIndex& row : picked) {
        const QString key = row.data().toString();
        command += key + QStringLiteral(" OR ");
        int record = model->findKey(key);
        // Follows the entries from the picked key while the key stays the same apart from letter
        // case, so the other spellings merged into its row are reached too.
        while (record > 0) {
            if (model->logicalNumber(record) > 0 && !marked.contains(record)) {
                marked.insert(record);
                model->setFound(record);
            }
            record = model->nextKey();
            if (record > 0 && !sameKey(model->foundKey(), key))
                break;
        }
        // Part of the records would pass for all of them.
        if (record < 0) {
            // The warning may already have been shown while typing; clearing the flag makes it
            // appear again, as the dialog is about to close without a result.
            unreadableTold = false;
            tellUnreadable();
            model->setFound(0);
            reject();
            return;
        }
    }
    if (command.endsWith(QStringLiteral(" OR ")))
        command.chop(4);
    found = int(marked.size());
    model->setFindResult(found, command, QString());
    accept();
}

void IndexDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("indexdialog.htm"));
}
