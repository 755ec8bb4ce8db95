/*
 * Holds the edit form of one bank card for QML: it reads a stored card once, follows the accounts
 * that can be linked, and saves the form under a command id. Field setters, input changes and the
 * action's callback end in announce, which compares a snapshot of what QML reads with the last one
 * and emits just the signal groups that differ. The load starts when the database is first there;
 * m_action carries the save and its error. The account field and the saved draft both take their
 * account from effectiveAccountId, so they agree.
 */
#include "features/bank_card/bank_card_editor_notifier.h"

#include "core/failure.h"
#include "domain/bank_card/bank_card_rules.h"
#include "domain/ledger/account_codes.h"
#include "features/bank_card/bank_card_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "ui/icons/visual_resolution.h"

#include <QPointer>

namespace zm::bank_card {

BankCardEditorNotifier::BankCardEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

BankCardEditorNotifier::~BankCardEditorNotifier() { m_action.ownerGone(); }

BankCardEditorNotifier::Shown BankCardEditorNotifier::shownNow() const
{
    Shown now;
    now.progress = {QString::number(m_cardId), loading() ? QStringLiteral("1") : QString(),
                    saving() ? QStringLiteral("1") : QString(), title(), error()};
    // The "1" before the icon key tells an unset key from an empty one: unset gives "", an empty
    // key gives "1". An unset and an empty colour compare as equal.
    now.form = {QString::number(m_form.cardType),
                m_form.name,
                m_form.number,
                m_form.owner,
                m_form.remark,
                m_form.colorHex.value_or(QString()),
                m_form.iconKey ? QStringLiteral("1") + *m_form.iconKey : QString(),
                QString::number(m_form.linkedAccountId)};
    now.options = accountOptions();
    now.account = effectiveAccountId();
    return now;
}

void BankCardEditorNotifier::announce()
{
    const Shown now = shownNow();
    const bool first = !m_shown;
    const Shown before = first ? Shown{} : *m_shown;
    // Stored before the signals go out, because a handler may write a property and enter announce
    // again; that nested call must compare with this snapshot.
    m_shown = now;
    if (first || now.progress != before.progress)
        emit progressChanged();
    if (first || now.form != before.form)
        emit formChanged();
    // Picking account 7 after -1 changes both the form and the effective account, so formChanged
    // and optionsChanged are both emitted.
    if (first || now.options != before.options || now.account != before.account)
        emit optionsChanged();
}

void BankCardEditorNotifier::setField(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    announce();
}

void BankCardEditorNotifier::setCardType(BankCardType type)
{
    m_form.cardType = type == BankCardType::credit ? 1 : 0;
    announce();
}

void BankCardEditorNotifier::setLinkedAccountId(int id)
{
    m_form.linkedAccountId = id;
    announce();
}

QString BankCardEditorNotifier::groupedPreview() const { return formatCardNumberGrouped(m_form.number); }

QString BankCardEditorNotifier::previewMeta() const
{
    return previewCardColorMeta(m_form.colorHex, m_form.iconKey).value_or(QString());
}

QString BankCardEditorNotifier::logoSubtitle() const
{
    return bankCardLogoSubtitle(previewCardColorMeta(m_form.colorHex, m_form.iconKey), m_form.name.trimmed(),
                                m_form.cardType);
}

// ---- inputs and loading ----------------------------------------------------------------

void BankCardEditorNotifier::followInputs() { inputs().follow(assetsProvider); }

void BankCardEditorNotifier::inputsChanged()
{
    // Without a value the accounts already held stay in use.
    if (auto live = inputs().valueOf(assetsProvider)) {
        m_accounts = std::move(*live);
        m_hasAccounts = true;
    }
    // Inputs can change many times. The flag keeps a later account update from reading the card
    // again over what the user has typed.
    if (!m_loadStarted && inputs().database()) {
        m_loadStarted = true;
        load();
    }
    announce();
}

QCoro::Task<> BankCardEditorNotifier::load()
{
    // Taken before the first wait, so that it can be tested afterwards without touching `this`.
    const fw::Liveness alive = m_action.liveness();
    QPointer<fw::ProviderContainer> c = container();
    if (editing()) {
        try {
            std::shared_ptr<BankCardService> service = co_await c->read(bankCardServiceProvider);
            const std::optional<db::BankCard> card = co_await service->getBankCard(m_cardId);
            if (!alive)
                co_return;
            // Caught just below, so a missing card ends as m_loadError with the form left at its
            // defaults.
            if (!card)
                throw Failure(FailureCode::conflict, QStringLiteral("银行卡记录不存在或已删除"));
            const BankCardVisualMeta meta = tryParseBankCardVisualMeta(card->cardColor);
            m_form.cardType = card->cardType;
            m_form.name = card->cardName;
            m_form.number = formatCardNumberGrouped(card->cardNo);
            m_form.owner = card->cardOwner;
            m_form.remark = card->remark;
            m_form.colorHex = meta.colorHex;
            m_form.iconKey = meta.iconKey;
            m_form.linkedAccountId = card->cardAssetId;
        } catch (const Failure&) {
            if (!alive)
                co_return;
            m_loadError = failureMessageOf(std::current_exception());
        }
    }
    // Reached after a handled failure too, so the loading state ends and the error can show.
    m_loading = false;
    announce();
}

// ---- accounts ------------------------------------------------------------------------------

QList<ui::OptionValue> BankCardEditorNotifier::accountOptions() const
{
    QList<ui::OptionValue> out{
        ui::OptionValue{.value = -1, .label = QStringLiteral("不关联账户"), .subtitle = {}, .tileKey = {}}};
    for (const db::Asset& a : m_accounts) {
        // effectiveAccountId makes the same loan test. The two must match, or the field could show
        // an id that is not among its choices.
        if (a.type == ledger::kLoanAccountType)
            continue;
        out << ui::OptionValue{.value = a.id, .label = a.name, .subtitle = {}, .tileKey = {}};
    }
    return out;
}

// With 7 linked, the result is 7 until the accounts arrive, and then -1 if 7 is missing or is a
// loan. m_form keeps the 7, so the link shows again if a later list contains that account.
int BankCardEditorNotifier::effectiveAccountId() const
{
    if (m_form.linkedAccountId == -1)
        return -1;
    // Before the accounts have arrived the held id stands.
    if (!m_hasAccounts)
        return int(m_form.linkedAccountId);
    for (const db::Asset& a : m_accounts) {
        if (a.id == m_form.linkedAccountId && a.type != ledger::kLoanAccountType)
            return int(a.id);
    }
    return -1;
}

// ---- the picker ------------------------------------------------------------------------------

QString BankCardEditorNotifier::pickerColor() const
{
    const QString colour = m_form.colorHex.value_or(QString()).trimmed();
    if (colour.isEmpty() || !checkedCardColor(colour))
        return QString();
    return colour;
}

QString BankCardEditorNotifier::pickerIconKey() const
{
    return sanitizeIconKeyForPreview(m_form.iconKey).value_or(QString());
}

void BankCardEditorNotifier::applyPickedVisual(const QString& colorHex, const QString& iconKey)
{
    const QString colour = colorHex.trimmed().toUpper();
    // Empty text becomes an unset value, not an empty string. The colour is trimmed and
    // upper-cased, the key is taken as given.
    m_form.colorHex = colour.isEmpty() ? std::nullopt : std::optional<QString>(colour);
    m_form.iconKey = iconKey.isEmpty() ? std::nullopt : std::optional<QString>(iconKey);
    announce();
}

// ---- saving ------------------------------------------------------------------------------------

BankCardForm BankCardEditorNotifier::form() const
{
    // The corrections go into a copy, so m_form keeps the account that was picked.
    BankCardForm f = m_form;
    f.id = editing() ? std::optional<qint64>(m_cardId) : std::nullopt;
    f.linkedAccountId = effectiveAccountId();
    return f;
}

void BankCardEditorNotifier::save() { saveAsync(); }

QCoro::Task<bool> BankCardEditorNotifier::saveAsync()
{
    // A second press returns false and leaves the running save alone.
    if (saving())
        co_return false;
    QPointer<fw::ProviderContainer> c = container();
    std::function<QCoro::Task<>()> body = [this, c]() -> QCoro::Task<> {
        if (!c)
            throw Failure(FailureCode::cancelled, kGenericErrorMessage);
        // An old load error would otherwise show again once the action has no error of its own.
        m_loadError.clear();
        // The form is read before the first wait, so text typed while the save runs is not part of
        // it.
        const BankCardForm f = form();
        const BankCardDraft draft = draftOf(f);
        // The id is drawn from the card id and the draft together, so a retry counts as the same
        // command only if neither has changed.
        m_lastCommandId = m_commandIds.forPayload(bankCardSavePayload(f.id, draft));
        std::shared_ptr<BankCardService> s = co_await m_action.step(c->read(bankCardServiceProvider));
        const qint64 id = co_await m_action.step(s->saveBankCard(m_lastCommandId, f.id, draft));
        // Emitted while the body still runs, so saving() is still true in the handlers; a failure
        // in any step above skips it.
        emit saved(int(id));
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

} // namespace zm::bank_card
