#include "openwatch.h"
#include "pluginobject.h"
#include "testsupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QtTest>

// A plug-in's message names a settings value, a file or what a service answered: its box
// shows that text as it is and opens nothing it names.
class tst_PluginPlainText : public QObject
{
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
};

void tst_PluginPlainText::messageBox_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("slashed");
    QTest::newRow("pipe") << QStringLiteral("<img src=\"PIPE\">") << false;
    QTest::newRow("pipe, slashes as references") << QStringLiteral("<img src=\"PIPE\">") << true;
    QTest::newRow("/dev/zero") << QStringLiteral("<img src=\"/dev/zero\">") << false;
    QTest::newRow("file after text") << QStringLiteral("<b>x</b><img src=\"FILE\">") << false;
}

void tst_PluginPlainText::messageBox()
{
    QFETCH(QString, markup);
    QFETCH(bool, slashed);
    OpenWatch watch;
    QVERIFY(watch.ready());
    const QString text = QStringLiteral("The setting ") + watch.markup(markup, slashed)
        + QStringLiteral(" names no folder.");
    // The first line is the outside text, as where a message starts with a value.
    for (const QString& shown : { text, watch.markup(markup, slashed) }) {
        const std::unique_ptr<QMessageBox> box
            = pluginMessageBox(nullptr, QStringLiteral("Plug-in"), shown);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), shown);
        box->grab();
        QVERIFY2(!watch.opened(), "the box opened a file its text names");
    }
}

VORN_TEST_MAIN(tst_PluginPlainText)
#include "tst_pluginplaintext.moc"
