/*
 * Turns the app-wide providers into what the home screen shows, and writes back just the period
 * offset, the budget offset reset and deletes. Each change of an input runs inputsChanged, which
 * closes an outdated selection, refreshes the drafts banner, follows the snapshot of the shown
 * book and period, and announces the groups of properties. Getters compute their text on demand
 * from the last snapshot and the current inputs, so they need no cached copies. Moving the period
 * sets the shared offset and lets the change come back through the inputs. A delete runs as a
 * single guarded action and reports by signal.
 */
#include "features/home/home_notifier.h"

#include "core/failure.h"
#include "data/ledger/ledger_service.h"
#include "domain/ledger/record_types.h"
#include "features/capture/capture_public.h"
#include "features/budget/budget_public.h"
#include "ui/kit/amount_text.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::home {

// ---- HomeNotifier ---------------------------------------------------------

HomeNotifier::HomeNotifier(QObject* parent) : fw::ScreenViewModel(parent)
{
    // The list and the cards announce every change: a refresh's burst
    // announces them once.
    foldDeferredInputChanges();
}

HomeNotifier::~HomeNotifier() = default;

// The snapshot provider is missing from this list because its key depends on these values;
// followSnapshot follows it once the period is known.
void HomeNotifier::followInputs()
{
    inputs().follow(periodOffsetProvider);
    inputs().follow(currentPeriodProvider);
    inputs().follow(bookAssetsProvider);
    inputs().follow(assetOverviewProvider);
    inputs().follow(assetListDisplayPrefsProvider);
    inputs().follow(capture::autoBillDraftCountProvider);
    inputs().follow(capture::autoBillSettingsProvider);
}

std::optional<ledger::BillingPeriod> HomeNotifier::period() const { return inputs().valueOf(currentPeriodProvider); }

// An offset that is not known yet counts as 0, the current period.
qint64 HomeNotifier::shownOffset() const { return inputs().valueOf(periodOffsetProvider).value_or(0); }

// Stores the offset in the provider and nothing here, so the steps, the reset and the picker share
// one path and the view moves when the provider reports the change. Without a container the call
// does nothing.
void HomeNotifier::setPeriodOffset(qint64 offset)
{
    if (fw::ProviderContainer* c = container())
        c->setState(periodOffsetProvider, offset);
}

void HomeNotifier::inputsChanged()
{
    // A change of book or period closes the side pane.
    const std::optional<qint64> bookId = inputs().currentBookId();
    const qint64 offset = shownOffset();
    // Both ids must be known, so the first book to load closes nothing.
    if (bookId && m_lastBookId && *bookId != *m_lastBookId)
        setSelectedRecordId({});
    // An unknown book leaves the last id in place. Going from book 1 to unknown to book 2 is
    // therefore still seen as a change from 1 to 2.
    if (bookId)
        m_lastBookId = bookId;
    if (m_lastOffset && *m_lastOffset != offset)
        setSelectedRecordId({});
    m_lastOffset = offset;
    // The drafts banner: the pending count while the capture settings allow
    // it (on while they load).
    const int drafts = inputs().valueOf(capture::autoBillDraftCountProvider).value_or(0);
    const std::optional<auto_bill::AutoBillSettings> capture = inputs().valueOf(capture::autoBillSettingsProvider);
    const bool bannerOn = !capture || capture->showHomeDraftBanner();
    // This method runs for every followed input, so the banner is announced only when its count or
    // its switch really moved.
    if (drafts != m_draftCount || bannerOn != m_draftBannerOn) {
        m_draftCount = drafts;
        m_draftBannerOn = bannerOn;
        emit draftsChanged();
    }
    // Comes before the signals, so that getters read by their receivers already see a snapshot
    // that is at hand for the new period.
    followSnapshot();
    emit periodChanged();
    emit listChanged();
    emit cardsChanged();
}

QString HomeNotifier::errorMessage() const { return inputs().errorMessage(); }

