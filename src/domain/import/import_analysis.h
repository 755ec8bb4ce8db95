// The import analysis: every data row of every recognised sheet becomes
// either a valid row, ready for the commit, or a failed row with its reason;
// blank rows are counted. Account names the ledger does not know are listed.
// Pure and synchronous; the service (data/import/csv_excel_service.h) reads
// the accounts and decodes the file around it.
//
// The row rules, in order; the first that fails gives the row's message:
// blank; the type word; the date; the amount (at most 88,888,888,888.00,
// negative only for expenses and incomes of the own layouts); the category
// (types 0 and 1; an empty one takes the layout's default); the accounts
// (a transfer needs both, apart, and known unless accounts are created);
// the discount; the original price; a transfer's amount above 0; the fee
// (kept only for transfers); the remark's characters (the ledger's rule,
// ledger::requireStorableRemark).
#pragma once

#include "core/decimal.h"
#include "domain/import/import_cells.h"
#include "domain/import/import_sheet.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/ledger_entry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zm::imports {

// The amount limit of every imported amount (88,888,888,888.00).
inline constexpr qint64 kImportAmountLimitMinor = ledger::kMaxStrictBillAmountMinor;

// Text limits of imported names, in code points.
inline constexpr int kImportCategoryNameLimit = 16;
inline constexpr int kImportBookNameLimit = 30;
inline constexpr int kImportAccountNameLimit = 50;
inline constexpr int kImportRemarkLimit = 200;

// The whole-file refusal when no sheet has a known layout.
inline const QString kUnsupportedLayoutMessage = QStringLiteral(
    "不支持的平台或表头格式，请使用官方标准模板（v1~v3）、Brisaleth导出 CSV、微信支付账单或支付宝交易明细");

// The whole-file refusal when the recognised sheets hold no data row (a
// header alone, or blank rows after it).
inline const QString kNoDataRowsMessage = QStringLiteral("文件中没有账单数据行，表头之后为空");

// An existing account as the analysis sees it.
struct ImportAccountRef {
    qint64 id = -1;
    QString name; // as stored
    std::optional<QString> currency;
    qint64 type = 0; // 4: a loan account, never matched by name
};

// The pictures of one row: a bundle's or a sheet's pictures and the names
// of the images cell. Few rows have any, so a row holds them apart.
struct ImportRowPictures {
    QStringList imageNames;
    QList<QByteArray> images;
};

// One accepted data row. Rows of a large file are many, so a row is kept
// small: amounts as 64-bit minor units (the analysis refuses any above the
// amount limit, so every one fits), the pictures apart.
struct ValidImportRow {
    qint64 recordTime = 0; // epoch ms, local
    qint64 amountMinor = 0; // as written, with its sign
    qint64 feeMinor = 0; // transfers only
    std::optional<qint64> discountMinor; // present only above 0
    ledger::RecordType type = ledger::RecordType::expense; // expense, income or transfer
    bool excludeBudget = false;
    bool excludeExIn = false;
    QString categoryName; // ≤ 16 code points; empty for a transfer
    QString subCategoryName;
    QString accountName; // trimmed; a transfer's source
    QString toAccountName; // a transfer's target
    QString bookName; // ≤ 30 code points
    QString remark; // ≤ 200 code points
    std::optional<QString> currency;
    QStringList tags;
    std::shared_ptr<const ImportRowPictures> pictures; // none without pictures or names

    // The names of the images cell; empty without pictures.
    const QStringList& imageNames() const;
    // The row's own pictures; empty without pictures.
    const QList<QByteArray>& images() const;
    // Replaces the row's pictures (none when both are empty).
    void setPictures(QStringList imageNames, QList<QByteArray> images);
};

// One rejected row.
struct ImportFailItem {
    int sheetIndex = 1; // the sheet's 1-based index
    int rowNumber = 0; // 1-based, counting every row of the sheet
    QString message;
    bool operator==(const ImportFailItem&) const = default;
};

struct SpreadsheetImportAnalysis {
    QString formatLabel; // the first recognised sheet's layout
    bool hasBookColumn = false;
    QList<ValidImportRow> validRows;
    QList<ImportFailItem> failItems;
    int blankRowCount = 0;
    int cutRemarkCount = 0; // valid rows whose remark was cut to kImportRemarkLimit
    QStringList missingAccountNames; // in order of first use
};

// Pictures anchored in an XLSX sheet: sheet index → 0-based row → pictures.
using EmbeddedImagesBySheet = QMap<int, QMap<int, QList<QByteArray>>>;

// Analyses every sheet. Throws validation kUnsupportedLayoutMessage when no
// sheet has a recognised layout, kNoDataRowsMessage when the recognised
// ones hold no row but blank ones. `bundleImageResolver`, when given, reads
// the image cells as a bundle's picture names.
SpreadsheetImportAnalysis analyzeSpreadsheetImport(bool autoCreateAccounts, const QList<ImportAccountRef>& accounts,
                                                   const DecodedSpreadsheet& spreadsheet,
                                                   const EmbeddedImagesBySheet& xlsxEmbeddedImagesBySheet = {},
                                                   const ImportImageResolver& bundleImageResolver = nullptr);

} // namespace zm::imports
