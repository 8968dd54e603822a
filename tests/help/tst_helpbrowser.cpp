/*
 * Drives the help window through its static entry points and checks the pages, titles, geometry,
 * font and refused links that come of it. One temporary bundle, laid out before the first test,
 * holds the pages along with symbolic links, a named pipe and files that must stay out of reach. A
 * test opens the window with showPage or showPluginPage, fetches it again through
 * HelpBrowser::window(), and acts on its buttons, its menu or the browser's anchorClicked signal.
 * Addresses meant for the desktop land in a list instead. After every test the window is destroyed
 * and the settings file removed, so nothing carries over except the bundle.
 */
#include "bundlepaths.h"
#include "desktop.h"
#include "helpbrowser.h"
#include "settings.h"
#include "testsupport.h"
#include "windowgeometry.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWindow>
#include <QtTest>
#include <sys/stat.h>

// Nothing is escaped, so the body may carry markup such as a link. An empty title leaves the title
// element out altogether, which is not the same as an empty element.
static QByteArray page(const QString& title, const QString& body)
{
    const QString titleTag = title.isEmpty() ? QString() : "<title>" + title + "</title>";
    return ("<html><head>" + titleTag + "</head><body>" + body + "</body></html>").toUtf8();
}

class TestHelpBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void firstCallOpensWindow();
    void secondCallChangesOnlyThePage();
    void pluginPageThenProgramPage();
    void missingPageAndUntitledPage();
    void noParentFolderNoWindow();
    void links_data();
    void links();
    void confinedLinks_data();
    void confinedLinks();
    void resourcesStayInFolder();
    void storedGeometryHeldToScreen();
    void firstWindowFitsSmallScreen_data();
    void firstWindowFitsSmallScreen();
    void fontSizeKept();
    void geometryKept();
    void usableWhileModalDialogOpen();

private:
    static QPushButton* button(const QString& text);
    static void closeWindow();
    // Needs an open window: the pointer is used without a check.
    static QString title() { return HelpBrowser::window()->windowTitle(); }

    QTemporaryDir bundle;
    QString pluginFolder;
    // Addresses handed to the desktop since the last cleanup, in order of arrival.
    QList<QUrl> opened;
};

