/*
 * Plans one-shot reminders for card repayments, maturing deposits, loans with an end date and
 * periodic rules over the next 60 days. computeDueScheduledReminders fixes now, horizon, remind
 * time and hiding in one Frame, and the plan functions append a Candidate for each instant that
 * fits it. toNotifications then sorts the candidates by firing time and turns their keys into
 * numeric ids, so it has to run once, over the complete list. computeDueReminderCounts counts what
 * is open with the same open-item readers, but without a Frame. Trimming to a platform's quota is
 * a separate step on a finished list.
 */
#include "domain/reminder/due_reminders.h"
#include "core/dropped.h"
#include "core/local_zone.h"

#include "core/money.h"
#include "domain/account/account_overview.h"
#include "domain/debt/loan_rules.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/ledger/rate_table.h"
#include "domain/periodic/periodic_records.h"

#include <QTime>

#include <algorithm>
#include <map>

namespace zm::reminder {

namespace {

// Counted from the date of now; the last day is included up to 23:59:59.999.
constexpr int kHorizonDays = 60;
// Upper bound on the runs nextPeriodicFire steps through for one rule, so a schedule far behind
// now cannot loop for long.
constexpr int kNextRunSearchSteps = 64;
// Together with kIdSpan this puts the ids in 1,000,000 to 1,900,999,999, which fits a positive
// signed 32-bit integer.
constexpr qint64 kIdBase = 1'000'000;
constexpr qint64 kIdSpan = 1'900'000'000;
// An expense or income rule may carry this id and still be planned; a transfer needs two real
// accounts.
constexpr qint64 kNoAccountId = -1;

// A reminder before it has a numeric id. The key must be unique within one computation and the
// same from run to run, because the id is hashed from it and it also breaks ties between equal
// firing times.
struct Candidate {
    QString key;
    periodic::CalendarDate date{1970, 1, 1};
    int hour = 0;
    int minute = 0;
    qint64 fireMs = 0;
    QString title;
    QString body;
    QString route;
};

qint64 dueLocalMs(QDate date, int hour, int minute) { return localZoneWallMs(date, QTime(hour, minute)); }

QString dueTwoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Month and day only, zero padded: 5 March gives 03-05.
QString monthDay(const periodic::CalendarDate& d)
{
    return dueTwoDigits(d.month()) + QLatin1Char('-') + dueTwoDigits(d.day());
}

// Signs that several currencies share carry a letter prefix, so JPY and CNY or the various dollars
// stay distinguishable in a notification.
QString currencyPrefix(const QString& code)
{
    static const QHash<QString, QString> prefixes{
        {QStringLiteral("CNY"), QStringLiteral("¥")},    {QStringLiteral("USD"), QStringLiteral("$")},
        {QStringLiteral("HKD"), QStringLiteral("HK$")},  {QStringLiteral("EUR"), QStringLiteral("€")},
        {QStringLiteral("GBP"), QStringLiteral("£")},    {QStringLiteral("JPY"), QStringLiteral("JP¥")},
        {QStringLiteral("MOP"), QStringLiteral("MOP$")}, {QStringLiteral("TWD"), QStringLiteral("NT$")},
        {QStringLiteral("CAD"), QStringLiteral("CA$")},  {QStringLiteral("AUD"), QStringLiteral("A$")},
        {QStringLiteral("SGD"), QStringLiteral("S$")},   {QStringLiteral("KRW"), QStringLiteral("₩")},
    };
    const auto it = prefixes.constFind(code);
    // A code without an entry is shown itself, set off by a space from the digits.
    return it != prefixes.constEnd() ? *it : code + QLatin1Char(' ');
}

// The frame shared by the account branches: now, horizon, remind time.
struct Frame {
    qint64 nowMs = 0;
    qint64 horizonEndMs = 0;
    QDate today; // local date of now
    QDate horizonDay; // local date of the horizon's end
    ReminderTime remindTime{9, 0};
    // Days before the due date; 0 is the due day itself.
    std::vector<int> offsets;
    // Borrowed from the caller, so the set must outlive the frame. It has to be set before
    // isHidden is used, as only hideAll short-circuits the lookup.
    const QSet<qint64>* hidden = nullptr;
    bool hideAll = false;

