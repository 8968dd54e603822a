/*
 * Runs the help window against small HTML pages in a temporary folder tree laid out like an
 * installed program. The tree and the URL handler are set up once. The tests then open pages
 * through the static calls of HelpBrowser and check the one window through its title, text browser
 * and buttons. After each test the window is destroyed, the settings file removed and the list of
 * opened URLs emptied, so no test depends on what an earlier one left behind.
 */
#include "bundlepaths.h"
#include "desktop.h"
#include "helpbrowser.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWindow>
#include <QtTest>

static QByteArray page(const QString& title, const QString& body)
{
    // An empty title leaves the whole element out, so the page has no title at all instead of a
    // blank one.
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
    void fontSizeKept();
    void geometryKept();
    void usableWhileModalDialogOpen();

private:
    static QPushButton* button(const QString& text);
    static void closeWindow();
    static QString title() { return HelpBrowser::window()->windowTitle(); }

    QTemporaryDir bundle;
    QString pluginFolder;
    // URLs passed to the Desktop handler, in call order; the handler fills it and cleanup()
    // empties it.
    QList<QUrl> opened;
};

void TestHelpBrowser::initTestCase()
{
    QVERIFY(bundle.isValid());
    const QString root = bundle.path();
    QVERIFY(QDir(root).mkpath("bin"));
    QVERIFY(QDir(root).mkpath("Resources/doc"));
    QVERIFY(QDir(root).mkpath("PlugIns/import/doc"));
    const QString doc = root + "/Resources/doc/";
    pluginFolder = root + "/PlugIns/import/doc";
    QVERIFY(TestSupport::writeAll(
        doc + "first.htm", page("First page", "<a href=\"second.htm\">next</a>")));
    QVERIFY(TestSupport::writeAll(doc + "second.htm", page("Second page", "second")));
    QVERIFY(TestSupport::writeAll(doc + "untitled.htm", page(QString(), "no title")));
    // The same name in a plug-in's folder holds another page.
    QVERIFY(TestSupport::writeAll(pluginFolder + "/first.htm", page("Plug-in page", "plug")));
    // The page folders are siblings of bin, so they are reached through the parent of the
    // executable folder.
    BundlePaths::setExecutableFolder(root + "/bin");
    // Recording the URL in place of opening it keeps links() from starting a browser or mail
    // program.
    Desktop::setUrlHandler([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

void TestHelpBrowser::cleanup()
{
    // The window goes first, so that no live window can store its state again after the settings
    // file is removed.
    closeWindow();
    QFile::remove(Settings::programFilePath());
    opened.clear();
}

// Compares the full text including the mnemonic ampersand, so "Go back" would not find "Go &back".
// A window must be open; the result is null if no button matches.
QPushButton* TestHelpBrowser::button(const QString& text)
{
    for (QPushButton* b : HelpBrowser::window()->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void TestHelpBrowser::closeWindow()
{
    if (HelpBrowser* window = HelpBrowser::window()) {
        QPointer<HelpBrowser> guard(window);
        window->close();
        // With WA_DeleteOnClose, close() only schedules the deletion. Delivering the deferred
        // deletes here destroys the window at once, and the QPointer then reads null where a plain
        // pointer would dangle.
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
    QCOMPARE(window->pos(), QPoint(100, 100));
    QCOMPARE(window->size(), QSize(500, 400));
    QCOMPARE(window->textBrowser()->font().family(), QString("Arial"));
    QCOMPARE(window->textBrowser()->font().pointSize(), 10);
    QCOMPARE(title(), QString("Help: First page"));
    QCOMPARE(window->textBrowser()->source(), QUrl("first.htm"));
    // With openLinks off, QTextBrowser does not follow a link itself; the window has to act on
    // anchorClicked, which links() relies on.
    QVERIFY(!window->textBrowser()->openLinks());
}

void TestHelpBrowser::secondCallChangesOnlyThePage()
{
    HelpBrowser::showPage("first.htm");
    HelpBrowser* window = HelpBrowser::window();
    // Away from the default (100, 100), so a second call that placed the window again would be
    // noticed.
    window->move(140, 120);
    HelpBrowser::showPage("second.htm");
    QCOMPARE(HelpBrowser::window(), window);
    // Counting top-level widgets also finds a second window that window() would not return.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                 [](QWidget* w) { return qobject_cast<HelpBrowser*>(w) != nullptr; }),
        1);
    QCOMPARE(title(), QString("Help: Second page"));
    QCOMPARE(window->pos(), QPoint(140, 120));
    button("Go &back")->click();
    QCOMPARE(title(), QString("Help: First page"));
    button("Go &forward")->click();
    QCOMPARE(title(), QString("Help: Second page"));
    // Home is the first page of this window.
    button("&Home")->click();
    QCOMPARE(title(), QString("Help: First page"));
}

void TestHelpBrowser::pluginPageThenProgramPage()
{
    HelpBrowser::showPage("first.htm");
    // Same file name, other folder: only the title shows which of the two files was loaded.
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
    // Must come before the call that warns; the test also fails if the expected warning never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No document for"));
    HelpBrowser::showPage("missing.htm");
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString());
    // The title of the page shown before must not remain, so only the prefix with its trailing
    // space is left.
    QCOMPARE(title(), QString("Help: "));
    HelpBrowser::showPage("untitled.htm");
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString("no title"));
    QCOMPARE(title(), QString("Help: "));
}

void TestHelpBrowser::noParentFolderNoWindow()
{
    BundlePaths::setExecutableFolder("/");
    HelpBrowser::showPage("first.htm");
    // Restored before the check, because a failing QCOMPARE returns at once and would leave later
    // tests with the wrong folder.
    BundlePaths::setExecutableFolder(bundle.path() + "/bin");
    QCOMPARE(HelpBrowser::window(), nullptr);
}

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
    // Emitting the signal stands in for a click, so the link need not occur in first.htm.
    emit HelpBrowser::window()->textBrowser()->anchorClicked(QUrl(link));
    QCOMPARE(opened, outside ? QList<QUrl> { QUrl(link) } : QList<QUrl>());
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->title(), title);
}

void TestHelpBrowser::fontSizeKept()
{
    HelpBrowser::showPage("first.htm");
    QMenu* menu = button("&Font")->menu();
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    // The order matters below, where actions are picked by index: 1 gives 12 points, 4 gives 9 and
    // 0 gives 14.
    QCOMPARE(texts, QStringList({ "ma&ximum", "&large", "&medium", "&small", "m&inimum" }));

    menu->actions().at(1)->trigger();
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 12);
    // Changing the font must leave the current page loaded; "next" is the link text of first.htm.
    QCOMPARE(HelpBrowser::window()->textBrowser()->toPlainText(), QString("next"));
    QCOMPARE(Settings().read("help", "font", 0).toInt(), 12);

    closeWindow();
    HelpBrowser::showPage("second.htm");
    QCOMPARE(HelpBrowser::window()->textBrowser()->font().pointSize(), 12);
    // Fetched again because the earlier menu went with the closed window.
    menu = button("&Font")->menu();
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
    HelpBrowser::window()->resize(600, 300);
    {
        // Read while the window is still open, so moving and resizing must store the values
        // without waiting for a close.
        Settings settings;
        QCOMPARE(settings.read("help", "pos").toPoint(), QPoint(150, 160));
        QCOMPARE(settings.read("help", "size").toSize(), QSize(600, 300));
    }
    button("Close")->click();
    // The button is used in place of closeWindow(), so the deferred delete has to be delivered
    // here too.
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
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    HelpBrowser::showPage("second.htm");
    HelpBrowser* window = HelpBrowser::window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Gives the history a page to go back to: from first.htm, back leads to second.htm.
    HelpBrowser::showPage("first.htm");
    QPushButton* back = button("Go &back");
    // Sent to the window handle, the click passes through the event handling where Qt blocks
    // windows behind a modal dialog. Calling click() on the button would succeed even in a blocked
    // window.
    QTest::mouseClick(
        window->windowHandle(), Qt::LeftButton, {}, back->mapTo(window, back->rect().center()));
    QTRY_COMPARE(title(), QString("Help: Second page"));
}

VORN_TEST_MAIN(TestHelpBrowser)
#include "tst_helpbrowser.moc"
