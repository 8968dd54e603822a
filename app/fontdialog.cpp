#include "fontdialog.h"

#include "dialogbuttons.h"
#include "helpbrowser.h"
#include "settings.h"

#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

QFont FontDialog::storedFont;

FontDialog::FontDialog(const QFont& current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Display font"));

    fontBox = new QFontComboBox(this);
    fontBox->setFontFilters(QFontComboBox::ProportionalFonts);
    fontBox->setWritingSystem(QFontDatabase::Latin);
    fontBox->setCurrentFont(current);

    sizeBox = new QSpinBox(this);
    sizeBox->setRange(8, 16);
    sizeBox->setSuffix(tr(" points"));
    sizeBox->setValue(current.pointSize() > 0 ? current.pointSize() : 12);

    sample = new QLabel(tr("AaBbYyZz 0123 Smith J, Brown K (2001)"), this);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setMinimumHeight(48);
    sample->setAlignment(Qt::AlignCenter);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setDefault(true);
    cancelButton = new QPushButton(tr("Cancel"), this);
    helpButton = new QPushButton(tr("&Help"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("&Font:"), fontBox);
    form->addRow(tr("&Size:"), sizeBox);
    auto* buttons = helpCancelOkRow(helpButton, cancelButton, okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sample);
    layout->addLayout(buttons);

    connect(fontBox, &QFontComboBox::currentFontChanged, this, &FontDialog::updateSample);
    connect(sizeBox, qOverload<int>(&QSpinBox::valueChanged), this, &FontDialog::updateSample);
    connect(okButton, &QPushButton::clicked, this, &FontDialog::setNewFont);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &FontDialog::help);
    updateSample();
}

QFont FontDialog::displayFont()
{
    return storedFont;
}

QFont FontDialog::chosenFont() const
{
    return QFont(fontBox->currentFont().family(), sizeBox->value());
}

void FontDialog::setNewFont()
{
    storedFont = chosenFont();
    {
        Settings settings;
        settings.write(QStringLiteral("display"), QStringLiteral("commonFont"), storedFont);
    }
    accept();
}

void FontDialog::updateSample()
{
    sample->setFont(chosenFont());
}

void FontDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("fontdialog.htm"));
}