    // The earliest due date that can still give a candidate: plan() drops
    // every day two or more before today, and a due date moves back by the
    // largest offset at most (forward by a negative one).
    QDate earliestPlannedDue() const
    {
        // With offsets {0, 3} the least is 0 and the result is yesterday. With {-2} it is three
        // days ago, since that due date moved forward by two days lands on yesterday. Positive
        // offsets alone keep the bound at yesterday, which is earlier than needed but loses
        // nothing.
        const int least = offsets.empty() ? 0 : std::min(0, *std::min_element(offsets.begin(), offsets.end()));
        return today.addDays(-1 + least);
    }

    // Ids below 1 stand for no account and are not looked up, so only hideAll hides them.
    bool isHidden(qint64 assetId) const { return hideAll || (assetId >= 1 && hidden->contains(assetId)); }

    // A candidate on due date `due` minus `offset` days at the remind time,
    // when its instant lies in (now, horizon end].
    std::optional<Candidate> plan(const periodic::CalendarDate& due, int offset) const
    {
        const periodic::CalendarDate on = due.plusDays(-offset);
        // A day two or more before today or after the horizon's day cannot
        // give an instant inside, whatever the zone does on those days: no
        // local-time conversion is needed to drop it.
        const QDate onDay = on.toQDate();
        if (onDay.daysTo(today) >= 2 || horizonDay.daysTo(onDay) >= 2)
            return std::nullopt;
        const qint64 fire = dueLocalMs(on.toQDate(), remindTime.hour(), remindTime.minute());
        // With a remind time of 09:00, a computation at 10:00 on the due day gives nothing for
        // offset 0: a missed instant is dropped, not fired late.
        if (fire <= nowMs || fire > horizonEndMs)
            return std::nullopt;
        // Only the timing is filled in here. The caller must add key, texts and route before it
        // stores the candidate.
        Candidate c;
        c.date = periodic::CalendarDate::fromQDate(on.toQDate());
        c.hour = remindTime.hour();
        c.minute = remindTime.minute();
        c.fireMs = fire;
        return c;
    }
};

// A blank name falls back to the generic word for account, so a title never starts empty.
QString dueAccountName(const DueReminderAssetInput& a)
{
    const QString name = a.name.trimmed();
    return name.isEmpty() ? QStringLiteral("账户") : name;
}

// Makes one candidate for each pair of unpaid statement and offset that the frame accepts.
// Statements arrive already merged by due date, which is why card, due date and offset are enough
// for a unique key.
void planCredit(const Frame& f, const DueReminderAssetInput& a, const UnpaidCreditStatements& unpaid,
                std::vector<Candidate>& out)
{
    const bool hidden = f.isHidden(a.id);
    const QString name = dueAccountName(a);
    for (const auto& [due, amount] : unpaid) {
        const QString m = monthDay(due);
        const QString s = dueReminderAmountText(amount, a.currency);
        for (int n : f.offsets) {
            std::optional<Candidate> c = f.plan(due, n);
            if (!c)
                continue;
            const QString days = QString::number(n);
            // The amount is left out of the key on purpose of stability: when the debt changes,
            // the same card, due date and offset still hash to the same id.
            c->key = QStringLiteral("credit:%1:%2:%3").arg(a.id).arg(due.formatIso()).arg(n);
            c->route = QStringLiteral("/assets/%1").arg(a.id);
            c->title = name + (n > 0 ? QStringLiteral(" 还款提醒") : QStringLiteral(" 今日到期还款"));
            // For a hidden card the body leaves out the amount; the account name in the title and
            // the due date stay.
            if (hidden)
                c->body = n > 0 ? QStringLiteral("距离账单还款日（") + m + QStringLiteral("）还有 ") + days
                        + QStringLiteral(" 天，点击查看详情")
                                : QStringLiteral("账单还款日为今天（") + m + QStringLiteral("），点击查看详情");
            else
                c->body = n > 0 ? QStringLiteral("距离还款日（") + m + QStringLiteral("）还有 ") + days
                        + QStringLiteral(" 天，待还 ") + s
                                : QStringLiteral("本期已出账单待还 ") + s + QStringLiteral("（还款日 ") + m
                        + QStringLiteral("），点击查看详情");
            out.push_back(std::move(*c));
        }
    }
}

// A list that cannot be decoded reads as no deposits, so one damaged account does not stop the
// reminders of the others.
QList<deposit::FixedDepositItem> readDeposits(const DueReminderAssetInput& a)
{
    try {
        return deposit::decodeFixedDepositList(a.fixedDepositInfo);
    } catch (const Failure&) {
        return {};
    }
}

// Open means status 0, no income record linked yet (a blank id counts as none) and a due date set;
// a due date of 0 or below counts as unset. Both the planner and the counts rely on this test, so
// a change here moves both.
bool isOpenDeposit(const deposit::FixedDepositItem& item)
{
    return item.status == 0 && (!item.incomeRecordId || item.incomeRecordId->trimmed().isEmpty()) && item.dueDate >= 1;
}

// The first non-blank code wins: the deposit's own, then the account currency stored with the
// deposit, then the account's present one, and last the anchor currency. A stored " usd " becomes
// USD.
QString depositCurrency(const deposit::FixedDepositItem& item, const DueReminderAssetInput& a)
{
    for (const QString& c : {item.currency, item.assetCurrency, a.currency.value_or(QString())}) {
        const QString code = c.trimmed().toUpper();
        if (!code.isEmpty())
            return code;
    }
    return ledger::kAnchorCurrency;
}

void planDeposits(const Frame& f, const DueReminderAssetInput& a, std::vector<Candidate>& out)
{
    const bool hidden = f.isHidden(a.id);
    const QString name = dueAccountName(a);
    const QList<deposit::FixedDepositItem> items = readDeposits(a);
    // The index runs over the whole decoded list, closed deposits included, because it goes into
    // the key.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const deposit::FixedDepositItem& item = items[i];
        if (!isOpenDeposit(item))
            continue;
        const periodic::CalendarDate due = periodic::CalendarDate::fromEpochMs(item.dueDate);
        const QString m = monthDay(due);
        const QString s = dueReminderAmountText(item.moneyMinor, depositCurrency(item, a));
        for (int n : f.offsets) {
            std::optional<Candidate> c = f.plan(due, n);
            if (!c)
                continue;
            const QString days = QString::number(n);
            // The index keeps two deposits of one account that mature on the same day apart. Since
            // closed entries are counted too, closing deposit 0 while it stays in the list leaves
            // the key of deposit 1 as it was.
            c->key = QStringLiteral("deposit:%1:%2:%3:%4").arg(a.id).arg(i).arg(due.formatIso()).arg(n);
            c->route = QStringLiteral("/deposits?assetId=%1").arg(a.id);
            c->title = name + (n > 0 ? QStringLiteral(" 定期存款到期提醒") : QStringLiteral(" 定期存款今日到期"));
            if (hidden)
                c->body = n > 0 ? QStringLiteral("一笔定期存款将于 ") + m + QStringLiteral(" 到期（剩 ") + days
                        + QStringLiteral(" 天），点击查看")
                                : QStringLiteral("一笔定期存款今日（") + m + QStringLiteral("）到期，点击前往处理");
            else
                c->body = n > 0 ? QStringLiteral("本金 ") + s + QStringLiteral(" 将于 ") + m
                        + QStringLiteral(" 到期（剩 ") + days + QStringLiteral(" 天），点击查看")
                                : QStringLiteral("本金 ") + s + QStringLiteral(" 今日（") + m
                        + QStringLiteral("）到期，点击前往处理");
            out.push_back(std::move(*c));
        }
    }
}

// An open loan with an agreed end date and principal left.
struct OpenLoan {
    periodic::CalendarDate due{1970, 1, 1};
    BigInt principalLeft;
    QString currency;
};

// Gives none for loan data that cannot be read, a loan settled by hand, one without an end date,
// or one with nothing left to pay. Planner and counts share it, so both agree on which loans are
// open.
std::optional<OpenLoan> openLoanOf(const DueReminderAssetInput& a)
{
    debt::LoanInfo info;
    try {
        info = debt::LoanInfo::parse(a.loanInfo);
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (info.manualSettled || info.endDate < 1)
        return std::nullopt;
    BigInt left = 0;
    QSet<QString> codes;
    // A positive account balance is taken as the principal left. Only otherwise are the currency
    // positions added up, and of those just the positive ones.
    if (a.balance > 0) {
        left = a.balance;
    } else {
        for (const debt::LoanCurrencyPosition& p : info.currencyPositions) {
            if (p.principalBalanceMinor > 0) {
                left += p.principalBalanceMinor;
                codes.insert(p.currencyCode);
            }
        }
    }
    if (left <= 0)
        return std::nullopt;
    // The anchor currency is the last resort. The account's own code goes first; failing that, the
    // positions decide if they supplied the amount and share one code. With balance 0, no account
    // currency and positions of 500 USD and -20 EUR, the loan has 500 left in USD, because the
    // negative position adds neither amount nor code.
    OpenLoan loan{periodic::CalendarDate::fromEpochMs(info.endDate), left, ledger::kAnchorCurrency};
    if (const std::optional<QString> own = ledger::normalizeCurrency(a.currency))
        loan.currency = *own;
    else if (a.balance <= 0 && codes.size() == 1)
        loan.currency = *codes.cbegin();
    return loan;
}

// One candidate per accepted offset, all for the single agreed end date.
void planLoan(const Frame& f, const DueReminderAssetInput& a, std::vector<Candidate>& out)
{
    const std::optional<OpenLoan> loan = openLoanOf(a);
    if (!loan)
        return;
    const bool hidden = f.isHidden(a.id);
    // Any subtype other than lent is worded as borrowed money to repay.
    const bool lent = a.subType == ledger::kLoanSubTypeLent;
    const QString direction = lent ? QStringLiteral("借出收款") : QStringLiteral("借入还款");
    const QString principal = lent ? QStringLiteral("待收本金") : QStringLiteral("待还本金");
    const QString m = monthDay(loan->due);
    // Left empty for a hidden account, whose bodies below do not use it.
    const QString s = hidden ? QString() : dueReminderAmountText(loan->principalLeft, loan->currency);
    for (int n : f.offsets) {
        std::optional<Candidate> c = f.plan(loan->due, n);
        if (!c)
            continue;
        const QString days = QString::number(n);
        c->key = QStringLiteral("debt:%1:%2:%3").arg(a.id).arg(loan->due.formatIso()).arg(n);
        c->route = QStringLiteral("/debts/%1").arg(a.id);
        c->title = dueAccountName(a) + QLatin1Char(' ') + direction
            + (n > 0 ? QStringLiteral("到期提醒") : QStringLiteral("今日到期"));
        if (hidden)
            c->body = n > 0 ? QStringLiteral("距离借贷约定到期日（") + m + QStringLiteral("）还有 ") + days
                    + QStringLiteral(" 天，点击查看详情")
                            : QStringLiteral("借贷约定日期为今天（") + m + QStringLiteral("），点击查看详情");
        else
            c->body = n > 0 ? principal + QLatin1Char(' ') + s + QStringLiteral(" 将于 ") + m
                    + QStringLiteral(" 到期（剩 ") + days + QStringLiteral(" 天），点击查看")
                            : principal + QLatin1Char(' ') + s + QStringLiteral(" 今日（") + m
                    + QStringLiteral("）到期，点击查看详情");
        out.push_back(std::move(*c));
    }
}

// Copies the rule's schedule fields into the form the periodic functions take. Both callers get
// here only for rules of state 0.
periodic::PeriodScheduleSpec dueScheduleOf(const DueReminderPeriodicInput& r, int state)
{
    periodic::PeriodScheduleSpec schedule;
    schedule.periodType = r.periodType;
    schedule.periodTypeDate = r.periodTypeDate;
    schedule.frequency = r.frequency;
    schedule.periodStartDate = r.periodStartDate;
    schedule.periodEndDate = r.periodEndDate;
    schedule.lastAddDateMs = r.lastAddDate;
    schedule.periodAddTimes = r.periodAddTimes;
    schedule.state = state;
    return schedule;
}

// The rule's time of day: its fixed record time when enabled and readable,
// else the settings' remind time.
ReminderTime ruleTimeOfDay(const DueReminderPeriodicInput& r, const ReminderTime& fallback)
{
    try {
        const periodic::PeriodExtra extra = periodic::PeriodExtra::parse(r.exi);
        if (extra.recordTimeEnabled()) {
            // The time held in the extra data goes before the rule's own time field. If the chosen
            // text does not parse, the other one is not tried and the fallback applies.
            const std::optional<QString> text = extra.recordTime() ? extra.recordTime() : r.time;
            if (const auto hm = periodic::parseHourMinute(text))
                return ReminderTime(hm->first, hm->second);
        }
    } catch (const Failure&) {
        // Damaged extra data costs the rule only its fixed time: the loss is counted and the rule
        // is still planned at the remind time.
        countDropped(DropReason::damagedData);
    }
    return fallback;
}

// The first run after now, with the time of day already settled.
struct PeriodicRun {
    periodic::CalendarDate date{1970, 1, 1};
    qint64 fireMs = 0;
    ReminderTime time{0, 0};
};

// Plays the schedule forward from the last added run until a run lies after now. The rule itself
// is not changed; only the local copy of the schedule moves.
std::optional<PeriodicRun> nextPeriodicFire(const DueReminderPeriodicInput& r, const Frame& f)
{
    periodic::PeriodScheduleSpec schedule = dueScheduleOf(r, static_cast<int>(r.state));
    const ReminderTime time = ruleTimeOfDay(r, f.remindTime);
    // A rule whose first 64 simulated runs all lie at or before now gives no reminder.
    for (int step = 0; step < kNextRunSearchSteps; ++step) {
        std::optional<periodic::CalendarDate> next;
        try {
            // Asked again on every step, because the simulated runs advance the date and the run
            // count that the schedule carries.
            if (periodic::shouldRuleEnd(schedule))
                return std::nullopt;
            next = periodic::computeNextDueDate(schedule);
        } catch (const Failure&) {
            return std::nullopt;
        }
        if (!next)
            return std::nullopt;
        const qint64 fire = dueLocalMs(next->toQDate(), time.hour(), time.minute());
        // Checked before the test against now: once a run lies past the horizon the search stops
        // instead of stepping on to later ones.
        if (fire > f.horizonEndMs)
            return std::nullopt;
        if (fire > f.nowMs)
            return PeriodicRun{*next, fire, time};
        // Treats the overdue run as if it had been added, with its day as the last add date and
        // the count one higher. Without this step computeNextDueDate would get the same input
        // again and the loop would not advance.
        schedule = schedule.copyWith(next->startOfDayMs(), schedule.periodAddTimes + 1, std::nullopt);
    }
    return std::nullopt;
}

// The result points into the given vector and is valid only while that vector is unchanged; null
// when no account has the id.
const DueReminderAssetInput* findAsset(const std::vector<DueReminderAssetInput>& assets, qint64 id)
{
    for (const DueReminderAssetInput& a : assets)
        if (a.id == id)
            return &a;
    return nullptr;
}

// An account a rule may use: present, not a loan, active.
bool usableRuleAccount(const std::vector<DueReminderAssetInput>& assets, qint64 id)
{
    const DueReminderAssetInput* a = findAsset(assets, id);
    // A rule whose account is missing or has another status than 0 is thus dropped without a
    // reminder.
    return a && a->type != ledger::kLoanAccountType && a->status == 0;
}

// Unlike the account branches this gives at most one candidate, the next run, at the rule's own
// time of day. The advance offsets are not applied.
void planPeriodic(const Frame& f, const std::vector<DueReminderAssetInput>& assets, const DueReminderPeriodicInput& r,
                  std::vector<Candidate>& out)
{
    const ledger::RecordType type = ledger::recordTypeOf(r.recordType);
    QString label;
    if (type == ledger::RecordType::expense || type == ledger::RecordType::income) {
        // An expense or income rule without an account is allowed, but an account that is named
        // has to be usable.
        if (r.assetId != kNoAccountId && !usableRuleAccount(assets, r.assetId))
            return;
        label = type == ledger::RecordType::expense ? QStringLiteral("支出") : QStringLiteral("收入");
    } else if (type == ledger::RecordType::transfer) {
        // Both sides must be usable and different; here a missing account id is no exception, as
        // it finds no account.
        if (r.assetId == r.assetId2 || !usableRuleAccount(assets, r.assetId) || !usableRuleAccount(assets, r.assetId2))
            return;
        label = QStringLiteral("转账");
    } else {
        // Rules of any other record type give no reminder.
        return;
    }
    const std::optional<PeriodicRun> run = nextPeriodicFire(r, f);
    if (!run)
        return;
    // A transfer is hidden as soon as one of its two accounts is, since its amount would reveal
    // the hidden side. For other types the second account is ignored.
    const bool hidden = f.hideAll || (r.assetId >= 1 && f.hidden->contains(r.assetId))
        || (type == ledger::RecordType::transfer && r.assetId2 >= 1 && f.hidden->contains(r.assetId2));
    const QString remark = r.remark.trimmed();
    const QString name = remark.isEmpty() ? QStringLiteral("周期") + label : remark;
    const DueReminderAssetInput* account = findAsset(assets, r.assetId);
    // The amount is shown in the first account's currency, for transfers too; without an account
    // no currency is passed on.
    const QString s = hidden ? QString() : dueReminderAmountText(r.amount, account ? account->currency : std::nullopt);
    const QString m = monthDay(run->date);
    Candidate c;
    // No offset in the key: a rule has one reminder per run, so rule id and run date identify it.
    c.key = QStringLiteral("periodic:%1:%2").arg(r.id).arg(run->date.formatIso());
    c.date = run->date;
    c.hour = run->time.hour();
    c.minute = run->time.minute();
    c.fireMs = run->fireMs;
    c.route = QStringLiteral("/periodic");
    c.title = QStringLiteral("周期记账提醒 · ") + name;
    c.body = hidden ? QStringLiteral("计划执行日 ") + m + QStringLiteral("，打开应用将自动补记或点击查看")
                    : label + QLatin1Char(' ') + s + QStringLiteral("（计划日 ") + m
            + QStringLiteral("），打开应用将自动补记或点击查看");
    out.push_back(std::move(c));
}

// Ids in firing order; a taken id moves to the next one, wrapping.
std::vector<ScheduledReminder> toNotifications(std::vector<Candidate> candidates)
{
    // Ties are broken by key, so the order of accounts in the input has no effect on which
    // candidate keeps its hashed id in a collision.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.fireMs != b.fireMs ? a.fireMs < b.fireMs : a.key < b.key;
    });
    QSet<qint64> used;
    std::vector<ScheduledReminder> out;
    out.reserve(candidates.size());
    for (Candidate& c : candidates) {
        qint64 id = deterministicDueReminderId(c.key);
        // The earlier reminder keeps the id and the later one moves up. From the top id
        // 1,900,999,999 the step gives (1,899,999,999 + 1) % 1,900,000,000 = 0, so the search goes
        // on at 1,000,000 and stays inside the range.
        while (used.contains(id))
            id = ((id - kIdBase + 1) % kIdSpan) + kIdBase;
        used.insert(id);
        out.push_back(ScheduledReminder::once(id, c.hour, c.minute, std::move(c.title), std::move(c.body),
                                              std::move(c.route), c.date.year(), c.date.month(), c.date.day(),
                                              c.fireMs));
    }
    return out;
}

} // namespace

