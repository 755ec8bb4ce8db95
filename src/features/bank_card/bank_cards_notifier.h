// The bank-card memos page ("/bank-cards", QML `BankCardsNotifier`): every
// memo as a tile (number masked or grouped by the masking state, holder,
// linked account and remark lines), the three filter pages (all, savings,
// credit) in one order, the filter kept in step with the swiped page, the
// copies to the clipboard, the deletion (busy while it runs) and the drag
// order. A drop on a filtered page permutes only that page's memos among
// the slots they hold in the whole order and shows at once (the optimistic
// order) until the list shows it, another list arrives or the write fails.
// Reorders carry a sequence number of the page's own, so each drag is a new
// command; a repeated deletion replays.
#pragma once

#include "domain/bank_card/bank_card_rules.h"
#include "features/bank_card/bank_card_codes_qml.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"

#include <QList>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::bank_card {

// One memo as its tile shows it.
class BankCardTile {
    Q_GADGET
    QML_VALUE_TYPE(bankCardTile)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(zm::bank_card::bankcardcodes::BankCardType cardType MEMBER cardType CONSTANT)
    Q_PROPERTY(QString cardName MEMBER cardName CONSTANT)
    Q_PROPERTY(QString typeLabel MEMBER typeLabel CONSTANT)
    // The stored visual meta (the avatar's input); empty for none.
    Q_PROPERTY(QString cardColor MEMBER cardColor CONSTANT)
    // The stripe's colour as "#AARRGGBB"; empty without a usable colour.
    Q_PROPERTY(QString stripeColor MEMBER stripeColor CONSTANT)
    Q_PROPERTY(bool masked MEMBER masked CONSTANT)
    // "**** 5678" while masked, else the digits in groups of four.
    Q_PROPERTY(QString numberText MEMBER numberText CONSTANT)
    // "持卡人：…", "关联账户：…", "备注：…"; empty when absent.
    Q_PROPERTY(QString holderLine MEMBER holderLine CONSTANT)
    Q_PROPERTY(QString accountLine MEMBER accountLine CONSTANT)
    Q_PROPERTY(QString remarkLine MEMBER remarkLine CONSTANT)

public:
    int id = 0;
    BankCardType cardType = BankCardType::debit;
    QString cardName, typeLabel, cardColor, stripeColor;
    bool masked = true;
    QString numberText, holderLine, accountLine, remarkLine;

    friend bool operator==(const BankCardTile&, const BankCardTile&) = default;
};

struct BankCardTileList {
    Q_GADGET
    QML_FOREIGN(QList<zm::bank_card::BankCardTile>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::bank_card::BankCardTile)
};

class BankCardsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::bank_card::BankCardTile> allCards READ allCards NOTIFY cardsChanged)
    Q_PROPERTY(QList<zm::bank_card::BankCardTile> savingsCards READ savingsCards NOTIFY cardsChanged)
    Q_PROPERTY(QList<zm::bank_card::BankCardTile> creditCards READ creditCards NOTIFY cardsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY cardsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY cardsChanged)
    Q_PROPERTY(bool maskAll READ maskAll NOTIFY cardsChanged)
    // The page of the filter: 0 all, 1 savings, 2 credit.
    Q_PROPERTY(int filterPage READ filterPage NOTIFY filterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit BankCardsNotifier(QObject* parent = nullptr);
    ~BankCardsNotifier() override;

    QList<BankCardTile> allCards() const { return m_pages[0]; }
    QList<BankCardTile> savingsCards() const { return m_pages[1]; }
    QList<BankCardTile> creditCards() const { return m_pages[2]; }
    QList<BankCardTile> cardsOf(int page) const;
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    bool maskAll() const { return m_mask.maskAll; }
    int filterPage() const { return m_filterPage; }
    bool busy() const { return m_action.busy(); }

    // The segmented control: the filter of `page`; the pages follow.
    Q_INVOKABLE void chooseFilterPage(int page);
    // The user came to rest on `page`: its filter becomes the filter, unless
    // the program is moving the pages.
    Q_INVOKABLE void pageSettled(int page);
    // Around a move of the pages by the program.
    Q_INVOKABLE void beginPageAnimation() { ++m_pageAnimations; }
    Q_INVOKABLE void endPageAnimation() { m_pageAnimations = std::max(0, m_pageAnimations - 1); }

    Q_INVOKABLE void toggleCard(int cardId);
    Q_INVOKABLE void toggleGlobal();
    // The stored digits, or the full information, to the clipboard.
    Q_INVOKABLE void copyCardNumber(int cardId);
    Q_INVOKABLE void copyFullInfo(int cardId);
    // "删除“…”不会影响已关联的资金账户与账单。"
    Q_INVOKABLE QString deleteQuestion(int cardId) const;
    // Deletes (["del-card", id]); says "已删除银行卡备忘" after it.
    Q_INVOKABLE void deleteCard(int cardId);
    // A drop on `page`: the tile at `from` lands at `to` (counted without it).
    Q_INVOKABLE void moveCard(int page, int from, int to);
    Q_INVOKABLE void retry();

    // The full text copyCardInfo puts on the clipboard.
    QString fullInfoOf(qint64 cardId) const;

signals:
    void cardsChanged();
    void filterChanged();
    void busyChanged();
    // The pages must move to `page` (a filter not set by a swipe).
    void pageSyncRequested(int page);
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void rebuild();
    void adoptFilterPage(int page, bool fromSwipe);
    const db::BankCard* cardOf(qint64 id) const;
    std::optional<QString> accountNameOf(qint64 assetId) const;
    QList<qint64> providerIds() const;
    QCoro::Task<> reorderAsync(QList<qint64> ids);
    QCoro::Task<> deleteAsync(qint64 cardId);

    std::vector<db::BankCard> m_cards;
    std::vector<db::Asset> m_accounts;
    BankCardMaskState m_mask;
    QList<BankCardTile> m_pages[3];
    bool m_loading = true;
    QString m_error;
    int m_filterPage = 0;
    int m_pageAnimations = 0;
    bool m_fromSwipe = false;
    qint64 m_reorderSequence = 0;
    fw::OptimisticOrder<qint64> m_order;
    fw::CommandIds m_deleteIds;
    fw::CommandIds m_reorderIds;
    fw::AsyncAction m_action;
};

} // namespace zm::bank_card
