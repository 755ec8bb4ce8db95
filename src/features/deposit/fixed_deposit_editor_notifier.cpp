/*
 * Holds the deposit form between the QML fields and the service. Once a database is there, one
 * load fills the form from the stored deposit or with the defaults of a new one, while live
 * accounts and currencies keep refreshing the options. Setters change a field, recompute maturity
 * and income where the field affects them, and end in announce(), which compares snapshots to
 * decide which signals to emit. Saving turns the form into a draft, derives a command id from its
 * payload and sends one write inside m_action.
 */
#include "features/deposit/fixed_deposit_editor_notifier.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "features/backup/backup_public.h"
#include "domain/entry/plain_amount.h"
#include "features/deposit/deposit_form.h"
#include "features/framework/account_picker_entry.h"
#include "features/backup/backup_public.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

namespace zm::deposit {

namespace {

const QString kNoSourceLabel = QStringLiteral("不选择（无转出账户）");

ui::OptionValue depositOption(const QVariant& value, const QString& label)
{
    return ui::OptionValue{.value = value, .label = label, .subtitle = {}, .tileKey = {}};
}

// Gives a switch a text form, so that it can sit in the string lists that announce() compares.
QString flag(bool on) { return on ? QStringLiteral("1") : QString(); }

// The local date-time of the day with the time of day of `timeOf`.
qint64 dayWithTimeOf(int year, int month, int day, qint64 timeOf)
{
    // Both conversions use local time, so a deposit made at 14:30 and moved to another day stays
    // at 14:30 on the local clock.
    const QTime time = QDateTime::fromMSecsSinceEpoch(timeOf).time();
    return QDateTime(QDate(year, month, day), time).toMSecsSinceEpoch();
}

} // namespace

// The wall clock stands in for m_today until load() replaces it with the database's clock.
FixedDepositEditorNotifier::FixedDepositEditorNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_today(QDateTime::currentMSecsSinceEpoch())
{}

// load() tests a liveness taken from this action after its awaits, before it touches members
// again.
FixedDepositEditorNotifier::~FixedDepositEditorNotifier() { m_action.ownerGone(); }

bool FixedDepositEditorNotifier::acceptsRateText(const QString& text)
{
    // Half-typed texts such as "", "." and "2." pass, since the filter runs during typing; draftOf
    // judges the finished text. \z is used because $ would also accept a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,8}\\z"));
    return pattern.match(text).hasMatch();
}

bool FixedDepositEditorNotifier::acceptsAmountText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}\\z"));
    return pattern.match(text).hasMatch();
}

bool FixedDepositEditorNotifier::acceptsCountText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\z"));
    return pattern.match(text).hasMatch();
}

QString FixedDepositEditorNotifier::title() const
{
    if (!editing())
        return QStringLiteral("新建定期存款");
    return m_settled ? QStringLiteral("编辑定存备注") : QStringLiteral("编辑定期存款");
}

const std::vector<db::Asset>& FixedDepositEditorNotifier::eligible() const
{
    // The live list wins; while it is empty, the accounts read by load() stand in. The result
    // refers to a member, so it must not be kept across a change of either list.
    return m_eligible.empty() && !m_loadedEligible.empty() ? m_loadedEligible : m_eligible;
}

void FixedDepositEditorNotifier::followInputs()
{
    inputs().follow(eligibleDepositAssetsProvider);
    inputs().follow(currenciesProvider);
}

void FixedDepositEditorNotifier::inputsChanged()
{
    // An input without a value leaves the previous rows in place, so the options don't vanish
    // while it is being recomputed.
    if (auto live = inputs().valueOf(eligibleDepositAssetsProvider))
        m_eligible = std::move(*live);
    if (auto rows = inputs().valueOf(currenciesProvider))
        m_currencies = std::move(*rows);
    m_hostOptions.clear();
    for (const db::Asset& a : eligible())
        m_hostOptions << accountPickerEntry(a);
    // The flag is set before the call because load() itself ends in inputsChanged(); set later, it
    // could let a second load start and overwrite the form.
    if (!m_loadStarted && inputs().database()) {
        m_loadStarted = true;
        load();
    }
    announce();
}

// ---- loading -------------------------------------------------------------------

