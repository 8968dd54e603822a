/*
 * Keeps the three font families and the point size for the process, reads them from the settings
 * when first asked, and lets a dialog replace them. An empty family means not loaded, while the
 * size has a flag of its own. Opening the dialog reads all four values again. Each font box drives
 * one shared sample, both when its font changes and when it gains focus. OK stores the choices in
 * memory first and then writes them to the settings.
 */
#include "richtextfontdialog.h"

#include "helpbrowser.h"
#include "settings.h"
#include "standin.h"

#include <QEvent>

namespace {

QString alphabetFamily;
QString nonAlphabetFamily;
QString greekFamily;
int fontPoint = 12;
// 12 may also be a stored size, so the number alone cannot show whether it was loaded.
bool fontPointLoaded = false;

const QString richTextGroup = QStringLiteral("richText");

QString defaultLatinFamily()
{
    return QStringLiteral("Times New Roman");
}

QString defaultJapaneseFamily()
{
    return QStringLiteral("\uFF2D\uFF33 \uFF30\u660E\u671D");
}

// A stored empty family reads as the default, so it is not read again at every call.
QString loadFamily(QString& held, const char* key, const QString& defaultFamily)
{
    // held refers to one of the variables above, so filling it here spares later calls from
    // opening the settings.
    if (held.isEmpty()) {
        Settings s;
        held = s.read(richTextGroup, QLatin1String(key), defaultFamily).toString();
        if (held.isEmpty())
            held = defaultFamily;
    }
    return held;
}

// A size that does not convert (0) or is not positive is written at 12 points.
int usableSize(int size)
{
    return size > 0 ? size : 12;
}

} // namespace

QString RichTextFontDialog::alphabetFont()
{
    return loadFamily(alphabetFamily, "alphabetFont", defaultLatinFamily());
}

QString RichTextFontDialog::nonAlphabetFont()
{
    return loadFamily(nonAlphabetFamily, "nonAlphabetFont", defaultJapaneseFamily());
}

QString RichTextFontDialog::greekFont()
{
    return loadFamily(greekFamily, "greekFont", defaultLatinFamily());
}

int RichTextFontDialog::fontSize()
{
    if (!fontPointLoaded) {
        Settings s;
        fontPoint = s.read(richTextGroup, QStringLiteral("fontPoint"), 12).toInt();
        fontPointLoaded = true;
    }
    fontPoint = usableSize(fontPoint);
    return fontPoint;
}

void RichTextFontDialog::resetFonts()
{
    // Empty is the mark that makes loadFamily read the settings again.
    alphabetFamily.clear();
    nonAlphabetFamily.clear();
    greekFamily.clear();
    fontPoint = 12;
    fontPointLoaded = false;
}

RichTextFontDialog::RichTextFontDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QAbstractButton::clicked, this, &RichTextFontDialog::setNewFonts);
    // Cancel has nothing to put back: the choices stay in the widgets until setNewFonts runs.
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &RichTextFontDialog::help);
    connect(alphabetBox, &QFontComboBox::currentFontChanged, this,
        &RichTextFontDialog::setAlphabetFont);
    connect(nonAlphabetBox, &QFontComboBox::currentFontChanged, this,
        &RichTextFontDialog::setNonAlphabetFont);
    connect(greekBox, &QFontComboBox::currentFontChanged, this, &RichTextFontDialog::setGreekFont);

    // The dialog shows what the file holds now: another program may have changed it.
    alphabetFamily.clear();
    // With the held families emptied, the three calls below go to the settings instead of
    // answering from memory.
    nonAlphabetFamily.clear();
    greekFamily.clear();
    const QString latin = alphabetFont();
    const QString japanese = nonAlphabetFont();
    const QString greek = greekFont();

    Settings s;
    // Read directly because fontSize() would return the held size if one was loaded earlier. A
    // stored 0 or -3 becomes 12.
    fontPoint = usableSize(s.read(richTextGroup, QStringLiteral("fontPoint"), 12).toInt());
    fontPointLoaded = true;
    fontPointBox->setValue(fontSize());

    // The lists are narrowed before the families are shown, as narrowing them afterwards could
    // move the selection.
    alphabetBox->setFontFilters(QFontComboBox::ProportionalFonts);
    nonAlphabetBox->setFontFilters(QFontComboBox::ProportionalFonts);
    greekBox->setFontFilters(QFontComboBox::ProportionalFonts);
    alphabetBox->setWritingSystem(QFontDatabase::Latin);
    nonAlphabetBox->setWritingSystem(QFontDatabase::Japanese);
    greekBox->setWritingSystem(QFontDatabase::Greek);
    // A family this machine lacks is shown through its stand-in and kept.
    StandIn::showFont(alphabetBox, latin);
    StandIn::showFont(nonAlphabetBox, japanese);
    StandIn::showFont(greekBox, greek);

    // Moving to another box without changing its font sends no currentFontChanged, so focus has to
    // be watched to switch the sample.
    alphabetBox->installEventFilter(this);
    nonAlphabetBox->installEventFilter(this);
    greekBox->installEventFilter(this);
    // Filling the boxes can already have run the sample slots connected above; this settles the
    // sample on Latin.
    showSample(StandIn::shownFont(alphabetBox, 0), 0);
}

