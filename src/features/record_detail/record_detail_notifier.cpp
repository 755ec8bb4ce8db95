/*
 * Gathers a record and its surroundings from live providers, turns them into one view and runs the
 * record's writes. Provider changes arrive in inputsChanged, which refreshes m_inputs and
 * rebuilds; link states come separately, through a hold on the shared hub, and rebuild as well.
 * viewChanged is emitted when the new view differs from the shown one. Deletes, refunds,
 * reimbursements and settlements run through m_action, which carries the busy flag and the error,
 * and they report success by signal.
 */
#include "features/record_detail/record_detail_notifier.h"

#include "core/failure.h"
#include "data/catalog/catalog_queries.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/ledger_queries.h"
#include "domain/entry/plain_amount.h"
#include "domain/ledger/account_codes.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"
#include "features/framework/live_providers.h"

namespace zm::record_detail {

const fw::Provider<std::shared_ptr<RecordLinkStateHub>> recordLinkStateHubProvider =
    fw::overDatabase<RecordLinkStateHub>(QStringLiteral("recordLinkStateHub"));

RecordDetailNotifier::RecordDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

RecordDetailNotifier::~RecordDetailNotifier() = default;

void RecordDetailNotifier::followInputs()
{
    inputs().follow(recordLinkStateHubProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
    inputs().follow(currenciesProvider);
    followRecord();
}

void RecordDetailNotifier::inputsChanged()
{
    m_db = inputs().database();
    readInputs();
    onHub();
    rebuild();
}

void RecordDetailNotifier::followRecord()
{
    if (m_recordId.isEmpty())
        return;
    inputs().followMember(QStringLiteral("record"), recordProvider(m_recordId));
    inputs().followMember(QStringLiteral("recordTags"), recordTagsProvider(m_recordId));
}

void RecordDetailNotifier::readInputs()
{
    // The app-wide lists keep their last value while they reload.
    if (auto assets = inputs().valueOf(assetsProvider))
        m_inputs.assets = std::move(*assets);
    if (auto bindings = inputs().valueOf(assetBooksProvider))
        m_assetBooks = std::move(*bindings);
    if (auto currencies = inputs().valueOf(currenciesProvider))
        m_currencies = std::move(*currencies);
    // Values tied to the record are cleared first, so a provider that has no value yet leaves them
    // empty instead of keeping rows of the previous record.
    m_inputs.record.reset();
    m_inputs.categories.clear();
    m_inputs.tags.clear();
    m_hasRecordValue = false;
    if (!m_db || m_recordId.isEmpty())
        return;
    const fw::Provider<std::optional<db::LedgerRecord>> record = recordProvider(m_recordId);
    // The outer optional tells whether the provider has a value, the inner one whether the record
    // exists. A value with an empty inner optional still sets m_hasRecordValue, so a missing
    // record does not show as loading.
    if (std::optional<std::optional<db::LedgerRecord>> value = inputs().valueOf(record)) {
        m_inputs.record = std::move(*value);
        m_hasRecordValue = true;
        m_recordFailed = false;
    } else if (fw::ProviderContainer* c = container()) {
        const fw::ProviderSnapshot s = c->snapshot(record, false);
        if (s.status == fw::ProviderStatus::error) {
            // A failed read ends the loading state too. m_recordFailed keeps the message from
            // being set again on later passes, until a value arrives or the id changes.
            m_hasRecordValue = true;
            if (!m_recordFailed)
                setError(s.errorMessage);
            m_recordFailed = true;
        }
    }
    if (auto tags = inputs().valueOf(recordTagsProvider(m_recordId)))
        m_inputs.tags = std::move(*tags);
    // The categories belong to the record's book, so they can be followed only once the record is
    // there; -1 means there is no book to follow.
    const qint64 book = m_inputs.record ? m_inputs.record->accountBookId : -1;
    if (book == -1)
        return;
    const fw::Provider<std::vector<db::RecordCategory>> categories = categoriesProvider(book);
    inputs().followMember(QStringLiteral("categories"), categories);
    if (auto rows = inputs().valueOf(categories))
        m_inputs.categories = std::move(*rows);
}

void RecordDetailNotifier::onHub()
{
    if (!m_db)
        return;
    auto hub = inputs().valueOf(recordLinkStateHubProvider).value_or(nullptr);
    // inputsChanged also runs for other inputs; without this return, such a change would drop the
    // link stream and open it again.
    if (hub == m_hub)
        return;
    m_hub = hub;
    holdLinkState();
    rebuild();
}

void RecordDetailNotifier::holdLinkState()
{
    // Letting go of the old hold ends that record's stream when no other
    // screen shows it.
    m_linkHold.reset();
    // Cleared before watch, which may hand over a known state before it returns; clearing
    // afterwards would erase that state.
    m_inputs.link = ledger::RecordDetailLinkState();
    if (!m_hub || m_recordId.isEmpty())
        return;
    m_linkHold = m_hub->watch(m_recordId, m_action.guard([this](const ledger::RecordDetailLinkState& state) {
        m_inputs.link = state;
        rebuild();
    }));
}

void RecordDetailNotifier::setRecordId(const QString& id)
{
    if (id == m_recordId)
        return;
    m_recordId = id;
    m_action.markBusy(false);
    m_action.markError(QString());
    // The shown copies are reset along with the action's own values, because announceAction emits
    // on a difference between the two.
    m_shownBusy = false;
    m_shownError.clear();
    emit recordIdChanged();
    emit busyChanged();
    emit errorChanged();
    m_recordFailed = false;
    holdLinkState();
    followRecord();
    readInputs();
    rebuild();
}

void RecordDetailNotifier::rebuild()
{
    RecordDetailView view = buildRecordDetailView(m_inputs);
    view.loading = !m_hasRecordValue;
    if (view == m_view)
        return;
    m_view = std::move(view);
    emit viewChanged();
}

void RecordDetailNotifier::setBusy(bool busy) { m_action.setBusy(busy); }

void RecordDetailNotifier::setError(const QString& error) { m_action.setError(error); }

// Emits busyChanged and errorChanged just for a value that differs from the last announced one.
// The copy is updated before the signal, so a handler that leads back here compares with the new
// value.
void RecordDetailNotifier::announceAction()
{
    if (m_action.busy() != m_shownBusy) {
        m_shownBusy = m_action.busy();
        emit busyChanged();
    }
    if (m_action.errorMessage() != m_shownError) {
        m_shownError = m_action.errorMessage();
        emit errorChanged();
    }
}

std::vector<db::Asset> RecordDetailNotifier::eligibleAssets() const
{
    std::vector<db::Asset> out;
    if (!m_inputs.record)
        return out;
    const qint64 book = m_inputs.record->accountBookId;
    for (const auto& a : m_inputs.assets) {
        if (a.status != ledger::kAccountActive || a.type == ledger::kLoanAccountType)
            continue;
        // An account without any binding serves every book. One bound to books 3 and 5 qualifies
        // for a record of book 5 but not for one of book 7.
        bool bound = false;
        bool boundHere = false;
        for (const auto& b : m_assetBooks)
            if (b.assetId == a.id) {
                bound = true;
                boundHere = boundHere || b.bookId == book;
            }
        if (!bound || boundHere)
            out.push_back(a);
    }
    return out;
}

QString RecordDetailNotifier::symbolFor(const QString& code) const
{
    // Stored codes are trimmed and upper-cased but `code` is compared as given, so it must arrive
    // in upper case. A blank stored symbol is passed over, which leads to the catalog's default.
    for (const auto& c : m_currencies)
        if (c.code.trimmed().toUpper() == code && !c.symbol.trimmed().isEmpty())
            return c.symbol.trimmed();
    return catalog::defaultCurrencySymbol(code);
}

DetailChildDialogSetup RecordDetailNotifier::linkDialogSetup(bool isRefund) const
{
    DetailChildDialogSetup setup;
    const QString origin = m_view.originCurrency;
    setup.accountOptions << ui::OptionValue{qint64(-1), QStringLiteral("不选账户"), {}, {}};
    // An account whose currency cannot be normalised counts as CNY: it is offered for a CNY record
    // and left out for a USD one.
    for (const auto& a : eligibleAssets())
        if (ledger::normalizeCurrency(a.currency).value_or(QStringLiteral("CNY")) == origin)
            setup.accounts << ui::OptionValue{a.id, a.name, {}, {}};
    setup.accountOptions << setup.accounts;
    setup.title = isRefund ? QStringLiteral("添加退款") : QStringLiteral("登记报销款");
    setup.preselectedId = isRefund ? m_view.linkPreselectedAssetId : qint64(-1);
    setup.symbol = symbolFor(origin);
    return setup;
}

DetailChildDialogSetup RecordDetailNotifier::settleDialogSetup() const
{
    // Reuses the refund setup for its account list and symbol, then replaces the preselection with
    // the record's own account.
    DetailChildDialogSetup setup = linkDialogSetup(true);
    setup.advanceIncome = m_view.advanceIncome;
    setup.preselectedId = m_inputs.record ? m_inputs.record->assetId : qint64(-1);
    setup.initialAmount = m_inputs.record ? minorDecimalText(m_inputs.record->moneyMinor) : QString();
    return setup;
}

void RecordDetailNotifier::deleteRecord() { deleteRecordAsync(); }
void RecordDetailNotifier::submitLink(bool isRefund, const RecordChildForm& form) { submitLinkAsync(isRefund, form); }
void RecordDetailNotifier::submitSettlement(const RecordChildForm& form) { submitSettlementAsync(form); }
// Releases the busy flag that a successful settlement leaves set; until then deletes and further
// submissions return early.
void RecordDetailNotifier::finishSettlementFollowUp() { setBusy(false); }

QCoro::Task<> RecordDetailNotifier::deleteRecordAsync()
{
    if (m_action.busy() || !m_db || m_recordId.isEmpty())
        co_return;
    // Copied before the first suspension: m_recordId may change while the write runs, and the
    // delete must still name the record it began with.
    const QString recordId = m_recordId;
    Json payload = Json::array({"delete", recordId.toStdString()});
    const QString commandId = m_commandIds.forPayload(payload);
    auto database = m_db;
    std::function<QCoro::Task<>()> remove = [this, database, commandId, recordId]() -> QCoro::Task<> {
        ledger::LedgerService service(database);
        co_await m_action.step(service.deleteRecord(commandId, recordId));
        emit deleted();
    };
    co_await m_action.run(std::move(remove));
}

QCoro::Task<> RecordDetailNotifier::submitLinkAsync(bool isRefund, RecordChildForm result)
{
    co_await submitChildAsync(isRefund ? ChildKind::refund : ChildKind::reimbursement, std::move(result));
}

QCoro::Task<> RecordDetailNotifier::submitSettlementAsync(RecordChildForm result)
{
    co_await submitChildAsync(ChildKind::settlement, std::move(result));
}

QCoro::Task<> RecordDetailNotifier::submitChildAsync(ChildKind kind, RecordChildForm result)
{
    if (m_action.busy() || !m_db || m_recordId.isEmpty())
        co_return;
    std::function<QCoro::Task<>()> submit = [this, kind, result]() -> QCoro::Task<> {
        // writeChild is called inside the action, so an exception thrown while it prepares the
        // write takes the same path as a failed write.
        const QString childId = co_await m_action.step(writeChild(kind, result));
        if (kind == ChildKind::settlement) {
            // Busy stays set until the screen has shown the new record and
            // calls finishSettlementFollowUp (the pane does so at once).
            m_action.keepBusy();
            // Emitted after keepBusy because a handler may call finishSettlementFollowUp during
            // the emit; in the reverse order, keepBusy would follow that release.
            emit settled(childId);
            co_return;
        }
        emit linkAdded(childId);
    };
    co_await m_action.run(std::move(submit));
}

QCoro::Task<QString> RecordDetailNotifier::writeChild(ChildKind kind, const RecordChildForm& result)
{
    const QString originId = m_recordId;
    const Money amount = entry::parsePlainAmount(result.amount);
    const qint64 assetId = result.assetId;
    const qint64 time = qint64(result.recordTime);
    const QString remark = result.remark.trimmed();
    const bool finish = result.finish;
    // The submission number is taken before it grows: a second, deliberate
    // submission of the same content is a new write, not a replay.
    const qint64 seq = m_submitSeq++;
    // The first element tells the kinds apart: a text for a settlement, true for a refund, false
    // for a reimbursement. A refund and a reimbursement with the same amount, account, time and
    // remark thus still have different payloads.
    Json payload = kind == ChildKind::settlement
        ? Json::array({"settle-advance", originId.toStdString(), amount.toJson(), assetId, finish, time,
                       remark.toStdString(), seq})
        : Json::array({kind == ChildKind::refund, originId.toStdString(), amount.toJson(), assetId, time,
                       remark.toStdString(), seq});
    const QString commandId = m_commandIds.forPayload(payload);
    ledger::LedgerService service(m_db);
    const ledger::ChildRecordDraft draft{amount, assetId, time, remark};
    if (kind == ChildKind::refund)
        return service.addRefund(commandId, originId, draft);
    if (kind == ChildKind::reimbursement)
        return service.addReimbursement(commandId, originId, draft);
    return service.settleAdvance(commandId, originId, draft, finish);
}

} // namespace zm::record_detail
