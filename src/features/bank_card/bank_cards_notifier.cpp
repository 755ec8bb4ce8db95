/*
 * Joins four followed inputs (the memos, the mask, the filter and the accounts) into three lists
 * of tiles. Changes arrive in inputsChanged, which refreshes the cached copies, reconciles the
 * optimistic order and rebuilds the tiles. User choices travel the other way: mask and filter
 * calls write to the container's providers, while deletions and reorders go to the service through
 * one shared action. The current filter page is remembered so that a swipe is not answered with a
 * request to move the pages again.
 */
#include "features/bank_card/bank_cards_notifier.h"

#include "core/failure.h"
#include "domain/bank_card/bank_card_rules.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zm::bank_card {

namespace {

// One scope covers all three pages, because a filtered page is a subset of the same order.
const QString kCardsScope = QStringLiteral("cards");

// The filter of each page: none, savings, credit.
std::optional<qint64> filterOfPage(int page)
{
    if (page == 1)
        return qint64(0);
    if (page == 2)
        return qint64(1);
    return std::nullopt;
}

// The inverse of filterOfPage: page 2 gives type 1, which gives page 2 again. The two must change
// together, or a swipe would settle on the wrong filter.
int pageOfFilter(std::optional<qint64> filter)
{
    if (filter == 0)
        return 1;
    if (filter == 1)
        return 2;
    return 0;
}

// The application's clipboard; none without a GUI application.
QClipboard* applicationClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Blank text gives an empty line instead of a bare label, so the tile can tell that there is
// nothing to show.
QString lineOf(const QString& label, const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QString() : label + t;
}

} // namespace

BankCardsNotifier::BankCardsNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

// Runs while the members still exist; the bodies and failure handlers given to the action capture
// this.
BankCardsNotifier::~BankCardsNotifier() { m_action.ownerGone(); }

QList<BankCardTile> BankCardsNotifier::cardsOf(int page) const
{
    return page >= 0 && page < 3 ? m_pages[page] : QList<BankCardTile>{};
}

void BankCardsNotifier::followInputs()
{
    // Follows the whole list whatever the filter is. The pages are split in rebuild, so a swipe
    // finds its neighbour already filled.
    inputs().follow(bankCardsProvider(kAllBankCardTypes));
    inputs().follow(bankCardMaskProvider);
    inputs().follow(bankCardFilterProvider);
    inputs().follow(assetsProvider);
}

void BankCardsNotifier::inputsChanged()
{
    const fw::Provider<std::vector<db::BankCard>> list = bankCardsProvider(kAllBankCardTypes);
    std::optional<std::vector<db::BankCard>> cards = inputs().valueOf(list);
    // An error counts only while there is no list, and loading means neither list nor error.
    // Without a list m_cards keeps its earlier rows, so tiles already shown stay.
    m_error = cards ? QString() : inputs().errorMessage();
    m_loading = !cards && m_error.isEmpty();
    if (cards) {
        m_cards = std::move(*cards);
        // providerIds reads m_cards, so the new rows must be stored before the order is reconciled
        // with them.
        m_order.reconcile(kCardsScope, providerIds());
    }
    if (auto accounts = inputs().valueOf(assetsProvider))
        m_accounts = std::move(*accounts);
    if (auto mask = inputs().valueOf(bankCardMaskProvider))
        m_mask = *mask;
    if (fw::ProviderContainer* c = container()) {
        const int page = pageOfFilter(BankCardFilterNotifier::value(*c));
        // A swipe sets the filter itself: the pages are where it says.
        if (page != m_filterPage)
            adoptFilterPage(page, m_fromSwipe);
    }
    rebuild();
}

QList<qint64> BankCardsNotifier::providerIds() const
{
    QList<qint64> ids;
    ids.reserve(qsizetype(m_cards.size()));
    for (const db::BankCard& card : m_cards)
        ids.append(card.id);
    return ids;
}

// The pointer leads into m_cards and is good only until that vector is next replaced; do not keep
// it across a suspension.
const db::BankCard* BankCardsNotifier::cardOf(qint64 id) const
{
    for (const db::BankCard& card : m_cards) {
        if (card.id == id)
            return &card;
    }
    return nullptr;
}