// Builds the key from the book, period and settings and shows the member's value if there is one.
// Until then the earlier snapshot stays on screen, so a change of period does not bring back the
// loading state.
void HomeNotifier::followSnapshot()
{
    m_db = inputs().database();
    if (!m_db) {
        if (!inputs().errorMessage().isEmpty()) {
            // Nothing is listed over a database that failed; a retry that
            // reopens it follows the period again.
            m_snapshot.reset();
            m_days.setDays({});
        }
        // Without a database and without an error the app is still opening it, and the list is
        // left as it is.
        return;
    }
    const std::optional<ledger::BillingPeriod> shown = period();
    const std::optional<settings::AppSettings> settings = inputs().settings();
    if (!shown)
        return;
    HomeQuery q;
    // Book 1 stands in while the current book is unknown.
    q.bookId = inputs().currentBookId().value_or(1);
    q.fromMs = shown->startMs();
    q.toMs = shown->endMs();
    // Adjustments are left out until the settings load. If the settings then ask for them, the key
    // differs and another member is followed.
    q.keepAdjustments = settings ? settings->showBalanceChangeRecordOnHome() : false;
    const fw::Provider<fw::Shared<HomeSnapshot>> member = homeSnapshotProvider(HomeListKey{q});
    inputs().followMember(QStringLiteral("homeSnapshot"), member);
    if (const std::optional<fw::Shared<HomeSnapshot>> value = inputs().valueOf(member))
        applySnapshot(*value);
}

void HomeNotifier::applySnapshot(const fw::Shared<HomeSnapshot>& snapshot)
{
    // inputsChanged gets here for changes that have nothing to do with the records. An equal
    // snapshot stops here, so the day model is not filled again.
    if (m_snapshot && *m_snapshot == snapshot)
        return;
    m_snapshot = snapshot;
    // The list points into the snapshot's days, kept alive by a copy of it.
    const auto holder = std::make_shared<const fw::Shared<HomeSnapshot>>(snapshot);
    // The pointer handed over aims at the days but shares ownership of the holder. The days thus
    // live as long as the model keeps the pointer, even after m_snapshot moves on.
    m_days.setSharedDays(std::shared_ptr<const std::vector<HomeDay>>(holder, &(*holder)->days));
    // A record selected from the list that left the period closes the pane.
    if (!m_selected.isEmpty() && !m_paneLinked && !recordOf(m_selected))
        setSelectedRecordId({});
    emit listChanged();
    emit selectionChanged();
    emit snapshotApplied();
}

QString HomeNotifier::bookTitle() const
{
    if (const auto book = inputs().currentBook())
        return book->name;
    return QStringLiteral("Brisaleth");
}

QString HomeNotifier::periodLabel() const
{
    const auto shown = period();
    return shown ? homePeriodLabel(shown->year(), shown->month()) : QString();
}

int HomeNotifier::periodOffset() const { return int(shownOffset()); }

int HomeNotifier::shownYear() const
{
    const auto shown = period();
    return shown ? shown->year() : inputs().localDate().year();
}

int HomeNotifier::shownMonth() const
{
    const auto shown = period();
    return shown ? shown->month() : inputs().localDate().month();
}

// The three totals read as a formatted zero until a snapshot arrives.
QString HomeNotifier::balanceText() const
{
    return ui::formatMinor(m_snapshot ? (*m_snapshot)->summary.balance() : BigInt(0));
}

QString HomeNotifier::expenseText() const
{
    return ui::formatMinor(m_snapshot ? (*m_snapshot)->summary.expenseSumMinor : BigInt(0));
}

QString HomeNotifier::incomeText() const
{
    return ui::formatMinor(m_snapshot ? (*m_snapshot)->summary.incomeSumMinor : BigInt(0));
}

// The card shows while the settings load, and goes if they turn it off.
bool HomeNotifier::showAssetSummary() const
{
    const auto settings = inputs().settings();
    return settings ? settings->showHomeAssetSummaryBanner() : true;
}

// A step to offset -1 hides the card whatever the setting says.
bool HomeNotifier::showBudgetCard() const
{
    const auto settings = inputs().settings();
    return (settings ? settings->showHomeBudgetCard() : true) && periodOffset() == 0;
}

void HomeNotifier::resetBudgetOffset()
{
    if (fw::ProviderContainer* c = container())
        budget::BudgetOffset::reset(*c);
}

bool HomeNotifier::assetMasked() const
{
    const std::optional<account::AmountMask> mask = inputs().amountMask();
    const auto accounts = inputs().valueOf(bookAssetsProvider);
    const auto prefs = inputs().valueOf(assetListDisplayPrefsProvider);
    // The overview is tested here too because the three amount getters dereference it without a
    // check once this returns false.
    if (!mask || !accounts || !prefs || !inputs().valueOf(assetOverviewProvider))
        return true; // not known yet: never show amounts that may be hidden
    return isAssetOverviewMasked(*accounts, *prefs, mask->hideAll);
}

QString HomeNotifier::netAssetText() const
{
    const bool masked = assetMasked();
    return ui::amountText(
        masked ? QString() : ui::formatCurrencyMinor(inputs().valueOf(assetOverviewProvider)->netAsset()), masked);
}

