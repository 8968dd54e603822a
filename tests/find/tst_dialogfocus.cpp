#include "complexfinddialog.h"
#include "datamodel.h"
#include "enterfielddialog.h"
#include "findfixture.h"
#include "guidedfinddialog.h"
#include "messages.h"
#include "movefielddialog.h"
#include "replacedialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

// The find, replace and batch field dialogs open with the keyboard in the field the user
// types into, not on the read-only count above it: a word typed at once lands there.
class tst_DialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingReachesTheField_data();
    void typingReachesTheField();

private:
    QTemporaryDir* folder = nullptr;
    DataModel* model = nullptr;
};

void tst_DialogFocus::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    model = new DataModel;
    QVERIFY(FindFixture::createFile(*model, folder->filePath("focus.ref"),
        { { "Smith J", "A title", "2001", "a" }, { "Young M", "Another", "2002", "b" } }));
    model->multiSelect({ 0, 1, 2 });
}

void tst_DialogFocus::cleanup()
{
    delete model;
    model = nullptr;
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

void tst_DialogFocus::typingReachesTheField_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<bool>("typed");
    QTest::newRow("guided find: the first find value") << 0 << true;
    QTest::newRow("find by command: the command") << 1 << true;
    QTest::newRow("replace: the text to find") << 2 << true;
    QTest::newRow("enter data to fields: the text") << 3 << true;
    // Moving fields takes no typed text: it starts in the first field to choose.
    QTest::newRow("move or exchange fields: the first field") << 4 << false;
}

void tst_DialogFocus::typingReachesTheField()
{
    QFETCH(int, dialog);
    QFETCH(bool, typed);
    std::unique_ptr<QDialog> shown;
    QWidget* expected = nullptr;
    switch (dialog) {
    case 0: {
        auto* d = new GuidedFindDialog(model);
        expected = d->command1Edit;
        shown.reset(d);
        break;
    }
    case 1: {
        auto* d = new ComplexFindDialog(model);
        expected = d->commandBox;
        shown.reset(d);
        break;
    }
    case 2: {
        auto* d = new ReplaceDialog(model);
        expected = d->commandEdit;
        shown.reset(d);
        break;
    }
    case 3: {
        auto* d = new EnterFieldDialog(model);
        expected = d->textEdit;
        shown.reset(d);
        break;
    }
    case 4: {
        auto* d = new MoveFieldDialog(model);
        expected = d->fieldABox;
        shown.reset(d);
        break;
    }
    }
    QVERIFY(expected != nullptr);
    shown->show();
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    QVERIFY2(
        focused == expected || expected->isAncestorOf(focused), qPrintable(focused->objectName()));
    if (!typed)
        return;
    QTest::keyClicks(focused, QStringLiteral("smith"));
    auto* box = qobject_cast<QComboBox*>(expected);
    const QString text
        = box != nullptr ? box->currentText() : static_cast<QLineEdit*>(expected)->text();
    QCOMPARE(text, QStringLiteral("smith"));
}

VORN_TEST_MAIN(tst_DialogFocus)
#include "tst_dialogfocus.moc"