std::optional<QString> BankCardsNotifier::accountNameOf(qint64 assetId) const
{
    // -1 stands for no linked account. An id not among the loaded accounts gives none too, so the
    // tile leaves out its account line until the account is there.
    if (assetId == -1)
        return std::nullopt;
    for (const db::Asset& a : m_accounts) {
        if (a.id == assetId)
            return a.name;
    }
    return std::nullopt;
}

void BankCardsNotifier::rebuild()
{
    for (QList<BankCardTile>& page : m_pages)
        page.clear();
    // The ids returned must all belong to m_cards, because the result of cardOf is dereferenced
    // directly.
    for (qint64 id : m_order.shown(kCardsScope, providerIds())) {
        const db::BankCard& card = *cardOf(id);
        BankCardTile tile;
        tile.id = int(card.id);
        tile.cardType = BankCardType(card.cardType);
        tile.cardName = card.cardName;
        tile.typeLabel = bankCardTypeLabel(card.cardType);
        tile.cardColor = card.cardColor.value_or(QString());
        if (const std::optional<QColor> stripe = parseCardColorOrNull(card.cardColor))
            tile.stripeColor = stripe->name(QColor::HexArgb);
        tile.masked = m_mask.isCardMasked(card.id);
        tile.numberText = tile.masked ? formatCardNumberMasked(card.cardNo) : formatCardNumberGrouped(card.cardNo);
        tile.holderLine = lineOf(QStringLiteral("持卡人："), card.cardOwner);
        if (const std::optional<QString> account = accountNameOf(card.cardAssetId))
            tile.accountLine = QStringLiteral("关联账户：") + *account;
        tile.remarkLine = lineOf(QStringLiteral("备注："), card.remark);
        m_pages[0].append(tile);
        // A memo whose type is neither 0 nor 1 appears on the first page only.
        if (card.cardType == 0)
            m_pages[1].append(tile);
        else if (card.cardType == 1)
            m_pages[2].append(tile);
    }
    emit cardsChanged();
}

// ---- filter and pages ----------------------------------------------------------------

void BankCardsNotifier::adoptFilterPage(int page, bool fromSwipe)
{
    // Stored before the signals, so their handlers read the new page and a nested inputsChanged
    // finds no difference to adopt.
    m_filterPage = page;
    emit filterChanged();
    if (!fromSwipe)
        emit pageSyncRequested(page);
}

void BankCardsNotifier::chooseFilterPage(int page)
{
    fw::ProviderContainer* c = container();
    if (!c || page < 0 || page > 2)
        return;
    BankCardFilterNotifier::set(*c, filterOfPage(page));
    // If the write above has already come back through inputsChanged, the page is adopted and this
    // does nothing; otherwise it is adopted here.
    if (page != m_filterPage)
        adoptFilterPage(page, false);
}

// Ignored while the program moves the pages: going from page 0 to 2 may pass page 1, which must
// not become the filter.
void BankCardsNotifier::pageSettled(int page)
{
    fw::ProviderContainer* c = container();
    if (!c || page < 0 || page > 2 || m_pageAnimations > 0)
        return;
    if (filterOfPage(page) == BankCardFilterNotifier::value(*c))
        return;
    // Raised only around the write, so that an inputsChanged running inside it adopts the page
    // without asking the pages to move.
    m_fromSwipe = true;
    BankCardFilterNotifier::set(*c, filterOfPage(page));
    if (page != m_filterPage)
        adoptFilterPage(page, true);
    m_fromSwipe = false;
}

// ---- masking and copies ------------------------------------------------------------------

void BankCardsNotifier::toggleCard(int cardId)
{
    if (fw::ProviderContainer* c = container())
        BankCardMaskNotifier::toggleCard(*c, cardId);
}

void BankCardsNotifier::toggleGlobal()
{
    if (fw::ProviderContainer* c = container())
        BankCardMaskNotifier::toggleGlobal(*c);
}

QString BankCardsNotifier::fullInfoOf(qint64 cardId) const
{
    const db::BankCard* card = cardOf(cardId);
    if (!card)
        return QString();
    return formatBankCardFullInfo(card->cardName, card->cardNo, card->cardOwner, card->cardType,
                                  accountNameOf(card->cardAssetId), card->remark);
}