void FixedDepositEditorNotifier::fillFrom(const FixedDepositItem& item)
{
    m_sourceId = item.fromAssetId;
    m_addToBalance = item.updateAssetBalance;
    // The switch is not stored as such, so it is inferred: it is off just when the balance was
    // updated and no adjustment record exists. A deposit that left the balance alone gets the
    // default, on.
    m_recordAdjust = item.adjustRecordId.has_value() || !item.updateAssetBalance;
    m_unit = item.periodUnit;
    m_count = QString::number(item.periodCount);
    m_principal = ui::formatMinor(item.moneyMinor);
    m_rate = annualRateToPercentString(item.annualRate);
    // A stored code that can't be normalized becomes empty, which the form reads as the host
    // account's currency.
    m_currency = ledger::normalizeCurrency(item.currency).value_or(QString());
    m_depositDate = item.depositDate;
    m_dueDate = item.dueDate;
    m_income = ui::formatMinor(item.expectedIncomeMinor);
    m_remark = item.remark;
    m_settled = item.status == 1;
}

QCoro::Task<> FixedDepositEditorNotifier::load()
{
    // Taken before the first await, since the editor may be destroyed while the coroutine is
    // suspended.
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    try {
        DatabasePtr database = co_await c->read(databaseProvider);
        std::shared_ptr<FixedDepositQueries> q = co_await c->read(fixedDepositQueriesProvider);
        std::vector<db::Asset> accounts = co_await q->getEligibleAssets();
        std::vector<db::Currency> currencies = co_await c->read(currenciesProvider);
        // Results stay in locals up to this test; writing them to members earlier could touch a
        // destroyed editor.
        if (!alive)
            co_return;
        m_loadedEligible = std::move(accounts);
        m_loadedCurrencies = std::move(currencies);
        m_today = database->clock();
        // While this is set, coreFieldChanged() skips the recomputation, so a stored maturity or
        // income that was set by hand is not replaced by a derived one.
        m_populating = true;
        if (editing()) {
            const FixedDepositItem item = storedDepositOf(m_loadedEligible, m_editHost, m_editIndex);
            const bool sourceListed = std::any_of(m_loadedEligible.begin(), m_loadedEligible.end(),
                                                  [&](const db::Asset& a) { return a.id == item.fromAssetId; });
            // The source of an existing deposit may have dropped out of the eligible accounts. Its
            // row is then read directly, so that sourceOptions() can show its name; if the row is
            // gone, the label falls back to its id.
            if (item.fromAssetId != ledger::kNoAccount && !sourceListed) {
                const qint64 sourceId = item.fromAssetId;
                auto readSource = [sourceId](db::Connection& conn) {
                    return conn.selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {sourceId});
                };
                auto task = database->read(std::move(readSource));
                auto rows = co_await std::move(task);
                if (!alive)
                    co_return;
                if (!rows.empty())
                    m_storedSource = rows.front();
            }
            m_hostId = m_editHost;
            fillFrom(item);
        } else {
            const bool listed = std::any_of(m_loadedEligible.begin(), m_loadedEligible.end(),
                                            [&](const db::Asset& a) { return a.id == m_preselected; });
            // A preselected account that is not eligible is ignored, leaving the host unchosen.
            m_hostId = listed ? m_preselected : -1;
            m_depositDate.reset();
            m_dueDate.reset();
            recalculateDerived();
        }
    } catch (const Failure&) {
        // A failure can also arrive after the editor is gone, so the error is stored only while it
        // lives.
        if (!alive)
            co_return;
        m_loadError = failureMessageOf(std::current_exception());
    }
    // Reached after success and after a Failure alike. Both flags change before inputsChanged(),
    // whose announce() then reports the end of loading along with the filled form and the host
    // options.
    m_populating = false;
    m_loading = false;
    inputsChanged();
}

// ---- derived values ----------------------------------------------------------------

void FixedDepositEditorNotifier::recalculateDerived()
{
    // A count that is no integer works as 1 for both results. A count of "0" still gives a
    // maturity one term after the deposit date, but an income of 0.00, because the test below
    // rejects counts under 1.
    const qint64 count = depositCountOf(m_count).value_or(1);
    if (m_depositDate)
        m_dueDate = calculateDueDate(*m_depositDate, count > 0 ? count : 1, m_unit);
    else
        m_dueDate.reset();
    try {
        const Money amount = entry::parsePlainAmount(m_principal);
        if (amount.units() <= 0 || count < 1 || m_rate.trimmed().isEmpty()) {
            m_income = QStringLiteral("0.00");
            return;
        }
        m_income = ui::formatMinor(calculateExpectedIncomeMinor(percentToAnnualRate(m_rate), count, m_unit, amount));
    } catch (const Failure&) {
        // An amount over the maximum or a rate that does not parse keeps the
        // income as it was.
        countDropped(DropReason::unparsedInput);
    }
}

