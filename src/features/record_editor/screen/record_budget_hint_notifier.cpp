/*
 * Turns the editor's form fields into a budget question and keeps the bar's text, tone and warning
 * in step with the provider that answers it. A setter that sees a new value stores it, emits
 * inputsChanged and calls requery, which builds an optional query and moves the single listener
 * when that query differs from the last. The listener and requery both lead to showProviderState,
 * which reads a snapshot and hands its value to show. Until start has supplied the container,
 * setters only record values.
 */
#include "features/record_editor/screen/record_budget_hint_notifier.h"

#include "domain/ledger/ledger_entry.h"
#include "features/framework/app_scope.h"
#include "features/budget/budget_public.h"
#include "features/record_editor/screen/editor_screen_rules.h"

namespace zm::editor {

bool recordBudgetHintApplies(int type, qint64 categoryId)
{
    switch (ledger::recordTypeOf(type)) {
    case ledger::RecordType::expense:
    case ledger::RecordType::reimbursableExpense:
    case ledger::RecordType::advanceExpense: return true;
    case ledger::RecordType::income:
    // Both 0 and the initial -1 count as no category here, while the expense types above pass with
    // either.
    case ledger::RecordType::advanceIncome: return categoryId > 0;
    default: return false;
    }
}

RecordBudgetHintNotifier::RecordBudgetHintNotifier(QObject* parent) : QObject(parent) {}

RecordBudgetHintNotifier::~RecordBudgetHintNotifier() { stopListening(); }

void RecordBudgetHintNotifier::componentComplete()
{
    // Outside an AppScope the bar stays out.
    if (fw::AppScope* scope = fw::AppScope::of(this))
        start(scope->container());
}

void RecordBudgetHintNotifier::start(fw::ProviderContainer* container)
{
    if (m_started || !container)
        return;
    m_started = true;
    m_container = container;
    // Setters that ran before this point returned early from requery, so this call picks up the
    // values they stored.
    requery();
}

void RecordBudgetHintNotifier::stopListening()
{
    // m_container is a QPointer, so a container already destroyed reads as null and unlisten is
    // skipped.
    if (m_listener != 0 && m_container)
        m_container->unlisten(m_listener);
    m_listener = 0;
    m_hintDef.reset();
}

void RecordBudgetHintNotifier::setBookId(qint64 id)
{
    if (id == m_bookId)
        return;
    m_bookId = id;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintNotifier::setRecordTime(const QDateTime& time)
{
    if (time == m_recordTime)
        return;
    m_recordTime = time;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintNotifier::setCategoryId(qint64 id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintNotifier::setExcludeBudget(bool on)
{
    if (on == m_excludeBudget)
        return;
    m_excludeBudget = on;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintNotifier::setRecordType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit inputsChanged();
    requery();
}

void RecordBudgetHintNotifier::requery()
{
    if (!m_started)
        return;
    std::optional<budget::RecordBudgetHintQuery> query;
    if (!m_excludeBudget && m_bookId > 0 && m_recordTime.isValid() && recordBudgetHintApplies(m_type, m_categoryId)) {
        // The side is 1 for the two income types and 0 for the three expense types, the only
        // others that pass the check above.
        const bool incomeSide = ledger::recordTypeOf(m_type) == ledger::RecordType::income
            || ledger::recordTypeOf(m_type) == ledger::RecordType::advanceIncome;
        query =
            budget::RecordBudgetHintQuery{m_bookId, m_recordTime.toMSecsSinceEpoch(), m_categoryId, incomeSide ? 1 : 0};
    }
    // Whole questions are compared, so an input change that does not move the question keeps the
    // listener and the hint. Changing the category while excludeBudget is on gives nullopt twice
    // and stops here.
    if (query == m_query)
        return;
    m_query = query;
    // This must come before the new definition is stored, because stopListening also resets
    // m_hintDef.
    stopListening();
    if (!query || !m_container) {
        show(std::nullopt);
        return;
    }
    // Until the new question is answered the bar shows nothing; a question
    // another reader holds already answers at once.
    m_hintDef = budget::resolvedRecordBudgetHintProvider(*query).def;
    m_listener = m_container->listen(m_hintDef, [this] { showProviderState(); });
    showProviderState();
}

void RecordBudgetHintNotifier::showProviderState()
{
    if (!m_hintDef || !m_container)
        return;
    // While a live read runs again the last answer stays.
    const fw::ProviderSnapshot s = m_container->snapshotOf(m_hintDef, false);
    // An error hides the hint even if the snapshot still carries a value.
    if (s.status == fw::ProviderStatus::error || !s.hasValue) {
        show(std::nullopt);
        return;
    }
    // The value is itself optional, so an answer without a hint reaches show as nullopt and clears
    // the bar.
    show(fw::detail::fromVariant<std::optional<budget::ResolvedRecordBudgetHint>>(s.value));
}

void RecordBudgetHintNotifier::show(std::optional<budget::ResolvedRecordBudgetHint> hint)
{
    m_hint = std::move(hint);
    if (m_hint) {
        const budget::BudgetUsage& u = m_hint->usage;
        const BudgetHintView view = budgetHintView(m_hint->mode == ledger::BudgetMode::yearly, u.budgetType,
                                                   u.amountMinor, u.usedMinor, u.percent());
        m_text = view.text;
        m_tone = view.tone;
        m_warning = view.warning;
    } else {
        m_text.clear();
        m_tone.clear();
        m_warning = false;
    }
    // Emitted after the hint, text, tone and warning are all set, so a handler never reads a mix
    // of old and new.
    emit changed();
}

} // namespace zm::editor
