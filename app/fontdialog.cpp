/*
 * Runs the display font dialog: the constructor fills the form from the font passed in, each edit
 * of the family redraws the sample, and OK puts the choice in the shared static font and in the
 * settings. Family names pass through StandIn both when shown and when read back.
 */
#include "fontdialog.h"

#include "helpbrowser.h"
#include "settings.h"
#include "standin.h"

QFont FontDialog::defFont;

FontDialog::FontDialog(const QFont& current, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &FontDialog::setNewFont);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &FontDialog::help);
    connect(fontNameBox, &QComboBox::editTextChanged, this, &FontDialog::showSample);
    fontNameBox->setFontFilters(QFontComboBox::ProportionalFonts);
    fontNameBox->setWritingSystem(QFontDatabase::Latin);
    fontSizeBox->setRange(8, 16);
    StandIn::showFont(fontNameBox, current.family());
    // A font sized in pixels reports a point size of -1, so the box then starts at 12.
    fontSizeBox->setValue(current.pointSize() > 0 ? current.pointSize() : 12);
    // Called by hand, since editTextChanged is not emitted when the family shown is already the
    // current one.
    showSample(fontNameBox->currentText());
}

QFont FontDialog::displayFont()
{
    return defFont;
}

void FontDialog::showSample(const QString& family)
{
    QFont font(StandIn::shownFamily(fontNameBox, family));
    font.setPointSize(32);
    sampleEdit->setFont(font);
    sampleEdit->setPlainText(
        QStringLiteral("AaBb") + QChar(0x00c0) + QChar(0x00e1) + QStringLiteral("Zz"));
    sampleEdit->setAlignment(Qt::AlignCenter);
}

void FontDialog::setNewFont()
{
    // A family this machine lacks stays the user's unless another was picked.
    QFont font(StandIn::family(fontNameBox));
    font.setPointSize(fontSizeBox->value());
    defFont = font;
    {
        Settings settings;
        settings.write(QStringLiteral("display"), QStringLiteral("commonFont"), defFont);
    }
    accept();
}

void FontDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("fontdialog.htm"));
}
