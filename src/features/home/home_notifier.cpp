#include "features/home/home_notifier.h"

#include "core/failure.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/record_types.h"
#include "ui/kit/display_format.h"
#include "features/framework/app_scope.h"
#include "features/framework/app_inputs.h"

#include <QDateTime>

namespace zm {

// ---- HomeDayModel ---------------------------------------------------------

int HomeDayModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant HomeDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item& it = m_items.at(index.row());
    switch (role) {
    case DayRole: return QDateTime(it.day, QTime(0, 0));
    case DayKeyRole: return it.day.toString(Qt::ISODate);
    case ExpenseRole: return it.expense;
    case IncomeRole: return it.income;
    case RowsRole: return it.rows;
    default: return {};
    }
}

QHash<int, QByteArray> HomeDayModel::roleNames() const
{
    return {{DayRole, "day"}, {DayKeyRole, "dayKey"}, {ExpenseRole, "expenseMinor"}, {IncomeRole, "incomeMinor"},
            {RowsRole, "rows"}};
}

QVariantMap HomeDayModel::rowMap(const HomeRow& row)
{
    return {{QStringLiteral("recordId"), row.recordId},
            {QStringLiteral("type"), row.type},
            {QStringLiteral("subType"), row.subType},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("amountText"), row.amountText},
            {QStringLiteral("income"), recordTypeOf(row.type) == RecordType::income},
            {QStringLiteral("categoryText"), row.category.text},
            {QStringLiteral("icon"), row.category.icon},
            {QStringLiteral("parentIcon"), row.category.parentIcon},
            {QStringLiteral("color"), row.category.color},
            {QStringLiteral("refund"), row.refund},
            {QStringLiteral("tags"), row.tags},
            {QStringLiteral("editable"), row.actions.editable},
            {QStringLiteral("duplicable"), row.actions.duplicable},
            {QStringLiteral("deletable"), row.actions.deletable},
            {QStringLiteral("damaged"), row.actions.damaged}};
}

HomeDayModel::Item HomeDayModel::itemOf(const HomeDay& day)
{
    Item it;
    it.day = day.day;
    it.expense = QString::fromStdString(day.expenseMinor.str());
    it.income = QString::fromStdString(day.incomeMinor.str());
    for (const HomeRow& row : day.rows)
        it.rows.append(rowMap(row));
    return it;
}

