/*
 * Holds the state of an account form and turns it into one create or update command. Changing the
 * id or the initial kind goes through restart; inputsChanged then loads the stored row once by
 * loadFrom, which passes the text fields to the view with `loaded` and starts readReferenceReason,
 * where the loading ends. Name, remark, limit and balance live in the view and come back with
 * saveAsync, while the kind, look, currency, flags and card settings are kept here and changed by
 * setters.
 */
#include "features/account/asset_editor_notifier.h"

#include "core/failure.h"
#include "data/account/asset_list_store.h"
#include "data/ledger/ledger_service.h"
#include "domain/account/bank_icon_catalog.h"
#include "domain/account/credit_card_summary.h"
#include "domain/entry/plain_amount.h"
#include "features/account/account_providers.h"
#include "features/backup/backup_public.h"
#include "ui/icons/visual_resolution.h"
#include "ui/kit/display_format.h"

namespace zm::account {

namespace {

// Compared directly with the type of stored rows, and m_type is also written as a new account's
// kind, so these must match the stored codes.
constexpr qint64 kCreditKind = 6;
constexpr qint64 kLoanKind = 4;

// Makes an empty field an absent value. Text of spaces alone counts as filled, so callers trim
// first where that matters, as the remark does.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Absent text becomes JSON null, which keeps it distinct from an empty string in the command
// payload.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// Whether the record editor picks `row` as its default account under `config`.
bool isDefaultAccountOf(const db::Asset& row, const entry::DiyToolbarConfig& config)
{
    // The configured id alone is not enough: a hidden or settled account, or a loan, reads as not
    // default even when the configuration names it.
    return row.status == 0 && row.type != kLoanKind && config.autoSelectDefaultAccount()
        && config.defaultAccountId() == row.id;
}

} // namespace

AssetEditorNotifier::AssetEditorNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

// Lets awaited steps end with fw::OwnerGone, which readReferenceReason catches so that it touches
// no member afterwards.
AssetEditorNotifier::~AssetEditorNotifier() { m_action.ownerGone(); }

void AssetEditorNotifier::setAssetId(int id)
{
    // Setting the same id again must not restart, or it would discard a loaded form.
    if (m_assetId == id)
        return;
    m_assetId = id;
    restart();
}

void AssetEditorNotifier::setInitialType(int type)
{
    if (m_initialType == type)
        return;
    m_initialType = type;
    restart();
}

// Only a fund (0) or a credit account (6) can be created: any other initial
// kind, a loan's included, opens a fund account (a loan needs its loan data,
// which only the loan editor writes).
void AssetEditorNotifier::restart()
{
    m_type = m_initialType == kCreditKind ? kCreditKind : 0;
    m_loaded.reset();
    m_referenceReason.clear();
    m_loadError.clear();
    m_loadFailed = false;
    m_loadStarted = false;
    // Only an existing account has something to wait for; a new form is usable at once.
    m_loading = editing();
    m_card = CreditCardSettings{};
    m_creditInfo = ledger::CreditInfo();
    m_extra = ledger::AssetExtra();
    // followInputs picks its providers by m_assetId, so they have to be registered again for a new
    // id. This comes after the resets so that a load it sets off is not wiped by them.
    if (fw::ProviderContainer* c = container())
        setContainer(c); // follows the new account too

    announceAll();
}

void AssetEditorNotifier::announceAll()
{
    emit progressChanged();
    emit lookChanged();
    emit preferencesChanged();
    emit cardChanged();
    emit optionsChanged();
}

void AssetEditorNotifier::followInputs()
{
    inputs().follow(currenciesProvider);
    inputs().follow(assetsProvider);
    // A new account has no row to watch, and the toolbar configuration serves only to show whether
    // an existing account is the default.
    if (editing()) {
        inputs().follow(assetProvider(m_assetId));
        inputs().follow(diyToolbarConfigProvider);
    }
}

void AssetEditorNotifier::inputsChanged()
{
    if (!editing())
        m_loading = false;
    // The form is filled once per restart. Later versions of the row must not overwrite what the
    // user has typed; they are seen only through watchedAsset.
    if (editing() && !m_loadStarted) {
        const auto row = inputs().valueOf(assetProvider(m_assetId));
        const QString failed = inputs().errorMessage();
        if (row) {
            m_loadStarted = true;
            // Two levels of optional: the outer one says the provider has answered, the inner one
            // whether the account exists.
            if (!*row) {
                m_loadError = QStringLiteral("账户不存在或已删除");
                m_loadFailed = true;
                m_loading = false;
            } else {
                loadFrom(**row);
            }
        } else if (!failed.isEmpty()) {
            // An error ends this load for good: with m_loadStarted set, only restart opens
            // another.
            m_loadStarted = true;
            m_loadError = failed;
            m_loadFailed = true;
            m_loading = false;
        }
    }
    // Follows the load, because rebuildOptions needs the card's repayment account, which loadFrom
    // has just put into m_card.
    followDefaultFlag();
    rebuildOptions();
    announceAll();
}

// Fills the form from the stored row; side data that cannot be read stops
// the load with its message and leaves saving disabled.
void AssetEditorNotifier::loadFrom(const db::Asset& row)
{
    m_loaded = row;
    m_type = row.type;
    m_iconKey = row.icon;
    m_colorHex = row.color.value_or(QString());
    m_currency = row.currency.value_or(QString());
    // The stored flag has the opposite sense for loans: 0 means counted for a loan and not counted
    // for a fund account, where 1 means counted.
    m_counted = row.type == kLoanKind ? row.isEffectiveAsset == 0 : row.isEffectiveAsset == 1;
    // If the configuration has not arrived yet, followDefaultFlag sets the switch when it does.
    if (const auto config = inputs().valueOf(diyToolbarConfigProvider))
        m_setAsDefault = isDefaultAccountOf(row, *config);
    AssetEditorFormValue form;
    form.name = row.name;
    form.remark = row.remark.value_or(QString());
    try {
        // Both parsed objects are kept, so saveAsync can write the card settings into copies of
        // them instead of starting from empty ones.
        m_creditInfo = ledger::CreditInfo::parse(row.creditInfo);
        m_extra = ledger::AssetExtra::parse(row.extraInfo);
        if (row.type == kCreditKind) {
            // A credit account keeps its limit in initMoneyMinor, so that field is shown as the
            // limit and not as an opening balance.
            form.limit = ui::formatMinor(row.initMoneyMinor);
            form.hasLimit = true;
            m_card = loadCreditCardSettings(m_creditInfo, m_extra);
        }
    } catch (const Failure&) {
        m_loadError = failureMessageOf(std::current_exception());
        // m_loading stays true here; readReferenceReason, started below, ends it.
        m_loadFailed = true;
    }
    // Sent after a parse failure too, so the view still shows the stored name and remark.
    emit loaded(form);
    readReferenceReason(row.id);
}

// Reads whether the account is referenced (its currency is then locked); a
// failed read keeps saving disabled with its message. Ends quietly once the
// view model went or shows another account.
QCoro::Task<> AssetEditorNotifier::readReferenceReason(qint64 id)
{
    fw::ProviderContainer* c = container();
    try {
        DatabasePtr database = co_await m_action.step(c->read(databaseProvider));
        const std::optional<QString> reason = co_await m_action.step(readAssetReferenceReason(database, id));
        // The id may have changed during the awaits. A late answer for the old account must not
        // lock the currency of the new one or end its loading.
        if (id != m_assetId)
            co_return;
        // An empty reason stands for an account that is not referenced.
        m_referenceReason = reason.value_or(QString());
    } catch (const fw::OwnerGone&) {
        co_return;
    } catch (const Failure&) {
        if (id != m_assetId)
            co_return;
        // The first message wins, so a parse error from loadFrom is not replaced by this one.
        if (m_loadError.isEmpty())
            m_loadError = failureMessageOf(std::current_exception());
        m_loadFailed = true;
    }
    // Reached after success and after a Failure; for a row that was found, loading ends nowhere
    // else.
    m_loading = false;
    emit progressChanged();
}

std::optional<db::Asset> AssetEditorNotifier::watchedAsset() const
{
    if (!editing())
        return std::nullopt;
    // The live row comes first, so an account hidden or settled elsewhere blocks the default
    // switch at once. If the provider has no row, the one loaded at the start stands in.
    if (const auto live = inputs().valueOf(assetProvider(m_assetId)); live && *live)
        return **live;
    return m_loaded;
}

// A default account chosen elsewhere shows here at once, until the user
// touches the switch.
void AssetEditorNotifier::followDefaultFlag()
{
    if (!editing())
        return;
    const auto config = inputs().valueOf(diyToolbarConfigProvider);
    if (!config || (m_lastConfig && *m_lastConfig == *config))
        return;
    // Recorded even when no row is known yet. Nothing is lost by that, since loadFrom reads the
    // configuration itself.
    m_lastConfig = config;
    const std::optional<db::Asset> row = watchedAsset();
    if (!row || m_defaultTouched)
        return;
    m_setAsDefault = isDefaultAccountOf(*row, *config);
}

void AssetEditorNotifier::rebuildOptions()
{
    // The empty code stands for the anchor currency and is saved as no currency at all.
    m_currencyOptions = {ui::OptionValue{QString(), QStringLiteral("本位币（人民币）"), {}, {}}};
    for (const db::Currency& c : inputs().valueOf(currenciesProvider).value_or(std::vector<db::Currency>())) {
        // Already offered as the first option; without this it would appear twice.
        if (c.code == ledger::kAnchorCurrency)
            continue;
        m_currencyOptions << ui::OptionValue{
            c.code, c.name + QStringLiteral("（") + c.code + QStringLiteral("）"), {}, {}};
    }
    // The id -1 means no repayment account, here and in setRepayAssetId and shownRepayAssetId.
    m_repayOptions = {ui::OptionValue{-1, QStringLiteral("不设置"), {}, {}}};
    m_repayCandidates.clear();
    for (const db::Asset& a : inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>())) {
        // Cards and loans are not offered for repaying a card, and neither is the account being
        // edited.
        if (a.type == kCreditKind || a.type == kLoanKind || a.id == m_assetId)
            continue;
        // A hidden or settled account is offered only while it is the card's current choice: with
        // repayAssetId 12, a hidden account 12 stays in the list, but a hidden 13 does not.
        if (a.status != 0 && m_card.repayAssetId != a.id)
            continue;
        m_repayCandidates << a.id;
        m_repayOptions << ui::OptionValue{a.id, a.name, {}, {}};
    }
}

