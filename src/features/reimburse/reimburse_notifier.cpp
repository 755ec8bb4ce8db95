#include "features/reimburse/reimburse_notifier.h"

#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace zm::reimburse {

ReimburseNotifier::ReimburseNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void ReimburseNotifier::followInputs()
{
    inputs().follow(reimburseViewProvider);
    inputs().follow(reimburseScopeAllBooksProvider);
}

ReimburseRowCard ReimburseNotifier::cardOf(const ReimburseBillRowView& row, bool allBooks, bool settled)
{
    const ReimburseBillItem& item = row.item;
    const QString& symbol = row.currencySymbol;
    QStringList parts{ui::formatDate(QDateTime::fromMSecsSinceEpoch(item.recordTime()).date()), row.categoryLabel,
                      row.accountName};
    if (allBooks)
        parts << row.bookName;
    if (settled && !item.receiptIds().isEmpty())
        parts << QString::number(item.receiptIds().size()) + QStringLiteral(" 笔收款");
    ReimburseRowCard card;
    card.id = item.recordId();
    card.title = row.title;
    card.detail = parts.join(QStringLiteral(" · "));
    card.categoryLabel = row.categoryLabel;
    card.categoryIcon = row.categoryIcon.value_or(QString());
    card.parentCategoryIcon = row.parentCategoryIcon.value_or(QString());
    card.categoryColor = row.categoryColor.value_or(QString());
    card.currencyCode = item.currencyCode();
    card.partial = item.isPartial();
    card.pendingText = QStringLiteral("待报 ") + symbol + ui::formatMinor(item.pendingMinor());
    card.advanceText = QStringLiteral("垫付 ") + symbol + ui::formatMinor(item.advanceMinor());
    card.reimbursedChip = QStringLiteral("已报 ") + symbol + ui::formatMinor(item.reimbursedMinor());
    card.reimbursedText = symbol + ui::formatMinor(item.reimbursedMinor());
    if (item.overageMinor() > 0)
        card.overageChip =
            QStringLiteral("+") + symbol + ui::formatMinor(item.overageMinor()) + QStringLiteral(" 差额");
    return card;
}

// Reads the view and the scope, and emits the signal of each group that
// changed.
void ReimburseNotifier::inputsChanged()
{
    const bool allBooks = inputs().valueOf(reimburseScopeAllBooksProvider).value_or(false);
    const std::optional<ReimburseViewData> view = inputs().valueOf(reimburseViewProvider);
    const auto book = inputs().currentBook();
    const QString scopeLabel = allBooks ? QStringLiteral("全部账本")
        : view                          ? view->bookName
        : book                          ? book->name
                                        : QStringLiteral("当前账本");
    if (allBooks != m_allBooks || scopeLabel != m_scopeLabel) {
        m_allBooks = allBooks;
        m_scopeLabel = scopeLabel;
        emit scopeChanged();
    }
    const QString error = inputs().errorMessage();
    const bool loading = !view && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    if (!view)
        return;

    QList<ReimburseRowCard> pending, settled;
    for (const ReimburseBillRowView& row : view->pendingRows)
        pending << cardOf(row, view->scopeAllBooks, false);
    for (const ReimburseBillRowView& row : view->settledRows)
        settled << cardOf(row, view->scopeAllBooks, true);
    m_pendingViews = view->pendingRows;
    m_baseSymbol = view->baseCurrencySymbol;
    if (pending != m_pending || settled != m_settled) {
        m_pending = std::move(pending);
        m_settled = std::move(settled);
        emit rowsChanged();
    }
    ReimburseSummary summary;
    summary.pendingTotal = view->baseCurrencySymbol + ui::formatMinor(view->overview.pendingTotalMinor);
    summary.pendingCount = QString::number(view->pendingRows.size()) + QStringLiteral(" 笔");
    summary.settledTotal = view->baseCurrencySymbol + ui::formatMinor(view->overview.reimbursedTotalMinor);
    summary.pendingItems = int(view->pendingRows.size());
    summary.settledItems = int(view->settledRows.size());
    if (summary != m_summary) {
        m_summary = summary;
        emit summaryChanged();
    }
    updateSelection(m_selection.ids);
}

