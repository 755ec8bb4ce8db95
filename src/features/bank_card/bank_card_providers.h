// The app-wide state of the bank-card memos: the service over the one
// database, the live memo lists (all, or one card type), a live memo by id,
// the card-type filter of the memos page and the masking state of card
// numbers. The filter and the masking state live as long as the
// application (leaving the page keeps them); after a database replacement
// the refresh sets the filter back to all, masks every number again and
// refreshes both list families.
#pragma once

#include "data/bank_card/bank_card_service.h"
#include "features/framework/provider_container.h"

#include <QColor>
#include <QSet>

#include <optional>
#include <vector>

namespace zm::bank_card {

extern const fw::Provider<std::shared_ptr<BankCardService>> bankCardServiceProvider;
// Keyed by a card type, or kAllBankCardTypes for every memo; ordered by
// sort, then newest first, then id descending.
inline constexpr qint64 kAllBankCardTypes = -1;
extern const fw::StreamFamily<qint64, std::vector<db::BankCard>> bankCardsProvider;
// The live memo, none once it is gone.
extern const fw::StreamFamily<qint64, std::optional<db::BankCard>> bankCardByIdProvider;

// Whether card numbers are hidden by default, and the cards shown the other
// way round.
struct BankCardMaskState {
    bool maskAll = true;
    QSet<qint64> exceptionIds;

    bool isCardMasked(qint64 cardId) const { return maskAll != exceptionIds.contains(cardId); }
    friend bool operator==(const BankCardMaskState&, const BankCardMaskState&) = default;
};

// The masking state's provider (all masked, no exceptions at first).
extern const fw::Provider<BankCardMaskState> bankCardMaskProvider;
struct BankCardMaskNotifier {
    static BankCardMaskState state(fw::ProviderContainer& c);
    // The card moves into or out of the exceptions.
    static void toggleCard(fw::ProviderContainer& c, qint64 cardId);
    // The default flips and every exception goes.
    static void toggleGlobal(fw::ProviderContainer& c);
    // Every number masked, no exceptions.
    static void reset(fw::ProviderContainer& c);
};

// The memos page's card-type filter: kAllBankCardTypes (none), 0 or 1.
extern const fw::Provider<qint64> bankCardFilterProvider;
struct BankCardFilterNotifier {
    static std::optional<qint64> value(fw::ProviderContainer& c);
    // Any value but 0 and 1 means all.
    static void set(fw::ProviderContainer& c, std::optional<qint64> type);
};

// The colour of a stored visual meta: its colour part without "#", six
// hexadecimal digits opaque, eight read as alpha, red, green, blue; none
// for anything else or no colour.
std::optional<QColor> parseCardColorOrNull(const std::optional<QString>& metaText);

// Recomputes every list and by-id member that exists in `container`.
void invalidateBankCardLists(fw::ProviderContainer& container);
// After a replacement of the database (features/framework/after_replace.h):
// the filter back to all and every number masked (the choices), the lists
// recomputed (invalidateBankCardLists); both at once.
void resetChoicesAfterReplace(fw::ProviderContainer& container);
void resetBankCardsAfterDatabaseReplace(fw::ProviderContainer& container);

} // namespace zm::bank_card

Q_DECLARE_METATYPE(zm::bank_card::BankCardMaskState)