QString AssetEditorNotifier::title() const
{
    if (m_type == kCreditKind)
        return editing() ? QStringLiteral("编辑信用账户") : QStringLiteral("新建信用账户");
    return editing() ? QStringLiteral("编辑账户") : QStringLiteral("新建账户");
}

QString AssetEditorNotifier::balanceText() const
{
    // Reads the row as it was loaded, not the live one; a new account shows zero.
    return ui::formatMinor(m_loaded ? m_loaded->balanceMinor : BigInt(0));
}

void AssetEditorNotifier::setType(int type)
{
    // The kind of an existing account is fixed, and a new one can only switch between 0 and 6;
    // setType(4) changes nothing.
    if (editing() || m_type == type || (type != 0 && type != kCreditKind))
        return;
    m_type = type;
    // A look not picked by hand is cleared, so the icon and colour are worked out again for the
    // new kind.
    if (!m_visualPicked) {
        m_iconKey.clear();
        m_colorHex.clear();
    }
    emit progressChanged();
    emit lookChanged();
}

void AssetEditorNotifier::setCurrency(const QString& code)
{
    if (m_currency == code)
        return;
    m_currency = code;
    emit preferencesChanged();
}

void AssetEditorNotifier::setCounted(bool counted)
{
    if (m_counted == counted)
        return;
    m_counted = counted;
    emit preferencesChanged();
}