void HomeDayModel::setDays(const std::vector<HomeDay>& days)
{
    // Both lists run from the newest day to the oldest: merge them.
    int i = 0;
    for (const HomeDay& day : days) {
        while (i < m_items.size() && m_items.at(i).day > day.day) {
            beginRemoveRows({}, i, i);
            m_items.removeAt(i);
            endRemoveRows();
        }
        Item item = itemOf(day);
        if (i < m_items.size() && m_items.at(i).day == day.day) {
            Item& old = m_items[i];
            if (old.rows != item.rows || old.expense != item.expense || old.income != item.income) {
                old = std::move(item);
                emit dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_items.insert(i, std::move(item));
            endInsertRows();
        }
        ++i;
    }
    if (i < m_items.size()) {
        beginRemoveRows({}, i, int(m_items.size()) - 1);
        m_items.erase(m_items.begin() + i, m_items.end());
        endRemoveRows();
    }
}

// ---- HomeNotifier ---------------------------------------------------------

HomeNotifier::HomeNotifier(QObject* parent) : QObject(parent) {}

HomeNotifier::~HomeNotifier() = default;

void HomeNotifier::componentComplete()
{
    if (fw::AppScope* scope = fw::AppScope::of(this))
        attach(scope->container());
}

void HomeNotifier::attach(fw::ProviderContainer* container)
{
    delete m_inputs;
    m_inputs = new AppInputs(container, true, this);
    connect(m_inputs, &AppInputs::changed, this, &HomeNotifier::inputsChanged);
    inputsChanged();
}

void HomeNotifier::inputsChanged()
{
    // A change of book or period closes the side pane.
    const std::optional<qint64> bookId = m_inputs->currentBookId();
    const qint64 offset = m_inputs->periodOffset();
    if (bookId && m_lastBookId && *bookId != *m_lastBookId)
        setSelectedRecordId({});
    if (bookId)
        m_lastBookId = bookId;
    if (m_lastOffset && *m_lastOffset != offset)
        setSelectedRecordId({});
    m_lastOffset = offset;
    restartWatch();
    emit changed();
}

QString HomeNotifier::errorMessage() const
{
    if (m_inputs) {
        const QString inputs = m_inputs->errorMessage();
        if (!inputs.isEmpty())
            return inputs;
    }
    return m_error;
}

void HomeNotifier::restartWatch()
{
    if (!m_inputs->errorMessage().isEmpty()) {
        // Nothing is listed over values that failed; a retry that reopens
        // the database starts the query again.
        m_watch.reset();
        m_db.reset();
        m_query.reset();
        m_snapshot.reset();
        m_days.setDays({});
        return;
    }
    std::shared_ptr<db::AppDatabase> db = m_inputs->database();
    const std::optional<BillingPeriod> period = m_inputs->period();
    const std::optional<AppSettings> settings = m_inputs->settings();
    if (!db || !period) {
        return;
    }
    HomeQuery q;
    q.bookId = m_inputs->currentBookId().value_or(1);
    q.startMs = period->startMs();
    q.endMs = period->endMs();
    q.showBalanceChanges = settings ? settings->showBalanceChangeRecordOnHome() : false;
    if (db == m_db && m_query && *m_query == q && m_watch)
        return;
    m_db = db;
    m_query = q;
    QPointer<HomeNotifier> self = this;
    m_watch = db->watch([q](db::Connection& c) { return readHomeSnapshot(c, q); },
                        [self](HomeSnapshot s) {
                            if (self)
                                self->applySnapshot(std::move(s));
                        },
                        [self](std::exception_ptr e) {
                            if (!self)
                                return;
                            try {
                                std::rethrow_exception(e);
                            } catch (const Failure& f) {
                                self->m_error = f.message();
                            } catch (...) {
                                self->m_error = kGenericErrorMessage;
                            }
                            emit self->changed();
                        },
                        homeSnapshotTables());
}

void HomeNotifier::applySnapshot(HomeSnapshot snapshot)
{
    if (!m_query || !(snapshot.query == *m_query))
        return; // an answer for an earlier book or period
    m_error.clear();
    m_snapshot = std::move(snapshot);
    m_days.setDays(m_snapshot->days);
    // A record selected from the list that left the period closes the pane.
    if (!m_selected.isEmpty() && !m_paneLinked && !recordOf(m_selected))
        setSelectedRecordId({});
    emit changed();
    emit selectionChanged();
    emit snapshotApplied();
}

QString HomeNotifier::bookTitle() const
{
    if (m_inputs) {
        if (const auto book = m_inputs->currentBook())
            return book->name;
    }
    return QStringLiteral("Brisaleth");
}

QString HomeNotifier::periodLabel() const
{
    const auto period = m_inputs ? m_inputs->period() : std::nullopt;
    return period ? homePeriodLabel(period->year(), period->month()) : QString();
}

int HomeNotifier::periodOffset() const { return m_inputs ? int(m_inputs->periodOffset()) : 0; }

int HomeNotifier::shownYear() const
{
    const auto period = m_inputs ? m_inputs->period() : std::nullopt;
    return period ? period->year() : QDate::currentDate().year();
}

int HomeNotifier::shownMonth() const
{
    const auto period = m_inputs ? m_inputs->period() : std::nullopt;
    return period ? period->month() : QDate::currentDate().month();
}

QString HomeNotifier::balanceText() const
{
    return ui::formatMinor(m_snapshot ? m_snapshot->summary.balance() : BigInt(0));
}

QString HomeNotifier::expenseText() const
{
    return ui::formatMinor(m_snapshot ? m_snapshot->summary.expenseSumMinor : BigInt(0));
}

QString HomeNotifier::incomeText() const
{
    return ui::formatMinor(m_snapshot ? m_snapshot->summary.incomeSumMinor : BigInt(0));
}

bool HomeNotifier::showAssetSummary() const
{
    const auto settings = m_inputs ? m_inputs->settings() : std::nullopt;
    return settings ? settings->showHomeAssetSummaryBanner() : true;
}

bool HomeNotifier::assetMasked() const
{
    const auto settings = m_inputs ? m_inputs->settings() : std::nullopt;
    if (!settings || !m_snapshot)
        return true; // not known yet: never show amounts that may be hidden
    const AssetListDisplayPrefs& prefs = m_snapshot->displayPrefs;
    return shouldMaskAssetOverviewSummary(m_snapshot->bookAccounts, prefs.hiddenAmountAssetIdSet(),
                                          settings->hideAssetMoney(), prefs.hideOverviewHeader());
}

QString HomeNotifier::netAssetText() const
{
    return assetMasked() ? QStringLiteral("***")
                         : ui::formatCurrencyMinor(m_snapshot ? m_snapshot->overview.netAsset() : BigInt(0));
}

QString HomeNotifier::totalAssetText() const
{
    return assetMasked() ? QStringLiteral("***")
                         : ui::formatCurrencyMinor(m_snapshot ? m_snapshot->overview.assetSumMinor : BigInt(0));
}

QString HomeNotifier::liabilityText() const
{
    return assetMasked() ? QStringLiteral("***")
                         : ui::formatCurrencyMinor(m_snapshot ? m_snapshot->overview.liabilitySumMinor : BigInt(0));
}

void HomeNotifier::setSelectedRecordId(const QString& id)
{
    if (id == m_selected && !m_paneLinked)
        return;
    m_selected = id;
    m_paneLinked = false;
    emit selectionChanged();
}

void HomeNotifier::selectLinkedRecord(const QString& id)
{
    if (id.isEmpty()) {
        setSelectedRecordId({});
        return;
    }
    if (id == m_selected && m_paneLinked)
        return;
    m_selected = id;
    m_paneLinked = true;
    emit selectionChanged();
}

QVariantMap HomeNotifier::selectedRow() const { return rowOf(m_selected); }

void HomeNotifier::previousPeriod()
{
    if (m_inputs)
        m_inputs->setPeriodOffset(m_inputs->periodOffset() - 1);
}

void HomeNotifier::nextPeriod()
{
    if (m_inputs)
        m_inputs->setPeriodOffset(m_inputs->periodOffset() + 1);
}

void HomeNotifier::resetPeriod()
{
    if (m_inputs)
        m_inputs->setPeriodOffset(0);
}

QVariantMap HomeNotifier::todayPeriod() const
{
    const auto book = m_inputs ? m_inputs->currentBook() : std::nullopt;
    const int startDay = book ? int(book->startDay) : 1;
    const BillingPeriod today = BillingPeriod::containing(QDateTime::currentMSecsSinceEpoch(), startDay);
    return {{QStringLiteral("year"), today.year()}, {QStringLiteral("month"), today.month()}};
}

void HomeNotifier::choosePeriod(int year, int month)
{
    const QVariantMap today = todayPeriod();
    if (m_inputs)
        m_inputs->setPeriodOffset(
            periodOffsetFor(year, month, today.value(QStringLiteral("year")).toInt(),
                            today.value(QStringLiteral("month")).toInt()));
}

const db::LedgerRecord* HomeNotifier::recordOf(const QString& id) const
{
    if (!m_snapshot || id.isEmpty())
        return nullptr;
    for (const auto& r : m_snapshot->records) {
        if (r.recordId == id)
            return &r;
    }
    return nullptr;
}

QVariantMap HomeNotifier::rowOf(const QString& recordId) const
{
    if (!m_snapshot || recordId.isEmpty())
        return {};
    for (const HomeDay& day : m_snapshot->days) {
        for (const HomeRow& row : day.rows) {
            if (row.recordId == recordId)
                return HomeDayModel::rowMap(row);
        }
    }
    return {};
}

QString HomeNotifier::duplicateRoute(const QString& recordId) const
{
    const db::LedgerRecord* r = recordOf(recordId);
    return r ? buildDuplicateRecordRoute(*r) : QString();
}

QString HomeNotifier::deleteQuestion(const QString& recordId) const
{
    const db::LedgerRecord* r = recordOf(recordId);
    if (!r)
        return {};
    const QVariantMap row = rowOf(recordId);
    if (!row.value(QStringLiteral("deletable")).toBool())
        return {};
    return recordTypeOf(r->type) == RecordType::transfer ? QStringLiteral("转账及其手续费会一并删除，账户余额会恢复。")
                                           : QStringLiteral("删除后账户余额会恢复。");
}

void HomeNotifier::deleteRecord(const QString& recordId) { deleteImpl(recordId); }

QCoro::Task<> HomeNotifier::deleteImpl(QString recordId)
{
    if (m_busy || !m_db)
        co_return;
    QPointer<HomeNotifier> self = this;
    m_busy = true;
    emit changed();
    nlohmann::ordered_json payload = nlohmann::ordered_json::array({"home-delete", recordId.toStdString()});
    const QString commandId = m_commandIds.forPayload(payload);
    std::shared_ptr<db::AppDatabase> db = m_db;
    try {
        LedgerService service(db);
        co_await service.deleteRecord(commandId, recordId);
        if (!self)
            co_return;
        // A later delete is a new submission, not a replay of this one.
        m_commandIds = ui::CommandIds();
        if (m_selected == recordId)
            setSelectedRecordId({});
        emit deleted(recordId);
    } catch (const Failure& f) {
        if (!self)
            co_return;
        emit failed(f.message());
    } catch (...) {
        if (!self)
            co_return;
        emit failed(kGenericErrorMessage);
    }
    m_busy = false;
    emit changed();
}

} // namespace zm
