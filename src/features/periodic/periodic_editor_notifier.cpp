/*
 * Keeps the form of one periodic rule, fills it once from the database and writes it back as a
 * draft. Field setters change m_form and then call announce(), which compares progress, form and
 * options with what was last shown and signals the groups that differ. inputsChanged() starts
 * loadAsync() the first time a container is there; that load fixes the book and keeps copies of
 * the accounts, categories and tags, which stand in while the live values are absent. save() runs
 * saveAsync(), which checks the form, stores it and runs the catch-up. Both tasks run their bodies
 * through m_action and turn an exception into m_error.
 */
#include "features/periodic/periodic_editor_notifier.h"
#include "features/framework/account_picker_entry.h"
#include "features/backup/backup_public.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "ui/kit/display_format.h"

#include <algorithm>

namespace zm::periodic {

namespace {

QString isoOf(const std::optional<CalendarDate>& d) { return d ? d->formatIso() : QString(); }

std::optional<CalendarDate> dateOfIso(const QString& text)
{
    // An empty text or an impossible date such as "2023-02-30" parses to an invalid QDate and so
    // becomes "no date".
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return CalendarDate::fromQDate(d);
}

// Removes `token` unless it is the last one; adds it when absent.
void toggleKeepingOne(QStringList& tokens, const QString& token)
{
    // From {"1", "3"}, toggling "3" leaves {"1"}, and toggling "1" after that changes nothing. A
    // new token goes to the end, so the list is in the order of choosing, not sorted.
    if (!tokens.contains(token))
        tokens.push_back(token);
    else if (tokens.size() > 1)
        tokens.removeAll(token);
}

// The option's key is the prefix joined to the label, so it changes with the label's text; without
// a prefix the key stays empty.
ui::OptionValue periodicOption(const QVariant& value, const QString& label, const QString& keyPrefix = {})
{
    return ui::OptionValue{value, label, {}, keyPrefix.isEmpty() ? QString() : keyPrefix + label};
}

const QString kCategoryKey = QStringLiteral("periodic_cat_");

} // namespace

PeriodicEditorNotifier::PeriodicEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    // Provisional defaults from the system clock, so each schedule list holds one token before the
    // load. loadAsync() sets them again from the database's clock.
    const QDate today = QDate::currentDate();
    m_form.weekly = {QString::number(today.dayOfWeek())};
    m_form.monthly = {QString::number(today.day())};
    m_form.yearly = {ui::two(today.month()) + QLatin1Char('-') + ui::two(today.day())};
}

// The load and save bodies hold `this`, so the action has to learn that its owner is going away.
PeriodicEditorNotifier::~PeriodicEditorNotifier() { m_action.ownerGone(); }

// Stores the id without starting a load. The load runs once and looks at the id after the database
// has arrived, so a stored rule's id must be set by then.
void PeriodicEditorNotifier::setRuleId(int id)
{
    if (m_ruleId == id)
        return;
    m_ruleId = id;
    announce();
}

void PeriodicEditorNotifier::followInputs()
{
    inputs().follow(assetsProvider);
    inputs().follow(activeTagsProvider);
    inputs().follow(currentBookIdProvider);
}

void PeriodicEditorNotifier::inputsChanged()
{
    // The flag is set before the call because a QCoro task starts running at once; a further input
    // change during the load then only announces.
    if (!m_loadStarted && container()) {
        m_loadStarted = true;
        loadAsync();
    }
    announce();
}

// The book fixed by the load wins over the current one: a rule of book 3 keeps offering book 3's
// categories while book 5 is current. Before the load has fixed it, the current book counts, or 1
// when that has no value yet.
qint64 PeriodicEditorNotifier::categoryBookId() const
{
    if (m_bookId)
        return *m_bookId;
    return inputs().valueOf(currentBookIdProvider).value_or(1);
}

std::vector<db::Asset> PeriodicEditorNotifier::allAccounts() const
{
    return inputs().valueOf(assetsProvider).value_or(m_loadedAccounts);
}

std::vector<db::RecordCategory> PeriodicEditorNotifier::bookCategories() const
{
    fw::ProviderContainer* c = container();
    const qint64 book = categoryBookId();
    if (c) {
        const fw::ProviderSnapshot s = c->snapshot(categoriesProvider(book));
        if (s.hasValue)
            return s.value.value<std::vector<db::RecordCategory>>();
    }
    // The loaded copy belongs to m_bookId alone, so it serves only when that is the book asked
    // for. While m_bookId is unset the comparison is false and the list is empty.
    return m_bookId == book ? m_loadedCategories : std::vector<db::RecordCategory>();
}

