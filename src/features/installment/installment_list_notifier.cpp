/*
 * Turns the live lists of ongoing and finished plans into cards, tab summaries, a scope label and
 * load status for the screen. Each input change runs one full pass in inputsChanged, which gathers
 * accounts, books, categories and masking into a ListContext, builds both tabs from it and signals
 * only the groups of values that differ. Cards of the previous pass are kept by plan id, so an
 * unchanged plan is not formatted again. Catch-up runs share one AsyncAction, and a silent request
 * made without a container waits in m_quietRunPending for a later pass.
 */
#include "features/installment/installment_list_notifier.h"
#include "core/local_zone.h"
#include "features/backup/backup_public.h"

#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_labels.h"
#include "domain/stats/category_stats.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/app_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace zm::installment {

QString installmentCurrencySymbol(const std::optional<QString>& currency)
{
    // A currency that normalizeCurrency yields nothing for is treated like a missing one: both
    // become the anchor currency.
    const QString code = ledger::normalizeCurrency(currency).value_or(ledger::kAnchorCurrency);
    return code == ledger::kAnchorCurrency ? QStringLiteral("¥") : code + QLatin1Char(' ');
}

QString formatInstallmentAmount(const BigInt& minor, const QString& symbol, bool masked)
{
    // When masked, the amount is not formatted at all, so the real figure never reaches
    // amountText.
    return ui::amountText(masked ? QString() : ui::formatCurrencyMinor(minor, symbol), masked);
}