bool AssetEditorNotifier::defaultBlocked() const
{
    // A new account has no row and is therefore never blocked.
    const std::optional<db::Asset> row = watchedAsset();
    return row && row->status != 0;
}

QString AssetEditorNotifier::defaultSubtitle() const
{
    if (!defaultBlocked())
        return QStringLiteral("开启后新建账单时默认自动填入此账户");
    // Dereferencing is allowed here because defaultBlocked returns true only when there is a row.
    const bool settled = watchedAsset()->status == ledger::kAccountSettled;
    return QStringLiteral("该账户当前") + (settled ? QStringLiteral("已结清") : QStringLiteral("已隐藏"))
        + QStringLiteral("，恢复为正常状态后才可设为默认账户");
}

void AssetEditorNotifier::toggleDefault(bool on)
{
    if (defaultBlocked() || saving())
        return;
    m_setAsDefault = on;
    // From now on followDefaultFlag leaves the switch alone, so a configuration change elsewhere
    // cannot undo the user's choice.
    m_defaultTouched = true;
    emit preferencesChanged();
}

void AssetEditorNotifier::setCard(const CreditCardSettings& card)
{
    // The card setters edit a copy and pass it through here, so an unchanged value sends no
    // signal.
    if (m_card == card)
        return;
    m_card = card;
    emit cardChanged();
}

