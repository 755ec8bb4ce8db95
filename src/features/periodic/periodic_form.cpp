/*
 * Converts between the editor's text form and the values of a stored periodic rule, in both
 * directions. Saving runs through draftOf, where checkedDraft parses and checks the form and the
 * first Failure thrown becomes a code and message. Opening a stored rule runs through formOf,
 * which overwrites a base form field by field. The two directions have to agree on encodings,
 * above all the single end value that stands for never, a count or a date. Nothing here keeps
 * state between calls.
 */
#include "features/periodic/periodic_form.h"

#include "domain/ledger/account_codes.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/ledger_entry.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::periodic {

namespace {

// Compared with Money::units(), so counted in minor units; the refusal spells the limit through
// ZM_MAX_AMOUNT_TEXT, and the two have to change together.
constexpr qint64 kEditorMaxAmountMinor = ledger::kMaxStrictBillAmountMinor;

// Throws at the first field that fails, so with neither an amount nor a start date the amount is
// reported. The later dereferences of categoryId and start rely on the checks above them.
PeriodicDraft checkedDraft(const PeriodicForm& form, qint64 bookId)
{
    const bool transfer = form.recordType == int(PeriodRecordType::transfer);
    PeriodicDraft d;
    d.recordType = form.recordType;
    d.amount = parsePeriodicMoney(form.amountText);
    if (transfer)
        d.fee = parsePeriodicMoney(form.feeText, true);
    if (!transfer && !form.categoryId)
        throwValidation(QStringLiteral("请选择分类"));
    bool ok = false;
    const int interval = form.intervalText.trimmed().toInt(&ok);
    if (!ok || interval < 1)
        throwValidation(QStringLiteral("重复间隔步长须为大于等于 1 的整数"));
    if (!form.start)
        throwValidation(QStringLiteral("请选择开始日期"));
    d.periodEndDate = resolvePeriodicEndValue(form.endMode, form.countText, form.end, *form.start);
    d.feeFromTarget = form.feeFromTarget;
    d.remark = form.remark.trimmed();
    d.catId = transfer ? ledger::kNoCategory : *form.categoryId;
    d.assetId = transfer ? form.sourceId : form.accountId;
    d.assetId2 = transfer ? form.targetId : ledger::kNoAccount;
    d.bookId = bookId;
    d.periodType = form.periodType;
    d.periodTypeDates = form.periodDates();
    d.frequency = interval;
    d.periodStartDate = form.start->startOfDayMs();
    d.excludeBudget = form.excludeBudget;
    d.excludeExIn = form.excludeExIn;
    d.recordTimeEnabled = form.fixedTime;
    if (form.fixedTime)
        d.recordTime = formatHourMinute(form.hour, form.minute);
    d.tags = form.tags;
    return d;
}

} // namespace

// The lists of the other types stay in the form but are not saved. A number outside the enum gives
// an empty list, as daily does.
QStringList PeriodicForm::periodDates() const
{
    switch (PeriodType(periodType)) {
    case PeriodType::weekly: return weekly;
    case PeriodType::monthly: return monthly;
    case PeriodType::yearly: return yearly;
    case PeriodType::daily: break;
    }
    return {};
}

Money parsePeriodicMoney(const QString& text, bool allowZero)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        if (allowZero)
            return Money::zero();
        throwValidation(QStringLiteral("请输入金额"));
    }
    // The trailing dot goes first so that a lone "." becomes empty and is refused below; with the
    // leading dot handled first it would turn into "0." and then "0". Otherwise "12." gives "12"
    // and ".5" gives "0.5".
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    if (t.isEmpty())
        throwValidation(QStringLiteral("请输入十进制金额"));
    const Money money = Money::parse(t);
    if (money.units() > kEditorMaxAmountMinor)
        throwValidation(QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT));
    if (!allowZero && money.units() <= 0)
        throwValidation(QStringLiteral("金额须大于 0"));
    return money;
}

