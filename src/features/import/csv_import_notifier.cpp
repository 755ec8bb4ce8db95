/*
 * Takes an import file from the panel through a preview to the commit. A picked file is parsed
 * into m_preview, and rebuild turns the preview, the books, the rates and the choices into the
 * state the view reads. Changing the account option parses the kept file again, while the other
 * choices just rebuild. A commit is possible once the state allows it; success clears the preview
 * and failure keeps it for a retry. All file and service steps share one action, which locks the
 * choices while it runs.
 */
#include "features/import/csv_import_notifier.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "domain/import/import_amounts.h"
#include "domain/import/import_screen_rules.h"
#include "domain/import/sheet_recognition.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/import/import_providers.h"

#include <algorithm>

namespace zm::imports {

namespace {

const QStringList kImportExtensions = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls"),
                                       QStringLiteral("zip")};

// Whether `e` is a Failure with the code cancelled (a closed file panel).
bool isCancelledFailure(std::exception_ptr e)
{
    const std::optional<Failure> f = errorAs<Failure>(e);
    return f && f->code() == FailureCode::cancelled;
}

} // namespace

// The two fixed paths win over the tab text. For other paths the text is trimmed and read as a
// number, so " 2 " gives 2, while text that is no number goes to the clamp as no value.
ImportTab importTabOfRoute(const QString& path, const QString& tabText)
{
    if (path == QLatin1String("/export/csv"))
        return ImportTab::exportFile;
    if (path == QLatin1String("/import/batches"))
        return ImportTab::batches;
    bool ok = false;
    const int value = tabText.trimmed().toInt(&ok);
    return ImportTab(clampImportTab(ok ? std::optional<int>(value) : std::nullopt));
}

CsvImportNotifier::CsvImportNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_failedRows(new ImportRowsModel({QByteArrayLiteral("line")}, this)),
      m_dialogs(std::make_shared<DialogFileChooser>()), m_files(std::make_shared<files::FileAccess>(m_dialogs)),
      m_action([this] { emit busyChanged(); })
{
    coalesceInputChanges();
}

CsvImportNotifier::~CsvImportNotifier()
{
    m_action.ownerGone(); // a file step the dialogs resume below touches nothing of this object
    m_dialogs->dismissAll();
}

void CsvImportNotifier::setFileAccess(std::shared_ptr<files::FileAccess> files) { m_files = std::move(files); }

void CsvImportNotifier::followInputs()
{
    inputs().follow(booksProvider);
    inputs().follow(rateTableProvider);
}

// Books and rates both feed the preview: a deleted book can move the target, and arriving rates
// can unlock the confirmation.
void CsvImportNotifier::inputsChanged()
{
    m_books = inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{});
    QList<ui::OptionValue> options;
    for (const db::AccountBook& b : m_books)
        options.append(ui::OptionValue{QVariant::fromValue(int(b.id)), b.name, QString(),
                                       QStringLiteral("import_book_option_%1").arg(b.id)});
    m_bookOptions = std::move(options);
    rebuild();
    emit previewChanged();
}

void CsvImportNotifier::openWith(const QString& path, const QString& tab) { setTab(importTabOfRoute(path, tab)); }

