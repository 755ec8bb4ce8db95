/*
 * Builds the history screen of one rule from live inputs. followInputs registers the rule, its
 * records, the categories and the accounts; inputsChanged then recomputes the summary and the rows
 * from whatever values are present and publishes them together. Both address the providers by
 * m_ruleId, so the id has to be set before the inputs are followed.
 */
#include "features/periodic/periodic_history_notifier.h"

#include "domain/ledger/record_labels.h"
#include "domain/periodic/periodic_records.h"
#include "domain/stats/category_stats.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::periodic {

QString periodicHistorySummary(const std::optional<db::RecordPeriod>& rule, int count)
{
    if (!rule)
        return QStringLiteral("规则已删除 · 历史保留 %1 笔记录").arg(count);
    return formatPeriodCycleSummary(int(rule->frequency), int(rule->periodType), rule->periodTypeDate)
        + QStringLiteral(" · 共生成 %1 笔记录").arg(count);
}

void PeriodicHistoryNotifier::setRuleId(int id)
{
    if (m_ruleId == id)
        return;
    m_ruleId = id;
    emit ruleIdChanged();
}

void PeriodicHistoryNotifier::followInputs()
{
    inputs().follow(periodicRuleProvider(m_ruleId));
    inputs().follow(periodicHistoryProvider(m_ruleId));
    inputs().follow(periodicAllCategoriesProvider);
    inputs().follow(assetsProvider);
}

void PeriodicHistoryNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    // The snapshot is read beside the followed value because it also carries the error text. A
    // held value wins over an error, and loading means that neither is there.
    const fw::ProviderSnapshot snap =
        c ? c->snapshot(periodicHistoryProvider(m_ruleId), false) : fw::ProviderSnapshot();
    const QString error = snap.hasValue ? QString() : snap.errorMessage;
    const bool loading = !snap.hasValue && error.isEmpty();
    const auto records = inputs().valueOf(periodicHistoryProvider(m_ruleId)).value_or(std::vector<db::LedgerRecord>());
    // valueOf adds its own optional around the rule's, and value_or flattens the two into one.
    const auto rule = inputs().valueOf(periodicRuleProvider(m_ruleId)).value_or(std::nullopt);
    std::vector<stats::CategoryMeta> metas;
    for (const db::RecordCategory& cat :
         inputs().valueOf(periodicAllCategoriesProvider).value_or(std::vector<db::RecordCategory>()))
        metas.push_back(stats::categoryMetaOf(cat));
    std::vector<ledger::LabelAccount> accounts;
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>()))
        accounts.push_back(ledger::labelAccountOf(a));

    const QString summary = periodicHistorySummary(rule, int(records.size()));
    QList<PeriodicHistoryRow> rows;
    for (const db::LedgerRecord& r : records) {
        const ledger::RecordLabel label = ledger::recordLabelOf(r, metas, accounts);
        const QString when = ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(r.recordTime));
        rows << PeriodicHistoryRow{r.recordId, label.title,
                                   label.subtitle.isEmpty() ? when : label.subtitle + QStringLiteral(" · ") + when,
                                   label.amountText};
    }
    // The four properties share one change signal, so they are compared together and a
    // recomputation with equal results emits nothing. The members are written before the signal,
    // so handlers read the new values.
    if (loading == m_loading && error == m_error && summary == m_summary && rows == m_rows)
        return;
    m_loading = loading;
    m_error = error;
    m_summary = summary;
    m_rows = std::move(rows);
    emit historyChanged();
}

} // namespace zm::periodic