qint64 resolvePeriodicEndValue(PeriodEndMode mode, const QString& countText, const std::optional<CalendarDate>& end,
                               const CalendarDate& start)
{
    if (mode == PeriodEndMode::date) {
        if (!end)
            throwValidation(QStringLiteral("请选择截止日期"));
        if (end->isBefore(start))
            throwValidation(QStringLiteral("截止日期不能早于开始日期"));
        return end->startOfDayMs();
    }
    if (mode == PeriodEndMode::never)
        return -1;
    // The count shares one number with the other end modes: -1 is never, 1 to 366 a count, and a
    // date is epoch milliseconds. Raising the limit affects how a stored value is told apart when
    // formOf reads it back.
    bool ok = false;
    const qint64 n = countText.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > 366)
        throwValidation(QStringLiteral("重复次数须在 1–366 之间"));
    return n;
}

QStringList addYearlyToken(const QStringList& tokens, const QString& token)
{
    QStringList all = tokens;
    all << token;
    return normalizePeriodTypeDates(int(PeriodType::yearly), all);
}

PeriodicFormOutcome draftOf(const PeriodicForm& form, qint64 bookId)
{
    PeriodicFormOutcome out;
    try {
        out.draft = checkedDraft(form, bookId);
    } catch (const Failure& f) {
        out.code = f.code();
        out.message = f.message();
    }
    return out;
}

PeriodicForm formOf(const db::RecordPeriod& r, const std::vector<db::Tag>& tags, PeriodicForm form)
{
    form.recordType = int(r.recordType);
    form.amountText = ui::formatMinor(r.moneyMinor);
    if (r.recordType == qint64(PeriodRecordType::transfer)) {
        form.sourceId = r.assetId;
        form.targetId = r.assetId2;
        // A zero fee is shown as empty text, which parsePeriodicMoney reads back as zero when the
        // transfer is saved.
        form.feeText = r.feeMinor > 0 ? ui::formatMinor(r.feeMinor) : QString();
    } else {
        form.categoryId = r.catId == ledger::kNoCategory ? std::nullopt : std::optional<qint64>(r.catId);
        form.accountId = r.assetId;
    }
    form.remark = r.remark;
    form.excludeBudget = r.excludeBudget;
    form.excludeExIn = r.excludeExIn;
    form.periodType = int(r.periodType);
    form.intervalText = QString::number(r.frequency);
    const QStringList tokens = parsePeriodTypeDateJson(form.periodType, r.periodTypeDate);
    if (!tokens.isEmpty()) {
        if (form.periodType == int(PeriodType::weekly))
            form.weekly = tokens;
        else if (form.periodType == int(PeriodType::monthly))
            form.monthly = tokens;
        else if (form.periodType == int(PeriodType::yearly))
            form.yearly = tokens;
    }
    form.start = CalendarDate::fromEpochMs(r.periodStartDate);
    form.tags.clear();
    // An id match wins over a name match, so a token that is one tag's id and another's name picks
    // the first. The form keeps ids, so a tag listed once by id and once by name still appears
    // once.
    for (const QString& token : parsePeriodTagTokens(r.tags)) {
        auto it = std::find_if(tags.begin(), tags.end(), [&](const db::Tag& t) { return t.tagId == token; });
        if (it == tags.end())
            it = std::find_if(tags.begin(), tags.end(), [&](const db::Tag& t) { return t.name == token; });
        if (it != tags.end() && !form.tags.contains(it->tagId))
            form.tags << it->tagId;
    }
    const PeriodExtra extra = PeriodExtra::parse(r.exi);
    form.feeFromTarget = extra.feeFromTarget();
    form.fixedTime = extra.recordTimeEnabled();
    // Falls back to the rule's own time when the extra data holds none; text that does not parse
    // leaves the base's hour and minute.
    if (const auto hm = parseHourMinute(extra.recordTime() ? extra.recordTime() : r.time)) {
        form.hour = hm->first;
        form.minute = hm->second;
    }
    form.endMode = classifyPeriodEndDate(r.periodEndDate);
    if (form.endMode == PeriodEndMode::count)
        form.countText = QString::number(r.periodEndDate);
    else if (form.endMode == PeriodEndMode::date)
        form.end = CalendarDate::fromEpochMs(r.periodEndDate);
    return form;
}

} // namespace zm::periodic