namespace {

// What a card or summary needs besides the plans and the rates. It is rebuilt in each pass and
// handed on by const reference, so both tabs see the same values.
struct ListContext {
    QHash<qint64, db::Asset> accounts;
    QHash<qint64, QString> books;
    QHash<qint64, QString> categories; // every followed book's categories
    account::AmountMask mask;
    bool hideOverviewHeader = false; // the display preferences' header switch
    bool allBooks = false;
};

// The card's symbol, masking and subtitle from the context; the row is left
// unset.
InstallmentKeptCard cardFrameOf(const db::Installment& p, const ListContext& ctx)
{
    InstallmentKeptCard frame;
    // The account may be missing. The plan is still listed, with the anchor currency's symbol and
    // a placeholder in the subtitle.
    const auto account = ctx.accounts.constFind(p.assetId);
    frame.symbol =
        installmentCurrencySymbol(account != ctx.accounts.constEnd() ? account->currency : std::optional<QString>());
    frame.hidden = ctx.mask.hides(p.assetId);
    QStringList subtitle;
    // The book's name is shown only when plans of several books can be mixed: "book · category ·
    // account" for all books, "category · account" for one.
    if (ctx.allBooks)
        subtitle << ctx.books.value(p.bookId, QStringLiteral("已删账本"));
    // A plan without a category is labelled as a bill instalment, which differs from a category id
    // that is not found. The second case also covers categories not loaded yet: once they arrive
    // the subtitle changes, and cardsOf rebuilds the card.
    subtitle << (p.catId == ledger::kNoCategory ? QStringLiteral("账单分期")
                                                : ctx.categories.value(p.catId, QStringLiteral("未分类")));
    subtitle << (account != ctx.accounts.constEnd() ? account->name : QStringLiteral("账户已删除"));
    frame.subtitle = subtitle.join(QStringLiteral(" · "));
    return frame;
}

// Formats one plan. Symbol, masking and subtitle must already be set in `frame`; its row and card
// are not read.
InstallmentListCard cardOf(const InstallmentSummaryView& v, const InstallmentKeptCard& frame)
{
    const db::Installment& p = v.row;
    const qint64 credited = v.progress.creditedPeriods.size();
    const bool finished = v.isFinished();
    const bool settledEarly = v.extra.settledEarly();
    InstallmentListCard out;
    out.id = int(p.id);
    out.name = p.name;
    // With 3 of 12 periods credited this reads "3/12期"; early settlement replaces the fraction
    // whatever the count.
    out.badge = settledEarly ? QStringLiteral("已提前结清") : QStringLiteral("%1/%2期").arg(credited).arg(p.periods);
    out.finished = finished;
    out.subtitle = frame.subtitle;
    out.done = int(credited);
    // 12 periods with 3 credited leave 9. Should more periods be credited than planned, the result
    // stays at 0 instead of going negative.
    out.remaining = int(qMax<qint64>(0, p.periods - credited));
    out.amountText = finished
        ? QStringLiteral("总本金 ") + formatInstallmentAmount(p.principalMinor, frame.symbol, frame.hidden)
        : QStringLiteral("待还 ")
            + formatInstallmentAmount(v.progress.remainingTotalMinor(), frame.symbol, frame.hidden);
    out.nextText =
        finished ? QString() : QStringLiteral("下期: ") + ui::formatDate(localZoneDateOf(v.progress.nextPeriodDateMs));
    return out;
}

// The cards of `items`, in their order. A card whose plan row, symbol,
// masking and subtitle are those it was last built from is reused from
// `kept`; every card is recorded in `next`. A card is a function of those
// alone, so a reused card equals a fresh one.
QList<InstallmentListCard> cardsOf(const std::vector<InstallmentSummaryView>& items, const ListContext& ctx,
                                   const QHash<qint64, InstallmentKeptCard>& kept,
                                   QHash<qint64, InstallmentKeptCard>& next)
{
    QList<InstallmentListCard> cards;
    cards.reserve(qsizetype(items.size()));
    for (const InstallmentSummaryView& v : items) {
        // The frame is computed even for a card that will be reused, because it is the key the
        // kept card is compared with.
        InstallmentKeptCard frame = cardFrameOf(v.row, ctx);
        const auto old = kept.constFind(v.row.id);
        // Comparing the row alone would not do: renaming an account or switching masking on leaves
        // the row as it was but changes the card's text.
        if (old != kept.constEnd() && old->row == v.row && old->symbol == frame.symbol && old->hidden == frame.hidden
            && old->subtitle == frame.subtitle) {
            frame.card = old->card;
        } else {
            frame.card = cardOf(v, frame);
        }
        // cardFrameOf leaves the row unset. Without this line the next pass would compare against
        // an empty row and rebuild the card.
        frame.row = v.row;
        // The card is copied into the list before the frame is moved into the map; the other way
        // round would read a moved-from frame.
        cards << frame.card;
        next.insert(v.row.id, std::move(frame));
    }
    return cards;
}

// Builds a tab's heading and three amounts. `active` selects the wording and whether remaining or
// original sums are shown.
InstallmentTabSummary summaryOf(const std::vector<InstallmentSummaryView>& items, bool active, const ListContext& ctx,
                                const std::optional<ledger::RateTable>& rates)
{
    // Holds one entry per account the plans use, with no currency when the account is not found.
    std::map<qint64, std::optional<QString>> currencies;
    bool masked = ctx.mask.hideAll || ctx.hideOverviewHeader;
    for (const auto& v : items) {
        const auto account = ctx.accounts.constFind(v.row.assetId);
        currencies[v.row.assetId] = account != ctx.accounts.constEnd() ? account->currency : std::nullopt;
        // One hidden account masks all amounts of the tab, since the totals mix the accounts and
        // would give its share away. With no plans, only the two general switches count.
        masked = masked || ctx.mask.hides(v.row.assetId);
    }
    const InstallmentTabTotals t = InstallmentTabTotals::fromItems(items, currencies, rates);
    // The totals are in the base currency, so the symbol is fixed and not taken from an account.
    const QString yuan = QStringLiteral("¥");
    auto money = [&](const BigInt& m) { return formatInstallmentAmount(m, yuan, masked); };
    InstallmentTabSummary out;
    if (active) {
        // The number of plans stays readable when the amounts are masked.
        out.heading = QStringLiteral("待入账总额（%1 笔进行中）").arg(t.planCount);
        out.main = money(t.remainingTotalMinor());
        out.first = QStringLiteral("剩余本金: ") + money(t.remainingPrincipalMinor);
        out.second = QStringLiteral("剩余手续费: ") + money(t.remainingFeeMinor);
    } else {
        out.heading = QStringLiteral("共 %1 笔已完结分期").arg(t.planCount);
        // Principal and fee together: 120000 and 3600 minor units give 123600.
        out.main = money(t.principalTotalMinor + t.feeTotalMinor);
        out.first = QStringLiteral("累计本金: ") + money(t.principalTotalMinor);
        out.second = QStringLiteral("原总手续费: ") + money(t.feeTotalMinor);
    }
    return out;
}

// Empty stands for both "no error" and "no container", so callers need only test for emptiness.
QString snapshotError(fw::ProviderContainer* c, const fw::Provider<std::vector<InstallmentSummaryView>>& p)
{
    if (!c)
        return {};
    const fw::ProviderSnapshot s = c->snapshot(p, false);
    return s.status == fw::ProviderStatus::error ? s.errorMessage : QString();
}

} // namespace

