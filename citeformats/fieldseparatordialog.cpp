#include "fieldseparatordialog.h"

#include "helpbrowser.h"
#include "messages.h"
#include "names.h"
#include "settings.h"

FieldSeparatorDialog::FieldSeparatorDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // As the file holds them now: another program may have changed them.
    takeStored();
    authorSeparatorEdit->setText(authorSeparator);
    titleSeparatorEdit->setText(titleSeparator);
    sourceSeparatorEdit->setText(sourceSeparator);
    anySeparatorEdit->setText(anySeparator);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QAbstractButton::clicked, this, &FieldSeparatorDialog::setFieldSeparator);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &FieldSeparatorDialog::help);
}

QString FieldSeparatorDialog::separator(int kind) const
{
    switch (kind) {
    case AuthorSeparatorKind:
        return authorSeparator;
    case TitleSeparatorKind:
        return titleSeparator;
    case SourceSeparatorKind:
        return sourceSeparator;
    default:
        return anySeparator;
    }
}

void FieldSeparatorDialog::setFieldSeparator()
{
    const QList<QPair<QLineEdit*, QString>> edits { { authorSeparatorEdit, tr("Author separator") },
        { titleSeparatorEdit, tr("Title separator") },
        { sourceSeparatorEdit, tr("Source separator") },
        { anySeparatorEdit, tr("Separator for any fields") } };
    // An empty separator matches at the start of every field and would split every
    // item there, so it is refused before anything is put in force.
    for (const auto& edit : edits) {
        if (edit.first->text().isEmpty()) {
            Messages::warning(this, windowTitle(),
                tr("The field \"%1\" is empty: type a separator.").arg(edit.second));
            edit.first->setFocus();
            return;
        }
    }
    authorSeparator = authorSeparatorEdit->text();
    titleSeparator = titleSeparatorEdit->text();
    sourceSeparator = sourceSeparatorEdit->text();
    anySeparator = anySeparatorEdit->text();
    // The four are one key, laid on the file place by place: a separator another program
    // changed and this user did not stays.
    {
        Settings s;
        s.write(QStringLiteral("setting"), QStringLiteral("fieldSeparator"),
            QStringList { authorSeparator, titleSeparator, sourceSeparator, anySeparator });
    }
    takeStored();
    accept();
}

void FieldSeparatorDialog::takeStored()
{
    const QStringList current { fieldSeparator(AuthorSeparatorKind),
        fieldSeparator(TitleSeparatorKind), fieldSeparator(SourceSeparatorKind),
        fieldSeparator(AnySeparatorKind) };
    QStringList stored = Settings()
                             .read(QStringLiteral("setting"), QStringLiteral("fieldSeparator"),
                                 current)
                             .toStringList();
    // A short or emptied list keeps the separators in force where it has none.
    for (int i = 0; i < current.size(); ++i) {
        if (i >= stored.size())
            stored << current.at(i);
        else if (stored.at(i).isEmpty())
            stored[i] = current.at(i);
    }
    setFieldSeparators(stored);
    authorSeparator = fieldSeparator(AuthorSeparatorKind);
    titleSeparator = fieldSeparator(TitleSeparatorKind);
    sourceSeparator = fieldSeparator(SourceSeparatorKind);
    anySeparator = fieldSeparator(AnySeparatorKind);
}

void FieldSeparatorDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("fieldseparatordialog.htm"));
}
