/*
 * Keeps the reimbursement screen's properties in step with the shared view and scope. A change of
 * an input runs inputsChanged, which compares each group of values with what is shown and emits
 * that group's signal only on a difference. Cards are cached by record id, so unchanged rows are
 * not formatted again. User actions change the tab, batch mode or selection here, and selections
 * pass through updateSelection, which depends on m_rows and m_baseSymbol being up to date.
 */
#include "features/reimburse/reimburse_notifier.h"

#include "core/local_zone.h"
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
    QStringList parts{ui::formatDate(localZoneDateOf(item.recordTime())), row.categoryLabel, row.accountName};
    if (allBooks)
        parts << row.bookName;
    // The receipt count is for settled cards only: a settled bill with two receipts ends in "2
    // 笔收款", while a pending bill with receipts shows no count.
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
    // In single-book scope the name in the view wins, then the current book's, so the label has a
    // text even before the first view arrives.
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
    // Loading means neither a view nor an error: an error ends it, and a view at hand keeps it
    // off.
    const bool loading = !view && error.isEmpty();
    if (error != m_error || loading != m_loading) {
        m_error = error;
        m_loading = loading;
        emit statusChanged();
    }
    // Without a view the cards, figures and selection stay as last shown.
    if (!view)
        return;

    // A new view over the same rows (an account's balance changed) leaves
    // the cards as they are.
    if (!m_rowsShown || !(view->rows == m_rows) || view->scopeAllBooks != m_cardsAllBooks) {
        QList<ReimburseRowCard> pending, settled;
        // A new pass number marks the cards used this time; it must rise before both cardsOf
        // calls, since the clean-up below drops entries with an older number.
        ++m_cardPass;
        const bool pendingChanged = cardsOf(view->rows->pendingRows, view->scopeAllBooks, false, m_pending, pending);
        const bool settledChanged = cardsOf(view->rows->settledRows, view->scopeAllBooks, true, m_settled, settled);
        // Cards of rows no longer shown go.
        if (m_madeCards.size() > pending.size() + settled.size())
            m_madeCards.removeIf([this](QHash<QString, MadeCard>::iterator it) { return it->pass != m_cardPass; });
        // The rows are stored even when no card changed, because the selection and mergeRefusal
        // read them rather than the cards.
        m_rows = view->rows;
        m_rowsShown = true;
        m_cardsAllBooks = view->scopeAllBooks;
        if (pendingChanged || settledChanged) {
            m_pending = std::move(pending);
            m_settled = std::move(settled);
            emit rowsChanged();
        }
    }
    m_baseSymbol = view->baseCurrencySymbol;
    const ReimburseRows& rows = *view->rows;
    ReimburseSummary summary;
    summary.pendingTotal = view->baseCurrencySymbol + ui::formatMinor(rows.pendingTotalMinor);
    summary.pendingCount = QString::number(rows.pendingRows.size()) + QStringLiteral(" 笔");
    summary.settledTotal = view->baseCurrencySymbol + ui::formatMinor(rows.reimbursedTotalMinor);
    summary.pendingItems = int(rows.pendingRows.size());
    summary.settledItems = int(rows.settledRows.size());
    if (summary != m_summary) {
        m_summary = summary;
        emit summaryChanged();
    }
    // Comes last because it reads m_rows and m_baseSymbol. A selected bill that is no longer
    // pending drops out here, and the total follows changed amounts.
    updateSelection(m_selection.ids);
}

