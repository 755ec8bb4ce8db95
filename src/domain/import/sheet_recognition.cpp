/*
 * Finds out which known bill layout a sheet has and returns a binding that tells which column
 * holds what. matchSheetConverter() leads: it compares the first row with content to the app's own
 * headers, whose columns have fixed places, and then looks through the top rows for a WeChat or
 * Alipay header, whose columns are found by name. A sheet that fits none gives nullopt. The sample
 * template is written from the same header list the matcher tests.
 */
#include "domain/import/sheet_recognition.h"

#include "domain/import/csv_export_rules.h"

namespace zm::imports {

namespace {

// Counted from the top of the sheet, blank rows included, so the last row looked at has index 35.
constexpr int kPlatformScanRows = 36;

QStringList fourTypes()
{
    return {QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("转账"), QStringLiteral("还款")};
}

QStringList threeTypes() { return {QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("转账")}; }

// The fixed values every own layout shares.
ResolvedSheetBinding ownBinding(const QString& label, int headerRow, bool fourWords)
{
    ResolvedSheetBinding b;
    b.label = label;
    b.headerRowIndex = headerRow;
    // The fourth word is "还款"; without it the layout accepts income, expense and transfer only.
    b.allowedTypes = fourWords ? fourTypes() : threeTypes();
    b.allowNegativeAmount = true;
    b.dateColumns = {0};
    b.typeColumn = 1;
    return b;
}

// The own export; `currency` for the variant with the "币种" column.
ResolvedSheetBinding ownExportBinding(int headerRow, bool currency)
{
    ResolvedSheetBinding b = ownBinding(currency ? kLabelOwnExport : kLabelOwnExportNoCurrency, headerRow, true);
    // The currency column pushes all later ones right by one: the account is column 6 without it
    // and 7 with it, the last flag 13 or 14.
    const int shift = currency ? 1 : 0;
    b.bookColumn = 2;
    b.categoryColumn = 3;
    b.subCategoryColumn = 4;
    b.amountColumn = 5;
    b.currencyColumn = currency ? 6 : kNoColumn;
    b.accountColumn = 6 + shift;
    b.account2Column = 7 + shift;
    b.remarkColumns = {8 + shift};
    b.tagsColumn = 9 + shift;
    b.feeColumn = 10 + shift;
    b.discountColumn = 11 + shift;
    b.excludeBudgetColumn = 12 + shift;
    b.excludeExInColumn = 13 + shift;
    b.restoresFormulaText = true;
    return b;
}

// A template generation: 1, 2 or 3.
ResolvedSheetBinding templateBinding(int generation, int headerRow)
{
    const QString label = generation == 3 ? kLabelTemplateV3 : generation == 2 ? kLabelTemplateV2 : kLabelTemplateV1;
    // Generation 1 knows three types, later ones four. The column numbers below follow the order
    // of templateV3Header() and must change with it.
    ResolvedSheetBinding b = ownBinding(label, headerRow, generation >= 2);
    b.categoryColumn = 2;
    b.amountColumn = 3;
    b.accountColumn = 4;
    b.account2Column = 5;
    b.remarkColumns = {6};
    if (generation >= 2)
        b.imagesColumn = 7;
    if (generation == 3) {
        b.tagsColumn = 8;
        b.feeColumn = 9;
        b.discountColumn = 10;
        b.excludeBudgetColumn = 11;
        b.excludeExInColumn = 12;
    }
    return b;
}

ResolvedSheetBinding platformBinding(const QString& label, int headerRow)
{
    // Holds only what both platforms share; the caller fills in the columns from the header it
    // found.
    ResolvedSheetBinding b;
    b.label = label;
    b.headerRowIndex = headerRow;
    b.allowedTypes = threeTypes();
    b.defaultCategory = QStringLiteral("导入账单");
    b.slashMeansEmpty = true;
    return b;
}

std::optional<ResolvedSheetBinding> matchOwnHeader(const QStringList& cells, int rowIndex)
{
    // Longer template headers go before shorter ones: a V3 row also starts with the V2 and V1
    // columns, so testing V1 first would lose its images, tags, fee and discount.
    if (startsWithColumns(cells, ownExportHeader()))
        return ownExportBinding(rowIndex, true);
    if (startsWithColumns(cells, ownExportNoCurrencyHeader()))
        return ownExportBinding(rowIndex, false);
    if (startsWithColumns(cells, templateV3Header()))
        return templateBinding(3, rowIndex);
    if (startsWithColumns(cells, templateV2Header()))
        return templateBinding(2, rowIndex);
    // The joined form compares characters, not cells, so a last cell that merely begins with "备注",
    // such as "备注说明", still counts as generation 1.
    if (startsWithColumns(cells, templateV1Header())
        || cells.join(QLatin1Char(',')).startsWith(QStringLiteral("日期,类型,分类,金额,账户,账户2,备注")))
        return templateBinding(1, rowIndex);
    return std::nullopt;
}

bool hasContent(const SheetRowView& row)
{
    for (QStringView cell : row) {
        if (!cell.trimmed().isEmpty())
            return true;
    }
    return false;
}

} // namespace

const QStringList& ownExportHeader()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList header = csvExportHeader(true);
    return header;
}