// Runs once. The tree it builds is shared by all tests and not rebuilt between them, so a test
// must leave these files as they are.
void TestHelpBrowser::initTestCase()
{
    QVERIFY(bundle.isValid());
    const QString root = bundle.path();
    QVERIFY(QDir(root).mkpath("bin"));
    QVERIFY(QDir(root).mkpath("Resources/doc"));
    QVERIFY(QDir(root).mkpath("PlugIns/import/doc"));
    const QString doc = root + "/Resources/doc/";
    pluginFolder = root + "/PlugIns/import/doc";
    // The link's text is the whole plain text of this page; later tests compare with "next" to see
    // that the page is still there.
    QVERIFY(TestSupport::writeAll(
        doc + "first.htm", page("First page", "<a href=\"second.htm\">next</a>")));
    QVERIFY(TestSupport::writeAll(doc + "second.htm", page("Second page", "second")));
    QVERIFY(TestSupport::writeAll(doc + "untitled.htm", page(QString(), "no title")));
    // What lies beside and around the help folder must never be shown.
    QVERIFY(TestSupport::writeAll(root + "/Resources/outside.htm", page("Outside", "secret")));
    // The content need not be a real image: the tests ask only whether bytes are handed over, not
    // whether they decode.
    QVERIFY(TestSupport::writeAll(root + "/Resources/outside.png", "not an image"));
    QVERIFY(TestSupport::writeAll(doc + "notes.txt", "plain notes"));
    // Both links have an acceptable name and lie in the folder, but one leads out of it and the
    // other stays inside. Only a check on the resolved target can tell them apart.
    QVERIFY(QFile::link(root + "/Resources/outside.htm", doc + "link.htm"));
    QVERIFY(QFile::link(doc + "second.htm", doc + "inner.htm"));
    // Opening a pipe that has no writer blocks, so a browser that tried to read this one would
    // hang the test instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(doc + "pipe.htm").constData(), 0600), 0);
    QVERIFY(QDir(doc).mkdir("sub"));
    // The same name in a plug-in's folder holds another page.
    QVERIFY(TestSupport::writeAll(pluginFolder + "/first.htm", page("Plug-in page", "plug")));
    BundlePaths::setExecutableFolder(root + "/bin");
    // Stands in for the desktop, so no browser or mail program starts. Returning true reports the
    // address as opened.
    Desktop::setUrlHandler([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

// Runs after each test and each data row, also when one has failed. The window goes first, so that
// anything it may store while closing is removed with the file.
void TestHelpBrowser::cleanup()
{
    closeWindow();
    QFile::remove(Settings::programFilePath());
    opened.clear();
}

// Compares the text with its mnemonic sign, so "Go &back" is found and "Go back" is not. Gives
// null when no button matches, and needs an open window.
QPushButton* TestHelpBrowser::button(const QString& text)
{
    // The search goes through all levels of children, so buttons inside a scroll area are found
    // too.
    for (QPushButton* b : HelpBrowser::window()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Does nothing but the last check when no window is open. A failed check here returns from this
// helper only; the calling test carries on.
void TestHelpBrowser::closeWindow()
{
    if (HelpBrowser* window = HelpBrowser::window()) {
        // Turns null by itself when the window is destroyed, which a plain pointer could not show.
        QPointer<HelpBrowser> guard(window);
        window->close();
        // Closing only posts the deletion, and no event loop runs here to carry it out. Without
        // this line the window would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }
    QCOMPARE(HelpBrowser::window(), nullptr);
}

void TestHelpBrowser::firstCallOpensWindow()
{
    QCOMPARE(HelpBrowser::window(), nullptr);
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->parentWidget(), nullptr);
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    // With nothing stored, these are the starting values for place, size and font.
    QCOMPARE(window->pos(), QPoint(100, 100));
    QCOMPARE(window->size(), QSize(500, 400));
    QCOMPARE(window->textBrowser()->font().family(), QString("Arial"));
    QCOMPARE(window->textBrowser()->font().pointSize(), 10);
    QCOMPARE(title(), QString("Help: First page"));
    // The source stays the relative name that was asked for, not a full path.
    QCOMPARE(window->textBrowser()->source(), QUrl("first.htm"));
    // The browser must not follow links by itself. They arrive through anchorClicked, which is why
    // the link tests can emit that signal in place of a click.
    QVERIFY(!window->textBrowser()->openLinks());
}

void TestHelpBrowser::secondCallChangesOnlyThePage()
{
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    // A place other than the starting 100,100, so a second call that put the window back there
    // would be noticed.
    window->move(140, 120);
    HelpBrowser::showPage("second.htm");
    QCOMPARE(HelpBrowser::window(), window);
    // An equal pointer does not rule out a stray second window, so the top-level widgets are
    // counted as well.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                 [](QWidget* w) { return qobject_cast<HelpBrowser*>(w) != nullptr; }),
        1);
    QCOMPARE(title(), QString("Help: Second page"));
    QCOMPARE(window->pos(), QPoint(140, 120));
    // The history holds first and second by now: back gives the first, forward the second again.
    button("Go &back")->click();
    QCOMPARE(title(), QString("Help: First page"));
    button("Go &forward")->click();
    QCOMPARE(title(), QString("Help: Second page"));
    // Home is the first page of this window.
    button("&Home")->click();
    QCOMPARE(title(), QString("Help: First page"));
}

// Both folders hold a first.htm, and the title tells which one was read. The last step asks for
// the very name the plug-in page had, so a folder left over from the plug-in would show up as
// "Plug-in page".
void TestHelpBrowser::pluginPageThenProgramPage()
{
    HelpBrowser::showPage("first.htm");
    HelpBrowser::showPluginPage(pluginFolder, "first.htm");
    QCOMPARE(title(), QString("Help: Plug-in page"));
    HelpBrowser::showPage("second.htm");
    QCOMPARE(title(), QString("Help: Second page"));
    HelpBrowser::showPage("first.htm");
    QCOMPARE(title(), QString("Help: First page"));
}

void TestHelpBrowser::missingPageAndUntitledPage()
{
    HelpBrowser::showPage("first.htm");
    // Must come before the call that warns. It also fails the test if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No document for"));
    HelpBrowser::showPage("missing.htm");
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString());
    // The bare prefix shows that the title of the page before was dropped.
    QCOMPARE(title(), QString("Help: "));
    HelpBrowser::showPage("untitled.htm");
    // A missing page and an untitled one have the same window title, so the text is what tells
    // them apart.
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString("no title"));
    QCOMPARE(title(), QString("Help: "));
}

void TestHelpBrowser::noParentFolderNoWindow()
{
    // The root folder has no parent, so there is no bundle around it to look for pages in.
    BundlePaths::setExecutableFolder("/");
    HelpBrowser::showPage("first.htm");
    // Put back before the check: a failed QCOMPARE returns at once and would leave the later tests
    // with the wrong folder.
    BundlePaths::setExecutableFolder(bundle.path() + "/bin");
    QCOMPARE(HelpBrowser::window(), nullptr);
}

// A row gives the link, whether it goes to the desktop, and the window title afterwards. A link
// that goes outside leaves the first page in place.
void TestHelpBrowser::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("title");
    QTest::newRow("https") << "https://example.org/vorn" << true << "Help: First page";
    QTest::newRow("http") << "http://example.org/" << true << "Help: First page";
    QTest::newRow("mailto") << "mailto:someone@example.org" << true << "Help: First page";
    QTest::newRow("page") << "second.htm" << false << "Help: Second page";
}

void TestHelpBrowser::links()
{
    QFETCH(QString, link);
    QFETCH(bool, outside);
    QFETCH(QString, title);
    HelpBrowser::showPage("first.htm");
    emit HelpBrowser::window()->textBrowser()->anchorClicked(QUrl(link));
    // Comparing whole lists also catches an address that was opened twice or altered on the way.
    QCOMPARE(opened, outside ? QList<QUrl> { QUrl(link) } : QList<QUrl>());
    // The fetched column hides the member function of the same name, hence this->.
    QCOMPARE(this->title(), title);
}

// An empty title marks a link that must be refused; any other title is the one expected after the
// link is followed.
void TestHelpBrowser::confinedLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("title");
    const QString doc = bundle.path() + "/Resources/doc/";
    const QString outside = bundle.path() + "/Resources/outside.htm";
    QTest::newRow("page") << "second.htm"
                          << "Help: Second page";
    QTest::newRow("page at a place") << "second.htm#part"
                                     << "Help: Second page";
    // A path may leave a folder and come back: what counts is where it ends.
    QTest::newRow("through a sub-folder") << "sub/../second.htm"
                                          << "Help: Second page";
    QTest::newRow("absolute inside") << doc + "second.htm"
                                     << "Help: Second page";
    QTest::newRow("file url inside")
        << QUrl::fromLocalFile(doc + "second.htm").toString() << "Help: Second page";
    QTest::newRow("link inside") << "inner.htm"
                                 << "Help: Second page";
    // A bare fragment stays on the current page and counts as followed, so no note may appear.
    QTest::newRow("place in this page") << "#top"
                                        << "Help: First page";
    QTest::newRow("up and out") << "../outside.htm" << QString();
    QTest::newRow("absolute outside") << outside << QString();
    QTest::newRow("file url outside") << QUrl::fromLocalFile(outside).toString() << QString();
    // Reading this device never reaches an end, so it has to be refused before any reading starts.
    QTest::newRow("device") << "/dev/zero" << QString();
    QTest::newRow("system file") << "file:///etc/passwd" << QString();
    QTest::newRow("link out") << "link.htm" << QString();
    QTest::newRow("named pipe") << "pipe.htm" << QString();
    // This one lies inside the folder and is refused for its ending alone.
    QTest::newRow("not a page") << "notes.txt" << QString();
    QTest::newRow("folder") << "sub" << QString();
    QTest::newRow("missing") << "missing.htm" << QString();
    // A scheme that is neither shown here nor passed to the desktop.
    QTest::newRow("other scheme") << "ftp://example.org/page.htm" << QString();
    QTest::newRow("data") << "data:text/html,<p>x</p>" << QString();
}