QCoro::Task<> PeriodicEditorNotifier::loadAsync()
{
    fw::ProviderContainer* c = container();
    // The captures live in the closure, not in the coroutine's frame, so the closure has to
    // outlive the running body; it is moved into launch() for that run.
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        DatabasePtr database = co_await m_action.step(c->read(databaseProvider));
        m_today = CalendarDate::fromEpochMs(database->clock());
        // These defaults must be in place before formOf() below, which receives the current form
        // as its third argument.
        m_form.weekly = {QString::number(m_today.weekday())};
        m_form.monthly = {QString::number(m_today.day())};
        m_form.yearly = {ui::two(m_today.month()) + QLatin1Char('-') + ui::two(m_today.day())};
        if (m_ruleId < 0) {
            m_bookId = co_await m_action.step(c->read(currentBookIdProvider));
        } else {
            std::shared_ptr<PeriodicQueries> q = co_await m_action.step(c->read(periodicQueriesProvider));
            const std::optional<db::RecordPeriod> rule = co_await m_action.step(q->getPeriod(m_ruleId));
            // The exception skips the list reads below and reaches the page as m_error.
            if (!rule)
                throw Failure(FailureCode::conflict, kPeriodMissingMessage);
            const std::vector<db::Tag> tags = co_await m_action.step(c->read(tagsProvider));
            m_bookId = rule->bookId;
            m_form = formOf(*rule, tags, m_form);
        }
        // Fallbacks for the time when the followed inputs have no value. Both branches above have
        // set m_bookId, which the category read dereferences.
        m_loadedAccounts = co_await m_action.step(c->read(assetsProvider));
        m_loadedCategories = co_await m_action.step(c->read(categoriesProvider(*m_bookId)));
        m_loadedTags = co_await m_action.step(c->read(activeTagsProvider));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { m_error = failureMessageOf(e); };
    const bool alive = co_await m_action.launch(std::move(body), std::move(failed));
    (void)alive;
    // Loading ends after a failure as well as a success, and the error text goes out in the same
    // announcement.
    if (m_action.liveness()) {
        m_loading = false;
        announce();
    }
}

// Flattens m_form for QML: no category becomes an invalid QVariant, while accounts keep -1 for
// none, and a missing date becomes "".
PeriodicFormState PeriodicEditorNotifier::form() const
{
    PeriodicFormState f;
    f.recordType = m_form.recordType;
    f.amountText = m_form.amountText;
    f.feeText = m_form.feeText;
    f.categoryId = m_form.categoryId ? QVariant(*m_form.categoryId) : QVariant();
    f.accountId = m_form.accountId;
    f.sourceId = m_form.sourceId;
    f.targetId = m_form.targetId;
    f.feeFromTarget = m_form.feeFromTarget;
    f.periodType = m_form.periodType;
    f.intervalText = m_form.intervalText;
    f.weekly = m_form.weekly;
    f.monthly = m_form.monthly;
    f.yearly = m_form.yearly;
    f.startDate = isoOf(m_form.start);
    f.endMode = int(m_form.endMode);
    f.countText = m_form.countText;
    f.endDate = isoOf(m_form.end);
    f.fixedTime = m_form.fixedTime;
    f.timeText = formatHourMinute(m_form.hour, m_form.minute);
    f.hour = m_form.hour;
    f.minute = m_form.minute;
    f.excludeBudget = m_form.excludeBudget;
    f.excludeExIn = m_form.excludeExIn;
    f.remark = m_form.remark;
    f.tags = m_form.tags;
    f.today = m_today.formatIso();
    return f;
}

// Each group is stored before its signal, so a handler that edits the form and comes back here
// compares with the new state. The progress and option groups start out unset, so the first call
// signals both; the form is compared with a default-constructed state.
void PeriodicEditorNotifier::announce()
{
    Progress progress{m_ruleId, m_loading, m_saving, m_error};
    if (m_shownProgress != progress) {
        m_shownProgress = std::move(progress);
        emit progressChanged();
    }
    PeriodicFormState now = form();
    if (!(now == m_shownForm)) {
        m_shownForm = std::move(now);
        emit formChanged();
    }
    // Options depend on the form too: the record type filters the categories and the chosen
    // account sets the currency. The account entries are compared because accountOptions() and
    // pickerAssets() have no signal of their own, and a change inside one account can leave the
    // count the same.
    Options options{categoryOptions(), tagOptions(), pickerAccountCount(), {}, currencyPrefix()};
    for (const db::Asset& a : allAccounts())
        options.accounts << accountPickerEntry(a);
    if (m_shownOptions != options) {
        m_shownOptions = std::move(options);
        emit optionsChanged();
    }
}