const QStringList& ownExportNoCurrencyHeader()
{
    static const QStringList header = csvExportHeader(false);
    return header;
}

const QStringList& templateV3Header()
{
    static const QStringList header{QStringLiteral("日期"),    QStringLiteral("类型"),     QStringLiteral("分类"),
                                    QStringLiteral("金额"),    QStringLiteral("账户"),     QStringLiteral("账户2"),
                                    QStringLiteral("备注"),    QStringLiteral("账单图片"), QStringLiteral("标签"),
                                    QStringLiteral("手续费"),  QStringLiteral("优惠"),     QStringLiteral("不计预算"),
                                    QStringLiteral("不计收支")};
    return header;
}

const QStringList& templateV2Header()
{
    // The first 8 columns, up to "账单图片"; V1 stops one earlier, at "备注". A column renamed or moved
    // in V3 among these changes the older headers too.
    static const QStringList header = templateV3Header().mid(0, 8);
    return header;
}

const QStringList& templateV1Header()
{
    static const QStringList header = templateV3Header().mid(0, 7);
    return header;
}

bool isSheetCompletelyEmpty(const SheetRows& rows)
{
    // A sheet without rows counts as empty, as does one whose cells hold only white space.
    for (const SheetRowView row : rows) {
        if (hasContent(row))
            return false;
    }
    return true;
}

QStringList trimmedNonTrailingEmpty(const SheetRowView& row)
{
    QStringList cells;
    cells.reserve(row.size());
    for (QStringView cell : row)
        cells.append(cell.trimmed().toString());
    // Only the tail is dropped. Empty cells in between stay, so an index in the result is still
    // the sheet's column: "日期 ", "", "金额", "" gives "日期", "", "金额".
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

bool startsWithColumns(const QStringList& cells, const QStringList& expected)
{
    // Further columns after the expected ones are allowed, missing ones are not.
    if (cells.size() < expected.size())
        return false;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (cells[i] != expected[i])
            return false;
    }
    return true;
}

int indexOfAny(const QStringList& cells, const QStringList& alternatives)
{
    // The order of the names decides, not that of the columns: with "金额" in column 2 and "金额(元)"
    // in column 5, a list that names "金额(元)" first gives 5.
    for (const QString& name : alternatives) {
        const qsizetype at = cells.indexOf(name);
        if (at >= 0)
            return int(at);
    }
    return -1;
}

std::optional<ResolvedSheetBinding> tryMatchWeChatHeader(const QStringList& cells, int rowIndex)
{
    const int time = int(cells.indexOf(QStringLiteral("交易时间")));
    const int kind = int(cells.indexOf(QStringLiteral("交易类型")));
    const int party = int(cells.indexOf(QStringLiteral("交易对方")));
    const int goods = int(cells.indexOf(QStringLiteral("商品")));
    const int direction = int(cells.indexOf(QStringLiteral("收/支")));
    const int amount =
        indexOfAny(cells, {QStringLiteral("金额(元)"), QStringLiteral("金额（元）"), QStringLiteral("金额")});
    // All six columns must be there, in any order. The payment method and the note are optional.
    if (time < 0 || kind < 0 || party < 0 || goods < 0 || direction < 0 || amount < 0)
        return std::nullopt;
    const int method = indexOfAny(cells, {QStringLiteral("支付方式"), QStringLiteral("收/付款方式")});
    const int note = int(cells.indexOf(QStringLiteral("备注")));
    ResolvedSheetBinding b = platformBinding(kLabelWeChat, rowIndex);
    b.dateColumns = {time};
    // The type comes from "收/支", while "交易类型" serves as the category.
    b.typeColumn = direction;
    b.categoryColumn = kind;
    b.amountColumn = amount;
    b.accountColumn = method;
    b.remarkColumns = {party, goods};
    if (note >= 0)
        b.remarkColumns.append(note);
    return b;
}