// An FNV-1a style hash over the key's UTF-8 bytes, folded into the id range. It uses no
// per-process seed, unlike Qt's own qHash may, so a key gives the same id in every run. Changing
// the constants or a key's format gives existing reminders other ids.
qint64 deterministicDueReminderId(const QString& key)
{
    quint64 h = 2166136261u;
    for (const char byte : key.toUtf8()) {
        // The cast to quint8 stops a byte above 127 from being sign-extended into the upper bits.
        // Masking to 31 bits on every step keeps the next product well within 64 bits.
        h = ((h ^ static_cast<quint8>(byte)) * 16777619u) & 0x7fffffffu;
    }
    return static_cast<qint64>(h % kIdSpan) + kIdBase;
}

QString dueReminderAmountText(const BigInt& minor, const std::optional<QString>& currency)
{
    // A currency that normalizes to nothing is shown as the anchor currency.
    const QString prefix = currencyPrefix(ledger::normalizeCurrency(currency).value_or(ledger::kAnchorCurrency));
    // Digits are made from the absolute value so that the sign can go before the prefix: a
    // negative HKD amount starts with -HK$.
    const QString digits = minorDecimalText(minor < 0 ? BigInt(-minor) : minor);
    return (minor < 0 ? QStringLiteral("-") : QString()) + prefix + digits;
}