// Only .htm and .html files inside the folder shown are shown; everything else is refused
// with a note, and the page stays.
void TestHelpBrowser::confinedLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, title);
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    emit window->textBrowser()->anchorClicked(QUrl(link));
    // Holds for every row: links of this kind never reach the desktop, whether followed or
    // refused.
    QVERIFY(opened.isEmpty());
    if (title.isEmpty()) {
        // Title, source and text are checked one by one, since a refused load could blank the text
        // while the title stays.
        QCOMPARE(this->title(), QString("Help: First page"));
        QCOMPARE(window->textBrowser()->source(), QUrl("first.htm"));
        QCOMPARE(window->textBrowser()->toPlainText(), QString("next"));
        // isHidden() looks at the note's own state, whatever its parent widgets do.
        QVERIFY(!window->refusalNote()->isHidden());
        QVERIFY(!window->refusalNote()->text().isEmpty());
        // The next page shown takes the note away.
        emit window->textBrowser()->anchorClicked(QUrl("second.htm"));
        QCOMPARE(this->title(), QString("Help: Second page"));
    } else {
        QCOMPARE(this->title(), title);
    }
    // Reached by both branches: after a followed link, and after the page that takes the note
    // away.
    QVERIFY(window->refusalNote()->isHidden());
}

// Whatever a page names (images, history, a plug-in's page name) is read only from the
// folder shown or the program's own images.
void TestHelpBrowser::resourcesStayInFolder()
{
    HelpBrowser::showPage("first.htm");
    // Stays good for the whole test, as later calls of showPage reuse the window.
    QTextBrowser* text = HelpBrowser::window()->textBrowser();
    // Asks the browser for a resource directly, as it does itself while laying out a page. An
    // invalid value means it was refused or not found.
    const auto loads = [text](int type, const QString& name) {
        return text->loadResource(type, QUrl(name)).isValid();
    };
    QVERIFY(loads(QTextDocument::HtmlResource, "second.htm"));
    // The same text file loads as an image here and is refused as a page below: the rule on file
    // endings applies to pages only, the rule on the folder to both.
    QVERIFY(loads(QTextDocument::ImageResource, "notes.txt"));
    // The program's own images, where the program carries them.
    if (QFile::exists(":/images/select.png"))
        QVERIFY(loads(QTextDocument::ImageResource, "select.png"));
    QVERIFY(!loads(QTextDocument::HtmlResource, "notes.txt"));
    QVERIFY(!loads(QTextDocument::ImageResource, "../outside.png"));
    QVERIFY(!loads(QTextDocument::ImageResource, "/dev/zero"));
    // The folder is right, but a pipe is not a regular file and reading it would block.
    QVERIFY(!loads(QTextDocument::ImageResource, "pipe.htm"));
    QVERIFY(!loads(QTextDocument::StyleSheetResource, "file:///etc/passwd"));
    QVERIFY(!loads(QTextDocument::HtmlResource, "link.htm"));

    // A page name that leaves the folder shows nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No document for"));
    HelpBrowser::showPage("../outside.htm");
    QCOMPARE(text->toPlainText(), QString());
}