InstallmentListNotifier::InstallmentListNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// The catch-up coroutine and its callbacks hold `this`, so the action is told before the members
// are destroyed.
InstallmentListNotifier::~InstallmentListNotifier() { m_catchUp.ownerGone(); }

void InstallmentListNotifier::followInputs()
{
    // Only the fixed inputs are followed here. Which categories are needed depends on the listed
    // plans, so inputsChanged follows those.
    inputs().follow(activeInstallmentsProvider);
    inputs().follow(finishedInstallmentsProvider);
    inputs().follow(installmentAllBooksProvider);
    inputs().follow(booksProvider);
    inputs().follow(assetsProvider);
    inputs().follow(rateTableProvider);
    inputs().follow(assetListDisplayPrefsProvider);
}

// Recomputes the whole state from the current values. Inputs without a value fall back to
// defaults, so a pass may run at any stage of loading.
void InstallmentListNotifier::inputsChanged()
{
    ListContext ctx;
    ctx.allBooks = inputs().valueOf(installmentAllBooksProvider).value_or(false);
    ctx.mask = inputs().amountMask().value_or(account::AmountMask());
    ctx.hideOverviewHeader =
        inputs().valueOf(assetListDisplayPrefsProvider).value_or(account::AssetListDisplayPrefs()).hideOverviewHeader();
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>{}))
        ctx.accounts.insert(a.id, a);
    for (const db::AccountBook& b : inputs().valueOf(booksProvider).value_or(std::vector<db::AccountBook>{}))
        ctx.books.insert(b.id, b.name);
    // An unset optional means the list has no value, which is not the same as a loaded list
    // without plans.
    const auto active = inputs().valueOf(activeInstallmentsProvider);
    const auto finished = inputs().valueOf(finishedInstallmentsProvider);
    // The categories of every book a listed plan belongs to.
    QSet<qint64> bookIds;
    for (const auto* list : {&active, &finished}) {
        if (!*list)
            continue;
        for (const auto& v : **list)
            bookIds.insert(v.row.bookId);
    }
    for (qint64 book : bookIds) {
        // Called again in later passes for the same books; the set only removes duplicates within
        // one pass.
        inputs().follow(categoriesProvider(book));
        for (const auto& cat : inputs().valueOf(categoriesProvider(book)).value_or(std::vector<db::RecordCategory>{}))
            ctx.categories.insert(cat.id, cat.name);
    }
    const auto book = inputs().currentBook();
    const QString scopeLabel = ctx.allBooks ? QStringLiteral("全部账本")
        : book                              ? book->name
                                            : QStringLiteral("当前账本");
    if (ctx.allBooks != m_allBooks || scopeLabel != m_scopeLabel) {
        m_allBooks = ctx.allBooks;
        m_scopeLabel = scopeLabel;
        emit scopeChanged();
    }
    const QString activeError = snapshotError(container(), activeInstallmentsProvider);
    const QString finishedError = snapshotError(container(), finishedInstallmentsProvider);
    // A tab counts as loading until it has a value or an error. With the ongoing list loaded and
    // the finished one still pending, the screen is loading.
    const bool loading = (!active && activeError.isEmpty()) || (!finished && finishedError.isEmpty());
    if (activeError != m_activeError || finishedError != m_finishedError || loading != m_loading) {
        m_activeError = activeError;
        m_finishedError = finishedError;
        m_loading = loading;
        emit statusChanged();
    }
    const auto rates = inputs().valueOf(rateTableProvider);
    QList<InstallmentListCard> activeCards, finishedCards;
    // The summaries start from the present ones, so a tab whose list has no value keeps its last
    // summary while its cards become empty.
    InstallmentTabSummary activeSummary = m_activeSummary, finishedSummary = m_finishedSummary;
    QHash<qint64, InstallmentKeptCard> kept;
    if (active) {
        activeCards = cardsOf(*active, ctx, m_keptCards, kept);
        activeSummary = summaryOf(*active, true, ctx, rates);
    }
    if (finished) {
        finishedCards = cardsOf(*finished, ctx, m_keptCards, kept);
        finishedSummary = summaryOf(*finished, false, ctx, rates);
    }
    // Replaced only after both tabs are built, because both look up the old map. Replacing it, not
    // merging, drops plans that are no longer listed.
    m_keptCards = std::move(kept);
    // The comparison must come before the moves below, which empty the local values.
    if (activeCards != m_active || finishedCards != m_finished || activeSummary != m_activeSummary
        || finishedSummary != m_finishedSummary) {
        m_active = std::move(activeCards);
        m_finished = std::move(finishedCards);
        m_activeSummary = std::move(activeSummary);
        m_finishedSummary = std::move(finishedSummary);
        emit itemsChanged();
    }
    if (m_quietRunPending && container()) {
        // Cleared before the run starts; otherwise each later input change would start another
        // catch-up.
        m_quietRunPending = false;
        runCatchUp(true);
    }
}