// Plans nothing when all kinds are switched off. Each active account goes through at most one of
// the account branches, and the rules follow once all accounts are done.
std::vector<ScheduledReminder> computeDueScheduledReminders(const DueReminderInputs& inputs,
                                                            const QSet<qint64>& hiddenAssetIds, bool hideAll,
                                                            const QDateTime& now, const DueReminderSettings& settings)
{
    if (!settings.hasAnyEnabled())
        return {};
    Frame f;
    f.nowMs = now.toMSecsSinceEpoch();
    f.today = now.toLocalTime().date();
    f.horizonDay = now.date().addDays(kHorizonDays);
    f.horizonEndMs = QDateTime(f.horizonDay, QTime(23, 59, 59, 999), Qt::LocalTime).toMSecsSinceEpoch();
    f.remindTime = settings.remindTime();
    f.offsets = settings.advanceDayOffsets();
    f.hidden = &hiddenAssetIds;
    f.hideAll = hideAll;

    std::vector<Candidate> candidates;
    std::optional<CreditRecordViews> views;
    QHash<qint64, std::vector<qsizetype>> byCard;
    for (const DueReminderAssetInput& a : inputs.assets) {
        if (a.status != 0)
            continue;
        if (settings.creditRepayEnabled && a.type == ledger::kCreditAccountType) {
            // The records are parsed and grouped at the first active credit account and reused for
            // the rest, so inputs without such a card skip that work.
            if (!views) {
                views = parseCreditRecords(inputs.records);
                byCard = groupCreditRecordsByCard(*views);
            }
            // Gives a card without records something to bind the reference to; the lists of the
            // other cards are used in place, not copied.
            static const std::vector<qsizetype> kNoViews;
            const auto found = byCard.constFind(a.id);
            const std::vector<qsizetype>& cardViews = found == byCard.constEnd() ? kNoViews : *found;
            // The earliest useful due date ends the walk over old cycles early. The cycles before
            // it could only give candidates that plan() would drop.
            const UnpaidCreditStatements unpaid = findUnpaidIssuedCreditStatements(
                a.id, a.balance, a.creditInfo, cardViews, *views, f.nowMs, f.earliestPlannedDue());
            planCredit(f, a, unpaid, candidates);
        } else if (settings.fixedDepositEnabled
                   && deposit::isFixedDepositEligibleAccount(static_cast<int>(a.status), static_cast<int>(a.type))) {
            planDeposits(f, a, candidates);
        } else if (settings.debtDueEnabled && a.type == ledger::kLoanAccountType) {
            planLoan(f, a, candidates);
        }
    }
    // Rules look up their accounts in the full list, inactive ones included, and judge the status
    // themselves.
    if (settings.periodicEnabled) {
        for (const DueReminderPeriodicInput& r : inputs.periodicRules)
            if (r.state == 0)
                planPeriodic(f, inputs.assets, r, candidates);
    }
    return toNotifications(std::move(candidates));
}

