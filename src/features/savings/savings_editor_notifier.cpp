/*
 * Holds the savings plan form and turns it into what the screen shows and what a save sends.
 * Database rows reach inputsChanged(), which keeps the live lists and starts load() once; load()
 * fetches fallback lists and, when editing, fills the form from the stored plan. Setters change a
 * field and end in announce(), which compares a fresh snapshot with the last one and signals the
 * groups that differ. Selections are stored raw and resolved against the current options whenever
 * they are shown or sent. Saving runs form(), buildDraft() and the savings service inside one
 * action, whose busy state blocks a second save.
 */
#include "features/savings/savings_editor_notifier.h"

#include "core/failure.h"
#include "core/money.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "features/framework/account_picker_entry.h"
#include "features/backup/backup_public.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>

namespace zm::savings {

namespace {

// Plan type codes as qint64, so they compare directly with m_planType, which holds the raw stored
// code.
constexpr qint64 kEditorIncremental = savingsPlanTypeCode(SavingsPlanType::incremental);
constexpr qint64 kEditorFixed = savingsPlanTypeCode(SavingsPlanType::fixed);
constexpr qint64 kEditorFree = savingsPlanTypeCode(SavingsPlanType::free);

// An account's currency as the lock compares it: trimmed, upper case, "CNY"
// when blank.
QString lockedCurrencyOf(const db::Asset& a)
{
    const QString c = a.currency.value_or(QString()).trimmed().toUpper();
    return c.isEmpty() ? QStringLiteral("CNY") : c;
}

// The typed amount, or none when blank, malformed, out of range or not above 0.
std::optional<BigInt> tryParsePositiveMinor(const QString& text)
{
    // The preview calls this on half-typed text, so a parse Failure becomes "none" here instead of
    // reaching the screen as an error. "0" parses but is refused by the sign test, just like "-5".
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    try {
        const BigInt minor = Money::parse(t, QStringLiteral("CNY"), RoundingMode::halfUp).storageMinor();
        if (minor <= 0)
            return std::nullopt;
        return minor;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

// Today is read once here; the templates and the date picker use this day for as long as the
// object lives, even past midnight.
SavingsEditorNotifier::SavingsEditorNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_today(LocalCalendarDate::fromEpochMs(QDateTime::currentMSecsSinceEpoch()))
{}

// load() takes its liveness from m_action and tests it after waiting, so the action is told before
// the members go away.
SavingsEditorNotifier::~SavingsEditorNotifier() { m_action.ownerGone(); }

SavingsEditorNotifier::Shown SavingsEditorNotifier::shownNow() const
{
    // Flags are stored as "1" or an empty string so that a whole group compares as one string
    // list. The locked currency gets a "1" in front, which keeps "no lock" apart from a lock on
    // blank text: CNY becomes "1CNY", no lock stays empty.
    Shown now;
    now.progress = {QString::number(m_planId), loading() ? QStringLiteral("1") : QString(),
                    saving() ? QStringLiteral("1") : QString(), title(), error()};
    now.form = {m_name,
                m_remark,
                m_startAmount,
                m_increment,
                m_target,
                QString::number(m_planType),
                QString::number(m_cycleType),
                m_autoPlan ? QStringLiteral("1") : QString(),
                QString::number(m_fromId),
                QString::number(m_toId),
                QString::number(m_bookId),
                startDateText(),
                endDateText(),
                m_lockedCurrency ? QStringLiteral("1") + *m_lockedCurrency : QString(),
                symbol()};
    now.preview = {previewReady() ? QStringLiteral("1") : QString(), previewCountText(), previewTargetText()};
    now.from = fromOptions();
    now.to = toOptions();
    now.books = bookOptions();
    now.selections = {effectiveFromId(), effectiveToId(), effectiveBookId()};
    return now;
}

void SavingsEditorNotifier::announce()
{
    // The new snapshot is stored before the signals go out. A slot that calls a setter re-enters
    // this method, and must then be compared with the present values, not the old ones. The first
    // call has nothing to compare with and signals all four groups.
    Shown now = shownNow();
    const bool first = !m_shown;
    const Shown before = first ? Shown{} : *m_shown;
    m_shown = now;
    if (first || now.progress != before.progress)
        emit progressChanged();
    // The symbol belongs to this group and depends on the account and currency lists, so a
    // database change can signal the form without any field being edited.
    if (first || now.form != before.form)
        emit formChanged();
    if (first || now.from != before.from || now.to != before.to || now.books != before.books
        || now.selections != before.selections)
        emit optionsChanged();
    if (first || now.preview != before.preview)
        emit previewChanged();
}

void SavingsEditorNotifier::setField(QString& field, const QString& value)
{
    // The field is a reference to one of the text members. Setting the same text again returns
    // before the snapshot is built; the other setters leave that comparison to announce().
    if (field == value)
        return;
    field = value;
    announce();
}

void SavingsEditorNotifier::setPlanType(SavingsPlanType type)
{
    m_planType = qint64(type);
    // A free plan has no schedule to save automatically. The switch is cleared for good: going
    // from free back to fixed leaves it off.
    if (m_planType == kEditorFree)
        m_autoPlan = false;
    announce();
}

void SavingsEditorNotifier::setCycleType(SavingsCycle cycle)
{
    m_cycleType = qint64(cycle);
    announce();
}

void SavingsEditorNotifier::setAutoPlan(bool on)
{
    // Keeps the same rule from the other side: turning it on while the plan is free stores false.
    m_autoPlan = on && m_planType != kEditorFree;
    announce();
}

void SavingsEditorNotifier::setFromId(int id)
{
    m_fromId = id;
    announce();
}

void SavingsEditorNotifier::setToId(int id)
{
    m_toId = id;
    announce();
}

void SavingsEditorNotifier::setBookId(int id)
{
    m_bookId = id;
    announce();
}

// ---- inputs and loading ----------------------------------------------------------------

void SavingsEditorNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(booksProvider);
    inputs().follow(currenciesProvider);
}

void SavingsEditorNotifier::inputsChanged()
{
    // Once a live list has arrived its flag stays set, so a later call without a value keeps the
    // previous list and does not fall back to the loaded one.
    if (auto live = inputs().valueOf(assetsProvider)) {
        m_liveAccounts = std::move(*live);
        m_hasLiveAccounts = true;
    }
    if (auto live = inputs().valueOf(booksProvider)) {
        m_liveBooks = std::move(*live);
        m_hasLiveBooks = true;
    }
    if (auto live = inputs().valueOf(currenciesProvider)) {
        m_liveCurrencies = std::move(*live);
        m_hasLiveCurrencies = true;
    }
    // This runs on every input change, so the flag keeps load() from running again and overwriting
    // what the user has typed. The plan id must be set by then, as load() reads it.
    if (!m_loadStarted && inputs().database()) {
        m_loadStarted = true;
        load();
    }
    announce();
}

const std::vector<db::Asset>& SavingsEditorNotifier::accounts() const
{
    // The flag decides, not the size: a live list that is empty still wins over the loaded one.
    return m_hasLiveAccounts ? m_liveAccounts : m_loadedAccounts;
}

const std::vector<db::AccountBook>& SavingsEditorNotifier::books() const
{
    return m_hasLiveBooks ? m_liveBooks : m_loadedBooks;
}

const std::vector<db::Currency>& SavingsEditorNotifier::currencies() const
{
    return m_hasLiveCurrencies ? m_liveCurrencies : m_loadedCurrencies;
}

void SavingsEditorNotifier::fillFrom(const db::MoneySavePlan& plan)
{
    const bool free = plan.planType == kEditorFree;
    m_name = plan.name;
    m_remark = plan.remark;
    m_planType = plan.planType;
    // A free plan's stored cycle is ignored and the form's default of 1 is used, so switching it
    // to a scheduled type starts from a known cycle.
    m_cycleType = free ? 1 : plan.cycleType;
    m_start.reset();
    m_end.reset();
    // A negative stored date means unset; 0 is a real day, the epoch.
    if (plan.startDate >= 0)
        m_start = LocalCalendarDate::fromEpochMs(plan.startDate);
    if (plan.endDate >= 0)
        m_end = LocalCalendarDate::fromEpochMs(plan.endDate);
    // Just the amounts of the plan's own type are filled. The others keep their defaults, so a
    // free plan changed to fixed offers "10.00" as its start amount.
    if (free) {
        m_target = ui::formatMinor(plan.planMoneyMinor);
    } else {
        m_startAmount = ui::formatMinor(plan.startMoneyMinor);
        if (plan.planType == kEditorIncremental)
            m_increment = ui::formatMinor(plan.incrementalMinor);
    }
    m_autoPlan = plan.autoPlan;
    m_fromId = plan.fromAssetId;
    m_toId = plan.toAssetId;
    m_bookId = plan.bookId;
    // The lock is set nowhere else, so a new plan has none and its currency follows the
    // to-account.
    m_lockedCurrency = savingsPlanCurrency(plan);
}

QCoro::Task<> SavingsEditorNotifier::load()
{
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    try {
        std::shared_ptr<ledger::LedgerQueries> q = co_await c->read(queriesProvider);
        std::vector<db::Asset> accounts = co_await q->getAssets(true);
        std::vector<db::AccountBook> books = co_await q->getBooks();
        std::vector<db::Currency> rows = co_await q->getCurrencies();
        // The rows wait in locals until this test, because the object may have been destroyed
        // during the awaits above and its members must not be touched then.
        if (!alive)
            co_return;
        m_loadedAccounts = std::move(accounts);
        m_loadedBooks = std::move(books);
        m_loadedCurrencies = std::move(rows);
        if (editing()) {
            std::shared_ptr<SavingsQueries> sq = co_await c->read(savingsQueriesProvider);
            const std::optional<db::MoneySavePlan> plan = co_await sq->getPlan(m_planId);
            if (!alive)
                co_return;
            // Thrown into the catch below, so a plan that no longer exists is reported the same
            // way as a failed query.
            if (!plan)
                throw Failure(FailureCode::conflict, kSavingsPlanMissingMessage);
            fillFrom(*plan);
        }
    } catch (const Failure&) {
        if (!alive)
            co_return;
        m_loadError = failureMessageOf(std::current_exception());
    }
    // Reached after success and after a Failure alike; on failure the form stays usable with its
    // current values and the error beside it.
    m_loading = false;
    announce();
}

// ---- options -------------------------------------------------------------------------------

QList<ui::AccountPickerEntry> SavingsEditorNotifier::pickerOptions(qint64 selected, bool lockCurrency) const
{
    QList<ui::AccountPickerEntry> out;
    for (const db::Asset& a : accounts()) {
        // The selected account passes all the filters, so an existing plan still shows its account
        // after it was disabled or if its currency differs from the lock. The rest must be active,
        // not a loan account and, for the to-account, in the locked currency.
        const bool isSelected = a.id == selected;
        if (!isSelected && (a.status != ledger::kAccountActive || a.type == ledger::kLoanAccountType))
            continue;
        if (!isSelected && lockCurrency && m_lockedCurrency && lockedCurrencyOf(a) != *m_lockedCurrency)
            continue;
        // The suffix can appear on the selected row alone, since other inactive accounts were
        // skipped above.
        out << accountPickerEntry(a,
                                  a.status != ledger::kAccountActive ? a.name + QStringLiteral(" (已停用)") : a.name);
    }
    return out;
}

QList<ui::AccountPickerEntry> SavingsEditorNotifier::fromOptions() const { return pickerOptions(m_fromId, false); }
QList<ui::AccountPickerEntry> SavingsEditorNotifier::toOptions() const { return pickerOptions(m_toId, true); }

QList<ui::OptionValue> SavingsEditorNotifier::bookOptions() const
{
    if (books().empty())
        return {};
    // The value -1 doubles as "no book chosen", so the default m_bookId selects this first entry.
    QList<ui::OptionValue> out{
        ui::OptionValue{.value = -1, .label = QStringLiteral("跟随当前账本"), .subtitle = {}, .tileKey = {}}};
    for (const db::AccountBook& b : books())
        out << ui::OptionValue{.value = b.id, .label = b.name, .subtitle = {}, .tileKey = {}};
    return out;
}

namespace {

// Gives the id if it is still listed, else -1. The stored selection is not changed: if account 7
// leaves the list, -1 is shown and sent, and 7 comes back when the account does.
int listedOrNone(qint64 id, const QList<ui::OptionValue>& options)
{
    if (id == -1)
        return -1;
    for (const ui::OptionValue& o : options)
        if (o.value.toLongLong() == id)
            return int(id);
    return -1;
}

int listedOrNone(qint64 id, const QList<ui::AccountPickerEntry>& options)
{
    if (id == -1)
        return -1;
    for (const ui::AccountPickerEntry& o : options)
        if (o.id == id)
            return int(id);
    return -1;
}

} // namespace

// pickerOptions() keeps the selected account whatever its state, so -1 here means nothing was
// chosen or the account is gone from accounts() altogether.
int SavingsEditorNotifier::effectiveFromId() const { return listedOrNone(m_fromId, fromOptions()); }
int SavingsEditorNotifier::effectiveToId() const { return listedOrNone(m_toId, toOptions()); }
int SavingsEditorNotifier::effectiveBookId() const { return listedOrNone(m_bookId, bookOptions()); }

QString SavingsEditorNotifier::effectiveCurrency() const
{
    // The lock comes first, so choosing another to-account cannot change an existing plan's
    // currency. Without a lock it is the to-account's currency, or CNY when none is selected or
    // its currency does not normalize.
    if (m_lockedCurrency)
        return *m_lockedCurrency;
    const qint64 to = effectiveToId();
    if (to == -1)
        return QStringLiteral("CNY");
    for (const db::Asset& a : accounts())
        if (a.id == to)
            return ledger::normalizeCurrency(a.currency).value_or(QStringLiteral("CNY"));
    return QStringLiteral("CNY");
}

QString SavingsEditorNotifier::symbol() const
{
    return resolveCurrencySymbol(effectiveCurrency(), savingsCurrencySymbols(currencies()));
}

// ---- preview ---------------------------------------------------------------------------------

std::pair<qsizetype, std::optional<BigInt>> SavingsEditorNotifier::previewScheduleTarget() const
{
    if (m_planType == kEditorFree)
        return {0, tryParsePositiveMinor(m_target)};
    // An end on the start day is accepted; an end before it gives no periods and no target.
    if (!m_start || !m_end || *m_end < *m_start)
        return {0, std::nullopt};
    try {
        // Counted before the amounts are read, so the count stays visible while an amount is
        // incomplete: 52 periods with a blank increment give {52, none}, shown as 52 and "--".
        const qsizetype count = countSchedulePeriods(m_cycleType, *m_start, *m_end);
        const std::optional<BigInt> start = tryParsePositiveMinor(m_startAmount);
        if (!start)
            return {count, std::nullopt};
        // A fixed plan goes on with an increment of 0 and ignores the increment field; an
        // incremental one needs a positive value.
        std::optional<BigInt> increment = BigInt(0);
        if (m_planType == kEditorIncremental)
            increment = tryParsePositiveMinor(m_increment);
        if (!increment)
            return {count, std::nullopt};
        return {count, computePlanTargetMinor(m_planType, count, start, increment)};
    } catch (const Failure&) {
        // A Failure from the count or from the target drops both, so the count reads 0 even if it
        // had been worked out.
        return {0, std::nullopt};
    }
}

QString SavingsEditorNotifier::previewCountText() const
{
    return QStringLiteral("预计共 %1 期").arg(previewScheduleTarget().first);
}

QString SavingsEditorNotifier::previewTargetText() const
{
    const auto target = previewScheduleTarget().second;
    return QStringLiteral("目标总额 ") + (target ? symbol() + ui::formatMinor(*target) : QStringLiteral("--"));
}

// ---- dates and templates ----------------------------------------------------------------------

void SavingsEditorNotifier::pickStart(int year, int month, int day)
{
    m_start = LocalCalendarDate(year, month, day);
    // Picking March 10 with an end of March 1 makes both March 10. pickEnd() has no such step: an
    // earlier end is kept as picked, and the preview shows 0 periods.
    if (m_end && *m_end < *m_start)
        m_end = m_start;
    announce();
}

void SavingsEditorNotifier::pickEnd(int year, int month, int day)
{
    m_end = LocalCalendarDate(year, month, day);
    announce();
}

void SavingsEditorNotifier::clearEnd()
{
    m_end.reset();
    announce();
}

double SavingsEditorNotifier::pickerInitial(bool start) const
{
    const std::optional<LocalCalendarDate> d = start || !m_end ? m_start : m_end;
    // A double holds epoch milliseconds exactly and is the number type QML works with.
    return double(d.value_or(m_today).startOfDayMs());
}

void SavingsEditorNotifier::applyDays365Template() { applyTemplate(SavingsPlanTemplate::days365(m_today)); }

void SavingsEditorNotifier::applyWeeks52Template() { applyTemplate(SavingsPlanTemplate::weeks52(m_today)); }

void SavingsEditorNotifier::applyTemplate(const SavingsPlanTemplate& t)
{
    // error() prefers the action's message over m_loadError, so both are overwritten. The remark,
    // accounts, book and auto-save switch stay as the user set them.
    m_action.markError(QString());
    m_loadError.clear();
    m_name = t.name;
    m_planType = kEditorIncremental;
    m_cycleType = t.cycleType;
    m_start = t.startDate;
    m_end = t.endDate;
    m_startAmount = ui::formatMinor(t.startMoneyMinor);
    m_increment = ui::formatMinor(t.incrementalMinor);
    announce();
}

// ---- saving ------------------------------------------------------------------------------------

SavingsForm SavingsEditorNotifier::form() const
{
    SavingsForm f;
    f.name = m_name;
    f.planType = m_planType;
    f.cycleType = m_cycleType;
    f.start = m_start;
    f.end = m_end;
    f.startAmountText = m_startAmount;
    f.incrementText = m_increment;
    f.targetText = m_target;
    f.remark = m_remark;
    f.autoPlan = m_autoPlan;
    // An edited plan sends its locked currency, not the one of the selected to-account; CNY stands
    // in while no lock is known.
    f.currency = editing() ? m_lockedCurrency.value_or(QStringLiteral("CNY")) : effectiveCurrency();
    // The resolved ids are sent, so what is saved matches what the pickers show.
    f.fromAssetId = effectiveFromId();
    f.toAssetId = effectiveToId();
    f.bookId = effectiveBookId();
    return f;
}

SavingsPlanDraft SavingsEditorNotifier::buildDraft() const
{
    const SavingsFormOutcome outcome = draftOf(form());
    // A refusal becomes a Failure, so inside saveAsync() it takes the same route to the error text
    // as a failed service call.
    if (!outcome.draft)
        throw Failure(outcome.code, outcome.message);
    return *outcome.draft;
}

// QCoro tasks start at once, so dropping the returned task does not stop the save.
void SavingsEditorNotifier::save() { saveAsync(); }

QCoro::Task<bool> SavingsEditorNotifier::saveAsync()
{
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        // The container is held by QPointer and may be gone by the time the body runs; the save
        // then ends as cancelled.
        if (!c)
            throw Failure(FailureCode::cancelled, kGenericErrorMessage);
        m_loadError.clear();
        // The draft is taken before the first await, so edits made while the save is running do
        // not reach it.
        const SavingsPlanDraft draft = buildDraft();
        const std::optional<qint64> id = editing() ? std::optional<qint64>(m_planId) : std::nullopt;
        // The plan id, or null for a new plan, leads the payload. The same fields saved as a new
        // plan and as plan 12 therefore differ, [null, …] against [12, …], and are not taken for
        // the same command.
        Json payload = Json::array({id ? Json(*id) : Json()});
        for (const Json& value : draft.payload())
            payload.push_back(value);
        m_lastCommandId = m_commandIds.forPayload(payload);
        std::shared_ptr<SavingsService> s = co_await m_action.step(c->read(savingsServiceProvider));
        const qint64 planId = co_await m_action.step(s->savePlan(m_lastCommandId, draft, id));
        // Runs after savePlan() has returned, so the automatic saving can find the new plan;
        // saved() follows once both are done.
        if (draft.autoPlan) {
            co_await m_action.step(s->runAutoSave());
        }
        emit saved(int(planId));
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

} // namespace zm::savings
