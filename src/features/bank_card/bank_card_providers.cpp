/*
 * Defines the bank-card providers and the helpers that read and change them. A stream body first
 * awaits the service, then subscribes with callbacks that emit or fail on its ref, and ties the
 * subscription to that ref. The mask and filter are plain state values: a change builds a complete
 * new value and writes it with setState. Once the database is replaced, both choices are reset and
 * the two stream families are invalidated by name.
 */
#include "features/bank_card/bank_card_providers.h"

#include "domain/bank_card/bank_card_visual_meta.h"
#include "features/framework/live_providers.h"
#include "features/framework/provider_streams.h"

namespace zm::bank_card {

namespace {

// The two family names are used both to build the families and to invalidate them, so each must
// stay a single shared constant.
const QString kBankCardsFamily = QStringLiteral("bankCards");
const QString kBankCardByIdFamily = QStringLiteral("bankCardById");

QCoro::Task<> watchCardList(fw::Ref ref, qint64 key)
{
    std::shared_ptr<BankCardService> service = co_await ref.watch(bankCardServiceProvider);
    // The key -1 becomes no type, which asks the service for every memo; another key, such as 1,
    // is passed on as the type.
    const std::optional<qint64> type = key == kAllBankCardTypes ? std::nullopt : std::optional<qint64>(key);
    fw::holdUntilDisposed(ref,
                          service->watchBankCards(type, fw::emitTo<std::vector<db::BankCard>>(ref), fw::failTo(ref)));
}

QCoro::Task<> watchCard(fw::Ref ref, qint64 id)
{
    std::shared_ptr<BankCardService> service = co_await ref.watch(bankCardServiceProvider);
    fw::holdUntilDisposed(ref,
                          service->watchBankCard(id, fw::emitTo<std::optional<db::BankCard>>(ref), fw::failTo(ref)));
}

} // namespace

const fw::Provider<std::shared_ptr<BankCardService>> bankCardServiceProvider =
    fw::overDatabase<BankCardService>(QStringLiteral("bankCardService"));
const fw::StreamFamily<qint64, std::vector<db::BankCard>> bankCardsProvider{kBankCardsFamily, &watchCardList,
                                                                            fw::ProviderLifetime::autoDispose};
const fw::StreamFamily<qint64, std::optional<db::BankCard>> bankCardByIdProvider{kBankCardByIdFamily, &watchCard,
                                                                                 fw::ProviderLifetime::autoDispose};
const fw::Provider<BankCardMaskState> bankCardMaskProvider =
    fw::stateProvider<BankCardMaskState>(QStringLiteral("bankCardMask"), BankCardMaskState{});
const fw::Provider<qint64> bankCardFilterProvider =
    fw::stateProvider<qint64>(QStringLiteral("bankCardFilter"), kAllBankCardTypes);

BankCardMaskState BankCardMaskNotifier::state(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(bankCardMaskProvider);
    // Without a value the default state applies, which masks every number.
    return s.hasValue ? s.value.value<BankCardMaskState>() : BankCardMaskState{};
}

void BankCardMaskNotifier::toggleCard(fw::ProviderContainer& c, qint64 cardId)
{
    BankCardMaskState next = state(c);
    // remove() reports whether the id was present, so one call both tests and deletes. With
    // maskAll true and no exceptions, toggling card 5 inserts it and shows its number; toggling
    // again removes it and masks the number.
    if (!next.exceptionIds.remove(cardId))
        next.exceptionIds.insert(cardId);
    c.setState(bankCardMaskProvider, next);
}

void BankCardMaskNotifier::toggleGlobal(fw::ProviderContainer& c)
{
    // Starts from an empty state so the exceptions go; kept, they would stand out against the new
    // default the opposite way.
    BankCardMaskState next;
    next.maskAll = !state(c).maskAll;
    c.setState(bankCardMaskProvider, next);
}

void BankCardMaskNotifier::reset(fw::ProviderContainer& c) { c.setState(bankCardMaskProvider, BankCardMaskState{}); }

std::optional<qint64> BankCardFilterNotifier::value(fw::ProviderContainer& c)
{
    const fw::ProviderSnapshot s = c.snapshot(bankCardFilterProvider);
    const qint64 v = s.hasValue ? s.value.value<qint64>() : kAllBankCardTypes;
    return v == 0 || v == 1 ? std::optional<qint64>(v) : std::nullopt;
}

void BankCardFilterNotifier::set(fw::ProviderContainer& c, std::optional<qint64> type)
{
    // An empty optional equals neither 0 nor 1, so the dereference is reached only when a type is
    // present.
    c.setState(bankCardFilterProvider, type == 0 || type == 1 ? *type : kAllBankCardTypes);
}

std::optional<QColor> parseCardColorOrNull(const std::optional<QString>& metaText)
{
    const std::optional<QString> color = tryParseBankCardVisualMeta(metaText).colorHex;
    if (!color)
        return std::nullopt;
    QString hex = color->trimmed();
    if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // The length tells whether alpha is present and must be checked before parsing, since toUInt
    // would also accept a short text such as "FFF".
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // "FF8800" has no alpha and becomes 0xFFFF8800, fully opaque; "80FF8800" is taken as it is,
    // with alpha 0x80.
    const QRgb argb = hex.size() == 6 ? (0xFF000000u | value) : value;
    return QColor::fromRgba(argb);
}

void invalidateBankCardLists(fw::ProviderContainer& container)
{
    container.invalidateFamily(kBankCardsFamily);
    container.invalidateFamily(kBankCardByIdFamily);
}

void resetChoicesAfterReplace(fw::ProviderContainer& container)
{
    BankCardFilterNotifier::set(container, std::nullopt);
    BankCardMaskNotifier::reset(container);
}

void resetBankCardsAfterDatabaseReplace(fw::ProviderContainer& container)
{
    resetChoicesAfterReplace(container);
    invalidateBankCardLists(container);
}

} // namespace zm::bank_card
