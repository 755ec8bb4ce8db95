// The import and export service.
//
// Import: previewImport guards and decodes a picked file (CSV, XLSX, XLS, or
// a ZIP bundle with pictures), reads the accounts and analyses every row
// (domain/import/import_analysis.h) on the reader, and counts the valid rows
// that look like existing records (same time, type and amount; a hint
// only). commitImport writes the preview's valid rows as one import batch
// (an import_platform row whose id is every record's platform_id) in one
// journalled command: the books the file names (when restoring), the
// categories, tags and (when asked) accounts the rows need, the pictures,
// then every record and fee record through the ledger's door, which checks
// each row, moves each balance and counts each account's uses. The batch
// keeps the file's name. The preview lists the currencies other than CNY
// the commit converts with, so a screen can name those without a rate. A
// failed commit deletes the pictures it stored unless something references
// them. undoBatch removes a batch's records with their fee records and the
// refunds and reimbursements linked to them (one level), repairs the links
// of the records that stay, reverses the balances and deletes the batch row;
// books, categories, tags and accounts stay. Its picture clean-up runs after
// the commit and is best effort; what a kill cuts short of either is listed
// first and cleaned up at the next start or import
// (cleanupPendingImportPictures). setBatchHidden moves a batch between the
// visible and the hidden list. The batch registers no record owner: it locks
// nothing and no stored fact of it follows its records.
//
// Export: the expenses,
// incomes and transfers of one book or of all books, optionally within a
// time window, as the CSV layout the import reads back (csv_export_rules.h);
// unexportedRecordsIn counts, by type, the records of a scope it leaves out.
// Fees a receiving side bears get rows of their own before their transfer;
// a sender's fee folds into the transfer's "手续费" cell. Without the "币种"
// column every amount is written in its account's currency: from the
// record's currency snapshot where it has the amount, else converted with a
// positive rate, and an export that would need a rate the ledger lacks fails
// with "请先设置 <code> 的有效汇率" (rather than writing a dollar amount as
// yuan). It only reads: one read unit on the reader connection, which also
// encodes the bytes, so the UI loop only awaits.
#pragma once

#include "data/attachment/bill_attachment_service.h"
#include "data/command/command.h"
#include "data/db/database.h"
#include "domain/import/csv_export_rules.h"
#include "domain/import/import_analysis.h"
#include "domain/import/import_screen_rules.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zm::imports {

struct CsvExportOptions {
    std::optional<qint64> bookId; // none or -1: every book
    std::optional<qint64> startMs; // inclusive bounds on record_time
    std::optional<qint64> endMs;
    bool includeCurrency = true;
    bool utf8WithBom = true; // false: GBK
};

// The records an export reads from: the book (-1: every book) and the
// inclusive bounds on record_time.
struct ExportScope {
    qint64 bookId = -1;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    bool operator==(const ExportScope&) const = default;
};
// The family key of a scope.
QString keyText(const ExportScope& scope);

struct CsvExportResult {
    QString fileName;
    QByteArray bytes;
    int rowCount = 0; // data rows, fee rows included
};

// What the import screen shows and the commit consumes. A value.
struct CsvImportPreview {
    QString fileName;
    SpreadsheetImportAnalysis analysis;
    int duplicateCount = 0; // valid rows whose time, type and amount match a stored record
    // The currencies other than CNY the commit converts with
    // (importRowCurrencies); those without a rate refuse the commit.
    QStringList currencies;

    // Valid plus failed rows (blank rows not counted).
    int totalRecordCount() const { return int(analysis.validRows.size() + analysis.failItems.size()); }
};

// The result of a commit; its JSON form is the journalled result.
struct CsvImportCommitResult {
    qint64 batchId = 0;
    int importedBillCount = 0; // valid rows written (fee records not counted)
    int createdCategoryCount = 0; // categories made for rows (a new book's defaults not counted)
    int createdBookCount = 0;
    int createdAccountCount = 0;

    Json toJson() const;
    // Requires the first four keys as integers; "createdAccountCount" is
    // optional (0). corruptData "提交结果格式损坏" otherwise.
    static CsvImportCommitResult fromJson(const Json& json);
    bool operator==(const CsvImportCommitResult&) const = default;
};

class CsvExcelService {
public:
    explicit CsvExcelService(std::shared_ptr<db::AppDatabase> database,
                             attachment::BillAttachmentService::DirectoryProvider attachmentsDirectory =
                                 attachment::BillAttachmentService::defaultAttachmentsDirectory)
        : m_db(database), m_attachments(database, attachmentsDirectory), m_directory(std::move(attachmentsDirectory))
    {}

    // The preview of a picked file against `bookId`'s records (none: every
    // book). Fails with the intake's and the readers' refusals, validation
    // "不支持的文件格式，仅支持 .csv、.xlsx、.xls、.zip", the analysis's
    // unsupported-layout refusal and storage failures. Writes nothing.
    QCoro::Task<CsvImportPreview> previewImport(std::optional<bool> autoCreateAccounts, QByteArray bytes,
                                                QString fileName, std::optional<qint64> bookId);
    // Decodes and analyses `bytes` with the accounts read on `c`; the
    // duplicate count against the records there. Fails as previewImport.
    static CsvImportPreview previewImportIn(db::Connection& c, bool autoCreateAccounts, const QByteArray& bytes,
                                            const QString& fileName, std::optional<qint64> bookId);

