/*
 * Shows help pages in one shared window. showPage() and showPluginPage() lead to openWindow(),
 * which creates the window or gives the existing one a new folder and page. The static pointer
 * names the live window; closing deletes the object, and its destructor clears the pointer so that
 * the next request builds a new one. Font size, position and window size are static too, are read
 * from the settings in the constructor and are written back at each change.
 */
#include "helpbrowser.h"

#include "bundlepaths.h"
#include "desktop.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

HelpBrowser* HelpBrowser::browser = nullptr;
int HelpBrowser::fontSize = 10;
QPoint HelpBrowser::position;
QSize HelpBrowser::windowSize(-1, -1);

static const QString helpGroup = QStringLiteral("help");

HelpBrowser::HelpBrowser(const QString& folder, const QString& page, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);

    // Neither the text browser nor the buttons get a parent here; setLayout() below makes them
    // children of this window, which then deletes them.
    textBrowser_ = new QTextBrowser;

    fontMenu = new QMenu(this);
    connect(
        fontMenu->addAction(tr("ma&ximum")), &QAction::triggered, this, &HelpBrowser::maximumFont);
    connect(fontMenu->addAction(tr("&large")), &QAction::triggered, this, &HelpBrowser::largeFont);
    connect(
        fontMenu->addAction(tr("&medium")), &QAction::triggered, this, &HelpBrowser::mediumFont);
    connect(fontMenu->addAction(tr("&small")), &QAction::triggered, this, &HelpBrowser::smallFont);
    connect(
        fontMenu->addAction(tr("m&inimum")), &QAction::triggered, this, &HelpBrowser::minimumFont);

    homeButton = new QPushButton(tr("&Home"));
    backButton = new QPushButton(tr("Go &back"));
    backButton->setIcon(QIcon(QStringLiteral(":/images/backward.png")));
    forwardButton = new QPushButton(tr("Go &forward"));
    forwardButton->setIcon(QIcon(QStringLiteral(":/images/forward.png")));
    fontButton = new QPushButton(tr("&Font"));
    fontButton->setMenu(fontMenu);
    closeButton = new QPushButton(tr("Close"));

    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->addWidget(homeButton);
    buttonLayout->addWidget(backButton);
    buttonLayout->addWidget(forwardButton);
    buttonLayout->addSpacing(20);
    buttonLayout->addWidget(fontButton);
    buttonLayout->addStretch();
    buttonLayout->addWidget(closeButton);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->addWidget(textBrowser_);
    mainLayout->addLayout(buttonLayout);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    setLayout(mainLayout);

    setWindowTitle(QStringLiteral("Vorn Help"));
    setWindowIcon(QIcon(QStringLiteral(":/images/vorn16.png")));

    connect(homeButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::home);
    connect(backButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::forward);
    connect(closeButton, &QPushButton::clicked, this, &HelpBrowser::close);
    // Connected before setSource() below, so that the first page sets the window title too.
    connect(textBrowser_, &QTextBrowser::sourceChanged, this, &HelpBrowser::updateWindowTitle);
    connect(textBrowser_, &QTextBrowser::anchorClicked, this, &HelpBrowser::openPage);
    // Clicked links then arrive only as anchorClicked, so openPage() decides where each one opens.
    textBrowser_->setOpenLinks(false);

    textBrowser_->setSearchPaths({ folder, QStringLiteral(":/images") });
    textBrowser_->setSource(QUrl(page));

    Settings settings;
    fontSize = settings.read(helpGroup, QStringLiteral("font"), 10).toInt();
    position = settings.read(helpGroup, QStringLiteral("pos"), QPoint(100, 100)).toPoint();
    windowSize = settings.read(helpGroup, QStringLiteral("size"), QSize(500, 400)).toSize();
    resize(windowSize);
    move(position);
}

HelpBrowser::~HelpBrowser()
{
    if (browser == this)
        browser = nullptr;
}

HelpBrowser* HelpBrowser::window()
{
    return browser;
}

// Goes from the executable's folder to its parent and down again: .../Contents/MacOS gives
// .../Contents/Resources/doc. Empty when there is no parent; whether the doc folder exists is not
// checked.
QString HelpBrowser::helpFolder()
{
    QDir folder(BundlePaths::executableFolder());
    if (!folder.cdUp())
        return QString();
    return folder.absolutePath() + QStringLiteral("/Resources/doc");
}

void HelpBrowser::showPage(const QString& page)
{
    const QString folder = helpFolder();
    if (folder.isEmpty())
        return;
    openWindow(folder, page);
}

// The folder given here replaces the help folder in the search paths until the next request sets
// them again.
void HelpBrowser::showPluginPage(const QString& folder, const QString& page)
{
    openWindow(folder, page);
}

void HelpBrowser::openWindow(const QString& folder, const QString& page)
{
    if (browser) {
        QTextBrowser* text = browser->textBrowser_;
        // The search paths are changed first, because loading the page looks its name up there.
        text->setSearchPaths({ folder, QStringLiteral(":/images") });
        // The same name may now stand for a page of another folder: read it again.
        if (text->source() == QUrl(page))
            text->reload();
        else
            text->setSource(QUrl(page));
    } else {
        browser = new HelpBrowser(folder, page, nullptr);
        // Must follow the constructor, which reads the stored size into fontSize.
        browser->applyFont();
        browser->show();
    }
    // Help asked for from a modal dialog must stay usable while that dialog is open.
    QWidget* modal = QApplication::activeModalWidget();
    // A widget has a window handle only once its native window has been created, and both are
    // needed here.
    if (modal && modal != browser && browser->windowHandle() && modal->windowHandle())
        browser->windowHandle()->setTransientParent(modal->windowHandle());
}

void HelpBrowser::applyFont()
{
    textBrowser_->setFont(QFont(QStringLiteral("Arial"), fontSize));
}

void HelpBrowser::setFontSize(int size)
{
    fontSize = size;
    applyFont();
    textBrowser_->reload();
    Settings settings;
    settings.write(helpGroup, QStringLiteral("font"), fontSize);
}

void HelpBrowser::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // pos() is the corner of the frame, the same point move() takes in the constructor, so the
    // window comes back without drifting by the title bar's height.
    position = pos();
    Settings settings;
    settings.write(helpGroup, QStringLiteral("pos"), position);
}

void HelpBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    windowSize = size();
    Settings settings;
    settings.write(helpGroup, QStringLiteral("size"), windowSize);
}

// Web and mail links go to the desktop; any other, such as fontdialog.htm, opens in this window.
// QUrl keeps schemes in lower case, so a link written with HTTP matches as well.
void HelpBrowser::openPage(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        Desktop::openUrl(url);
    else
        textBrowser_->setSource(url);
}

void HelpBrowser::updateWindowTitle()
{
    setWindowTitle(
        tr("Help: %1")
            .arg(textBrowser_->document()->metaInformation(QTextDocument::DocumentTitle)));
}

void HelpBrowser::maximumFont()
{
    setFontSize(14);
}

void HelpBrowser::largeFont()
{
    setFontSize(12);
}

void HelpBrowser::mediumFont()
{
    setFontSize(11);
}

// The same 10 points that are used when no size has been stored.
void HelpBrowser::smallFont()
{
    setFontSize(10);
}

void HelpBrowser::minimumFont()
{
    setFontSize(9);
}
