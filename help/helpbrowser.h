#ifndef HELPBROWSER_H
#define HELPBROWSER_H

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QMenu;
class QMoveEvent;
class QPushButton;
class QResizeEvent;
class QTextBrowser;
class QUrl;

// The single help window of the process. Every Help button calls showPage with the
// name of its page; the first call opens the window, later calls only change the page.
// The window keeps its position, size and font size in the settings ("help" group).
// It shows only regular .htm and .html files inside the folder it is showing; web and mail
// links go to the desktop, every other link is refused with a short note.
class HelpBrowser : public QWidget
{
    Q_OBJECT
public:
    HelpBrowser(const QString& folder, const QString& page, QWidget* parent = nullptr);
    ~HelpBrowser() override;

    // A page of the program's help folder, <bundle>/Resources/doc.
    static void showPage(const QString& page);
    // A page of another folder (a plug-in's help).
    static void showPluginPage(const QString& folder, const QString& page);

    // The open help window, or null.
    static HelpBrowser* window();
    // The program's help folder; empty when the executable's folder has no parent.
    static QString helpFolder();

    QTextBrowser* textBrowser() const { return textBrowser_; }
    // The note under the page that says a link was refused; hidden while there is none.
    QLabel* refusalNote() const { return refusal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void openPage(const QUrl& url);
    void updateWindowTitle();
    void maximumFont();
    void largeFont();
    void mediumFont();
    void smallFont();
    void minimumFont();

private:
    static void openWindow(const QString& folder, const QString& page);
    void applyFont();
    bool isShownHere(const QUrl& url) const;
    void refuse(const QUrl& url);
    void setFontSize(int size);

    QTextBrowser* textBrowser_;
    QLabel* refusal;
    QMenu* fontMenu;
    QPushButton* homeButton;
    QPushButton* backButton;
    QPushButton* forwardButton;
    QPushButton* fontButton;
    QPushButton* closeButton;

    static HelpBrowser* browser;
    static int fontSize;
    static QPoint position;
    static QSize windowSize;
};

#endif
