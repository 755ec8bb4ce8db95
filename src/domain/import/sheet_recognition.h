// Which bill layout a decoded sheet has: the application's own CSV export
// (with and without the "币种" column), the three generations of the
// official template, WeChat Pay's bill export and Alipay's transaction list.
// The answer is one binding: the layout's label, the header row and which
// column carries which value. The analysis (import_analysis.h) asks once per
// sheet and reads every data row through the binding.
//
// Cells compare as exact strings after trimming: no case folding, no fuzzy
// matching. The own layouts are looked for on the first non-empty row only,
// longest header first; the payment platforms in the first 36 rows, WeChat
// Pay before Alipay. Everything here is pure and stateless.
#pragma once

#include "domain/import/import_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::imports {

// A column that the layout does not have.
inline constexpr int kNoColumn = -1;

// The layout labels, shown to the user and stored with the import batch.
inline const QString kLabelOwnExport = QStringLiteral("标准账单 v2");
inline const QString kLabelOwnExportNoCurrency = QStringLiteral("标准账单 v2（无币种列）");
inline const QString kLabelTemplateV3 = QStringLiteral("模板 v3");
inline const QString kLabelTemplateV2 = QStringLiteral("模板 v2");
inline const QString kLabelTemplateV1 = QStringLiteral("模板 v1");
inline const QString kLabelWeChat = QStringLiteral("微信账单");
inline const QString kLabelAlipay = QStringLiteral("支付宝账单");

// How one sheet's data rows are read. Columns are 0-based; kNoColumn when
// absent. Immutable once built.
struct ResolvedSheetBinding {
    QString label;
    int headerRowIndex = 0; // data starts on the next row
    QStringList allowedTypes; // the words the type column may hold
    QString defaultCategory; // for rows that name none: "" (own layouts) or "导入账单"
    QList<int> dateColumns; // tried in order; the first non-empty cell is the date
    int typeColumn = kNoColumn;
    int categoryColumn = kNoColumn;
    int subCategoryColumn = kNoColumn;
    int amountColumn = kNoColumn;
    int accountColumn = kNoColumn;
    int account2Column = kNoColumn;
    QList<int> remarkColumns; // non-empty cells joined into the remark
    int bookColumn = kNoColumn;
    int currencyColumn = kNoColumn;
    int imagesColumn = kNoColumn;
    int tagsColumn = kNoColumn;
    int feeColumn = kNoColumn;
    int discountColumn = kNoColumn;
    int excludeBudgetColumn = kNoColumn;
    int excludeExInColumn = kNoColumn;
    bool slashMeansEmpty = false; // a cell of exactly "/" reads as empty
    bool allowNegativeAmount = false; // negative expenses and incomes are accepted
    // The own export writes text cells that look like formulas behind an
    // apostrophe; its rows read them back through restoreCsvFormulaText.
    bool restoresFormulaText = false;

    bool hasBookColumn() const { return bookColumn != kNoColumn; }
};

// The header cells of the own layouts, in order.
const QStringList& ownExportHeader(); // 15 cells
const QStringList& ownExportNoCurrencyHeader(); // 14 cells
const QStringList& templateV3Header(); // 13 cells
const QStringList& templateV2Header(); // 8 cells
const QStringList& templateV1Header(); // 7 cells

// The binding of the sheet's layout; none when no layout is recognised (an
// empty sheet included).
std::optional<ResolvedSheetBinding> matchSheetConverter(const SheetRows& rows);

// True when no cell of the sheet holds anything but white space.
bool isSheetCompletelyEmpty(const SheetRows& rows);

// The platform recognisers; the binding's headerRowIndex is `rowIndex`.
// `cells` are trimmed; `preamble` holds every earlier non-empty row, each
// after a line feed, its cells joined with ",".
std::optional<ResolvedSheetBinding> tryMatchWeChatHeader(const QStringList& cells, int rowIndex);
std::optional<ResolvedSheetBinding> tryMatchAlipayHeader(const QStringList& cells, int rowIndex,
                                                         const QString& preamble);

// The row's cells trimmed, without the empty cells at its end.
QStringList trimmedNonTrailingEmpty(const SheetRowView& row);
// True when `cells` starts with every entry of `expected`, in order.
bool startsWithColumns(const QStringList& cells, const QStringList& expected);
// The position of the first cell equal to the first alternative that
// occurs (alternatives tried in order); -1 when none occurs.
int indexOfAny(const QStringList& cells, const QStringList& alternatives);

// The official template v3 as CSV bytes: UTF-8 with a byte-order mark, the
// header and three example rows, CR LF after every row.
QByteArray generateOfficialTemplateV3Bytes();

} // namespace zm::imports
