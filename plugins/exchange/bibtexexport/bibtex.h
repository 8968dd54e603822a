#ifndef BIBTEX_H
#define BIBTEX_H

#include "plugininterfaces.h"
#include "pluginobject.h"

#include <QStringList>
#include <QVector>

// The BibTeX export plug-in: one record becomes one entry of a BibTeX database.
class BibTeX : public PluginObject, public ExportInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VORN_PLUGIN_IID FILE "vornplugin.json")
    Q_INTERFACES(ExportInterface)

public:
    explicit BibTeX(QObject* parent = nullptr);

    int pluginInformation(QString& name, QString& function, int qtVersion) override;
    QString pluginSetting(QString& dataFile, QString& settingsFolder) override;
    int pluginOption(bool showDialog, int optionBits, QWidget* parent) override;
    QString exportText(tagDataItems* record) override;

    // A run of item text: tag -1 is plain text, 0-10 an item-text tag, 11 a tab.
    struct tagTextTable {
        int tag;
        QString text;
    };

    void exportSetup();
    static int findTag(const QString& text);
    QVector<tagTextTable> splitString(const QString& text, int mode, bool punctuate) const;
    static QString setName(const QString& name, bool alphabetical, int bits);
    static QString setFirstName(const QStringList& pieces, bool punctuate);
    static QString setPunctuation(const QString& text, bool punctuate);
    static QString setAuthorPunctuation(const QString& text, bool punctuate);
    // Whether a word is initials: capitals with "." and "-" only ("JA", "J.-P.").
    static bool isInitials(const QString& word);
    // How many of a name's words, written without a comma, form its family name: those
    // before the initials ("de Hoon MJ"), else the first with the particles before it.
    static int familyLength(const QStringList& words);
    // The family name of a name as stored ("Di Stefano A", "van der Berg, Anna").
    static QString familyOf(const QString& name);
    // The first bracketed part of a source that holds a DOI, without "doi:" or a resolver
    // address, and where its brackets stand; empty when there is none.
    static QString doiOf(const QString& source, int* open = nullptr, int* close = nullptr);

private:
    QString value(const QString& text, int mode, bool punctuate, bool keepCapitals = false) const;
    // One person's name as BibTeX reads it, with its suffix ("Jr") if it has one.
    QString personName(const QString& part, QString suffix, bool alphabetical) const;
    QString names(const QString& list, const QString& separator, bool alphabetical, bool local,
        const QString& authors) const;

    int optionBits = 0;
    QStringList itemTagList;
    QString groupLetters;
};

#endif