void AssetEditorNotifier::setBillDay(int day)
{
    CreditCardSettings c = m_card;
    c.billDay = day;
    setCard(c);
}

void AssetEditorNotifier::setBillDayCounted(bool counted)
{
    CreditCardSettings c = m_card;
    c.billDayCounted = counted;
    setCard(c);
}

void AssetEditorNotifier::setRepayMode(int mode)
{
    // Checked before the cast, so a number from the view outside the enum's range is ignored.
    if (mode < int(ledger::CreditRepaymentMode::fixedDay) || mode > int(ledger::CreditRepaymentMode::unset))
        return;
    setCard(withRepaymentMode(m_card, ledger::CreditRepaymentMode(mode)));
}

void AssetEditorNotifier::setRepayDay(int day)
{
    CreditCardSettings c = m_card;
    c.repaymentDay = day;
    setCard(c);
}

void AssetEditorNotifier::setRepayDayEnd(int day)
{
    CreditCardSettings c = m_card;
    c.repaymentDayEnd = day;
    setCard(c);
}

void AssetEditorNotifier::setAfterBillStart(const QString& text)
{
    CreditCardSettings c = m_card;
    // Kept as typed, not parsed, so a half-entered number survives in the form.
    c.afterBillStartText = text;
    setCard(c);
}

void AssetEditorNotifier::setAfterBillEnd(const QString& text)
{
    CreditCardSettings c = m_card;
    c.afterBillEndText = text;
    setCard(c);
}

void AssetEditorNotifier::setRepayAssetId(int id)
{
    CreditCardSettings c = m_card;
    c.repayAssetId = id < 0 ? std::nullopt : std::optional<qint64>(id);
    setCard(c);
    // Moving away from a hidden or settled account removes it from the options, because only the
    // current choice keeps it there.
    rebuildOptions();
    emit optionsChanged();
    emit cardChanged(); // the account shown follows the candidates
}

QList<ui::OptionValue> AssetEditorNotifier::repayModeOptions() const
{
    QList<ui::OptionValue> out;
    // Indexed by the enum's own value, so the names must stand in the order of
    // CreditRepaymentMode, starting at 0. A mode added before `unset` without a name here would
    // shift the keys and read past the end.
    static const char* const names[] = {"fixedDay", "fixedRange", "afterBillDays", "afterBillRange", "unset"};
    for (int m = int(ledger::CreditRepaymentMode::fixedDay); m <= int(ledger::CreditRepaymentMode::unset); ++m)
        out << ui::OptionValue{m, creditRepaymentModeTitle(ledger::CreditRepaymentMode(m)),
                               creditRepaymentModeSubtitle(ledger::CreditRepaymentMode(m)),
                               QStringLiteral("repay-mode-") + QString::fromLatin1(names[m])};
    return out;
}