void FixedDepositEditorNotifier::coreFieldChanged()
{
    // A settled deposit keeps its stored maturity and income.
    if (!m_populating && !m_settled)
        recalculateDerived();
    announce();
}

void FixedDepositEditorNotifier::setPrincipalText(const QString& text)
{
    // Besides saving work, this protects values set by hand: a field that writes back its
    // unchanged text would otherwise recompute the maturity and income over them.
    if (text == m_principal)
        return;
    m_principal = text;
    coreFieldChanged();
}

void FixedDepositEditorNotifier::setRateText(const QString& text)
{
    if (text == m_rate)
        return;
    m_rate = text;
    coreFieldChanged();
}

void FixedDepositEditorNotifier::setCountText(const QString& text)
{
    if (text == m_count)
        return;
    m_count = text;
    coreFieldChanged();
}

void FixedDepositEditorNotifier::setPeriodUnit(int unit)
{
    // Units other than months and years are ignored without an error, so m_unit can't take such a
    // value from here.
    if (unit == m_unit
        || (unit != depositPeriodUnitCode(DepositPeriodUnit::months)
            && unit != depositPeriodUnitCode(DepositPeriodUnit::years)))
        return;
    m_unit = unit;
    if (!m_settled)
        recalculateDerived();
    announce();
}

void FixedDepositEditorNotifier::setIncomeText(const QString& text)
{
    if (text == m_income)
        return;
    // A typed income lasts until the principal, rate, count, unit or deposit date changes and it
    // is derived again.
    m_income = text;
    announce();
}

void FixedDepositEditorNotifier::setRemarkText(const QString& text)
{
    if (text == m_remark)
        return;
    m_remark = text;
    announce();
}

void FixedDepositEditorNotifier::setCurrency(const QString& code)
{
    m_currency = code;
    announce();
}

void FixedDepositEditorNotifier::pickDepositDay(int year, int month, int day)
{
    if (saving() || m_settled)
        return;
    // Picking a deposit day recomputes the maturity, so a due day picked earlier by hand is
    // replaced.
    m_depositDate = dayWithTimeOf(year, month, day, m_depositDate.value_or(m_today));
    recalculateDerived();
    announce();
}

void FixedDepositEditorNotifier::pickDueDay(int year, int month, int day)
{
    if (saving() || m_settled)
        return;
    // The time comes from the deposit date, not from the old due date: a deposit at 14:30 also
    // matures at 14:30 on the picked day.
    m_dueDate = dayWithTimeOf(year, month, day, m_depositDate.value_or(m_today));
    announce();
}

double FixedDepositEditorNotifier::depositDatePickerInitial() const { return double(m_depositDate.value_or(m_today)); }

double FixedDepositEditorNotifier::dueDatePickerInitial() const
{
    return double(m_dueDate ? *m_dueDate : m_depositDate.value_or(m_today));
}

QString FixedDepositEditorNotifier::depositDateText() const
{
    return m_depositDate ? ui::formatDate(QDateTime::fromMSecsSinceEpoch(*m_depositDate)) : QString();
}

QString FixedDepositEditorNotifier::dueDateText() const
{
    return m_dueDate ? ui::formatDate(QDateTime::fromMSecsSinceEpoch(*m_dueDate)) : QString();
}

// ---- accounts ----------------------------------------------------------------------

qint64 FixedDepositEditorNotifier::effectiveHost() const
{
    // A chosen host that left the list counts as none here. m_hostId itself is kept, so the choice
    // counts again if the account returns.
    for (const db::Asset& a : eligible()) {
        if (a.id == m_hostId)
            return m_hostId;
    }
    return -1;
}

QString FixedDepositEditorNotifier::hostPlaceholder() const
{
    return eligible().empty() ? QStringLiteral("暂无可用普通账户") : QStringLiteral("请选择定存宿主账户");
}