void BankCardsNotifier::copyCardNumber(int cardId)
{
    const db::BankCard* card = cardOf(cardId);
    QClipboard* clipboard = applicationClipboard();
    if (!card || !clipboard)
        return;
    // Takes the stored number, not the tile's text, so a masked card is copied in full and without
    // grouping.
    clipboard->setText(card->cardNo);
    emit message(QStringLiteral("已复制卡号"));
}

void BankCardsNotifier::copyFullInfo(int cardId)
{
    QClipboard* clipboard = applicationClipboard();
    if (!cardOf(cardId) || !clipboard)
        return;
    clipboard->setText(fullInfoOf(cardId));
    emit message(QStringLiteral("已复制完整卡片信息"));
}

// ---- writes ------------------------------------------------------------------------------

QString BankCardsNotifier::deleteQuestion(int cardId) const
{
    const db::BankCard* card = cardOf(cardId);
    return QStringLiteral("删除“%1”不会影响已关联的资金账户与账单。").arg(card ? card->cardName : QString());
}

void BankCardsNotifier::deleteCard(int cardId)
{
    // One action serves deletions and reorders, so either of them running makes this call do
    // nothing.
    if (m_action.busy() || !container())
        return;
    deleteAsync(cardId);
}

QCoro::Task<> BankCardsNotifier::deleteAsync(qint64 cardId)
{
    fw::ProviderContainer* c = container();
    const QString commandId = m_deleteIds.forPayload(Json::array({"del-card", cardId}));
    // A lambda coroutine reads its captures from the closure object, so the closure has to live
    // until the body has ended.
    std::function<QCoro::Task<>()> body = [this, c, cardId, commandId]() -> QCoro::Task<> {
        std::shared_ptr<BankCardService> service = co_await m_action.step(c->read(bankCardServiceProvider));
        co_await m_action.step(service->deleteBankCard(commandId, cardId));
        // Reached only when both steps have finished without throwing; a failure goes to the
        // handler below and shows its own message.
        emit message(QStringLiteral("已删除银行卡备忘"));
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void BankCardsNotifier::moveCard(int page, int from, int to)
{
    if (m_action.busy() || !container() || page < 0 || page > 2)
        return;
    QList<qint64> shown;
    for (const BankCardTile& t : m_pages[page])
        shown.append(t.id);
    const std::optional<QList<qint64>> moved = fw::reorderedIds(shown, from, to);
    // No result means there is no move to make, so neither the shown order nor the service is
    // touched.
    if (!moved)
        return;
    QList<qint64> all;
    for (const BankCardTile& t : m_pages[0])
        all.append(t.id);
    // With all [1, 2, 3, 4] and a page showing [2, 4], swapping the two gives [4, 2]. They fill
    // the slots that 2 and 4 held, so the result is [1, 4, 3, 2] and memos on other pages stay
    // put.
    const QList<qint64> ids = fw::permuteSubsetSlots(all, *moved);
    // Set before the write starts, so the rebuild shows the drop without waiting for the service.
    m_order.set(kCardsScope, ids);
    rebuild();
    reorderAsync(ids);
}

QCoro::Task<> BankCardsNotifier::reorderAsync(QList<qint64> ids)
{
    fw::ProviderContainer* c = container();
    Json idList = Json::array();
    for (qint64 id : ids)
        idList.push_back(id);
    // Dragging to an order, back, and to it again sends the same id list twice; the differing
    // sequence numbers keep the two payloads apart.
    const qint64 sequence = m_reorderSequence++;
    const QString commandId = m_reorderIds.forPayload(Json::array({"reorder-card", sequence, idList}));
    std::function<QCoro::Task<>()> body = [this, c, ids, commandId]() -> QCoro::Task<> {
        std::shared_ptr<BankCardService> service = co_await m_action.step(c->read(bankCardServiceProvider));
        co_await m_action.step(service->reorderBankCards(commandId, ids));
    };
    fw::AsyncAction::FailureHandler failed = [this, ids](std::exception_ptr e) {
        // Names the order this write had set; the tiles are rebuilt only if that order was
        // dropped, while the message appears either way.
        if (m_order.dropFailed(kCardsScope, ids))
            rebuild();
        emit message(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void BankCardsNotifier::retry()
{
    // The service is built over the database, so a retry begins there and not at the list.
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

} // namespace zm::bank_card
