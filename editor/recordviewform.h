/*
 * Builds the widgets and layouts of the record editor window in code and keeps a pointer to them
 * for the window class to use. setupUi() creates the central widget first, because the private
 * helpers parent what they make to it, then fills a two-column grid from top to bottom. Once the
 * widgets exist it pairs labels with fields, sets the tab order, has retranslateUi() put in the
 * texts and lets Qt connect slots by object name. The helpers hold the size rules and the item
 * numbering, so a row of the grid mostly states its name, item number and sizes.
 */
#ifndef RECORDVIEWFORM_H
#define RECORDVIEWFORM_H

#include "dataedit.h"
#include "plaintext.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The form of the record editor window: one editor per stored item, the number and ID
// displays, the Comment/Note switch and the row of command buttons. Each item editor
// carries its item number in the property "editorID".
class Ui_RecordView
{
public:
    // Parent of what the helpers below create, so it must be set before the first of them is
    // called. Like the other pointers here it has no value until setupUi() has run. The widgets
    // are deleted through Qt's parent chain, so nothing here may delete them a second time.
    QWidget* centralwidget;
    QVBoxLayout* verticalLayout_4;
    // Labels go in column 0 and their fields in column 1, in rows 0 to 10. Row 0 packs several
    // label and field pairs into one layout in column 1.
    QGridLayout* gridLayout;
    QLabel* numberLabel;
    QHBoxLayout* topLayout;
    DataEdit* numberEdit;
    QLabel* idLabel;
    DataEdit* idEdit;
    QLabel* dateLabel;
    DataEdit* dateEdit;
    QLabel* groupLabel;
    QComboBox* groupBox;
    QLabel* remarkLabel;
    QComboBox* remarkBox;
    QLabel* uidLabel;
    DataEdit* uidEdit;
    QSpacerItem* topSpacer;
    QLabel* authorLabel;
    DataEdit* authorEdit;
    QLabel* listLabel;
    QHBoxLayout* listLayout;
    DataEdit* listEdit;
    QVBoxLayout* verticalLayout_3;
    QPushButton* abortListButton;
    QSpacerItem* listSpacer;
    QLabel* titleLabel;
    DataEdit* titleEdit;
    QLabel* sourceLabel;
    QHBoxLayout* horizontalLayout;
    DataEdit* sourceEdit;
    QSpacerItem* sourceSpacer;
    QLabel* yearLabel;
    QSpacerItem* yearSpacer;
    DataEdit* yearEdit;
    QLabel* keywordsLabel;
    DataEdit* keywordsEdit;
    QVBoxLayout* verticalLayout_2;
    QSpacerItem* commentTopSpacer;
    QLabel* commentLabel;
    QCommandLinkButton* commentLinkButton;
    QSpacerItem* commentBottomSpacer;
    DataEdit* commentEdit;
    QLabel* memoLabel;
    DataEdit* memoEdit;
    QVBoxLayout* verticalLayout;
    QSpacerItem* noteTopSpacer;
    QLabel* noteLabel;
    QCommandLinkButton* noteLinkButton;
    QSpacerItem* noteBottomSpacer;
    DataEdit* noteEdit;
    QSpacerItem* bottomLeftSpacer;
    QSpacerItem* bottomRightSpacer;
    QSpacerItem* buttonLeftSpacer;
    QHBoxLayout* buttonLayout;
    QPushButton* newButton;
    QPushButton* backwardButton;
    QPushButton* forwardButton;
    QPushButton* saveButton;
    QPushButton* exitButton;
    QSpacerItem* buttonRightSpacer;
    // Left without menus here; the form only creates the bar and hands it to the window.
    QMenuBar* menubar;