void RichTextFontDialog::showSample(const QFont& font, int kind)
{
    QFont sampleFont(font);
    // The sample is always drawn at 32 points, whatever size is chosen for the output.
    sampleFont.setPointSize(32);
    sampleEdit->setFont(sampleFont);
    QString text;
    if (kind == 0)
        text = QStringLiteral("AaBb\u00C0\u00E1Zz");
    else if (kind == 1)
        text = QStringLiteral("\u6587\u5B57\u306E\u30B5\u30F3\u30D7\u30EB");
    else
        text = QStringLiteral("\u03B1\u03B2\u03B3\u03B4\u03A7\u03A8\u03A9");
    sampleEdit->setAlignment(Qt::AlignCenter);
    sampleEdit->setPlainText(text);
    // Alignment belongs to the paragraphs, and setPlainText has just replaced them, so it is set
    // on the new text.
    sampleEdit->setAlignment(Qt::AlignCenter);
}

bool RichTextFontDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == alphabetBox)
            showSample(StandIn::shownFont(alphabetBox, 0), 0);
        else if (watched == nonAlphabetBox)
            showSample(StandIn::shownFont(nonAlphabetBox, 0), 1);
        else if (watched == greekBox)
            showSample(StandIn::shownFont(greekBox, 0), 2);
    }
    // The event is only observed: it goes on to the base class, so the box still receives its
    // focus.
    return QDialog::eventFilter(watched, event);
}

void RichTextFontDialog::setAlphabetFont(const QFont&)
{
    // The font sent with the signal is ignored; asking StandIn, as eventFilter does, gives the
    // same sample on a change and on focus.
    showSample(StandIn::shownFont(alphabetBox, 0), 0);
}

void RichTextFontDialog::setNonAlphabetFont(const QFont&)
{
    showSample(StandIn::shownFont(nonAlphabetBox, 0), 1);
}

void RichTextFontDialog::setGreekFont(const QFont&)
{
    showSample(StandIn::shownFont(greekBox, 0), 2);
}

void RichTextFontDialog::setNewFonts()
{
    alphabetFamily = StandIn::family(alphabetBox);
    nonAlphabetFamily = StandIn::family(nonAlphabetBox);
    greekFamily = StandIn::family(greekBox);
    fontPoint = fontPointBox->value();
    // Without the flag, the next fontSize() could read the settings over the size just chosen.
    fontPointLoaded = true;
    Settings s;
    // Written through the getters, so a family that came back empty is replaced by the stored one,
    // or by the default, before it is saved.
    s.write(richTextGroup, QStringLiteral("alphabetFont"), alphabetFont());
    s.write(richTextGroup, QStringLiteral("nonAlphabetFont"), nonAlphabetFont());
    s.write(richTextGroup, QStringLiteral("greekFont"), greekFont());
    s.write(richTextGroup, QStringLiteral("fontPoint"), fontPoint);
    accept();
}

void RichTextFontDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("richtextfontdialog.htm"));
}
