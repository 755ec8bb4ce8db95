/*
 * Combines the stored remarks, the categories and the panel's two settings into the list of chips
 * shown. inputsChanged takes in new data and settles the status, the setters take in the
 * selection, and both end in recompute. That method picks the chips through chooseRemarkChips and
 * signals when the visible result differs from the last one.
 */
#include "features/record_editor/screen/frequent_remarks_notifier.h"

#include "features/framework/provider_container.h"
#include "features/templates/templates_public.h"
#include "features/record_editor/record_editor_providers.h"

namespace zm::editor {

FrequentRemarksNotifier::FrequentRemarksNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

FrequentRemarksNotifier::~FrequentRemarksNotifier() = default;

void FrequentRemarksNotifier::followInputs()
{
    // The empty key must match the one used in inputsChanged, which reads this same provider's
    // value and status.
    inputs().follow(templates::allRemarksProvider(templates::RemarkCategoryKey{}));
    inputs().follow(remarkCategoriesProvider);
}

void FrequentRemarksNotifier::inputsChanged()
{
    fw::ProviderContainer* c = container();
    const bool databaseFailed = !inputs().database() && !inputs().errorMessage().isEmpty();
    const bool remarksFailed = c
        && c->snapshot(templates::allRemarksProvider(templates::RemarkCategoryKey{}), false).status
            == fw::ProviderStatus::error;
    if (auto remarks = inputs().valueOf(templates::allRemarksProvider(templates::RemarkCategoryKey{}));
        remarks && !remarksFailed)
        m_remarks = std::move(*remarks);
    else if (remarksFailed || databaseFailed)
        m_remarks.reset();
    // A category list that fails to load only narrows the scope.
    if (auto categories = inputs().valueOf(remarkCategoriesProvider)) {
        m_allCategories = std::move(*categories);
        m_categoriesRead = true;
    } else if (c && c->snapshot(remarkCategoriesProvider, false).status == fw::ProviderStatus::error) {
        // Counting the failure as read keeps the panel from staying in the loading state;
        // categories read earlier are kept.
        m_categoriesRead = true;
    }
    // If neither case holds the status stays as it was, so Loading is left once and not entered
    // again.
    if (remarksFailed || databaseFailed)
        m_status = Failed;
    else if (m_remarks && m_categoriesRead)
        m_status = Ready;
    recompute();
}

void FrequentRemarksNotifier::setCategoryId(qint64 id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    emit categoryIdChanged();
    recompute();
}

void FrequentRemarksNotifier::setShowAll(bool on)
{
    if (on == m_showAll)
        return;
    m_showAll = on;
    emit showAllChanged();
    recompute();
}

void FrequentRemarksNotifier::recompute()
{
    std::map<qint64, RemarkCategory> map;
    for (const db::RecordCategory& c : m_allCategories)
        map[c.id] = RemarkCategory{c.id, c.parentCatId, c.name};

    // The property's −1 becomes an empty selection.
    const std::optional<qint64> selected = m_categoryId != -1 ? std::optional<qint64>(m_categoryId) : std::nullopt;
    // Until the status is Ready the remarks are withheld, even if they have arrived before the
    // categories.
    m_current = chooseRemarkChips(m_status == Ready ? m_remarks : std::nullopt, map, selected, m_showAll);
    QList<RemarkChip> chips;
    for (const AggregatedRemark& chip : m_current.chips)
        chips.append(RemarkChip{chip.representative.id, chip.representative.content});
    // m_current is already replaced by now, so its totals stay up to date even when the visible
    // chips are the same and no signal follows.
    if (chips == m_chips && m_scopeLabel == m_current.scopeLabel && m_canSwitchScope == m_current.canSwitchScope
        && m_shownStatus == m_status)
        return;
    m_chips = std::move(chips);
    m_scopeLabel = m_current.scopeLabel;
    m_canSwitchScope = m_current.canSwitchScope;
    m_shownStatus = m_status;
    emit chipsChanged();
}

} // namespace zm::editor
