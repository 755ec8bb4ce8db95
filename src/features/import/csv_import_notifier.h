// The bill import and export page ("/import/csv?tab=", "/export/csv",
// "/import/batches"; QML `CsvImportNotifier`): the tab shown and the import
// tab. A picked file (CSV, XLSX, XLS or a ZIP bundle) is previewed against
// the effective book (the chosen book when it exists, else the current
// book, else the first); the preview card shows the recognised layout, the
// counts, the duplicate hint, the unmatched accounts, the book choice, the
// two switches and the failed rows (a list model), and the confirmation
// writes the preview's valid rows as one batch. The automatic accounts
// switch previews the file again with the new value; a new file turns it
// off and sets the book-column switch to whether the file has that column.
//
// The preview names the currencies its rows need that have no rate (live:
// the rates are followed, so a rate added on the currency screen, opened
// from the card, lets the same preview be confirmed on return); the
// confirmation is disabled and says why until they have one.
//
// One operation runs at a time (busy: previewing or committing). A preview
// refusal clears the preview and shows in the error card; a commit refusal
// keeps the preview and shows in the preview's own error card until the
// next attempt or preview; a template save failure is a brief message; a
// cancelled file panel shows nothing. The commit id is made from the
// preview's file, layout, counts, the target book, both switches and the
// preview's own random key: a retry of one preview replays the first
// result, a new preview (a new pick, a re-run, another choice) is a new
// batch. A success clears the preview and shows a banner with the batch to
// open, until it is dismissed.
#pragma once

#include "data/files/file_access.h"
#include "data/import/csv_excel_service.h"
#include "domain/import/import_codes.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/import/import_rows_model.h"
#include "platform/dialog_file_chooser.h"
#include "ui/kit/option_value.h"
#include "ui/kit/qml_codes.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zm::imports {

// The enum's own namespace for QML (`ImportScreenCodes`): properties typed
// with it keep their type in the module's type description.
namespace importscreencodes_qml {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zm::imports::importscreencodes)
QML_NAMED_ELEMENT(ImportScreenCodes)
} // namespace importscreencodes_qml

// The tabs for QML: `vm.tab === ImportTabs.batches`.
class ImportTabs : public QObject {
    Q_OBJECT
    ZM_QML_CODES(ImportTabs)
    ZM_QML_CODE(importFile, ImportTab::importFile)
    ZM_QML_CODE(exportFile, ImportTab::exportFile)
    ZM_QML_CODE(batches, ImportTab::batches)
};

// The tab a route location opens: "/export/csv" the export, "/import/batches"
// the batches, else the "tab" text read as an integer and clamped (not a
// number: the import).
ImportTab importTabOfRoute(const QString& path, const QString& tabText);

// The preview card.
class ImportPreviewState {
    Q_GADGET
    QML_VALUE_TYPE(importPreviewState)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    // "解析预览：模板 v3", "文件：a.csv"
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString fileLine MEMBER fileLine CONSTANT)
    Q_PROPERTY(int validCount MEMBER validCount CONSTANT)
    Q_PROPERTY(int failedCount MEMBER failedCount CONSTANT)
    Q_PROPERTY(int blankCount MEMBER blankCount CONSTANT)
    // Empty when not shown.
    Q_PROPERTY(QString duplicateHint MEMBER duplicateHint CONSTANT)
    Q_PROPERTY(QString unmatchedText MEMBER unmatchedText CONSTANT)
    // "N 行备注超过 200 字…"; empty when none was cut.
    Q_PROPERTY(QString cutRemarksHint MEMBER cutRemarksHint CONSTANT)
    // The currencies the rows need that have no rate ("USD、JPY") and the
    // card's text about them; empty when every rate is there.
    Q_PROPERTY(QString missingRates MEMBER missingRates CONSTANT)
    Q_PROPERTY(QString missingRatesText MEMBER missingRatesText CONSTANT)
    // Why the last commit of this preview was refused; empty otherwise.
    Q_PROPERTY(QString commitError MEMBER commitError CONSTANT)
    // The book choice shows only with books and an effective book.
    Q_PROPERTY(bool showBookChoice MEMBER showBookChoice CONSTANT)
    Q_PROPERTY(int bookId MEMBER bookId CONSTANT)
    Q_PROPERTY(QString bookLabel MEMBER bookLabel CONSTANT)
    Q_PROPERTY(bool hasBookColumn MEMBER hasBookColumn CONSTANT)
    Q_PROPERTY(bool restoreFileBooks MEMBER restoreFileBooks CONSTANT)
    Q_PROPERTY(bool autoCreateAccounts MEMBER autoCreateAccounts CONSTANT)
    // "失败行明细（共 N 条）"
    Q_PROPERTY(QString failedHeading MEMBER failedHeading CONSTANT)
    Q_PROPERTY(QString confirmLabel MEMBER confirmLabel CONSTANT)
    Q_PROPERTY(bool canConfirm MEMBER canConfirm CONSTANT)

