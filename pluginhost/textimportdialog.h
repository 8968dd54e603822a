#ifndef TEXTIMPORTDIALOG_H
#define TEXTIMPORTDIALOG_H

#include "dataitems.h"
#include "importrun.h"
#include "importsource.h"
#include "plugin.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class DataModel;
class ImportSource;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class QVBoxLayout;

class Ui_TextImportDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* importFileNameEdit = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* readNumberEdit = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* writtenNumberEdit = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* checkMethodEdit = nullptr;
    QLabel* codeLabel = nullptr;
    QLineEdit* characterCodeEdit = nullptr;
    QLabel* indexFullLabel = nullptr; // shown once the index is full
    QTextEdit* recordEdit = nullptr;
    QLabel* verifyLabel = nullptr;
    QTextEdit* verifyEdit = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* abortButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class TextImportDialog : public Ui_TextImportDialog
{
};
} // namespace Ui

// Carries out one import: shows every record the source delivers, has the run look for
// a similar record and write it, and lets the user confirm, skip or abort.
class TextImportDialog : public QDialog, public Ui::TextImportDialog
{
    Q_OBJECT

public:
    // Kinds of input.
    enum { PluginFile = 0, TransferText = 1, TaggedText = 2, DirectDownload = 3 };
    // prepareTextImport answers this for a kind that has no source.
    enum { KindNotAvailable = -3 };

    TextImportDialog(DataModel* dataModel, QString& importFile, tagPlugin* plugin, int sourceKind,
        bool keepQuery, QWidget* parent);
    ~TextImportDialog() override;

    // 1 the first record is shown (run the dialog), 2 the input holds no record, -1 the
    // source did not start, KindNotAvailable for a kind without a source.
    int prepareTextImport(QString& dataFile, QString& settingsFolder, int readMethod, int interval,
        int codecIndex, int duplicateHandling);
    int finalResult() const;

    const ImportRun& run() const { return *importRun; }
    // Why a plug-in source did not start: see PluginImport::Failure; 0 otherwise.
    int sourceFailure() const;
    QString sourceFailureDetail() const;
    // The first byte of the file that is no character of its code (Undecodable).
    ImportSource::Undecoded sourceUndecoded() const;
    // What the look through the input file found (why it was refused, a cut end).
    LineReader::CodeCheck sourceCodeCheck() const;
    QTimer* timer() const { return tickTimer; }
    bool similarRecordShown() const { return similarShown; }

    // The direct download's query, kept for the process.
    static QString& queryString();

    // Runs the dialog modally, or through the handler a test sets (null: the real loop).
    int execute();
    using RunHandler = std::function<int(TextImportDialog&)>;
    static void setRunHandler(RunHandler handler);

public slots:
    void loop();
    void nextRecord();
    bool takeRecord();
    void rejectData();
    void abortImport();

protected:
    void reject() override;

private:
    bool verify();
    void acceptData();
    void showImport(const tagDataItems* record, QTextEdit* view);
    void showCounts();
    // True while a run at interval 0 drew less than its display period ago.
    bool paintDeferred() const;
    // Shows the record whose drawing was deferred, if any.
    void showUnshown();
    void expand(const tagDataItems* similarRecord, int logicalNumber);
    void shrink();
    void finish(bool accepted);

    DataModel* dataModel;
    QString importFile;
    int sourceKind;
    std::unique_ptr<ImportSource> source;
    std::unique_ptr<ImportRun> importRun;
    QTimer* tickTimer;
    int interval = 0;
    bool ticking = false;
    bool similarShown = false;
    bool finished = false;
    QElapsedTimer lastPaint;
    tagDataItems unshownRecord; // the shown items of the latest record not yet drawn
    bool unshown = false;
};

#endif