void ReimburseNotifier::updateSelection(QStringList ids)
{
    QSet<QString> pendingIds;
    for (const ReimburseBillRowView& row : m_pendingViews)
        pendingIds.insert(row.item.recordId());
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const QString& id) { return !pendingIds.contains(id); }),
              ids.end());

    ReimburseSelection next;
    next.ids = ids;
    next.allSelected = !m_pendingViews.empty() && qsizetype(m_pendingViews.size()) == ids.size();
    next.canMerge = !ids.isEmpty();
    QSet<QString> codes;
    BigInt total = 0;
    QString symbol;
    const QSet<QString> chosen(ids.begin(), ids.end());
    for (const ReimburseBillRowView& row : m_pendingViews) {
        if (!chosen.contains(row.item.recordId()))
            continue;
        if (symbol.isEmpty())
            symbol = row.currencySymbol;
        codes.insert(row.item.currencyCode());
        total += row.item.pendingMinor();
    }
    if (codes.size() < 2)
        next.barText = QStringLiteral("已选 %1 笔 · 合计 ").arg(ids.size()) + (symbol.isEmpty() ? m_baseSymbol : symbol)
            + ui::formatMinor(total);
    else
        next.barText = QStringLiteral("已选 %1 笔 · 含多币种，请按单币种合并").arg(ids.size());
    if (!(next == m_selection)) {
        m_selection = next;
        emit selectionChanged();
    }
}

void ReimburseNotifier::toggleScope()
{
    if (container())
        ReimburseScope::toggle(*container());
    updateSelection({});
}

void ReimburseNotifier::setTab(int tab)
{
    const int next = tab == 1 ? 1 : 0;
    if (next == 1 && m_batchMode) {
        m_batchMode = false;
        m_selection = ReimburseSelection();
        updateSelection({});
        emit selectionChanged();
    }
    if (next != m_tab) {
        m_tab = next;
        emit tabChanged();
    }
}

void ReimburseNotifier::toggleBatchMode()
{
    m_batchMode = !m_batchMode;
    m_selection = ReimburseSelection();
    updateSelection({});
    emit selectionChanged();
}

void ReimburseNotifier::leaveBatchMode()
{
    if (!m_batchMode && m_selection.ids.isEmpty())
        return;
    m_batchMode = false;
    m_selection = ReimburseSelection();
    updateSelection({});
    emit selectionChanged();
}

void ReimburseNotifier::toggleSelectOne(const QString& id)
{
    QStringList ids = m_selection.ids;
    if (!ids.removeOne(id))
        ids << id;
    updateSelection(ids);
}

void ReimburseNotifier::toggleSelectAll()
{
    QStringList all;
    for (const ReimburseBillRowView& row : m_pendingViews)
        all << row.item.recordId();
    const bool every = !all.isEmpty()
        && std::all_of(all.begin(), all.end(), [&](const QString& id) { return m_selection.ids.contains(id); });
    if (every) {
        QStringList rest = m_selection.ids;
        for (const QString& id : all)
            rest.removeAll(id);
        updateSelection(rest);
    } else {
        updateSelection(all);
    }
}

void ReimburseNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

QString ReimburseNotifier::mergeRefusal() const
{
    QStringList codes;
    for (const ReimburseBillRowView& row : m_pendingViews) {
        if (m_selection.ids.contains(row.item.recordId()) && !codes.contains(row.item.currencyCode()))
            codes << row.item.currencyCode();
    }
    if (codes.size() < 2)
        return {};
    codes.sort();
    return QStringLiteral("所选账单包含多种币种（") + codes.join(QStringLiteral(" / "))
        + QStringLiteral("），请按单一币种分别合并报销");
}

} // namespace zm::reimburse