QString HomeNotifier::totalAssetText() const
{
    const bool masked = assetMasked();
    return ui::amountText(
        masked ? QString() : ui::formatCurrencyMinor(inputs().valueOf(assetOverviewProvider)->assetSumMinor), masked);
}

QString HomeNotifier::liabilityText() const
{
    const bool masked = assetMasked();
    return ui::amountText(masked ? QString()
                                 : ui::formatCurrencyMinor(inputs().valueOf(assetOverviewProvider)->liabilitySumMinor),
                          masked);
}

// Choosing the linked record again from the list is not a repeat: the id stays but the link mark
// is dropped, so the record is again bound to the shown period.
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
        // Closing goes through the plain setter, which also clears the link mark; an empty
        // selection is never linked.
        setSelectedRecordId({});
        return;
    }
    if (id == m_selected && m_paneLinked)
        return;
    m_selected = id;
    m_paneLinked = true;
    emit selectionChanged();
}

void HomeNotifier::previousPeriod() { setPeriodOffset(shownOffset() - 1); }

void HomeNotifier::nextPeriod() { setPeriodOffset(shownOffset() + 1); }

void HomeNotifier::resetPeriod() { setPeriodOffset(0); }

// The period follows the book's own start day, or day 1 while no book is known.
fw::PeriodMark HomeNotifier::todayPeriod() const
{
    const auto book = inputs().currentBook();
    return fw::PeriodMark::of(QDateTime::currentMSecsSinceEpoch(), book ? int(book->startDay) : 1);
}

void HomeNotifier::choosePeriod(int year, int month)
{
    const fw::PeriodMark today = todayPeriod();
    setPeriodOffset(periodOffsetFor(year, month, today.year, today.month));
}

// Searches the shown snapshot only. The pointer belongs to that snapshot, so use it at once and do
// not keep it across a suspension.
const db::LedgerRecord* HomeNotifier::recordOf(const QString& id) const
{
    if (!m_snapshot || id.isEmpty())
        return nullptr;
    for (const auto& r : (*m_snapshot)->records) {
        if (r.recordId == id)
            return &r;
    }
    return nullptr;
}

const HomeRow* HomeNotifier::rowOf(const QString& recordId) const
{
    if (!m_snapshot || recordId.isEmpty())
        return nullptr;
    for (const HomeDay& day : (*m_snapshot)->days) {
        for (const HomeRow& row : day.rows) {
            if (row.recordId == recordId)
                return &row;
        }
    }
    return nullptr;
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
    const HomeRow* row = rowOf(recordId);
    // The type comes from the record but the permission from its row, so both must be found before
    // a question is given.
    if (!row || !row->actions.deletable)
        return {};
    return ledger::recordTypeOf(r->type) == ledger::RecordType::transfer
        ? QStringLiteral("转账及其手续费会一并删除，账户余额会恢复。")
        : QStringLiteral("删除后账户余额会恢复。");
}

void HomeNotifier::deleteRecord(const QString& recordId) { deleteImpl(recordId); }

// The id is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> HomeNotifier::deleteImpl(QString recordId)
{
    if (m_action.busy() || !m_db)
        co_return;
    // A failure is told through failed(), not kept as the screen's error.
    std::function<QCoro::Task<>()> remove = [this, recordId]() -> QCoro::Task<> {
        nlohmann::ordered_json payload = nlohmann::ordered_json::array({"home-delete", recordId.toStdString()});
        // The id is drawn from the payload, and m_commandIds is left alone on failure, so a retry
        // for the same record submits under the same id.
        const QString commandId = m_commandIds.forPayload(payload);
        // This copy keeps the database open for the whole delete, even if followSnapshot replaces
        // m_db meanwhile.
        std::shared_ptr<db::AppDatabase> db = m_db;
        try {
            ledger::LedgerService service(db);
            co_await m_action.step(service.deleteRecord(commandId, recordId));
            // A later delete is a new submission, not a replay of this one.
            m_commandIds = fw::CommandIds();
            // Another record may have been selected during the wait, and that selection must stay.
            if (m_selected == recordId)
                setSelectedRecordId({});
            emit deleted(recordId);
        } catch (const fw::OwnerGone&) {
            // The notifier is going away, so this passes on without a signal or any use of its
            // members.
            throw;
        } catch (const Failure& f) {
            emit failed(f.message());
        }
    };
    co_await m_action.run(std::move(remove));
}

} // namespace zm::home