bool ReimburseNotifier::cardsOf(const std::vector<ReimburseBillRowView>& rows, bool allBooks, bool settled,
                                const QList<ReimburseRowCard>& shown, QList<ReimburseRowCard>& out)
{
    // Equal lengths are also what makes shown.at(out.size()) below valid: it is read only while
    // nothing has changed, so the index stays inside the old list.
    bool changed = qsizetype(rows.size()) != shown.size();
    out.reserve(qsizetype(rows.size()));
    for (const ReimburseBillRowView& row : rows) {
        const QString& id = row.item.recordId();
        auto made = m_madeCards.find(id);
        // A card depends on the row, the scope and the tab, so a bill that moves from pending to
        // settled gets a new card even if its row is equal.
        if (made == m_madeCards.end() || made->allBooks != allBooks || made->settled != settled
            || !(made->row == row)) {
            made = m_madeCards.insert(id, MadeCard{row, allBooks, settled, cardOf(row, allBooks, settled), 0});
            // Catches a pure reordering: with A, B shown and B, A coming in, each card is reused,
            // but B is not the id at position 0.
            changed = true;
        } else if (!changed && shown.at(out.size()).id != id) {
            changed = true;
        }
        made->pass = m_cardPass;
        out << made->card;
    }
    return changed;
}

// Takes the ids by value, since callers pass m_selection.ids and m_selection is replaced below.
// The order in which bills were chosen is kept.
void ReimburseNotifier::updateSelection(QStringList ids)
{
    if (!ids.isEmpty()) {
        QSet<QString> pendingIds;
        for (const ReimburseBillRowView& row : pendingViews())
            pendingIds.insert(row.item.recordId());
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const QString& id) { return !pendingIds.contains(id); }),
                  ids.end());
    }

    ReimburseSelection next;
    next.ids = ids;
    // Comparing counts is enough because the ids were just cut down to pending ones and toggling
    // adds an id only when it is absent.
    next.allSelected = !pendingViews().empty() && qsizetype(pendingViews().size()) == ids.size();
    next.canMerge = !ids.isEmpty();
    QSet<QString> codes;
    BigInt total = 0;
    QString symbol;
    const QSet<QString> chosen(ids.begin(), ids.end());
    for (const ReimburseBillRowView& row : pendingViews()) {
        if (!chosen.contains(row.item.recordId()))
            continue;
        if (symbol.isEmpty())
            symbol = row.currencySymbol;
        codes.insert(row.item.currencyCode());
        total += row.item.pendingMinor();
    }
    // Amounts are summed only as minor units, so the total means something for one currency only;
    // with two or more the bar asks for a merge per currency instead. An empty selection also
    // lands here and shows the base symbol.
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
    // Emptied at once, as a bill of the current book would still be pending under all books and so
    // would survive the next view.
    updateSelection({});
}

void ReimburseNotifier::setTab(int tab)
{
    // A value other than 1 selects the pending tab.
    const int next = tab == 1 ? 1 : 0;
    if (next == 1 && m_batchMode) {
        // The mode changes before updateSelection, so a listener to its signal already reads batch
        // mode as off.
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
    // Clearing alone would leave the bar text blank; updateSelection then writes the text for zero
    // bills.
    m_selection = ReimburseSelection();
    updateSelection({});
    emit selectionChanged();
}

void ReimburseNotifier::leaveBatchMode()
{
    // With nothing to leave, no signal goes out.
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
    // removeOne fails for an id not yet chosen, which is then appended; updateSelection drops it
    // again if it is not pending.
    if (!ids.removeOne(id))
        ids << id;
    updateSelection(ids);
}

void ReimburseNotifier::toggleSelectAll()
{
    QStringList all;
    for (const ReimburseBillRowView& row : pendingViews())
        all << row.item.recordId();
    // all_of is true for an empty list, so the list is checked first.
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
    for (const ReimburseBillRowView& row : pendingViews()) {
        if (m_selection.ids.contains(row.item.recordId()) && !codes.contains(row.item.currencyCode()))
            codes << row.item.currencyCode();
    }
    if (codes.size() < 2)
        return {};
    // Sorted so that the message does not depend on the order of the rows: USD before CNY still
    // reads "CNY / USD".
    codes.sort();
    return QStringLiteral("所选账单包含多种币种（") + codes.join(QStringLiteral(" / "))
        + QStringLiteral("），请按单一币种分别合并报销");
}

} // namespace zm::reimburse