void FixedDepositEditorNotifier::setHostId(int id)
{
    m_hostId = id;
    // An account can't fund its own deposit, so choosing the source as host clears the source.
    if (m_sourceId == id)
        m_sourceId = -1;
    announce();
}

void FixedDepositEditorNotifier::setSourceId(int id)
{
    m_sourceId = id;
    // The balance switch applies only without a source account. Clearing the source later does not
    // switch it back on.
    if (id != -1)
        m_addToBalance = false;
    announce();
}

void FixedDepositEditorNotifier::setAddToBalance(bool on)
{
    m_addToBalance = on;
    announce();
}

void FixedDepositEditorNotifier::setRecordAdjust(bool on)
{
    m_recordAdjust = on;
    announce();
}

int FixedDepositEditorNotifier::shownSourceId() const
{
    const qint64 host = effectiveHost();
    bool listed = false;
    for (const db::Asset& a : eligible())
        listed = listed || (a.id != host && a.id == m_sourceId);
    // An edited deposit keeps showing a source that is not eligible. With host 3 and an unlisted
    // source 9, editing shows 9, while a new deposit shows -1. sourceOptions() uses the same
    // condition, so the shown id has an entry in its list.
    const bool outside = editing() && m_sourceId != -1 && m_sourceId != host && !listed;
    return listed || outside ? int(m_sourceId) : -1;
}

QList<ui::OptionValue> FixedDepositEditorNotifier::sourceOptions() const
{
    const qint64 host = effectiveHost();
    QList<ui::OptionValue> out{depositOption(-1, kNoSourceLabel)};
    bool listed = false;
    for (const db::Asset& a : eligible()) {
        if (a.id == host)
            continue;
        out << depositOption(a.id, a.name);
        listed = listed || a.id == m_sourceId;
    }
    const bool outside = editing() && m_sourceId != -1 && m_sourceId != host && !listed;
    if (outside) {
        // The ids are compared because the stored row belongs to the deposit as loaded, while
        // m_sourceId may have been set since.
        if (m_storedSource && m_storedSource->id == m_sourceId)
            out << depositOption(m_storedSource->id, m_storedSource->name);
        else
            out << depositOption(m_sourceId, QStringLiteral("账户#") + QString::number(m_sourceId));
    }
    return out;
}

QList<ui::OptionValue> FixedDepositEditorNotifier::currencyOptions() const
{
    const std::vector<db::Currency>& rows = m_currencies.empty() ? m_loadedCurrencies : m_currencies;
    QList<ui::OptionValue> out{depositOption(QString(), QStringLiteral("跟随宿主账户币种")),
                               depositOption(QStringLiteral("CNY"), QStringLiteral("人民币（CNY）"))};
    // Codes already in the list. It starts with the two fixed entries, so a CNY row from the
    // database does not appear twice.
    QStringList offered{QString(), QStringLiteral("CNY")};
    auto labelOf = [](const QString& name, const QString& code) {
        return name + QStringLiteral("（") + code + QStringLiteral("）");
    };
    for (const db::Currency& row : rows) {
        const QString code = ledger::normalizeCurrency(row.code).value_or(QString());
        if (!row.enable || code.isEmpty() || offered.contains(code))
            continue;
        offered << code;
        out << depositOption(code, labelOf(row.name, code));
    }
    // A current currency that is disabled or no longer among the rows still gets an entry, so the
    // field can show it. Its label uses the name of a matching row, disabled ones included, else
    // the bare code.
    if (!m_currency.isEmpty() && !offered.contains(m_currency)) {
        QString label = m_currency;
        for (const db::Currency& row : rows) {
            if (ledger::normalizeCurrency(row.code) == m_currency)
                label = labelOf(row.name, m_currency);
        }
        out << depositOption(m_currency, label);
    }
    return out;
}

// ---- announcing ----------------------------------------------------------------------

