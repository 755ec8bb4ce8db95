// CategoryTransferService: moves category schemes between books and files.
// Copying categories from one book into another, importing a category pack
// into a book and migrating everything that refers to one category onto
// another category of the same book are idempotent commands; building a
// book's pack and reading a picked pack file write nothing.
//
// Copies and pack imports merge through planCategoryMerge; a pack file is
// capped before decoding (kMaxCategoryPackBytes). The file work goes through
// the FileAccess the caller hands in: the export is saved through its save
// dialog, a pack is picked through its open dialog.
#pragma once

#include "data/db/database.h"
#include "data/db/tables/record_category_table.h"
#include "data/files/file_access.h"
#include "data/command/command.h"
#include "domain/catalog/category_transfer_rules.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace zm::category_transfer {

inline const char* const kCopyCategoriesCommand = "cat-copy-between-books-v1";
inline const char* const kImportCategoryPackCommand = "cat-import-pack-v1";
inline const char* const kMigrateCategoryBillsCommand = "cat-migrate-bills-v1";

struct CategoryMergeResult {
    qint64 addedTopCount = 0;
    qint64 addedSubCount = 0;
    qint64 skippedDuplicateCount = 0;

    Json toJson() const;
    // Each member an optional integer, 0 when absent.
    static CategoryMergeResult fromJson(const Json& json);
    bool operator==(const CategoryMergeResult&) const = default;
};

struct CategoryMigrationResult {
    qint64 migratedRecordCount = 0;
    qint64 migratedBudgetCount = 0;
    qint64 migratedPeriodCount = 0;
    qint64 migratedTemplateCount = 0;
    qint64 migratedInstallmentCount = 0;
    qint64 migratedRemarkCount = 0;
    qint64 deletedCategoryCount = 0;

    Json toJson() const;
    static CategoryMigrationResult fromJson(const Json& json);
    bool operator==(const CategoryMigrationResult&) const = default;
};

// A pack file the user picked, decoded.
struct PickedCategoryPack {
    QString fileName;
    catalog::CategoryPack pack;
};

class CategoryTransferService {
public:
    explicit CategoryTransferService(std::shared_ptr<db::AppDatabase> database) : m_db(std::move(database)) {}

    // Copies the source book's categories (the selection with the subs it
    // brings, or all) into the target book, matching by type and name.
    // Fails with validation "源账本与目标账本不能相同", "源账本不存在",
    // "目标账本不存在", the selection's refusals and the command's failures.
    QCoro::Task<CategoryMergeResult> copyCategoriesBetweenBooks(QString commandId, qint64 sourceBookId,
                                                                qint64 targetBookId,
                                                                std::optional<QSet<qint64>> sourceCategoryIds,
                                                                bool includeHidden);
    // Merges the pack's categories into the book. Fails with validation
    // "目标账本不存在" / "分类导入文件不包含有效分类" and the command's failures.
    QCoro::Task<CategoryMergeResult> importCategoryPack(QString commandId, qint64 targetBookId,
                                                        catalog::CategoryPack pack);
    // Moves records, budgets, periodic rules, templates, instalment plans,
    // remarks and auto-bill rules of the source (and its subs when included)
    // to the target, optionally deleting the source categories. Fails with
    // the validation refusals of the migration and the command's failures.
    QCoro::Task<CategoryMigrationResult> migrateCategoryBills(QString commandId, qint64 sourceCategoryId,
                                                              qint64 targetCategoryId, bool includeChildren,
                                                              bool deleteSource);
    // The book's pack at the database clock's time. Fails with validation
    // "账本不存在" and the node checks of a damaged stored category.
    QCoro::Task<catalog::CategoryPack> buildExportPack(qint64 bookId, bool includeHidden);

    // Builds the book's pack, encodes it as UTF-8 JSON and saves it through
    // the save dialog under exportFileName; returns that name. Fails with
    // validation "账本不存在", cancelled "已取消保存" when the dialog is
    // dismissed and storageUnavailable "文件未完成保存" when the write fails.
    QCoro::Task<QString> exportCategoriesToSaveLocation(qint64 bookId, std::shared_ptr<files::FileAccess> files,
                                                        bool includeHidden);
    // Builds and encodes the pack as above and hands it to the system share
    // with the MIME type "application/json"; returns the file name. Fails
    // like the export for the book, and with the share's failures
    // (unsupportedCapability where sharing is not offered).
    QCoro::Task<QString> shareCategoriesPack(qint64 bookId, std::shared_ptr<files::FileAccess> files,
                                             bool includeHidden);
    // Lets the user pick one ".json" file and decodes it. Fails with
    // cancelled "已取消选择", permissionDenied "无法读取所选文件" and the
    // decoding failures of readPickedCategoryPack ("分类文件为空",
    // "分类文件不是有效的 UTF-8 编码", a newer version, malformed content).
    static QCoro::Task<PickedCategoryPack> pickCategoryPack(std::shared_ptr<files::FileAccess> files);

    // The file name and the decoded pack of a picked file's bytes (nothing
    // is read from or written to the database). Fails with the pack's
    // decoding failures.
    static PickedCategoryPack readPickedCategoryPack(const QString& fileName, const QByteArray& bytes);
    // The name an exported pack file gets: its export time in local time.
    static QString exportFileName(const catalog::CategoryPack& pack);

    // ---- the same work on a connection ----
    static catalog::ExistingCategorySnapshot toSnapshot(const db::RecordCategory& row);
    static Json copyPayload(bool includeHidden, qint64 sourceBookId, const std::optional<QSet<qint64>>& selection,
                            qint64 targetBookId);
    // The commands as values (run awaited above, or with runCommandIn inside
    // a caller's transaction). All three are map commands: mapResultOf, then
    // the result's fromJson.
    static Command copyCategoriesBetweenBooksCommand(qint64 sourceBookId, qint64 targetBookId,
                                                     const std::optional<QSet<qint64>>& selection, bool includeHidden);
    static Command importCategoryPackCommand(qint64 targetBookId, const catalog::CategoryPack& pack);
    static Command migrateCategoryBillsCommand(qint64 sourceCategoryId, qint64 targetCategoryId, bool includeChildren,
                                               bool deleteSource);
    static catalog::CategoryPack buildExportPackIn(db::Connection& db, qint64 nowMs, qint64 bookId, bool includeHidden);

private:
    std::shared_ptr<db::AppDatabase> m_db;
};

} // namespace zm::category_transfer
