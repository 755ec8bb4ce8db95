#include "features/record_detail/record_detail_notifier.h"

#include "core/failure.h"
#include "data/catalog/catalog_queries.h"
#include "data/ledger/ledger_service.h"
#include "data/ledger/ledger_queries.h"
#include "domain/ledger/account_codes.h"
#include "domain/catalog/currency_catalog.h"
#include "domain/ledger/rate_table.h"
#include "features/record_detail/detail_amount.h"

namespace zm {

namespace {

QCoro::Task<std::shared_ptr<RecordLinkStateHub>> makeHub(fw::Ref ref)
{
    DatabasePtr database = co_await ref.watch(databaseProvider);
    auto hub = std::make_shared<RecordLinkStateHub>(database);
    co_return hub;
}

} // namespace

const fw::Provider<std::shared_ptr<RecordLinkStateHub>> recordLinkStateHubProvider =
    fw::futureProvider<std::shared_ptr<RecordLinkStateHub>>(QStringLiteral("recordLinkStateHub"), &makeHub);

RecordDetailNotifier::RecordDetailNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

RecordDetailNotifier::~RecordDetailNotifier() = default;

void RecordDetailNotifier::followInputs() { inputs().follow(recordLinkStateHubProvider); }

void RecordDetailNotifier::inputsChanged()
{
    DatabasePtr db = inputs().database();
    if (db != m_db) {
        m_db = std::move(db);
        subscribe();
    }
    onHub();
}

void RecordDetailNotifier::onHub()
{
    if (!m_db)
        return;
    auto hub = inputs().valueOf(recordLinkStateHubProvider).value_or(nullptr);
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
    m_inputs.link = RecordDetailLinkState();
    if (!m_hub || m_recordId.isEmpty())
        return;
    QPointer<RecordDetailNotifier> self = this;
    m_linkHold = m_hub->watch(m_recordId, [self](const RecordDetailLinkState& state) {
        if (!self)
            return;
        self->m_inputs.link = state;
        self->rebuild();
    });
}

void RecordDetailNotifier::setRecordId(const QString& id)
{
    if (id == m_recordId)
        return;
    m_recordId = id;
    m_busy = false;
    m_error.clear();
    emit recordIdChanged();
    emit busyChanged();
    emit errorChanged();
    holdLinkState();
    subscribe();
}

void RecordDetailNotifier::subscribe()
{
    m_recordSub.reset();
    m_categorySub.reset();
    m_tagSub.reset();
    m_inputs = RecordDetailInputs { std::nullopt, m_inputs.assets, {}, {}, m_inputs.link };
    m_hasRecordValue = false;
    m_bookId = -1;
    if (!m_db || m_recordId.isEmpty()) {
        rebuild();
        return;
    }
    QPointer<RecordDetailNotifier> self = this;
    const QString id = m_recordId;
    LedgerQueries queries(m_db);
    m_recordSub = queries.watchRecord(id,
        [self](std::optional<db::LedgerRecord> record) {
            if (!self)
                return;
            const qint64 book = record ? record->accountBookId : -1;
            self->m_inputs.record = std::move(record);
            self->m_hasRecordValue = true;
            if (book != self->m_bookId) {
                self->m_bookId = book;
                self->m_categorySub.reset();
                self->m_inputs.categories.clear();
                if (book != -1) {
                    self->m_categorySub = LedgerQueries(self->m_db).watchCategories(book,
                        [self](LedgerQueries::Categories rows) {
                            if (!self)
                                return;
                            self->m_inputs.categories = std::move(rows);
                            self->rebuild();
                        });
                }
            }
            self->rebuild();
        },
        [self](std::exception_ptr e) {
            if (!self)
                return;
            self->m_hasRecordValue = true;
            self->setError(failureMessageOf(e));
        });
    m_tagSub = CatalogQueries(m_db).watchTagsForRecord(id, [self](CatalogQueries::Tags rows) {
        if (!self)
            return;
        self->m_inputs.tags = std::move(rows);
        self->rebuild();
    });
    if (!m_assetSub) {
        m_assetSub = queries.watchAssets(
            [self](LedgerQueries::Assets rows) {
                if (!self)
                    return;
                self->m_inputs.assets = std::move(rows);
                self->rebuild();
            });
        m_assetBookSub = queries.watchAssetBooks(
            [self](LedgerQueries::AssetBooks rows) {
                if (self)
                    self->m_assetBooks = std::move(rows);
            });
        m_currencySub = queries.watchCurrencies(
            [self](LedgerQueries::Currencies rows) {
                if (self)
                    self->m_currencies = std::move(rows);
            });
    }
    rebuild();
}

void RecordDetailNotifier::rebuild()
{
    m_view = buildRecordDetailView(m_inputs);
    m_viewMap = m_view.toVariant();
    m_viewMap[QStringLiteral("loading")] = !m_hasRecordValue;
    emit viewChanged();
}

void RecordDetailNotifier::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RecordDetailNotifier::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

std::vector<db::Asset> RecordDetailNotifier::eligibleAssets() const
{
    std::vector<db::Asset> out;
    if (!m_inputs.record)
        return out;
    const qint64 book = m_inputs.record->accountBookId;
    for (const auto& a : m_inputs.assets) {
        if (a.status != kAccountActive || a.type == kLoanAccountType)
            continue;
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
    for (const auto& c : m_currencies)
        if (c.code.trimmed().toUpper() == code && !c.symbol.trimmed().isEmpty())
            return c.symbol.trimmed();
    return defaultCurrencySymbol(code);
}

QVariantMap RecordDetailNotifier::linkDialogSetup(bool isRefund) const
{
    QVariantList accounts;
    const QString origin = m_view.originCurrency;
    for (const auto& a : eligibleAssets())
        if (normalizeCurrency(a.currency).value_or(QStringLiteral("CNY")) == origin)
            accounts << QVariantMap { { QStringLiteral("value"), a.id }, { QStringLiteral("label"), a.name } };
    return {
        { QStringLiteral("title"), isRefund ? QStringLiteral("添加退款") : QStringLiteral("登记报销款") },
        { QStringLiteral("accounts"), accounts },
        { QStringLiteral("preselectedId"), isRefund ? m_view.linkPreselectedAssetId : qint64(-1) },
        { QStringLiteral("symbol"), symbolFor(origin) },
    };
}

QVariantMap RecordDetailNotifier::settleDialogSetup() const
{
    QVariantMap setup = linkDialogSetup(true);
    setup[QStringLiteral("advanceIncome")] = m_view.advanceIncome;
    setup[QStringLiteral("preselectedId")] = m_inputs.record ? m_inputs.record->assetId : qint64(-1);
    setup[QStringLiteral("initialAmount")] = m_inputs.record ? minorDecimalText(m_inputs.record->moneyMinor) : QString();
    return setup;
}

void RecordDetailNotifier::deleteRecord() { deleteRecordAsync(); }
void RecordDetailNotifier::submitLink(bool isRefund, const QVariantMap& result) { submitLinkAsync(isRefund, result); }
void RecordDetailNotifier::submitSettlement(const QVariantMap& result) { submitSettlementAsync(result); }
void RecordDetailNotifier::finishSettlementFollowUp() { setBusy(false); }

QCoro::Task<> RecordDetailNotifier::deleteRecordAsync()
{
    if (m_busy || !m_db || m_recordId.isEmpty())
        co_return;
    QPointer<RecordDetailNotifier> self = this;
    setBusy(true);
    setError(QString());
    const QString recordId = m_recordId;
    Json payload = Json::array({ "delete", recordId.toStdString() });
    const QString commandId = m_commandIds.forPayload(payload);
    LedgerService service(m_db);
    try {
        co_await service.deleteRecord(commandId, recordId);
        if (!self)
            co_return;
        emit deleted();
    } catch (...) {
        if (!self)
            co_return;
        setError(failureMessageOf(std::current_exception()));
    }
    setBusy(false);
}

QCoro::Task<> RecordDetailNotifier::submitLinkAsync(bool isRefund, QVariantMap result)
{
    co_await submitChildAsync(isRefund ? ChildKind::refund : ChildKind::reimbursement, std::move(result));
}

QCoro::Task<> RecordDetailNotifier::submitSettlementAsync(QVariantMap result)
{
    co_await submitChildAsync(ChildKind::settlement, std::move(result));
}

QCoro::Task<> RecordDetailNotifier::submitChildAsync(ChildKind kind, QVariantMap result)
{
    if (m_busy || !m_db || m_recordId.isEmpty())
        co_return;
    QPointer<RecordDetailNotifier> self = this;
    setBusy(true);
    setError(QString());
    const QString originId = m_recordId;
    try {
        const Money amount = parseDetailDialogAmount(result.value(QStringLiteral("amount")).toString());
        const qint64 assetId = result.value(QStringLiteral("assetId"), -1).toLongLong();
        const qint64 time = result.value(QStringLiteral("recordTime")).toLongLong();
        const QString remark = result.value(QStringLiteral("remark")).toString().trimmed();
        const bool finish = result.value(QStringLiteral("finish"), true).toBool();
        // The submission number is taken before it grows: a second, deliberate
        // submission of the same content is a new write, not a replay.
        const qint64 seq = m_submitSeq++;
        Json payload = kind == ChildKind::settlement
            ? Json::array({ "settle-advance", originId.toStdString(), amount.toJson(), assetId, finish, time,
                  remark.toStdString(), seq })
            : Json::array({ kind == ChildKind::refund, originId.toStdString(), amount.toJson(), assetId, time,
                  remark.toStdString(), seq });
        const QString commandId = m_commandIds.forPayload(payload);
        LedgerService service(m_db);
        QString childId;
        if (kind == ChildKind::refund)
            childId = co_await service.addRefund(commandId, amount, assetId, originId, time, remark);
        else if (kind == ChildKind::reimbursement)
            childId = co_await service.addReimbursement(commandId, amount, assetId, originId, time, remark);
        else
            childId = co_await service.settleAdvance(commandId, amount, assetId, finish, originId, time, remark);
        if (!self)
            co_return;
        if (kind == ChildKind::settlement) {
            // Busy stays set until the screen has shown the new record and
            // calls finishSettlementFollowUp (the pane does so at once).
            emit settled(childId);
            co_return;
        }
        emit linkAdded(childId);
    } catch (...) {
        if (!self)
            co_return;
        setError(failureMessageOf(std::current_exception()));
    }
    setBusy(false);
}

} // namespace zm
