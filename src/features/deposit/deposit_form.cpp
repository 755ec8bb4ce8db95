/*
 * Checks a fixed deposit form and turns it into a draft, and looks up one stored deposit by host
 * and position. checkedDraft throws at the first field that fails; draftOf catches that Failure
 * and hands back its code and message. storedDepositOf has no such catch, so its callers receive
 * the Failure themselves.
 */
#include "features/deposit/deposit_form.h"

#include "data/deposit/fixed_deposit_service.h"
#include "domain/entry/plain_amount.h"

#include <algorithm>

namespace zm::deposit {

namespace {

FixedDepositDraft checkedDraft(const DepositForm& form, std::optional<qint64> bookId)
{
    if (form.hostId == -1)
        throwValidation(QStringLiteral("请选择定存宿主账户"));
    const Money principal = entry::parsePlainAmount(form.principalText);
    if (principal.units() <= 0)
        throwValidation(QStringLiteral("定存本金须大于 0"));
    const DecimalValue rate = percentToAnnualRate(form.rateText);
    const std::optional<qint64> count = depositCountOf(form.countText);
    if (!count || *count < 1)
        throwValidation(QStringLiteral("存期须为正整数"));
    if (!form.depositDate)
        throwValidation(QStringLiteral("请选择存入日期"));
    const Money income = entry::parsePlainAmount(form.incomeText);
    if (income.units() < 0)
        throwValidation(QStringLiteral("预期收益不能为负数"));
    FixedDepositDraft d;
    d.hostAssetId = form.hostId;
    d.principal = principal;
    d.annualRate = rate;
    d.periodUnit = form.periodUnit;
    d.periodCount = *count;
    d.depositDate = *form.depositDate;
    d.dueDate = form.dueDate;
    d.expectedIncomeMinor = income.storageMinor();
    if (!form.currency.isEmpty())
        d.currency = form.currency;
    // A source equal to the host is no transfer and becomes -1.
    d.fromAssetId = form.sourceId == form.hostId ? -1 : form.sourceId;
    // With a separate source account the flag is dropped: source 4 and host 3 give false, while
    // source 3 and host 3 follow addToBalance.
    d.updateAssetBalance = d.fromAssetId == -1 && form.addToBalance;
    d.recordAdjust = form.recordAdjust;
    d.remark = form.remark.trimmed();
    d.bookId = bookId;
    return d;
}

} // namespace

// Whole numbers only: " 12 " gives 12, while "1.5", blank text or a value beyond 64 bits gives
// none.
std::optional<qint64> depositCountOf(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

DepositFormOutcome draftOf(const DepositForm& form, std::optional<qint64> bookId)
{
    DepositFormOutcome out;
    try {
        out.draft = checkedDraft(form, bookId);
    } catch (const Failure& f) {
        out.code = f.code();
        out.message = f.message();
    }
    return out;
}

FixedDepositItem storedDepositOf(const std::vector<db::Asset>& eligible, qint64 hostId, qint64 index)
{
    auto host = std::find_if(eligible.begin(), eligible.end(), [&](const db::Asset& a) { return a.id == hostId; });
    if (host == eligible.end())
        throwValidation(QStringLiteral("宿主账户不存在或不可用"));
    const QList<FixedDepositItem> items = decodeFixedDepositList(host->fixedDepositInfo);
    // The index is a position counted from 0, so a host with two deposits accepts 0 and 1.
    if (index < 0 || index >= items.size())
        throwValidation(kDepositMissingMessage);
    return items[index];
}

} // namespace zm::deposit