void TestHelpBrowser::storedGeometryHeldToScreen()
{
    {
        Settings settings;
        // Far larger than a usual screen and far off to the right and above it, so both the size
        // and the place need correcting.
        settings.write("help", "size", QSize(30000, 30000));
        settings.write("help", "pos", QPoint(30000, -30000));
    }
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    // Covers all screens of the virtual desktop, so any of them may take the window.
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QVERIFY(area.contains(QRect(window->pos(), window->size())));
    // Opened after the window, so it reads what the window left behind: the corrected values must
    // have replaced the stored ones.
    Settings settings;
    QVERIFY(area.contains(
        QRect(settings.read("help", "pos").toPoint(), settings.read("help", "size").toSize())));
}

// A null point means that no place is stored and the window opens for the first time.
void TestHelpBrowser::firstWindowFitsSmallScreen_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("stored");
    // 800 by 600 at 150 %, with and without a panel; the place a first window takes, and
    // one a larger screen left.
    QTest::newRow("533x400, first") << QRect(0, 0, 533, 400) << QPoint();
    QTest::newRow("533x400 below a panel, first") << QRect(0, 24, 533, 376) << QPoint();
    // At 300,200 a window of 500 by 400 would end at 800,600, well beyond 533 by 400.
    QTest::newRow("533x400, place of a larger screen") << QRect(0, 0, 533, 400) << QPoint(300, 200);
    QTest::newRow("800x600, first") << QRect(0, 0, 800, 600) << QPoint();
    QTest::newRow("320x240, first") << QRect(0, 0, 320, 240) << QPoint();
    QTest::newRow("320x240, stored far right") << QRect(0, 0, 320, 240) << QPoint(5000, 4000);
    QTest::newRow("320x240, stored far left") << QRect(0, 0, 320, 240) << QPoint(-3000, -2000);
    // This screen starts at 1920, so the stored 100,100 lies wholly to its left and the window has
    // to move across.
    QTest::newRow("320x240 second screen, stored on the first")
        << QRect(1920, 0, 320, 240) << QPoint(100, 100);
}