namespace {

// An id a field hands over: -1 for none (null, undefined or -1).
qint64 idOf(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toLongLong() : -1; }

} // namespace

// Applies a change to the form and announces it; while a save runs, the change is dropped without
// a signal. The template's body can stay here because its callers are in this file.
template <typename F>
void PeriodicEditorNotifier::edit(F apply)
{
    if (m_saving)
        return;
    apply(m_form);
    announce();
}

void PeriodicEditorNotifier::setRecordType(int type)
{
    // categoryOptions() lists only categories of the form's record type, so the old choice would
    // not fit a new type. The category is cleared even when the same type is set again.
    edit([type](PeriodicForm& f) {
        f.recordType = type;
        f.categoryId.reset();
    });
}

// The text is kept as typed; draftOf() turns it into a draft, or into a failure, when the form is
// saved.
void PeriodicEditorNotifier::setAmountText(const QString& text)
{
    edit([text](PeriodicForm& f) { f.amountText = text; });
}

void PeriodicEditorNotifier::setFeeText(const QString& text)
{
    edit([text](PeriodicForm& f) { f.feeText = text; });
}

void PeriodicEditorNotifier::setCategoryId(const QVariant& id)
{
    edit([id](PeriodicForm& f) {
        f.categoryId = id.isNull() || !id.isValid() ? std::nullopt : std::optional<qint64>(id.toLongLong());
    });
}

void PeriodicEditorNotifier::setAccountId(const QVariant& id)
{
    edit([id](PeriodicForm& f) { f.accountId = idOf(id); });
}

void PeriodicEditorNotifier::setSourceId(const QVariant& id)
{
    edit([id](PeriodicForm& f) { f.sourceId = idOf(id); });
}

void PeriodicEditorNotifier::setTargetId(const QVariant& id)
{
    edit([id](PeriodicForm& f) { f.targetId = idOf(id); });
}

void PeriodicEditorNotifier::setFeeFromTarget(bool on)
{
    edit([on](PeriodicForm& f) { f.feeFromTarget = on; });
}

void PeriodicEditorNotifier::setPeriodType(int type)
{
    edit([type](PeriodicForm& f) { f.periodType = type; });
}

void PeriodicEditorNotifier::setIntervalText(const QString& text)
{
    edit([text](PeriodicForm& f) { f.intervalText = text; });
}

void PeriodicEditorNotifier::setEndMode(int mode)
{
    // `mode` is expected to be a PeriodEndMode code; form() hands the same number back to QML.
    edit([mode](PeriodicForm& f) { f.endMode = PeriodEndMode(mode); });
}

void PeriodicEditorNotifier::setCountText(const QString& text)
{
    edit([text](PeriodicForm& f) { f.countText = text; });
}

void PeriodicEditorNotifier::setFixedTime(bool on)
{
    edit([on](PeriodicForm& f) { f.fixedTime = on; });
}

void PeriodicEditorNotifier::setTime(int hour, int minute)
{
    edit([hour, minute](PeriodicForm& f) {
        f.hour = hour;
        f.minute = minute;
    });
}

void PeriodicEditorNotifier::setExcludeBudget(bool on)
{
    edit([on](PeriodicForm& f) { f.excludeBudget = on; });
}

void PeriodicEditorNotifier::setExcludeExIn(bool on)
{
    edit([on](PeriodicForm& f) { f.excludeExIn = on; });
}

void PeriodicEditorNotifier::setRemark(const QString& text)
{
    edit([text](PeriodicForm& f) { f.remark = text; });
}

void PeriodicEditorNotifier::setTags(const QStringList& tagIds)
{
    edit([tagIds](PeriodicForm& f) { f.tags = tagIds; });
}

void PeriodicEditorNotifier::setStartDate(const QString& iso)
{
    edit([iso](PeriodicForm& f) {
        f.start = dateOfIso(iso);
        // With an end of 2024-05-01, a start of 2024-05-10 moves the end to 2024-05-10. Equal
        // dates stay, and clearing the start leaves the end alone.
        if (f.start && f.end && f.end->isBefore(*f.start))
            f.end = f.start;
    });
}