public:
    bool shown = false;
    QString title;
    QString fileLine;
    int validCount = 0;
    int failedCount = 0;
    int blankCount = 0;
    QString duplicateHint;
    QString unmatchedText;
    QString cutRemarksHint;
    QString missingRates;
    QString missingRatesText;
    QString commitError;
    bool showBookChoice = false;
    int bookId = -1;
    QString bookLabel;
    bool hasBookColumn = false;
    bool restoreFileBooks = true;
    bool autoCreateAccounts = false;
    QString failedHeading;
    QString confirmLabel;
    bool canConfirm = false;
    friend bool operator==(const ImportPreviewState&, const ImportPreviewState&) = default;
};

class CsvImportNotifier : public zm::fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::imports::importscreencodes::ImportTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY busyChanged)
    Q_PROPERTY(bool committing READ committing NOTIFY busyChanged)
    Q_PROPERTY(QList<zm::ui::OptionValue> books READ books NOTIFY previewChanged)
    Q_PROPERTY(zm::imports::ImportPreviewState preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(zm::imports::ImportRowsModel* failedRows READ failedRows CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    // The last import's banner and its batch (0: none).
    Q_PROPERTY(QString successMessage READ successMessage NOTIFY successChanged)
    Q_PROPERTY(int successBatchId READ successBatchId NOTIFY successChanged)
    Q_PROPERTY(zm::DialogFileChooser* fileDialogs READ fileDialogs CONSTANT)

public:
    explicit CsvImportNotifier(QObject* parent = nullptr);
    ~CsvImportNotifier() override;

    ImportTab tab() const { return m_tab; }
    // A code outside the three tabs is clamped to the nearest.
    void setTab(ImportTab tab);
    bool busy() const { return m_action.busy(); }
    bool previewing() const { return m_action.busy() && !m_committing; }
    bool committing() const { return m_action.busy() && m_committing; }
    QList<ui::OptionValue> books() const { return m_bookOptions; }
    ImportPreviewState preview() const { return m_state; }
    ImportRowsModel* failedRows() const { return m_failedRows; }
    QString errorMessage() const { return m_error; }
    QString successMessage() const { return m_success; }
    int successBatchId() const { return int(m_successBatch); }
    DialogFileChooser* fileDialogs() const { return m_dialogs.get(); }
    // Replaces the file access over the page's dialogs (tests).
    void setFileAccess(std::shared_ptr<files::FileAccess> files);
    // The preview shown (tests).
    const std::optional<CsvImportPreview>& currentPreview() const { return m_preview; }

    // The route's path and "tab" text (before the first frame).
    Q_INVOKABLE void openWith(const QString& path, const QString& tab);
    // Picks a file and previews it; ignored while busy.
    Q_INVOKABLE void pickFile();
    // Saves the template as "template3.csv"; ignored while busy.
    Q_INVOKABLE void downloadTemplate();
    // Previews the selected file again with the switch's new value.
    Q_INVOKABLE void setAutoCreateAccounts(bool on);
    Q_INVOKABLE void setRestoreFileBooks(bool on);
    // Only changes the target; the preview is not computed again.
    Q_INVOKABLE void chooseBook(int bookId);
    // Writes the preview's valid rows into the effective book.
    Q_INVOKABLE void confirmImport();
    Q_INVOKABLE void dismissSuccess();

signals:
    void tabChanged();
    void busyChanged();
    void previewChanged();
    void errorChanged();
    void successChanged();
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    std::optional<qint64> effectiveBook() const;
    void rebuild();
    void setError(const QString& text);
    QCoro::Task<> previewFile(files::SelectedBytes file, std::optional<bool> autoCreate);
    QCoro::Task<> pickAndPreview();
    QCoro::Task<> commit(qint64 targetBook);

    ImportTab m_tab = ImportTab::importFile;
    std::vector<db::AccountBook> m_books;
    QList<ui::OptionValue> m_bookOptions;
    std::optional<files::SelectedBytes> m_file;
    std::optional<CsvImportPreview> m_preview;
    QString m_previewKey; // a fresh UUID per successful preview
    std::optional<qint64> m_chosenBook;
    bool m_restoreFileBooks = true;
    bool m_autoCreateAccounts = false;
    bool m_committing = false;
    QString m_error;
    QString m_commitError; // the last refusal of the shown preview's commit
    QString m_success;
    qint64 m_successBatch = 0;
    ImportPreviewState m_state;
    ImportRowsModel* m_failedRows;
    fw::CommandIds m_ids;
    std::shared_ptr<DialogFileChooser> m_dialogs;
    std::shared_ptr<files::FileAccess> m_files;
    fw::AsyncAction m_action;
};

} // namespace zm::imports