void CsvImportNotifier::setTab(ImportTab code)
{
    // The value can come from a route or from QML, so a number past the last tab becomes the last
    // one.
    const ImportTab tab = ImportTab(std::clamp(int(code), int(ImportTab::importFile), int(ImportTab::batches)));
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

// Picks the chosen book, else the current one, else the first, each only if it still exists. With
// books 1 and 3, a chosen 5 and a current 3 give 3; a current 4 would give 1. The result is empty
// only when there are no books.
std::optional<qint64> CsvImportNotifier::effectiveBook() const
{
    if (m_books.empty())
        return std::nullopt;
    const auto has = [this](qint64 id) {
        return std::any_of(m_books.begin(), m_books.end(), [id](const db::AccountBook& b) { return b.id == id; });
    };
    if (m_chosenBook && has(*m_chosenBook))
        return m_chosenBook;
    if (const std::optional<qint64> current = inputs().currentBookId(); current && has(*current))
        return current;
    return m_books.front().id;
}

// Builds the whole state afresh, so nothing of an earlier preview lingers; without a preview the
// state is the default and the failed rows are empty. It emits no previewChanged, which is left to
// the callers.
void CsvImportNotifier::rebuild()
{
    ImportPreviewState s;
    QList<ImportRowsModel::Row> lines;
    if (m_preview) {
        const SpreadsheetImportAnalysis& a = m_preview->analysis;
        const std::optional<qint64> book = effectiveBook();
        s.shown = true;
        s.title = QStringLiteral("解析预览：") + a.formatLabel;
        s.fileLine = QStringLiteral("文件：") + m_preview->fileName;
        s.validCount = int(a.validRows.size());
        s.failedCount = int(a.failItems.size());
        s.blankCount = a.blankRowCount;
        s.duplicateHint = duplicateHintText(m_preview->duplicateCount);
        s.unmatchedText = unmatchedAccountsText(a.missingAccountNames, m_autoCreateAccounts);
        s.cutRemarksHint = cutRemarksHintText(a.cutRemarkCount);
        // None while the rates load: the confirmation waits for them.
        const std::optional<ledger::RateTable> rates = inputs().valueOf(rateTableProvider);
        // An empty list can mean that no rate is missing or that the rates are still loading, so
        // canConfirm tests the rates on their own.
        const QStringList missing = rates ? currenciesWithoutRate(m_preview->currencies, *rates) : QStringList();
        s.missingRates = missing.join(QStringLiteral("、"));
        s.missingRatesText = missingRatesText(missing);
        s.commitError = m_commitError;
        s.showBookChoice = book.has_value();
        s.bookId = book ? int(*book) : -1;
        s.hasBookColumn = a.hasBookColumn;
        s.restoreFileBooks = m_restoreFileBooks;
        s.autoCreateAccounts = m_autoCreateAccounts;
        s.bookLabel = a.hasBookColumn && m_restoreFileBooks ? QStringLiteral("默认回退账本（文件账本列为空时使用）")
                                                            : QStringLiteral("导入目标账本");
        s.failedHeading = QStringLiteral("失败行明细（共 %1 条）").arg(s.failedCount);
        s.confirmLabel = missing.isEmpty() ? QStringLiteral("确认导入 %1 笔有效账单").arg(s.validCount)
                                           : QStringLiteral("缺少 %1 汇率，暂不能导入").arg(s.missingRates);
        // With 12 valid rows, a book and rates still loading, the missing list is empty and yet
        // this is false.
        s.canConfirm = !m_action.busy() && s.validCount > 0 && book.has_value() && rates && missing.isEmpty();
        const QStringList texts = failedRowLines(a.failItems);
        // The row's position serves as its key, since two failed rows may have the same text.
        for (qsizetype i = 0; i < texts.size(); ++i)
            lines.append(ImportRowsModel::Row{QString::number(i), {texts.at(i)}});
    }
    m_failedRows->setRows(std::move(lines));
    m_state = s;
}

void CsvImportNotifier::setError(const QString& text)
{
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}

void CsvImportNotifier::pickFile()
{
    if (m_action.busy() || !container())
        return;
    pickAndPreview();
}

// Picking and previewing are two actions in a row, so the preview starts only after the pick has
// ended.
QCoro::Task<> CsvImportNotifier::pickAndPreview()
{
    std::shared_ptr<files::FileAccess> files = m_files;
    std::optional<files::SelectedBytes> picked;
    // The reference to picked holds because this coroutine waits for the action and keeps the
    // variable in its frame.
    std::function<QCoro::Task<>()> pick = [this, files, &picked]() -> QCoro::Task<> {
        QCoro::Task<files::SelectedBytes> task = files->pickBytes(kImportExtensions);
        picked = co_await m_action.step(std::move(task));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // A closed panel leaves an earlier preview as it was; a real failure drops it and shows
        // the error.
        if (isCancelledFailure(e))
            return;
        m_preview.reset();
        setError(failureMessageOf(e));
        rebuild();
        emit previewChanged();
    };
    const bool ok = co_await m_action.run(std::move(pick), std::move(failed));
    if (ok && picked)
        co_await previewFile(std::move(*picked), std::nullopt);
}

// An empty autoCreate means a newly picked file and resets the choices to that file's defaults; a
// value means the same file parsed again with that option. The file comes by value because a
// caller passes the content of m_file, which is assigned here, and because it must outlast the
// suspensions.
QCoro::Task<> CsvImportNotifier::previewFile(files::SelectedBytes file, std::optional<bool> autoCreate)
{
    // Kept so that the account option can parse again without another panel.
    m_file = file;
    setError(QString());
    fw::ProviderContainer* c = container();
    if (!c)
        co_return;
    const std::optional<qint64> book = effectiveBook();
    std::function<QCoro::Task<>()> body = [this, c, file, autoCreate, book]() -> QCoro::Task<> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<CsvImportPreview> task = service->previewImport(autoCreate, file.bytes, file.fileName, book);
        CsvImportPreview preview = co_await m_action.step(std::move(task));
        // A new file restores its own books if it has a book column, and creates no accounts. A
        // second parse leaves the restore choice alone.
        if (!autoCreate) {
            m_restoreFileBooks = preview.analysis.hasBookColumn;
            m_autoCreateAccounts = false;
        } else {
            m_autoCreateAccounts = *autoCreate;
        }
        // Fixes the target at the first preview, so a later switch of the current book does not
        // silently move the import.
        if (!m_chosenBook)
            m_chosenBook = book;
        m_commitError.clear();
        m_preview = std::move(preview);
        // Each successful parse gets a new key, which goes into the commit id. Importing the same
        // file after a new preview is thus a different submission.
        m_previewKey = fw::freshUuid();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        m_preview.reset();
        m_commitError.clear();
        setError(failureMessageOf(e));
    };
    co_await m_action.run(std::move(body), std::move(failed));
    // Waits until the action is over, because canConfirm is false while it is busy.
    rebuild();
    emit previewChanged();
}