void PeriodicEditorNotifier::setEndDate(const QString& iso)
{
    edit([iso](PeriodicForm& f) { f.end = dateOfIso(iso); });
}

void PeriodicEditorNotifier::toggleWeekly(const QString& token)
{
    toggleKeepingOne(m_form.weekly, token);
    announce();
}

void PeriodicEditorNotifier::toggleMonthly(const QString& token)
{
    toggleKeepingOne(m_form.monthly, token);
    announce();
}

void PeriodicEditorNotifier::addYearly(int month, int day)
{
    // The day is cut to the month's length in a leap year, so month 2 with day 31 adds "02-29".
    m_form.yearly =
        addYearlyToken(m_form.yearly, ui::two(month) + QLatin1Char('-') + ui::two(std::min(day, yearlyMaxDay(month))));
    announce();
}

void PeriodicEditorNotifier::removeYearly(const QString& token)
{
    if (m_form.yearly.size() < 2)
        return;
    m_form.yearly.removeAll(token);
    announce();
}

// Lists each visible top-level category followed by its visible children, the latter labelled
// "parent · child". Two levels are walked; the option's value is the category id.
QList<ui::OptionValue> PeriodicEditorNotifier::categoryOptions() const
{
    const std::vector<db::RecordCategory> cats = bookCategories();
    QList<ui::OptionValue> out;
    bool selectedListed = false;
    for (const db::RecordCategory& parent : cats) {
        // Skipping a hidden parent skips its children as well, even those not hidden themselves.
        if (parent.type != m_form.recordType || parent.parentCatId != ledger::kNoCategory || parent.isHide)
            continue;
        out << periodicOption(parent.id, parent.name, kCategoryKey);
        selectedListed = selectedListed || (m_form.categoryId && *m_form.categoryId == parent.id);
        for (const db::RecordCategory& child : cats) {
            if (child.parentCatId != parent.id || child.isHide || child.type != m_form.recordType)
                continue;
            out << periodicOption(child.id, parent.name + QStringLiteral(" · ") + child.name, kCategoryKey);
            selectedListed = selectedListed || (m_form.categoryId && *m_form.categoryId == child.id);
        }
    }
    // A chosen category that the loops left out is still offered, marked as hidden, so the picker
    // can show the stored choice. An id missing from the book's categories adds nothing.
    if (m_form.categoryId && !selectedListed) {
        for (const db::RecordCategory& c : cats) {
            if (c.id == *m_form.categoryId)
                out << periodicOption(c.id, c.name + QStringLiteral(" (已隐藏)"), kCategoryKey);
        }
    }
    return out;
}

QList<ui::OptionValue> PeriodicEditorNotifier::tagOptions() const
{
    QList<ui::OptionValue> out;
    // value_or() returns a list of its own, which the loop keeps alive while it runs.
    for (const db::Tag& t : inputs().valueOf(activeTagsProvider).value_or(m_loadedTags)) {
        if (t.parent != 1)
            out << ui::OptionValue{t.tagId, QStringLiteral("#") + t.name, {}, QStringLiteral("periodic_tag_") + t.name};
    }
    return out;
}

// Uses the same test as accountOptions() and pickerAssets(), active and not a loan account; the
// three must change together or the count will not match the lists.
int PeriodicEditorNotifier::pickerAccountCount() const
{
    const auto accounts = allAccounts();
    return int(std::count_if(accounts.begin(), accounts.end(), [](const db::Asset& a) {
        return a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType;
    }));
}

QList<ui::OptionValue> PeriodicEditorNotifier::accountOptions(int selectedId, bool allowNone) const
{
    const auto accounts = allAccounts();
    QList<ui::OptionValue> out;
    if (allowNone)
        out << periodicOption(qint64(-1), QStringLiteral("不选账户"));
    // Points into the local `accounts` copy, so that copy must live until the last use below. The
    // search covers every account, so an archived one is told apart from a deleted one.
    const db::Asset* selected = nullptr;
    for (const db::Asset& a : accounts) {
        if (a.id == selectedId)
            selected = &a;
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            out << periodicOption(a.id, a.name);
    }
    // With id 7 selected and no such account, the entry reads "账户#7 (已删除)" and keeps 7 as its
    // value.
    if (selectedId != -1 && !selected)
        out << periodicOption(qint64(selectedId), QStringLiteral("账户#%1 (已删除)").arg(selectedId));
    else if (selected && selected->status != ledger::kAccountActive)
        out << periodicOption(selected->id, selected->name + QStringLiteral(" (已停用)"));
    return out;
}