// The window's buttons need more width than the stored size may give it: however it opens,
// its frame lies inside the screen, the Close button with it.
void TestHelpBrowser::firstWindowFitsSmallScreen()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, stored);
    if (!stored.isNull())
        Settings().write("help", "pos", stored);
    setAvailableScreenArea(area);
    // Runs on every way out, also when a failed check returns early, so the small area does not
    // reach the next row.
    const auto restore = qScopeGuard([] { setAvailableScreenArea(QRect()); });
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    QVERIFY(window);
    // The frame counts here, with its title bar and borders, not just the inside of the window. A
    // failure prints it as x,y and width by height.
    QVERIFY2(area.contains(window->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(window->frameGeometry().x())
                       .arg(window->frameGeometry().y())
                       .arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())));
    QPushButton* close = button("&Close");
    QVERIFY(close);
    // Where the buttons are wider than the screen the window scrolls: the button is reached
    // by scrolling.
    if (auto* scroll = window->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(close);
    // Taken after the scrolling, which moves the button.
    const QRect onScreen(close->mapToGlobal(QPoint(0, 0)), close->size());
    QVERIFY(area.contains(onScreen));
}

void TestHelpBrowser::fontSizeKept()
{
    HelpBrowser::showPage("first.htm");
    QMenu* menu = button("F&ont")->menu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    // The entries are triggered by position below, so their order is part of what is checked: 0 is
    // the largest, 1 the next, 4 the smallest.
    QCOMPARE(texts, QStringList({ "ma&ximum", "&large", "&medium", "&small", "m&inimum" }));

    menu->actions().at(1)->trigger();
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 12);
    // A new size must not lose or reload away the page shown.
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString("next"));
    // The default of 0 tells a missing entry from a stored 12.
    QCOMPARE(Settings().read("help", "font", 0).toInt(), 12);

    // A new window can know the size only from the settings.
    closeWindow();
    HelpBrowser::showPage("second.htm");
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 12);
    // The earlier menu went with the closed window, so it is fetched again.
    menu = button("F&ont")->menu();
    menu->actions().at(4)->trigger();
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 9);
    menu->actions().at(0)->trigger();
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 14);
    QCOMPARE(Settings().read("help", "font", 0).toInt(), 14);
}

void TestHelpBrowser::geometryKept()
{
    HelpBrowser::showPage("first.htm");
    HelpBrowser::window()->move(150, 160);
    // From 150,160 the window reaches to 750,460. The screen must hold that, or the reopened
    // window could not take the same place.
    HelpBrowser::window()->resize(600, 300);
    {
        Settings settings;
        // Checked while the window is still open: place and size are stored as they change, not
        // only on closing.
        QCOMPARE(settings.read("help", "pos").toPoint(), QPoint(150, 160));
        QCOMPARE(settings.read("help", "size").toSize(), QSize(600, 300));
    }
    button("&Close")->click();
    // The button's close only posts the deletion; this carries it out, so the next call builds a
    // new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(HelpBrowser::window(), nullptr);
    HelpBrowser::showPage("first.htm");
    QCOMPARE(HelpBrowser::window()->pos(), QPoint(150, 160));
    QCOMPARE(HelpBrowser::window()->size(), QSize(600, 300));
}

// A Help button of a modal dialog opens the window; it must still take clicks.
void TestHelpBrowser::usableWhileModalDialogOpen()
{
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown with show(), not exec(), so the test goes on while the dialog blocks other windows.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    HelpBrowser::showPage("second.htm");
    HelpBrowser* window = HelpBrowser::window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Second page first, then the first page: going back has a page to return to, and the title
    // will show it.
    HelpBrowser::showPage("first.htm");
    QPushButton* back = button("Go &back");
    // The click goes to the native window, where modality is applied. Calling click() on the
    // button would work even in a blocked window and prove nothing.
    QTest::mouseClick(
        window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window, back->rect().center()));
    // The click takes effect through the event loop, so the title is polled.
    QTRY_COMPARE(title(), QString("Help: Second page"));
}

VORN_TEST_MAIN(TestHelpBrowser)
#include "tst_helpbrowser.moc"