void CsvImportNotifier::setAutoCreateAccounts(bool on)
{
    // The option flag is not set here but by a successful parse, so it always matches the preview
    // on screen.
    if (m_action.busy() || !m_file || on == m_autoCreateAccounts)
        return;
    previewFile(*m_file, on);
}

// Needs no new parse: the choice changes the book label and is handed to the commit.
void CsvImportNotifier::setRestoreFileBooks(bool on)
{
    if (m_action.busy() || on == m_restoreFileBooks)
        return;
    m_restoreFileBooks = on;
    rebuild();
    emit previewChanged();
}

// An id that is not among the books is stored too, but effectiveBook then passes over it.
void CsvImportNotifier::chooseBook(int bookId)
{
    if (m_action.busy())
        return;
    m_chosenBook = bookId;
    rebuild();
    emit previewChanged();
}

void CsvImportNotifier::confirmImport()
{
    const std::optional<qint64> book = effectiveBook();
    // Relies on canConfirm from the last rebuild for the rates and the valid rows, and tests again
    // what commit dereferences.
    if (m_action.busy() || !container() || !m_preview || !book || !m_state.canConfirm)
        return;
    commit(*book);
}

QCoro::Task<> CsvImportNotifier::commit(qint64 targetBook)
{
    // The preview and choices are copied before the first suspension, so the commit works on what
    // was confirmed and its body can reset m_preview.
    const CsvImportPreview preview = *m_preview;
    const bool restore = m_restoreFileBooks;
    const bool autoCreate = m_autoCreateAccounts;
    // The payload covers the file, the counts, the target, the choices and the preview's key. A
    // retry with nothing changed repeats it, while another target book makes a different one.
    const QString commandId = m_ids.forPayload(
        importCommitIdPayload(preview.fileName, preview.analysis.formatLabel, preview.totalRecordCount(),
                              int(preview.analysis.validRows.size()), targetBook, restore, autoCreate, m_previewKey));
    fw::ProviderContainer* c = container();
    m_committing = true;
    m_commitError.clear();
    rebuild();
    std::function<QCoro::Task<>()> body = [this, c, preview, restore, autoCreate, commandId,
                                           targetBook]() -> QCoro::Task<> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<CsvImportCommitResult> task =
            service->commitImport(autoCreate, commandId, preview, restore, targetBook);
        const CsvImportCommitResult r = co_await m_action.step(std::move(task));
        // Reached only after the commit succeeded. A failure skips this, keeping the preview and
        // the file so that the user can confirm again.
        m_preview.reset();
        m_file.reset();
        setError(QString());
        m_success = importSuccessMessage(r.importedBillCount, r.createdBookCount, r.createdAccountCount);
        m_successBatch = r.batchId;
        emit successChanged();
    };
    // Goes to the preview's own error field, since setError is for files that could not be read.
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { m_commitError = failureMessageOf(e); };
    co_await m_action.run(std::move(body), std::move(failed));
    m_committing = false;
    rebuild();
    emit previewChanged();
    emit busyChanged();
}

void CsvImportNotifier::dismissSuccess()
{
    if (m_success.isEmpty())
        return;
    m_success.clear();
    // The batch belongs to the message, so both are cleared before the one signal.
    m_successBatch = 0;
    emit successChanged();
}

// Runs through the same action as the import, so a template cannot be saved while a file is being
// parsed or committed.
void CsvImportNotifier::downloadTemplate()
{
    if (m_action.busy() || !container())
        return;
    std::shared_ptr<files::FileAccess> files = m_files;
    std::function<QCoro::Task<>()> body = [this, files]() -> QCoro::Task<> {
        QCoro::Task<> save = files->saveBytes(QStringLiteral("template3.csv"), generateOfficialTemplateV3Bytes());
        co_await m_action.step(std::move(save));
        emit message(QStringLiteral("导入模板 template3.csv 已保存"));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        // Closing the save panel shows nothing; other failures become a brief message and leave a
        // shown preview untouched.
        if (!isCancelledFailure(e))
            emit message(failureMessageOf(e));
    };
    m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::imports