int AssetEditorNotifier::shownRepayAssetId() const
{
    const qint64 id = m_card.repayAssetId.value_or(-1);
    // A stored id that is no longer a candidate is shown as not set, while m_card still holds it.
    return m_repayCandidates.contains(id) ? int(id) : -1;
}

QString AssetEditorNotifier::billDayLabel() const { return creditDayLabel(m_card.billDay); }
QString AssetEditorNotifier::repayDayLabel() const { return creditDayLabel(m_card.repaymentDay); }
QString AssetEditorNotifier::repayDayEndLabel() const
{
    return repayEndDayFieldLabel(m_card.repaymentDay, m_card.repaymentDayEnd);
}
QString AssetEditorNotifier::rangeNote() const
{
    return QStringLiteral("当前区间：") + creditRepaymentRangeDayLabel(m_card.repaymentDay, m_card.repaymentDayEnd)
        + QStringLiteral("；日历提醒、最短免息期与逾期按首日起算");
}

namespace {

// The look saved for `name`: a stored automatic look follows a renamed
// account; a look chosen by hand (here or before) stays.
icons::AssetVisual visualFor(qint64 type, const QString& name, const QString& iconKey, const QString& colorHex,
                             bool picked, const std::optional<db::Asset>& loaded)
{
    std::optional<QString> icon = nonEmpty(iconKey);
    std::optional<QString> color = nonEmpty(colorHex);
    const QString trimmed = name.trimmed();
    std::optional<int> subType;
    if (loaded) {
        subType = int(loaded->subType);
        if (!picked) {
            // What the resolver gives for the old name with no stored icon or colour; comparing
            // the stored look with it tells an automatic look from a chosen one.
            const icons::AssetVisual automatic =
                icons::resolveAssetVisual(int(loaded->type), loaded->name, std::nullopt, std::nullopt, subType);
            const QString storedColor = loaded->color.value_or(QString()).trimmed();
            // Both parts must match or be empty. "#ff8800" equals "#FF8800", but an automatic icon
            // with a different colour counts as chosen, and both are then kept.
            const bool isAutomatic = (loaded->icon.isEmpty() || loaded->icon == automatic.key)
                && (storedColor.isEmpty() || storedColor.compare(automatic.colorHex, Qt::CaseInsensitive) == 0);
            // "Cash" renamed "Travel" drops an automatic look so that the new name decides it. The
            // same name with spaces around it is no rename.
            if (isAutomatic && trimmed != loaded->name) {
                icon.reset();
                color.reset();
            }
        }
    }
    // The resolver takes the colour before the icon, the reverse of this function's own
    // parameters.
    return icons::resolveAssetVisual(int(type), trimmed, color, icon, subType);
}

} // namespace

AssetVisualValue AssetEditorNotifier::currentVisual(const QString& name) const
{
    // saveAsync uses the same function, so the look previewed for a typed name is the one stored
    // for it.
    const icons::AssetVisual v = visualFor(m_type, name, m_iconKey, m_colorHex, m_visualPicked, m_loaded);
    QString subtitle = v.label;
    if (!m_visualPicked) {
        // A look picked by hand keeps its plain label. Otherwise a name that matches an
        // institution gets a note saying so, and the two generic card labels are left out.
        if (matchReviewedInstitution(name.trimmed(), int(m_type)))
            subtitle = v.label + QStringLiteral("（已按名称自动关联）");
        else if (v.label == QStringLiteral("银行卡") || v.label == QStringLiteral("信用卡"))
            subtitle.clear();
    }
    return {v.key, v.colorHex, v.label, subtitle};
}

QString AssetEditorNotifier::pickerColor(const QString& name) const
{
    // With neither a pick nor a stored colour there is nothing to preselect, so the colour
    // resolved from the name is not passed to the picker.
    if (!m_visualPicked && m_colorHex.isEmpty())
        return {};
    return currentVisual(name).colorHex;
}

void AssetEditorNotifier::pickVisual(const QString& iconKey, const QString& colorHex)
{
    m_iconKey = iconKey;
    m_colorHex = colorHex;
    // A picked look then survives both a rename and a change of kind.
    m_visualPicked = true;
    emit lookChanged();
}

