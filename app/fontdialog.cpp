#include "fontdialog.h"

#include "helpbrowser.h"
#include "settings.h"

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
    fontNameBox->setCurrentFont(QFont(current.family()));
    fontSizeBox->setValue(current.pointSize() > 0 ? current.pointSize() : 12);
    showSample(current.family());
}

QFont FontDialog::displayFont()
{
    return defFont;
}

void FontDialog::showSample(const QString& family)
{
    QFont font(family);
    font.setPointSize(32);
    sampleEdit->setFont(font);
    sampleEdit->setPlainText(
        QStringLiteral("AaBb") + QChar(0x00c0) + QChar(0x00e1) + QStringLiteral("Zz"));
    sampleEdit->setAlignment(Qt::AlignCenter);
}

void FontDialog::setNewFont()
{
    QFont font = fontNameBox->currentFont();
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