std::optional<ResolvedSheetBinding> tryMatchAlipayHeader(const QStringList& cells, int rowIndex,
                                                         const QString& preamble)
{
    const int direction = int(cells.indexOf(QStringLiteral("收/支")));
    const int amount =
        indexOfAny(cells, {QStringLiteral("金额"), QStringLiteral("金额（元）"), QStringLiteral("金额(元)")});
    // Both Alipay layouts below need these two columns, so a row lacking either is turned down
    // early.
    if (direction < 0 || amount < 0)
        return std::nullopt;
    const int time = int(cells.indexOf(QStringLiteral("交易时间")));
    const int category = int(cells.indexOf(QStringLiteral("交易分类")));
    const int description = indexOfAny(cells, {QStringLiteral("商品说明"), QStringLiteral("商品名称")});
    const int party = int(cells.indexOf(QStringLiteral("交易对方")));
    const int note = int(cells.indexOf(QStringLiteral("备注")));
    ResolvedSheetBinding b = platformBinding(kLabelAlipay, rowIndex);
    b.typeColumn = direction;
    b.amountColumn = amount;
    auto addRemark = [&b](int column) {
        if (column >= 0)
            b.remarkColumns.append(column);
    };
    // The layout with "交易时间". Without a "交易分类" column the header is too general to tell by itself,
    // so an earlier row must mention "支付宝"; the description then serves as the category and is
    // also kept in the remark.
    if (time >= 0 && (category >= 0 || (preamble.contains(QStringLiteral("支付宝")) && description >= 0))) {
        b.dateColumns = {time};
        b.categoryColumn = category >= 0 ? category : description;
        b.accountColumn = indexOfAny(cells, {QStringLiteral("收/付款方式"), QStringLiteral("支付方式")});
        addRemark(party);
        addRemark(description);
        addRemark(note);
        return b;
    }
    const int created = int(cells.indexOf(QStringLiteral("交易创建时间")));
    const int kind = int(cells.indexOf(QStringLiteral("类型")));
    // The layout with "交易创建时间". It has no account column to bind, and the payment time, if
    // present, follows the creation time in the date columns.
    if (created >= 0 && kind >= 0 && description >= 0) {
        b.dateColumns = {created};
        const int paid = int(cells.indexOf(QStringLiteral("付款时间")));
        if (paid >= 0)
            b.dateColumns.append(paid);
        b.categoryColumn = kind;
        addRemark(party);
        addRemark(description);
        addRemark(note);
        return b;
    }
    return std::nullopt;
}

std::optional<ResolvedSheetBinding> matchSheetConverter(const SheetRows& rows)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (hasContent(rows[i])) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return std::nullopt;
    // Own headers are tried on this one row only; the platform files may carry lines of text above
    // theirs, hence the scan below.
    if (auto own = matchOwnHeader(trimmedNonTrailingEmpty(rows[first]), int(first)))
        return own;
    QString preamble;
    const qsizetype scan = std::min<qsizetype>(rows.size(), kPlatformScanRows);
    for (qsizetype i = 0; i < scan; ++i) {
        const QStringList cells = trimmedNonTrailingEmpty(rows[i]);
        if (cells.isEmpty())
            continue;
        // The index is the sheet's own, with skipped blank rows counted. A row that fits both
        // platforms is taken as WeChat.
        if (auto wechat = tryMatchWeChatHeader(cells, int(i)))
            return wechat;
        if (auto alipay = tryMatchAlipayHeader(cells, int(i), preamble))
            return alipay;
        // Added after the tests, so the preamble holds only the rows above the one being tested.
        preamble += QLatin1Char('\n') + cells.join(QLatin1Char(','));
    }
    return std::nullopt;
}

QByteArray generateOfficialTemplateV3Bytes()
{
    auto row = [](std::initializer_list<const char16_t*> cells) {
        QStringList out;
        for (const char16_t* c : cells)
            out.append(QString::fromUtf16(c));
        return out;
    };
    // Each sample row has 13 cells like the header, with empty ones holding the place of unused
    // columns. The transfer shows a second account in column 5 and a fee of 1.50 in column 9, and
    // leaves its category blank.
    const QList<QStringList> rows{
        templateV3Header(),
        row({u"2026-03-15 12:30", u"支出", u"餐饮", u"35.00", u"现金", u"", u"工作午餐", u"", u"日常,午餐", u"",
             u"2.00", u"", u""}),
        row({u"2026-03-15 18:00", u"收入", u"工资", u"8000.00", u"储蓄卡", u"", u"月度薪资", u"", u"", u"", u"", u"",
             u""}),
        row({u"2026-03-16 09:00", u"转账", u"", u"1000.00", u"储蓄卡", u"现金", u"提现备用", u"", u"", u"1.50", u"",
             u"", u""}),
    };
    return encodeCsvBytes(rows);
}

} // namespace zm::imports