    // Meant to run once for a window: it creates new widgets and overwrites the pointers. The
    // order matters: widgets first, then buddies and tab order, which need both partners to exist,
    // then texts, and the connection of slots last.
    void setupUi(QMainWindow* window)
    {
        // A name the caller has already given the window is kept.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("RecordView"));
        window->resize(691, 545);
        window->setMinimumSize(QSize(0, 0));
        centralwidget = new QWidget(window);
        centralwidget->setObjectName(QStringLiteral("centralwidget"));
        // Passing the widget to the constructor installs this as its layout. The grid is created
        // without a parent and gets its place when it is added to this layout near the end.
        verticalLayout_4 = new QVBoxLayout(centralwidget);
        verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(4);
        gridLayout->setVerticalSpacing(3);

        numberLabel = label(QStringLiteral("numberLabel"));
        numberLabel->setMinimumHeight(24);
        numberLabel->setMaximumHeight(24);
        gridLayout->addWidget(numberLabel, 0, 0);
        topLayout = new QHBoxLayout();
        topLayout->setObjectName(QStringLiteral("topLayout"));
        topLayout->setSpacing(4);
        // Item -1 leaves "editorID" unset, as this is a display and no stored field; idEdit does
        // the same.
        numberEdit = oneLine(QStringLiteral("numberEdit"), -1, 40, 60);
        numberEdit->setReadOnly(true);
        topLayout->addWidget(numberEdit);
        idLabel = label(QStringLiteral("idLabel"));
        topLayout->addWidget(idLabel);
        idEdit = oneLine(QStringLiteral("idEdit"), -1, 40, 60);
        idEdit->setReadOnly(true);
        topLayout->addWidget(idEdit);
        dateLabel = label(QStringLiteral("dateLabel"));
        topLayout->addWidget(dateLabel);
        // Item 0 does set the property, but overflowWarning() ignores numbers of 0 and below, so
        // no overflow is reported for the date by way of this number.
        dateEdit = oneLine(QStringLiteral("dateEdit"), 0, 60, 100);
        dateEdit->setLineWrapMode(QTextEdit::NoWrap);
        // The date is not typed here directly: enterDate() asks for it, checks it, lifts this flag
        // while it puts the text in and then sets it again.
        dateEdit->setReadOnly(true);
        topLayout->addWidget(dateEdit);
        groupLabel = label(QStringLiteral("groupLabel"));
        topLayout->addWidget(groupLabel);
        groupBox = comboBox(QStringLiteral("groupBox"), 80, 160);
        // Entries can be picked but not typed. Their positions count: userDefinedGroups() replaces
        // the entries at indexes 7 to 9.
        groupBox->setEditable(false);
        topLayout->addWidget(groupBox);
        remarkLabel = label(QStringLiteral("remarkLabel"));
        topLayout->addWidget(remarkLabel);
        // A combo box carries no "editorID"; convertLetter() passes item 9 itself when a converted
        // remark does not fit.
        remarkBox = comboBox(QStringLiteral("remarkBox"), 100, 160);
        // Being editable is what gives the box a line edit. enterRemark() uses lineEdit() without
        // a check, and it would be null in a box that is not editable.
        remarkBox->setEditable(true);
        // Pressing Enter on a typed remark does not add it to the list of choices.
        remarkBox->setInsertPolicy(QComboBox::NoInsert);
        topLayout->addWidget(remarkBox);
        uidLabel = label(QStringLiteral("uidLabel"));
        topLayout->addWidget(uidLabel);
        uidEdit = oneLine(QStringLiteral("uidEdit"), 12, 76, 140);
        uidEdit->setLineWrapMode(QTextEdit::NoWrap);
        topLayout->addWidget(uidEdit);
        // Takes the spare width of the row, so that the fields, whose widths are capped, stay
        // together at the left.
        topSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        topLayout->addItem(topSpacer);
        gridLayout->addLayout(topLayout, 0, 1);

        authorLabel = label(QStringLiteral("authorLabel"));
        authorLabel->setWordWrap(true);
        gridLayout->addWidget(authorLabel, 1, 0);
        authorEdit = multiLine(QStringLiteral("authorEdit"), 1, 46, 1);
        gridLayout->addWidget(authorEdit, 1, 1);

        listLabel = label(QStringLiteral("listLabel"));
        gridLayout->addWidget(listLabel, 2, 0);
        listLayout = new QHBoxLayout();
        listLayout->setObjectName(QStringLiteral("listLayout"));
        listLayout->setSpacing(2);
        // Item numbers do not follow the rows: this field stands in the third row but is item 7,
        // while the title below it is item 2. Moving a row must not change its number.
        listEdit = fixedLine(QStringLiteral("listEdit"), 7, 26, 30);
        listLayout->addWidget(listEdit);
        verticalLayout_3 = new QVBoxLayout();
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setSizeConstraint(QLayout::SetFixedSize);
        abortListButton = new QPushButton(centralwidget);
        abortListButton->setObjectName(QStringLiteral("abortListButton"));
        abortListButton->setMaximumSize(QSize(16, 16));
        abortListButton->setIcon(QIcon(QStringLiteral(":/images/abort.png")));
        abortListButton->setIconSize(QSize(8, 8));
        verticalLayout_3->addWidget(abortListButton);
        listSpacer = new QSpacerItem(12, 4, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(listSpacer);
        listLayout->addLayout(verticalLayout_3);
        gridLayout->addLayout(listLayout, 2, 1);

        titleLabel = label(QStringLiteral("titleLabel"));
        titleLabel->setWordWrap(true);
        gridLayout->addWidget(titleLabel, 3, 0);
        titleEdit = multiLine(QStringLiteral("titleEdit"), 2, 64, 2);
        gridLayout->addWidget(titleEdit, 3, 1);

        sourceLabel = label(QStringLiteral("sourceLabel"));
        sourceLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        gridLayout->addWidget(sourceLabel, 4, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        sourceEdit = fixedLine(QStringLiteral("sourceEdit"), 3, 30, 32);
        horizontalLayout->addWidget(sourceEdit);
        sourceSpacer = new QSpacerItem(4, 20, QSizePolicy::Preferred, QSizePolicy::Minimum);
        horizontalLayout->addItem(sourceSpacer);
        yearLabel = label(QStringLiteral("yearLabel"));
        yearLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout->addWidget(yearLabel);
        yearSpacer = new QSpacerItem(2, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout->addItem(yearSpacer);
        // The last two arguments replace the default height of 20 to 24 with 30 to 32, the same
        // range as sourceEdit, which shares the row.
        yearEdit = oneLine(QStringLiteral("yearEdit"), 4, 100, 120, 30, 32);
        yearEdit->setLineWrapMode(QTextEdit::NoWrap);
        horizontalLayout->addWidget(yearEdit);
        gridLayout->addLayout(horizontalLayout, 4, 1);

        keywordsLabel = label(QStringLiteral("keywordsLabel"));
        gridLayout->addWidget(keywordsLabel, 5, 0);
        // No upper limit is set, so under the Fixed policy the editor's own size hint decides the
        // height, with 26 as the least. The other two fields made by fixedLine() are capped at 30
        // and 32.
        keywordsEdit = fixedLine(QStringLiteral("keywordsEdit"), 5, 26, QWIDGETSIZE_MAX);
        gridLayout->addWidget(keywordsEdit, 5, 1);

        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        commentTopSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout_2->addItem(commentTopSpacer);
        commentLabel = label(QStringLiteral("commentLabel"));
        smallLabel(commentLabel);
        verticalLayout_2->addWidget(commentLabel);
        commentLinkButton = linkButton(QStringLiteral("commentLinkButton"));
        verticalLayout_2->addWidget(commentLinkButton);
        // Takes the spare height of the cell, which keeps the label and the switch button at the
        // top beside a tall editor.
        commentBottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_2->addItem(commentBottomSpacer);
        gridLayout->addLayout(verticalLayout_2, 6, 0);
        commentEdit = multiLine(QStringLiteral("commentEdit"), 6, 80, 6);
        gridLayout->addWidget(commentEdit, 6, 1);

        memoLabel = label(QStringLiteral("memoLabel"));
        gridLayout->addWidget(memoLabel, 7, 0);
        memoEdit = multiLine(QStringLiteral("memoEdit"), 10, 44, 2);
        gridLayout->addWidget(memoEdit, 7, 1);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        noteTopSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout->addItem(noteTopSpacer);
        noteLabel = label(QStringLiteral("noteLabel"));
        smallLabel(noteLabel);
        verticalLayout->addWidget(noteLabel);
        noteLinkButton = linkButton(QStringLiteral("noteLinkButton"));
        verticalLayout->addWidget(noteLinkButton);
        noteBottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(noteBottomSpacer);
        gridLayout->addLayout(verticalLayout, 8, 0);
        noteEdit = multiLine(QStringLiteral("noteEdit"), 11, 80, 6);
        gridLayout->addWidget(noteEdit, 8, 1);

        bottomLeftSpacer = new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Preferred);
        gridLayout->addItem(bottomLeftSpacer, 9, 0);
        bottomRightSpacer = new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Preferred);
        gridLayout->addItem(bottomRightSpacer, 9, 1);
        buttonLeftSpacer = new QSpacerItem(20, 24, QSizePolicy::Minimum, QSizePolicy::Expanding);
        gridLayout->addItem(buttonLeftSpacer, 10, 0);
        buttonLayout = new QHBoxLayout();
        buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
        newButton = commandButton(QStringLiteral("newButton"));
        backwardButton = commandButton(QStringLiteral("backwardButton"));
        forwardButton = commandButton(QStringLiteral("forwardButton"));
        forwardButton->setAcceptDrops(false);
        saveButton = commandButton(QStringLiteral("saveButton"));
        exitButton = commandButton(QStringLiteral("exitButton"));
        // The list gives the order on screen. A gap of 5 pixels follows each of these four; the
        // exit button is added after the loop because the stretching spacer comes next. These gaps
        // have no member and belong to the layout.
        for (QPushButton* button : { newButton, backwardButton, forwardButton, saveButton }) {
            buttonLayout->addWidget(button);
            buttonLayout->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        }
        buttonLayout->addWidget(exitButton);
        buttonRightSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        buttonLayout->addItem(buttonRightSpacer);
        gridLayout->addLayout(buttonLayout, 10, 1);

        verticalLayout_4->addLayout(gridLayout);
        // The window takes ownership of the central widget and, with it, of the fields and buttons
        // inside.
        window->setCentralWidget(centralwidget);
        menubar = new QMenuBar(window);
        menubar->setObjectName(QStringLiteral("menubar"));
        window->setMenuBar(menubar);

        // A buddy receives the focus when the mnemonic of its label is pressed. The English label
        // texts hold no "&", so this takes effect only where a translation adds one.
        numberLabel->setBuddy(numberEdit);
        idLabel->setBuddy(idEdit);
        dateLabel->setBuddy(dateEdit);
        groupLabel->setBuddy(groupBox);
        remarkLabel->setBuddy(remarkBox);
        uidLabel->setBuddy(uidEdit);
        authorLabel->setBuddy(authorEdit);
        listLabel->setBuddy(listEdit);
        titleLabel->setBuddy(titleEdit);
        sourceLabel->setBuddy(sourceEdit);
        yearLabel->setBuddy(yearEdit);
        keywordsLabel->setBuddy(keywordsEdit);
        commentLabel->setBuddy(commentEdit);
        memoLabel->setBuddy(memoEdit);
        noteLabel->setBuddy(noteEdit);

        // The tab order differs from the order on screen: it starts with the author field, leaves
        // the top row until after the switch buttons, and ends with noteEdit. A new widget that
        // should have a fixed place must be added here.
        const QList<QWidget*> chain { authorEdit, listEdit, titleEdit, sourceEdit, yearEdit,
            keywordsEdit, commentEdit, memoEdit, commentLinkButton, noteLinkButton, dateEdit,
            groupBox, remarkBox, uidEdit, abortListButton, newButton, backwardButton, forwardButton,
            saveButton, exitButton, numberEdit, idEdit, noteEdit };
        // Each call places one widget behind the one before it, so the pairs must be linked from
        // the front: first listEdit after authorEdit, then titleEdit after listEdit. The 23
        // entries make 22 calls.
        for (int i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain.at(i - 1), chain.at(i));

        retranslateUi(window);
        // Connects slots of the window named on_objectName_signalName to the children with those
        // names. It must follow the naming of the widgets, and renaming an object would break such
        // a connection without a compile error.
        QMetaObject::connectSlotsByName(window);
    }

    // Sets texts and tool tips only, so it can be called again after a change of language without
    // touching the contents of the fields. It needs the widgets made by setupUi().
    void retranslateUi(QMainWindow* window)
    {
        window->setWindowTitle(tr("Record"));
        numberLabel->setText(tr("Number"));
        idLabel->setText(tr("ID"));
        dateLabel->setText(tr("Date"));
        groupLabel->setText(tr("Group"));
        remarkLabel->setText(tr("Remark"));
        uidLabel->setText(tr("UID"));
        authorLabel->setText(tr("Full Authors"));
        listLabel->setText(tr("List"));
        titleLabel->setText(tr("Full Title"));
        sourceLabel->setText(tr("Source"));
        yearLabel->setText(tr("Year"));
        keywordsLabel->setText(tr("Keywords"));
        commentLabel->setText(tr("Comment"));
        memoLabel->setText(tr("Memo"));
        noteLabel->setText(tr("Note"));
        // These three buttons show an icon alone; the two switch buttons explain themselves by
        // tool tip.
        abortListButton->setText(QString());
        commentLinkButton->setText(QString());
        commentLinkButton->setToolTip(tr("Switch to Note"));
        noteLinkButton->setText(QString());
        noteLinkButton->setToolTip(tr("Swith to Comment"));
        // The letter after "&" is the button's shortcut. The five command buttons use N, B, O, U
        // and X; a translation should keep them distinct, since a shared letter no longer presses
        // one button directly.
        newButton->setText(tr(" &New Record "));
        newButton->setToolTip(tr("Enter a new record"));
        backwardButton->setText(tr(" &Backward "));
        backwardButton->setToolTip(tr("Move backward"));
        forwardButton->setText(tr(" F&orward "));
        forwardButton->setToolTip(tr("Move forward"));
        saveButton->setText(tr("&Update"));
        saveButton->setToolTip(tr("Save the current record"));
        exitButton->setText(tr("E&Xit"));
        exitButton->setToolTip(tr("Exit from Record View"));
    }

private:
    // The class is no QObject and has no tr() of its own. "RecordView" is the context under which
    // translations are looked up; with another context the lookup fails and the English text
    // appears.
    static QString tr(const char* text) { return QCoreApplication::translate("RecordView", text); }

    // Plain text format shows markup in a label text as typed, instead of interpreting it.
    QLabel* label(const QString& name)
    {
        auto* l = plainLabel(centralwidget);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    }

    // Keeps a label that shares its cell with a switch button from growing, so the button stays
    // close below it.
    static void smallLabel(QLabel* l)
    {
        l->setMaximumHeight(24);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Base of the three editor helpers. A negative item leaves "editorID" unset, and an unset
    // property read as a number gives 0, so -1 and 0 both end up as "no field". Fields whose
    // overflow is to be named need a number from 1 upwards.
    DataEdit* editor(const QString& name, int item)
    {
        auto* e = new DataEdit(centralwidget);
        e->setObjectName(name);
        if (item >= 0)
            e->setProperty("editorID", item);
        return e;
    }

    // A one-line editor of fixed range, without scroll bars.
    DataEdit* oneLine(const QString& name, int item, int minWidth, int maxWidth, int minHeight = 20,
        int maxHeight = 24)
    {
        DataEdit* e = editor(name, item);
        e->setMinimumSize(QSize(minWidth, minHeight));
        e->setMaximumSize(QSize(maxWidth, maxHeight));
        // At this height a scroll bar would cover the text. Line wrapping is not changed here; the
        // callers for date, UID and year turn it off themselves.
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return e;
    }

    // A one-line editor as wide as the form, of fixed vertical size.
    DataEdit* fixedLine(const QString& name, int item, int minHeight, int maxHeight)
    {
        DataEdit* e = editor(name, item);
        e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        e->setMinimumHeight(minHeight);
        e->setMaximumHeight(maxHeight);
        // The vertical scroll bar keeps its default, so text that wraps past the visible line can
        // still be reached.
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return e;
    }

    // The stretch weighs how spare height is shared among the rows. Author has 1, title and memo
    // 2, comment and note 6, so the comment is given three times the weight of the title.
    DataEdit* multiLine(const QString& name, int item, int minHeight, int stretch)
    {
        DataEdit* e = editor(name, item);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The constructor takes no stretch, and the widget stores a copy of the policy, so the
        // stretch must be set before setSizePolicy().
        policy.setVerticalStretch(stretch);
        e->setSizePolicy(policy);
        e->setMinimumHeight(minHeight);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return e;
    }

    // Returns an empty box; the caller decides whether it can be edited, and the entries are
    // filled in elsewhere.
    QComboBox* comboBox(const QString& name, int minWidth, int maxWidth)
    {
        auto* box = new QComboBox(centralwidget);
        box->setObjectName(name);
        box->setMinimumSize(QSize(minWidth, 20));
        box->setMaximumSize(QSize(maxWidth, 24));
        return box;
    }

    QCommandLinkButton* linkButton(const QString& name)
    {
        auto* button = new QCommandLinkButton(centralwidget);
        button->setObjectName(name);
        // A command link button normally asks for room for a title and description. This one has
        // no text, so it is held to a square just larger than its 20 pixel icon.
        button->setFixedSize(QSize(32, 32));
        button->setIconSize(QSize(20, 20));
        return button;
    }

    QPushButton* commandButton(const QString& name)
    {
        auto* button = new QPushButton(centralwidget);
        button->setObjectName(name);
        button->setMinimumHeight(24);
        // Minimum makes the width of the text the lower limit, so a longer translation widens the
        // button instead of being cut off. The height stays fixed.
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        return button;
    }
};

#endif