bool PeriodicEditorNotifier::accountDeleted(int selectedId) const
{
    if (selectedId == -1)
        return false;
    const auto accounts = allAccounts();
    // Archived accounts are still in the list, so they do not count as deleted.
    return std::none_of(accounts.begin(), accounts.end(),
                        [selectedId](const db::Asset& a) { return a.id == selectedId; });
}

QList<ui::AccountPickerEntry> PeriodicEditorNotifier::pickerAssets(int selectedId) const
{
    QList<ui::AccountPickerEntry> out;
    const db::Asset* selected = nullptr;
    const auto accounts = allAccounts();
    for (const db::Asset& a : accounts) {
        if (a.id == selectedId)
            selected = &a;
        if (a.status == ledger::kAccountActive && a.type != ledger::kLoanAccountType)
            out << accountPickerEntry(a);
    }
    if (selected && selected->status != ledger::kAccountActive)
        out << accountPickerEntry(*selected, selected->name + QStringLiteral(" (已停用)"));
    return out;
}

QString PeriodicEditorNotifier::currencyPrefix() const
{
    // A transfer's amount is shown in the source account's currency, other types in that of the
    // chosen account. No account, an unknown one or a currency that cannot be normalized gives the
    // anchor currency.
    const qint64 id = m_form.recordType == int(PeriodRecordType::transfer) ? m_form.sourceId : m_form.accountId;
    if (id == ledger::kNoAccount)
        return ledger::kAnchorCurrency;
    for (const db::Asset& a : allAccounts()) {
        if (a.id == id)
            return ledger::normalizeCurrency(a.currency).value_or(ledger::kAnchorCurrency);
    }
    return ledger::kAnchorCurrency;
}

// Throws a Failure with the form check's code and message, so a caller needs a handler; in
// saveAsync() the message ends up in m_error.
PeriodicDraft PeriodicEditorNotifier::buildDraft(qint64 bookId) const
{
    const PeriodicFormOutcome outcome = draftOf(m_form, bookId);
    if (!outcome.draft)
        throw Failure(outcome.code, outcome.message);
    return *outcome.draft;
}

void PeriodicEditorNotifier::save()
{
    if (!m_saving)
        saveAsync();
}

QCoro::Task<> PeriodicEditorNotifier::saveAsync()
{
    fw::ProviderContainer* c = container();
    if (m_saving || !c)
        co_return;
    // Set before the first wait, so a second save returns at once and edit() drops changes until
    // this one ends.
    m_saving = true;
    m_error.clear();
    announce();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        qint64 bookId = m_bookId ? *m_bookId : co_await m_action.step(c->read(currentBookIdProvider));
        // The form is checked before the service is fetched, so an invalid form stops here with
        // nothing written.
        const PeriodicDraft draft = buildDraft(bookId);
        std::shared_ptr<PeriodicService> service = co_await m_action.step(c->read(periodicServiceProvider));
        // The rule id leads the key, null for a new rule: the same content gives [null, ...] when
        // created and [5, ...] when saved to rule 5, which keeps the two commands apart.
        Json key = Json::array({m_ruleId >= 0 ? Json(m_ruleId) : Json()});
        for (auto& value : draft.payload())
            key.push_back(value);
        const QString commandId = m_commandIds.forPayload(key);
        const std::optional<qint64> id = m_ruleId >= 0 ? std::optional<qint64>(m_ruleId) : std::nullopt;
        const qint64 savedId = co_await m_action.step(service->savePeriod(commandId, draft, id));
        // Should the catch-up throw, the rule is already stored but saved() is not emitted and the
        // error shows. Another try with unchanged content builds the same key. saved() itself is
        // emitted while m_saving is still true.
        co_await m_action.step(service->runCatchUp(true));
        emit saved(int(savedId));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { m_error = failureMessageOf(e); };
    co_await m_action.launch(std::move(body), std::move(failed));
    // Reached after success and failure alike, so the fields accept edits again and the user can
    // retry.
    if (m_action.liveness()) {
        m_saving = false;
        announce();
    }
}

} // namespace zm::periodic