QCoro::Task<bool> AssetEditorNotifier::saveAsync(AssetEditorFormValue v)
{
    if (!canSave())
        co_return false;
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, v]() -> QCoro::Task<> {
        const QString name = v.name;
        // For accounts other than credit ones these stored texts go back unchanged, so that saving
        // the form does not drop them.
        std::optional<QString> creditText = m_loaded ? m_loaded->creditInfo : std::nullopt;
        std::optional<QString> extraText = m_loaded ? m_loaded->extraInfo : std::nullopt;
        std::optional<Money> limit;
        if (m_type == kCreditKind) {
            limit = entry::parsePlainAmount(v.limit);
            // Written into copies, so a failed save leaves the loaded objects as they were for the
            // next try.
            ledger::CreditInfo info = m_creditInfo;
            ledger::AssetExtra extra = m_extra;
            writeCreditCardSettings(m_card, info, extra);
            creditText = info.encode();
            extraText = extra.encode();
        }
        const icons::AssetVisual look = visualFor(m_type, name, m_iconKey, m_colorHex, m_visualPicked, m_loaded);
        if (!c)
            throw Failure(FailureCode::cancelled, kGenericErrorMessage);
        std::shared_ptr<ledger::LedgerService> s = co_await m_action.step(c->read(ledgerServiceProvider));
        ledger::AssetFields f;
        f.name = name;
        f.icon = look.key;
        f.color = look.colorHex;
        f.currency = nonEmpty(m_currency);
        f.remark = nonEmpty(v.remark.trimmed());
        f.countedInTotals = m_counted;
        f.limit = limit;
        f.creditInfo = creditText;
        f.extraInfo = extraText;
        // Left unset for a loan, which puts null and not false into the payload;
        // isDefaultAccountOf never accepts a loan either.
        if (m_type != kLoanKind)
            f.setAsDefaultAccount = m_setAsDefault;
        const Json limitJson = limit ? limit->toJson() : Json();
        const Json setDefault = f.setAsDefaultAccount ? Json(*f.setAsDefaultAccount) : Json();
        if (!editing()) {
            ledger::NewAsset n;
            Money amount = entry::parsePlainAmount(v.balance);
            // The amount typed for a new card is what is owed, so 200 becomes an opening balance
            // of -200.
            if (m_type == kCreditKind)
                amount = -amount;
            n.fields = f;
            n.openingBalance = amount;
            n.kind = m_type;
            // The command id is requested by this payload, so a field added to the new account
            // belongs here too; otherwise two different commands could look alike. The leading
            // word keeps creating and editing apart.
            const Json payload =
                Json::array({"create", m_type, name.toStdString(), look.key.toStdString(), look.colorHex.toStdString(),
                             amount.toJson(), textOrNull(f.remark), textOrNull(f.currency), m_counted, limitJson,
                             textOrNull(creditText), textOrNull(extraText), setDefault});
            m_lastCommandId = m_commandIds.forPayload(payload);
            co_await m_action.step(s->createAsset(m_lastCommandId, n));
        } else {
            ledger::AssetChanges changes;
            changes.fields = f;
            // The form does not edit the group name, so the loaded one is passed along with the
            // change.
            changes.groupName = m_loaded ? m_loaded->groupName : std::nullopt;
            const Json payload =
                Json::array({"edit", m_assetId, name.toStdString(), look.key.toStdString(), look.colorHex.toStdString(),
                             textOrNull(f.remark), textOrNull(f.currency), m_counted, limitJson, textOrNull(creditText),
                             textOrNull(extraText), setDefault});
            m_lastCommandId = m_commandIds.forPayload(payload);
            co_await m_action.step(s->updateAsset(m_lastCommandId, m_assetId, changes));
        }
        // Reached only when the command went through; an exception from any step above skips it.
        emit saved();
    };
    const bool ok = co_await m_action.run(std::move(body));
    co_return ok;
}

// The returned task is dropped while the save runs on, so the view learns of success from `saved`.
void AssetEditorNotifier::save(const AssetEditorFormValue& values) { saveAsync(values); }

} // namespace zm::account