FixedDepositEditorNotifier::Shown FixedDepositEditorNotifier::shownNow() const
{
    Shown now;
    // A property missing from its group here would change without a signal of its own. The editing
    // and formEnabled properties need no entry, as they follow from the ids, saving and settled.
    now.progress = {QString::number(m_editHost),
                    QString::number(m_editIndex),
                    QString::number(m_preselected),
                    flag(loading()),
                    flag(saving()),
                    flag(settled()),
                    title(),
                    error()};
    // The dates are written in fixed notation because the default format keeps six significant
    // digits, and two different epoch times could then look equal.
    now.form = {QString::number(m_hostId),
                QString::number(m_sourceId),
                flag(m_addToBalance),
                flag(m_recordAdjust),
                QString::number(m_unit),
                m_currency,
                m_principal,
                m_rate,
                m_count,
                m_income,
                m_remark,
                QString::number(depositDate(), 'f', 0),
                QString::number(dueDate(), 'f', 0),
                depositDateText(),
                dueDateText()};
    now.option = {hostPlaceholder(), flag(hostSelectable()), QString::number(shownSourceId())};
    now.hosts = m_hostOptions;
    now.sources = sourceOptions();
    now.currencies = currencyOptions();
    return now;
}

void FixedDepositEditorNotifier::announce()
{
    Shown now = shownNow();
    const bool first = !m_shown;
    const Shown before = first ? Shown{} : *m_shown;
    // Stored before the signals go out: a slot may call a setter and re-enter announce(), which
    // must then compare with the current state. The first call has nothing to compare with and
    // emits all three signals.
    m_shown = now;
    if (first || now.progress != before.progress)
        emit progressChanged();
    if (first || now.form != before.form)
        emit formChanged();
    if (first || now.option != before.option || now.hosts != before.hosts || now.sources != before.sources
        || now.currencies != before.currencies)
        emit optionsChanged();
}

// ---- saving ------------------------------------------------------------------------

DepositForm FixedDepositEditorNotifier::form() const
{
    DepositForm f;
    f.hostId = m_hostId;
    f.sourceId = m_sourceId;
    f.addToBalance = m_addToBalance;
    f.recordAdjust = m_recordAdjust;
    f.periodUnit = m_unit;
    f.currency = m_currency;
    f.principalText = m_principal;
    f.rateText = m_rate;
    f.countText = m_count;
    f.incomeText = m_income;
    f.remark = m_remark;
    f.depositDate = m_depositDate;
    f.dueDate = m_dueDate;
    return f;
}

FixedDepositDraft FixedDepositEditorNotifier::buildDraft() const
{
    const DepositFormOutcome outcome = draftOf(form(), inputs().currentBookId());
    // Thrown rather than returned, so that a refused form ends the save body in the same way as a
    // failed write.
    if (!outcome.draft)
        throw Failure(outcome.code, outcome.message);
    return *outcome.draft;
}

// The task is not awaited; QML learns the outcome from saved() or the error property.
void FixedDepositEditorNotifier::save() { saveAsync(); }

QCoro::Task<bool> FixedDepositEditorNotifier::saveAsync()
{
    // A second save during a running one is turned down with false and sends nothing.
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        // The container may be gone by the time the body runs; the save then fails as cancelled.
        if (!c)
            throw Failure(FailureCode::cancelled, QStringLiteral("操作未完成，请重试。"));
        std::shared_ptr<FixedDepositService> s = co_await m_action.step(c->read(fixedDepositServiceProvider));
        if (editing() && m_settled) {
            const QString remark = m_remark.trimmed();
            // The remark is trimmed before the id is derived, so "abc" and "abc " make the same
            // payload and therefore the same id. The leading tag keeps this payload apart from
            // those of create and update.
            m_lastCommandId =
                m_commandIds.forPayload(Json::array({"settled-remark", m_editHost, m_editIndex, remark.toStdString()}));
            co_await m_action.step(s->updateDepositRemark(m_editHost, m_lastCommandId, m_editIndex, remark));
        } else {
            // A refused form throws here, before an id is derived or a write is sent.
            const FixedDepositDraft d = buildDraft();
            // The operation and its target come before the draft's values: changing deposit 0 of
            // host 3 starts with "update", 3, 0. The same values sent as a new deposit start with
            // "create" and so form a different payload.
            Json payload = editing() ? Json::array({"update", m_editHost, m_editIndex}) : Json::array({"create"});
            for (const Json& value : d.payload())
                payload.push_back(value);
            m_lastCommandId = m_commandIds.forPayload(payload);
            if (editing())
                co_await m_action.step(s->updateDeposit(m_editHost, m_lastCommandId, d, m_editIndex));
            else
                co_await m_action.step(s->createDeposit(m_lastCommandId, d));
        }
        // Reached only when the write returned without throwing, so listeners may close the form
        // on it.
        emit saved();
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

} // namespace zm::deposit