void InstallmentListNotifier::toggleScope()
{
    // Only the shared state is written here. The new scope comes back through the followed
    // provider, and inputsChanged then updates the label and signals.
    if (container())
        InstallmentBookScopeNotifier::toggle(*container());
}

void InstallmentListNotifier::runCatchUp(bool silent)
{
    if (m_catchUp.busy())
        return;
    if (!container()) {
        // Only a silent request is remembered; a loud one without a container is dropped. The `||`
        // keeps a loud call from erasing an earlier silent request.
        m_quietRunPending = m_quietRunPending || silent;
        return;
    }
    catchUpAsync(silent);
}

QCoro::Task<> InstallmentListNotifier::catchUpAsync(bool silent)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, silent]() -> QCoro::Task<> {
        std::shared_ptr<InstallmentService> service = co_await m_catchUp.step(c->read(installmentServiceProvider));
        const InstallmentCatchUpResult result = co_await m_catchUp.step(service->runCatchUp());
        // Nothing posted: a silent run says nothing, a loud one says so. With 2 periods posted,
        // both report the 2.
        if (!silent || result.postedCount > 0)
            emit message(result.postedCount == 0 ? QStringLiteral("暂无到期未入账分期")
                                                 : QStringLiteral("已自动入账 %1 期到期分期").arg(result.postedCount));
    };
    fw::AsyncAction::FailureHandler failed = [this, silent](std::exception_ptr e) {
        // Cleared for silent and loud runs alike, so a failure does not linger as the action's
        // error; a loud run passes it on as a message instead.
        m_catchUp.clearError();
        if (!silent)
            emit message(failureMessageOf(e));
    };
    co_await m_catchUp.run(std::move(body), std::move(failed));
}

} // namespace zm::installment