    // Writes the preview's valid rows as one batch (command
    // "csv-commit-import-v2"). Fails with validation "没有可导入的有效账单记录",
    // "目标账本不存在", the account and amount refusals of
    // domain/import/import_amounts.h, "转账账户不存在或不能同名：「a -> b」",
    // the door's row refusals ("所选账户未绑定到当前账本", "备注包含无效字符",
    // …), the picture store's failures and the journal's; nothing is
    // written then, and the pictures it stored are deleted unless
    // referenced.
    QCoro::Task<CsvImportCommitResult> commitImport(bool autoCreateAccounts, QString commandId,
                                                    CsvImportPreview preview, bool restoreFileBooks,
                                                    qint64 targetBookId);
    // The command of commitImport; the names of the pictures its action
    // stores in `directory` are appended to `storedImages`.
    static Command commitImportCommand(bool autoCreateAccounts, const CsvImportPreview& preview, bool restoreFileBooks,
                                       qint64 targetBookId,
                                       attachment::BillAttachmentService::DirectoryProvider directory,
                                       std::shared_ptr<QStringList> storedImages);

    // Undoes a batch (command "csv-undo-batch-v1"). Fails with validation
    // "导入批次不存在或已撤销", "导入批次包含半边分期关联账单，不能单独撤销删除；
    // 请前往分期详情统一管理", the record locks' refusals, corruptData
    // "账单关联信息格式损坏", the door's and the journal's failures; nothing
    // changes then. A replay runs nothing. The picture clean-up afterwards
    // never fails the undo.
    QCoro::Task<void> undoBatch(qint64 batchId, QString commandId);
    // The command of undoBatch; the picture names of the removed records are
    // appended to `candidates`.
    // With an `operation`, the pictures are listed under it inside the
    // undo's transaction (see cleanupPendingImportPictures).
    static Command undoBatchCommand(qint64 batchId, std::shared_ptr<QStringList> candidates,
                                    QString operation = QString());

    // Pictures of imports and batch undos that were cut short. A commit
    // lists the names of the pictures it is about to store (in a write of
    // its own, before it stores any), an undo the pictures of the records it
    // removes (inside its own transaction); once the operation has ended it
    // settles: the listed pictures no record names (nor a draft pins) are
    // deleted and the entry goes. An operation killed before it settled
    // leaves its entry, and the next start (the lifecycle chore) or the next
    // import settles it.
    //
    // Settles every listed operation but those this service is running.
    // Returns the number of pictures deleted. Fails with the directory's and
    // storage failures (the entries stay for the next time).
    QCoro::Task<int> cleanupPendingImportPictures();
    // The same inside the caller's write unit, passing over the operations
    // in `running`.
    static int cleanupPendingImportPicturesIn(db::Connection& c, const QString& directory,
                                              const QSet<QString>& running);
    // Lists `names` under `operation`, inside the caller's write unit.
    static void listPendingImportPicturesIn(db::Connection& c, const QString& operation, const QStringList& names);
    // Settles `operation`: its listed pictures, and `alsoStored`, that
    // nothing names are deleted; its entry goes. Returns the number deleted.
    static int settlePendingImportPicturesIn(db::Connection& c, const QString& directory, const QString& operation,
                                             const QStringList& alsoStored = {});
    // The names the preview's pictures are stored under.
    static QStringList pictureNamesOf(const CsvImportPreview& preview);

    // Hides or shows a batch (command "csv-set-batch-hidden-v1"). Fails with
    // validation "导入批次不存在" and the journal's failures.
    QCoro::Task<void> setBatchHidden(qint64 batchId, QString commandId, bool hidden);
    static Command setBatchHiddenCommand(qint64 batchId, bool hidden);

    // The export. Fails with validation "开始时间不能晚于结束时间" when both
    // bounds are given and the end is before the start; corruptData
    // "账单关联信息格式损坏" / "账单附加信息格式损坏" for unreadable side data of an
    // exported or fee record; validation "请先设置 <code> 的有效汇率" without the
    // currency column when a needed rate is missing or not positive; storage
    // failures as the unit runner maps them. Writes nothing.
    QCoro::Task<CsvExportResult> exportCsv(CsvExportOptions options);

    // The records of `scope` the export leaves out, per type in type order:
    // every type but expenses, incomes and transfers, less the fee records
    // of the scope's transfers (their rows or their "手续费" cells are in
    // the file). Fails with storage failures only.
    static QList<UnexportedKind> unexportedRecordsIn(db::Connection& c, const ExportScope& scope);

    // Gives the rows of the export to `row` in file order (each fee row
    // before its transfer), one at a time as each is made, read on `c`;
    // `expectedRows` is called first with the number of records read (fee
    // rows of their own come on top). Fails as exportCsv fails but for the
    // bounds check.
    static void forEachExportRowIn(db::Connection& c, const CsvExportOptions& options,
                                   const std::function<void(qsizetype)>& expectedRows,
                                   const std::function<void(const CsvExportRowInput&)>& row);

private:
    // Settles `operation` (best effort) and forgets it as running.
    QCoro::Task<> settlePendingPictures(QString operation, QStringList alsoStored);

    std::shared_ptr<db::AppDatabase> m_db;
    attachment::BillAttachmentService m_attachments;
    attachment::BillAttachmentService::DirectoryProvider m_directory;
    // The operations with listed pictures this service runs (UI loop only).
    QSet<QString> m_runningPictureOperations;
};

} // namespace zm::imports