// Counts what is open now, regardless of settings, hidden accounts, offsets and horizon. Loans and
// cards count once per account, deposits and rules one by one: a card with three unpaid statements
// adds 1, an account with three open deposits adds 3.
DueReminderCounts computeDueReminderCounts(const DueReminderInputs& inputs, const QDateTime& now)
{
    DueReminderCounts counts;
    const CreditRecordViews views = parseCreditRecords(inputs.records);
    const QHash<qint64, std::vector<qsizetype>> byCard = groupCreditRecordsByCard(views);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const DueReminderAssetInput& a : inputs.assets) {
        if (a.status != 0)
            continue;
        if (a.type == ledger::kLoanAccountType) {
            if (openLoanOf(a))
                ++counts.debtCount;
        } else if (a.type == ledger::kCreditAccountType) {
            // No earliest due date is passed, so a card whose only unpaid statement is long
            // overdue still counts.
            if (!findUnpaidIssuedCreditStatements(a.id, a.balance, a.creditInfo, byCard.value(a.id), views, nowMs)
                     .empty())
                ++counts.creditAccountCount;
        } else {
            for (const deposit::FixedDepositItem& item : readDeposits(a))
                if (isOpenDeposit(item))
                    ++counts.fixedDepositCount;
        }
    }
    for (const DueReminderPeriodicInput& r : inputs.periodicRules) {
        if (r.state != 0)
            continue;
        try {
            const periodic::PeriodScheduleSpec schedule = dueScheduleOf(r, 0);
            // Any next due date is enough, even one already past or beyond the planning horizon.
            if (!periodic::shouldRuleEnd(schedule) && computeNextDueDate(schedule))
                ++counts.periodicRuleCount;
        } catch (const Failure&) {
            // A damaged rule is left out of the count and recorded as dropped; the remaining rules
            // are still counted.
            countDropped(DropReason::damagedData);
        }
    }
    return counts;
}

