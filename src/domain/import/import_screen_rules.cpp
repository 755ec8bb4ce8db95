/*
 * Turns import results, export settings and stored batch rows into the texts and plain values that
 * a screen shows or passes on; it keeps no state between calls. The hint builders return an empty
 * string when there is nothing to report, so a caller can test the text itself. An export range
 * starts in initialExportForm, is edited through withExportStart and withExportEnd, which keep its
 * two dates in order, and becomes millisecond bounds in draftOf. For a batch row, the title,
 * account and amount functions each choose their form from the row's type, so a new record type
 * has to be considered in all three.
 */
#include "domain/import/import_screen_rules.h"

#include "domain/ledger/record_types.h"

#include <QDateTime>

#include <algorithm>

namespace zm::imports {

namespace {

// An absent name and an empty one are treated alike, so both give the fallback.
QString nameOr(const std::optional<QString>& name, const QString& fallback)
{
    return name && !name->isEmpty() ? *name : fallback;
}

QString minorText(const BigInt& minor) { return scaledDecimalText(minor, 2); }

} // namespace

// No tab gives 0, and out-of-range numbers go to the nearest end: -1 becomes 0 and 7 becomes 2.
int clampImportTab(std::optional<int> tab) { return std::clamp(tab.value_or(0), 0, 2); }

QStringList failedRowLines(const QList<ImportFailItem>& items)
{
    QStringList lines;
    // Caps the listing at kListedFailedRows; when there are more items, one extra line gives the
    // number left out, so the result can be one line longer than the cap.
    const qsizetype listed = std::min<qsizetype>(items.size(), kListedFailedRows);
    for (qsizetype i = 0; i < listed; ++i) {
        const ImportFailItem& f = items[i];
        // The sheet number is named only from the second sheet on. The message is the last
        // argument filled in, so a "%1" inside it stays as text.
        lines << (f.sheetIndex <= 1
                      ? QStringLiteral("第 %1 行：%2").arg(f.rowNumber).arg(f.message)
                      : QStringLiteral("工作表 %1 第 %2 行：%3").arg(f.sheetIndex).arg(f.rowNumber).arg(f.message));
    }
    if (items.size() > kListedFailedRows)
        lines << QStringLiteral("其余 %1 条失败记录已省略…").arg(items.size() - kListedFailedRows);
    return lines;
}

QString unmatchedAccountsText(const QStringList& names, bool autoCreateAccounts)
{
    if (names.isEmpty())
        return QString();
    return QStringLiteral("未匹配账户：") + names.join(QStringLiteral("、")) + QLatin1Char('\n')
        + (autoCreateAccounts
               ? QStringLiteral("已开启「自动创建缺失账户」，导入时将自动新建对应账户并按流水计算余额。")
               : QStringLiteral(
                   "收支账单将以「不选账户」导入（不会自动新建账户或变动余额）；转账缺失/未知账户已归入失败行。"));
}

QString cutRemarksHintText(int count)
{
    if (count <= 0)
        return QString();
    // "%2" stands twice in the text, and the single second arg call fills both places.
    return QStringLiteral("%1 行备注超过 %2 字，导入时只保留前 %2 字。").arg(count).arg(kImportRemarkLimit);
}

QString missingRatesText(const QStringList& codes)
{
    if (codes.isEmpty())
        return QString();
    return QStringLiteral(
               "以下币种还没有汇率：%1。导入要按汇率折算外币账单，请先在「币种与汇率」中添加汇率，返回后即可导入。")
        .arg(codes.join(QStringLiteral("、")));
}

QString duplicateHintText(int count)
{
    if (count <= 0)
        return QString();
    return QStringLiteral("提示：检测到 %1 条时间、类型与金额相同的已有账单（不会拦截，确认后仍会作为新批次导入）。")
        .arg(count);
}

QString importSuccessMessage(int importedBillCount, int createdBookCount, int createdAccountCount)
{
    QString text = QStringLiteral("成功导入 %1 笔账单").arg(importedBillCount);
    QStringList parts;
    // Parts with a zero count are dropped, and without any part the brackets go too: 5 bills, 0
    // books and 2 accounts give "成功导入 5 笔账单（新建账户 2 个）".
    if (createdBookCount > 0)
        parts << QStringLiteral("新建账本 %1 个").arg(createdBookCount);
    if (createdAccountCount > 0)
        parts << QStringLiteral("新建账户 %1 个").arg(createdAccountCount);
    if (!parts.isEmpty())
        text += QStringLiteral("（") + parts.join(QStringLiteral("，")) + QStringLiteral("）");
    return text;
}

nlohmann::ordered_json importCommitIdPayload(const QString& fileName, const QString& formatLabel, int totalRows,
                                             int validRows, qint64 targetBookId, bool restoreFileBooks,
                                             bool autoCreateAccounts, const QString& previewKey)
{
    // The values carry no keys, so their position is their meaning: reordering, adding or removing
    // one changes the payload for the same import. Texts go in as UTF-8.
    return nlohmann::ordered_json::array({fileName.toStdString(), formatLabel.toStdString(), totalRows, validRows,
                                          targetBookId, restoreFileBooks, autoCreateAccounts,
                                          previewKey.toStdString()});
}

ExportRangeForm initialExportForm(const QDate& today)
{
    ExportRangeForm form;
    form.start = QDate(today.year(), today.month(), 1);
    form.end = today;
    return form;
}

ExportRangeForm withExportStart(ExportRangeForm form, const QDate& start)
{
    // The date just set wins and the other one follows it: with 1 to 10 May, a start of 20 May
    // gives 20 to 20 May. withExportEnd mirrors this by pulling the start back.
    form.start = start;
    if (form.start > form.end)
        form.end = form.start;
    return form;
}

ExportRangeForm withExportEnd(ExportRangeForm form, const QDate& end)
{
    form.end = end;
    if (form.end < form.start)
        form.start = form.end;
    return form;
}

ExportDraft draftOf(const ExportRangeForm& form)
{
    ExportDraft d;
    // A bookId of -1 in the form means no single book is chosen, and the draft's bookId is then
    // left as it was constructed.
    if (form.bookId != -1)
        d.bookId = form.bookId;
    if (form.dateFilter) {
        d.startMs = form.start.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        // The end day is included up to its last millisecond: the start of the following local
        // day, less 1. Going through the next day's start rather than adding 24 hours stays right
        // on days that a clock change makes shorter or longer.
        d.endMs = form.end.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch() - 1;
    }
    d.includeCurrency = form.includeCurrency;
    d.utf8WithBom = form.utf8;
    return d;
}

QString unexportedRecordsText(const QList<UnexportedKind>& kinds)
{
    qint64 total = 0;
    QStringList parts;
    for (const UnexportedKind& k : kinds) {
        // Kinds without records add neither to the total nor to the list, so a list of zero counts
        // gives an empty text.
        if (k.count <= 0)
            continue;
        total += k.count;
        parts << QStringLiteral("%1 %2 条").arg(ledger::recordTypeLabel(k.type)).arg(k.count);
    }
    if (total == 0)
        return QString();
    return QStringLiteral("所选范围内另有 %1 条账单不会导出（%2）：CSV 只含支出、收入与转账（含手续费）。"
                          "如需保留全部账单，请使用备份。")
        .arg(total)
        .arg(parts.join(QStringLiteral("、")));
}

QString batchLabel(const QString& platform, const std::optional<QString>& fileName)
{
    // A file name of white space alone counts as none, which leaves the platform without a
    // trailing separator.
    const QString name = fileName ? fileName->trimmed() : QString();
    return name.isEmpty() ? platform : platform + QStringLiteral(" · ") + name;
}

QString batchSummaryLine(qint64 importRecordCount, qint64 liveBillCount, qint64 importCategoryCount)
{
    return QStringLiteral("共识别 %1 行 · 现存 %2 笔账单 · 新建分类 %3 个")
        .arg(importRecordCount)
        .arg(liveBillCount)
        .arg(importCategoryCount);
}

QString undoBatchConfirmText(const QString& label, qint64 liveBillCount)
{
    return QStringLiteral(
               "将删除「%1」批次现存的 %2 笔账单（含关联手续费）并对称回退对应账户余额。导入时新建的分类、标签及账本将予以保留。")
        .arg(label)
        .arg(liveBillCount);
}

QString batchRecordTypeLabel(int type)
{
    // The number is checked before the cast below, so an unknown type gets the general label "账单"
    // instead of an enum value outside the known ones.
    if (!ledger::isKnownRecordType(ledger::recordTypeOf(type)))
        return QStringLiteral("账单");
    return ledger::recordTypeLabel(ledger::RecordType(type));
}

QString batchRecordTitle(const BatchRecordRow& row)
{
    const QString category = nameOr(row.categoryName, QStringLiteral("未分类"));
    // A negative expense or income is titled as a refund, unless it belongs to an instalment. This
    // test must stay ahead of the switch, whose cases 0 and 1 would otherwise give the ordinary
    // title.
    if ((ledger::recordTypeOf(row.type) == ledger::RecordType::expense
         || ledger::recordTypeOf(row.type) == ledger::RecordType::income)
        && row.moneyMinor < 0 && !row.inInstalment)
        return QStringLiteral("退款 · ") + category;
    switch (row.type) {
    case 0:
    case 1:
    case 3:
    case 9:
    case 15:
    case 16: return batchRecordTypeLabel(row.type) + QStringLiteral(" · ") + category;
    case 2: return QStringLiteral("转账");
    case 12: return QStringLiteral("手续费");
    default: break;
    }
    const QString label = batchRecordTypeLabel(row.type);
    // Unlike the types listed above, the remaining ones show a category only when the row has one,
    // and no "未分类" in its place.
    return row.categoryName && !row.categoryName->isEmpty() ? label + QStringLiteral(" · ") + *row.categoryName : label;
}

QString batchAccountSummary(const BatchRecordRow& row)
{
    const QString none = QStringLiteral("不选账户");
    switch (row.type) {
    case 2:
        // A transfer shows both sides even when one is unknown, with "未指定账户" standing in for it.
        return nameOr(row.fromAccountName, QStringLiteral("未指定账户")) + QStringLiteral(" -> ")
            + nameOr(row.toAccountName, QStringLiteral("未指定账户"));
    case 3:
    // Falls back in steps: the from account, then the row's own account, then "不选账户".
    case 4: return nameOr(row.fromAccountName, nameOr(row.accountName, none));
    case 5:
    case 6:
    case 7:
    case 8:
    case 10: {
        const bool from = row.fromAccountName && !row.fromAccountName->isEmpty();
        const bool to = row.toAccountName && !row.toAccountName->isEmpty();
        // The arrow appears only when both names are present; a single known side is shown alone,
        // without a placeholder.
        if (from && to)
            return *row.fromAccountName + QStringLiteral(" -> ") + *row.toAccountName;
        if (from)
            return *row.fromAccountName;
        if (to)
            return *row.toAccountName;
        return none;
    }
    default: return nameOr(row.accountName, none);
    }
}

QString batchRecordAmountText(const BatchRecordRow& row)
{
    const QString a = minorText(absOf(row.moneyMinor));
    const bool negative = row.moneyMinor < 0;
    // These two types have no fixed direction: the subType decides whether they count as outgoing
    // or incoming. With any other subType they reach the plain signed amount at the end.
    const bool interestLike = ledger::recordTypeOf(row.type) == ledger::RecordType::loanInterest
        || ledger::recordTypeOf(row.type) == ledger::RecordType::reimbursementDifference;
    const bool outgoing = ledger::recordTypeOf(row.type) == ledger::RecordType::expense
        || ledger::recordTypeOf(row.type) == ledger::RecordType::reimbursableExpense
        || ledger::recordTypeOf(row.type) == ledger::RecordType::fee
        || ledger::recordTypeOf(row.type) == ledger::RecordType::installmentPrincipal
        || (interestLike && ledger::recordTypeOf(row.subType) == ledger::RecordType::expense);
    const bool incoming = ledger::recordTypeOf(row.type) == ledger::RecordType::income
        || ledger::recordTypeOf(row.type) == ledger::RecordType::reimbursementReceipt
        || ledger::recordTypeOf(row.type) == ledger::RecordType::depositInterest
        || (interestLike && ledger::recordTypeOf(row.subType) == ledger::RecordType::income);
    // The sign shows the effect on money, not the stored sign: an expense of 500 minor units gets
    // "-", and one of -500, a refund, gets "+". Income works the other way round. The digits come
    // from the absolute value, so no second sign appears.
    if (outgoing)
        return (negative ? QStringLiteral("+") : QStringLiteral("-")) + a;
    if (incoming)
        return (negative ? QStringLiteral("-") : QStringLiteral("+")) + a;
    // A positive balance adjustment gets an explicit "+"; other adjustments, and types with no
    // direction such as transfers, are printed from the stored value.
    if (ledger::recordTypeOf(row.type) == ledger::RecordType::balanceAdjustment && row.moneyMinor > 0)
        return QStringLiteral("+") + a;
    return minorText(row.moneyMinor);
}

} // namespace zm::imports
