#ifndef PLUGININTERFACES_H
#define PLUGININTERFACES_H

// The contract between the program and its plug-in libraries. Host and plug-ins are
// built against this one file, so every operation sits at the same place in both:
// never add, remove or move an operation on one side alone.

#include "dataitems.h"

#include <QString>
#include <QtPlugin>

class QWidget;

// The one identifier of every interface, in the host and in every plug-in.
#define VORN_PLUGIN_IID "org.vorn.Vorn/4.0"

// The version number the host passes to pluginInformation; a fixed constant, not the
// toolkit's version, so that plug-ins built with another toolkit release still answer.
constexpr int PluginVersion = 0x40703;

// Dynamic property the host sets (true) on an import plug-in's object just before it
// feeds the final empty line of an input.
constexpr const char* EndOfInputProperty = "endOfInput";

// Dynamic property an import plug-in sets on its object when the end of the input left out a
// record it was collecting (a record that lacks the line that ends it): a short reason, as
// "it lacks its \"ER\" line". The host clears it before a run and tells it when the run ends.
constexpr const char* RecordLeftOutProperty = "recordLeftOut";

// Dynamic property an import plug-in sets (true) on its object when its importText needs
// nothing of the GUI thread (its messages go through the plug-in's message seam): once it
// has answered the first record of a file, the host may feed it the rest from a reading
// thread, one call at a time, while the records already read are stored.
constexpr const char* ReadsOffGuiThreadProperty = "readsOffGuiThread";

// Dynamic property an edit plug-in sets on its object in each edit call: a short reason
// when it gave the item back unchanged because it could not rewrite it without losing or
// inventing text, empty otherwise. The host lists such records when the run ends.
constexpr const char* EditKeptProperty = "editKept";

// Dynamic property an edit plug-in that places files sets on its object in each edit call:
// one line per file it found but could not place ("<file>: <reason>"), as a string list;
// whatever text the call returned, the host lists them when the run ends.
constexpr const char* EditNotPlacedProperty = "editNotPlaced";

// Dynamic property the host sets (true) on an edit plug-in's object before a run when,
// after every edit call that set EditWaitsProperty, it stores the record at once and then
// calls the plug-in's method EditWrittenMethod. A plug-in that moves files then removes an
// original only in that call, once the record no longer names it is on the disk; without
// the property it does so before edit returns.
constexpr const char* EditTellsWrittenProperty = "editTellsWritten";

// Dynamic property an edit plug-in sets (true) in an edit call whose result waits for the
// record's store: files copied whose originals go only once the new text is on the disk.
constexpr const char* EditWaitsProperty = "editWaits";

// Dynamic property the host sets on an edit plug-in's object before a run of the Memo item
// (item 10): the "Link:" lines of every live record of the set, one entry per line, as
// "<record ID>\t<record number>\t<line>". A record whose Memo cannot be read is one entry
// with an empty line. A plug-in that moves linked files keeps a file that another record
// still names; without the property it cannot know who else names one.
constexpr const char* EditSetLinksProperty = "editSetLinks";

// Dynamic property the host sets beside EditSetLinksProperty: the "Link:" lines of the
// other data files in the data file's folder (a place every set there searches), one
// entry per line, as "<data file name>\t<line>"; a data file that cannot be read is one
// entry with an empty line. A file there that another set names is kept.
constexpr const char* EditFolderLinksProperty = "editFolderLinks";

// The edit plug-in's invokable "QStringList recordWritten(int outcome)", called after the
// store of a record whose edit call waits: outcome 1 when the new text is on the disk, 0
// when the record is as it was (not written, or taken back), -1 when that is not known. It
// finishes or takes back what the edit call began and answers, one line per file, what
// the user must be told of where the files are.
constexpr const char* EditWrittenMethod = "recordWritten";

// Dynamic property an export plug-in sets on its object in each exportText call: a short
// note when it changed the record's text so that the output can be read (as "control
// characters were written as blanks"), empty otherwise. The host lists such records when
// the run ends.
constexpr const char* ExportChangedProperty = "exportChanged";

class PluginInterface
{
public:
    virtual ~PluginInterface() { }
    virtual int pluginInformation(QString& name, QString& function, int qtVersion) = 0;
    virtual QString pluginSetting(QString& dataFile, QString& settingsFolder) = 0;
    virtual int pluginOption(bool showDialog, int optionBits, QWidget* parent) = 0;
};

class ImportInterface : public PluginInterface
{
public:
    ~ImportInterface() override { }
    virtual int importText(QString& line, tagDataItems* record) = 0;
};

class ExportInterface : public PluginInterface
{
public:
    ~ExportInterface() override { }
    virtual QString exportText(tagDataItems* record) = 0;
};

class EditInterface : public PluginInterface
{
public:
    ~EditInterface() override { }
    virtual QString edit(tagDataItems* record) = 0;
};

class AddinInterface : public PluginInterface
{
public:
    ~AddinInterface() override { }
    virtual void setProxy(QString host, int port, QString user, QString password) = 0;
    virtual int start(tagDataItems* record, bool useUID, QWidget* parent) = 0;
    virtual QString reply(QWidget* parent) = 0;
};

class DownloadInterface : public PluginInterface
{
public:
    ~DownloadInterface() override { }
    virtual void setProxy(QString host, int port, QString user, QString password) = 0;
    virtual int start(QString& query, QWidget* parent) = 0;
    virtual QString reply(QWidget* parent) = 0;
};

Q_DECLARE_INTERFACE(PluginInterface, VORN_PLUGIN_IID)
Q_DECLARE_INTERFACE(ImportInterface, VORN_PLUGIN_IID)
Q_DECLARE_INTERFACE(ExportInterface, VORN_PLUGIN_IID)
Q_DECLARE_INTERFACE(EditInterface, VORN_PLUGIN_IID)
Q_DECLARE_INTERFACE(AddinInterface, VORN_PLUGIN_IID)
Q_DECLARE_INTERFACE(DownloadInterface, VORN_PLUGIN_IID)

#endif