// The most reminders to keep for a platform; none means no limit. Case and outer spaces do not
// matter, so " iOS " gives 64.
std::optional<int> pendingQuotaForPlatformName(const QString& platformName)
{
    const QString name = platformName.trimmed().toLower();
    if (name == QLatin1String("ios") || name == QLatin1String("macos"))
        return 64;
    if (name == QLatin1String("ohos"))
        return 30;
    return std::nullopt;
}

// Keeps daily reminders first and fills the rest of the quota with the one-shot ones that fire
// soonest. With a quota of 64, 10 daily and 100 one-shot reminders, all 10 daily and the next 54
// one-shot ones remain. The result is in that order, not in the input's.
std::vector<ScheduledReminder> trimRemindersForPlatformQuota(const std::vector<ScheduledReminder>& list,
                                                             std::optional<int> quota, qint64 nowMs)
{
    std::vector<ScheduledReminder> daily;
    std::vector<std::pair<qint64, ScheduledReminder>> once;
    for (const ScheduledReminder& r : list) {
        // The firing instant is worked out once per reminder and stored beside it as the sort key.
        // Every kind other than once is treated as daily.
        if (r.kindEnum() == ScheduledReminderKind::once)
            once.emplace_back(r.effectiveFireAtEpochMs(nowMs), r);
        else
            daily.push_back(r);
    }
    // By time of day in minutes, then by id, so the same reminders survive a tight quota whatever
    // the input order.
    std::stable_sort(daily.begin(), daily.end(), [](const ScheduledReminder& a, const ScheduledReminder& b) {
        const int ma = a.hour * 60 + a.minute;
        const int mb = b.hour * 60 + b.minute;
        return ma != mb ? ma < mb : a.id < b.id;
    });
    std::stable_sort(once.begin(), once.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.id < b.second.id;
    });
    std::vector<ScheduledReminder> out;
    // Has to come before the cast below: a negative quota turned into size_t would become a huge
    // limit instead of an empty result.
    if (quota && *quota < 1)
        return out;
    // Without a quota the limit equals the number of reminders, so the list is only reordered.
    const size_t limit = quota ? static_cast<size_t>(*quota) : daily.size() + once.size();
    for (size_t i = 0; i < daily.size() && out.size() < limit; ++i)
        out.push_back(daily[i]);
    for (size_t i = 0; i < once.size() && out.size() < limit; ++i)
        out.push_back(once[i].second);
    return out;
}

} // namespace zm::reminder
