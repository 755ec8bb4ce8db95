// The texts and choices of the import, export and batch screens, as pure
// rules the view models call: the tab a route opens, the preview card's
// lines (failed rows, unmatched accounts, the duplicate hint), the commit's
// success message and the parts of its command id, the export range form
// and its draft, and the rows of a batch's detail list.
#pragma once

#include "core/decimal.h"
#include "domain/import/import_analysis.h"
#include "domain/ledger/ledger_entry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::imports {

// The failed rows the preview card lists before it says how many it left out.
inline constexpr int kListedFailedRows = 50;

// The tab a route opens: 0 import, 1 export, 2 batches; none or a value
// below 0 gives 0, above 2 gives 2.
int clampImportTab(std::optional<int> tab);

// The preview card's failed-row lines: the first 50 ("第 N 行：…", or
// "工作表 S 第 N 行：…" after the first sheet), then "其余 K 条失败记录已省略…"
// when more failed.
QStringList failedRowLines(const QList<ImportFailItem>& items);

// "未匹配账户：a、b" and the line that says what the commit does with them;
// the empty text when every account is known.
QString unmatchedAccountsText(const QStringList& names, bool autoCreateAccounts);

// "N 行备注超过 200 字，导入时只保留前 200 字", or the empty text for 0.
QString cutRemarksHintText(int count);

// What the preview card says of the currencies without a rate, or the
// empty text for none.
QString missingRatesText(const QStringList& codes);

// The duplicate hint, or the empty text for 0.
QString duplicateHintText(int count);

// "成功导入 N 笔账单", with "（新建账本 a 个，新建账户 b 个）" for the parts above 0.
QString importSuccessMessage(int importedBillCount, int createdBookCount, int createdAccountCount);

// What the commit's command id is made from: the preview's file name,
// format, row counts, the target book, the two switches and the preview's
// own random key (a new preview is a new commit; a retry of one preview
// keeps its id).
nlohmann::ordered_json importCommitIdPayload(const QString& fileName, const QString& formatLabel, int totalRows,
                                             int validRows, qint64 targetBookId, bool restoreFileBooks,
                                             bool autoCreateAccounts, const QString& previewKey);

// The export tab's choices.
struct ExportRangeForm {
    qint64 bookId = -1; // -1: every book
    bool dateFilter = false;
    QDate start; // the first day of the current month
    QDate end; // today
    bool includeCurrency = true;
    bool utf8 = true; // false: GBK
    bool operator==(const ExportRangeForm&) const = default;
};

// The form on `today`: the month so far, every book, the currency column,
// UTF-8.
ExportRangeForm initialExportForm(const QDate& today);
// A new start; an end before it moves to it.
ExportRangeForm withExportStart(ExportRangeForm form, const QDate& start);
// A new end; a start after it moves to it.
ExportRangeForm withExportEnd(ExportRangeForm form, const QDate& end);

// What the export is asked for.
struct ExportDraft {
    std::optional<qint64> bookId;
    std::optional<qint64> startMs; // the start day at 00:00:00.000 local
    std::optional<qint64> endMs; // the end day at 23:59:59.999 local
    bool includeCurrency = true;
    bool utf8WithBom = true;
    bool operator==(const ExportDraft&) const = default;
};
ExportDraft draftOf(const ExportRangeForm& form);

// The records of one type in an export's scope that the CSV leaves out.
struct UnexportedKind {
    ledger::RecordType type = ledger::RecordType::expense;
    qint64 count = 0;
    bool operator==(const UnexportedKind&) const = default;
};

// What the export card says of the records the CSV leaves out ("所选范围内另有
// N 条账单不会导出（报销 3 条、借入 1 条）…", with the word that a backup keeps
// them); the empty text when there are none.
QString unexportedRecordsText(const QList<UnexportedKind>& kinds);

// A batch's card title: the layout and the imported file's name
// ("模板 v1 · 账单.csv"); the layout alone for a batch without a file name
// (one made before the name was kept).
QString batchLabel(const QString& platform, const std::optional<QString>& fileName);

// "共识别 N 行 · 现存 M 笔账单 · 新建分类 K 个".
QString batchSummaryLine(qint64 importRecordCount, qint64 liveBillCount, qint64 importCategoryCount);
// The undo confirmation's text.
QString undoBatchConfirmText(const QString& label, qint64 liveBillCount);

// A record of a batch as its detail row shows it.
struct BatchRecordRow {
    int type = 0; // the stored code
    qint64 subType = -1;
    BigInt moneyMinor;
    bool inInstalment = false; // a non-blank instalment key
    std::optional<QString> categoryName;
    std::optional<QString> accountName;
    std::optional<QString> fromAccountName;
    std::optional<QString> toAccountName;
};

// The record type's label, "账单" for an unknown code.
QString batchRecordTypeLabel(int type);
// "退款 · 餐饮", "支出 · 餐饮", "转账", "手续费", …
QString batchRecordTitle(const BatchRecordRow& row);
// "现金", "a -> b", "不选账户", "未指定账户 -> 未指定账户", …
QString batchAccountSummary(const BatchRecordRow& row);
// "-12.30", "+5.00", "0.00", …
QString batchRecordAmountText(const BatchRecordRow& row);

} // namespace zm::imports
