#include "helpbrowser.h"

#include "bundlepaths.h"
#include "desktop.h"
#include "plaintext.h"
#include "settings.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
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

namespace
{

// The file a help resource names, when it may be read: a regular file inside the folder
// being shown once "..", "." and symbolic links are resolved, and for a page an .htm or
// .html file. Empty when it may not be read. A relative name is looked up in the folder
// unless the page that names it was read from an absolute place.
QString confinedFile(const QUrl& name, const QUrl& base, const QString& folder, bool page)
{
    QUrl target = name;
    if (target.isRelative() && !base.isRelative())
        target = base.resolved(target);
    QString path;
    if (target.scheme().isEmpty())
        path = target.path();
    else if (target.scheme() == QLatin1String("file"))
        path = target.toLocalFile();
    if (path.isEmpty() || folder.isEmpty())
        return QString();
    if (QDir::isRelativePath(path))
        path = folder + QLatin1Char('/') + path;
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return QString();
    const QFileInfo info(real);
    if (!info.isFile())
        return QString();
    const QString suffix = info.suffix().toLower();
    if (page && suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
        return QString();
    return real;
}

// The program's own images, which pages may show by name.
QString programImage(const QUrl& name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    if (!name.scheme().isEmpty() || name.path().isEmpty()
        || name.path().contains(QLatin1String("..")))
        return QString();
    const QString image = QStringLiteral(":/images/") + name.path();
    return QFileInfo::exists(image) ? image : QString();
}

// The page view. Every document and image it loads (pages, links, history, images in a
// page) is read only through the checks above, never from elsewhere.
class HelpText : public QTextBrowser
{
public:
    QVariant loadResource(int type, const QUrl& name) override
    {
        const bool page = type == QTextDocument::HtmlResource;
        QString file = confinedFile(name, source(), searchPaths().value(0), page);
        if (file.isEmpty() && !page)
            file = programImage(name);
        if (file.isEmpty())
            return QVariant();
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return QVariant();
        return input.readAll();
    }
};

} // namespace

HelpBrowser::HelpBrowser(const QString& folder, const QString& page, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);

    textBrowser_ = new HelpText;
    refusal = plainLabel();
    refusal->setTextFormat(Qt::PlainText);
    refusal->setWordWrap(true);
    refusal->hide();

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
    fontButton = new QPushButton(tr("F&ont"));
    fontButton->setMenu(fontMenu);
    closeButton = new QPushButton(tr("&Close"));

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
    mainLayout->addWidget(refusal);
    mainLayout->addLayout(buttonLayout);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    setLayout(mainLayout);

    setWindowTitle(QStringLiteral("Vorn Help"));
    setWindowIcon(QIcon(QStringLiteral(":/images/vorn16.png")));

    connect(homeButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::home);
    connect(backButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, textBrowser_, &QTextBrowser::forward);
    connect(closeButton, &QPushButton::clicked, this, &HelpBrowser::close);
    connect(textBrowser_, &QTextBrowser::sourceChanged, this, &HelpBrowser::updateWindowTitle);
    connect(textBrowser_, &QTextBrowser::sourceChanged, refusal, &QLabel::hide);
    connect(textBrowser_, &QTextBrowser::anchorClicked, this, &HelpBrowser::openPage);
    textBrowser_->setOpenLinks(false);

    textBrowser_->setSearchPaths({ folder, QStringLiteral(":/images") });
    textBrowser_->setSource(QUrl(page));

    Settings settings;
    fontSize = settings.read(helpGroup, QStringLiteral("font"), 10).toInt();
    position = settings.read(helpGroup, QStringLiteral("pos"), QPoint(100, 100)).toPoint();
    windowSize = settings.read(helpGroup, QStringLiteral("size"), QSize(500, 400)).toSize();
    // Held to the screen: a stored size far beyond it would take memory without end.
    placeWindow(this, position, windowSize, QSize(500, 400));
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

void HelpBrowser::showPluginPage(const QString& folder, const QString& page)
{
    openWindow(folder, page);
}

void HelpBrowser::openWindow(const QString& folder, const QString& page)
{
    if (browser) {
        QTextBrowser* text = browser->textBrowser_;
        browser->refusal->hide();
        text->setSearchPaths({ folder, QStringLiteral(":/images") });
        // The same name may now stand for a page of another folder: read it again.
        if (text->source() == QUrl(page))
            text->reload();
        else
            text->setSource(QUrl(page));
    } else {
        browser = new HelpBrowser(folder, page, nullptr);
        browser->applyFont();
        // On a screen narrower than its row of buttons, the window's content scrolls, as a
        // dialog's does: the window can then be made small enough to fit.
        scrollWhenTooLarge(browser, availableScreenArea(browser));
        browser->show();
        // Its buttons may need more width than the stored size gave it on a small screen:
        // the whole frame, buttons and all, is brought onto the screen.
        holdFrameInside(browser, availableScreenArea(browser));
    }
    // Help asked for from a modal dialog must stay usable while that dialog is open.
    QWidget* modal = QApplication::activeModalWidget();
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
    position = pos();
    Settings settings;
    settings.write(helpGroup, QStringLiteral("pos"), position);
}

// A window of its own, not a dialog: Escape closes it as it closes every dialog.
void HelpBrowser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    windowSize = size();
    Settings settings;
    settings.write(helpGroup, QStringLiteral("size"), windowSize);
}

void HelpBrowser::openPage(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        Desktop::openUrl(url);
    else if (isShownHere(url))
        textBrowser_->setSource(url);
    else
        refuse(url);
}

bool HelpBrowser::isShownHere(const QUrl& url) const
{
    // A place in the page shown.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
        return true;
    return !confinedFile(url, textBrowser_->source(), textBrowser_->searchPaths().value(0), true)
                .isEmpty();
}

void HelpBrowser::refuse(const QUrl& url)
{
    refusal->setText(tr("This link cannot be shown in the help window: %1")
                         .arg(url.toDisplayString().left(200)));
    refusal->show();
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

void HelpBrowser::smallFont()
{
    setFontSize(10);
}

void HelpBrowser::minimumFont()
{
    setFontSize(9);
}
