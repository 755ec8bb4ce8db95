/*
 * Turns import batches and their records into list rows for two screens, and runs the hide,
 * restore and undo commands on them. Data comes in through followed providers: when one changes,
 * inputsChanged copies the values that have arrived into members and models and then signals the
 * screen. Commands go out through an AsyncAction to the CsvExcelService. They do not edit the rows
 * themselves; the lists change only when the providers deliver new values. Both view models need a
 * container before a command can run, and both refuse a command while their action is busy.
 */
#include "features/import/import_batches_notifier.h"

#include "core/failure.h"
#include "domain/import/import_screen_rules.h"
#include "features/framework/command_ids.h"
#include "features/framework/provider_container.h"
#include "features/import/import_providers.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

namespace zm::imports {

namespace {

QString timeText(qint64 ms) { return ui::formatDateTime(QDateTime::fromMSecsSinceEpoch(ms)); }

// The values are positional: their order must match the role names given to m_visible and m_hidden
// in the constructor. The batch id, as text, is the row's key.
QList<ImportRowsModel::Row> batchRows(const ImportBatchQueries::Summaries& list)
{
    QList<ImportRowsModel::Row> rows;
    for (const ImportBatchSummary& s : list) {
        const db::ImportPlatform& b = s.batch;
        rows.append(ImportRowsModel::Row{QString::number(b.id),
                                         {QVariant::fromValue(int(b.id)), batchLabel(b.platform, b.fileName),
                                          timeText(b.importTime),
                                          batchSummaryLine(b.importRecordCount, s.liveBillCount, b.importCategoryCount),
                                          b.hidden, QVariant::fromValue(int(s.liveBillCount))}});
    }
    return rows;
}

ImportRowsModel::Row recordRow(const BatchRecordItem& item)
{
    const db::LedgerRecord& r = item.ledgerRecord;
    BatchRecordRow row;
    row.type = int(r.type);
    row.subType = r.subType;
    row.moneyMinor = r.moneyMinor;
    // An instalment text of only spaces counts as none.
    row.inInstalment = r.installment && !r.installment->trimmed().isEmpty();
    row.categoryName = item.catName;
    row.accountName = item.accountName;
    row.fromAccountName = item.fromAccountName;
    row.toAccountName = item.toAccountName;
    // The account summary reads row, so the fields above must be filled first. A remark goes on a
    // second line, and an empty one adds no line break.
    QString subtitle = item.bookName.value_or(QStringLiteral("默认账本")) + QStringLiteral(" · ")
        + batchAccountSummary(row) + QStringLiteral(" · ") + timeText(r.recordTime);
    if (!r.remark.isEmpty())
        subtitle += QLatin1Char('\n') + r.remark;
    return ImportRowsModel::Row{r.recordId, {r.recordId, batchRecordTitle(row), subtitle, batchRecordAmountText(row)}};
}

} // namespace

ImportBatchesNotifier::ImportBatchesNotifier(QObject* parent)
    : fw::ScreenViewModel(parent),
      m_visible(new ImportRowsModel({"batchId", "label", "timeText", "summary", "hidden", "liveBillCount"}, this)),
      m_hidden(new ImportRowsModel({"batchId", "label", "timeText", "summary", "hidden", "liveBillCount"}, this)),
      m_action([this] { emit busyChanged(); })
{
    coalesceInputChanges();
}

// Pending coroutines hold this, so the action is told that its owner is going; runOnBatch checks
// the same liveness before it touches members again.
ImportBatchesNotifier::~ImportBatchesNotifier() { m_action.ownerGone(); }

void ImportBatchesNotifier::followInputs()
{
    inputs().follow(importBatchesProvider(false));
    inputs().follow(importBatchesProvider(true));
}

void ImportBatchesNotifier::inputsChanged()
{
    const std::optional<ImportBatchQueries::Summaries> visible = inputs().valueOf(importBatchesProvider(false));
    const std::optional<ImportBatchQueries::Summaries> hidden = inputs().valueOf(importBatchesProvider(true));
    // A list without a value keeps its former rows, so the screen does not go blank while a
    // provider has nothing to give.
    if (visible) {
        m_visibleRows = *visible;
        m_visible->setRows(batchRows(m_visibleRows));
    }
    if (hidden) {
        m_hiddenRows = *hidden;
        m_hidden->setRows(batchRows(m_hiddenRows));
    }
    m_error = inputs().errorMessage();
    // Only the list on show decides loading: with the visible batches there and the hidden ones
    // still missing, loading is false until showHidden is turned on. An error ends loading too.
    m_loading = (m_showHidden ? !hidden : !visible) && m_error.isEmpty();
    emit listsChanged();
}

void ImportBatchesNotifier::setShowHidden(bool on)
{
    if (on == m_showHidden)
        return;
    m_showHidden = on;
    // Both lists are followed already, so nothing is fetched here; this works out loading for the
    // other list and emits the signal.
    inputsChanged();
}

// Searches the visible rows first, then the hidden ones, and returns a copy, which stays valid
// when the lists are replaced. An id in neither list gives nullopt, which makes the commands do
// nothing and the prompt empty.
std::optional<ImportBatchSummary> ImportBatchesNotifier::summaryOf(qint64 batchId) const
{
    for (const ImportBatchQueries::Summaries* list : {&m_visibleRows, &m_hiddenRows}) {
        for (const ImportBatchSummary& s : *list) {
            if (s.batch.id == batchId)
                return s;
        }
    }
    return std::nullopt;
}

QString ImportBatchesNotifier::undoPrompt(int batchId) const
{
    const std::optional<ImportBatchSummary> s = summaryOf(batchId);
    return s ? undoBatchConfirmText(s->batch.platform, s->liveBillCount) : QString();
}

// Runs one command and shows the text it returns, or the failure's text if it throws. Callers
// check busy first and drop the returned task; a QCoro task starts at once, so the busy id is set
// before they return.
QCoro::Task<> ImportBatchesNotifier::runOnBatch(qint64 batchId, std::function<QCoro::Task<QString>()> body)
{
    m_busyBatch = batchId;
    std::function<QCoro::Task<>()> run = [this, body]() -> QCoro::Task<> {
        QCoro::Task<QString> work = body();
        const QString text = co_await m_action.step(std::move(work));
        emit message(text);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    // Taken before the wait, because this may be destroyed during it and no member could then be
    // read to find out.
    const fw::Liveness alive = m_action.liveness();
    co_await m_action.run(std::move(run), std::move(failed));
    if (!alive)
        co_return;
    m_busyBatch = 0;
    // The id is cleared only after the run has ended, so busyBatchId needs its own change signal
    // here.
    emit busyChanged();
}

void ImportBatchesNotifier::toggleHidden(int batchId)
{
    fw::ProviderContainer* c = container();
    const std::optional<ImportBatchSummary> s = summaryOf(batchId);
    if (m_action.busy() || !c || !s)
        return;
    // The direction is fixed at the click from the listed flag: a batch with hidden false gives
    // hide true and the text "已移入隐藏记录". A list update during the wait cannot turn it round.
    const bool hide = !s->batch.hidden;
    const QString commandId = fw::freshUuid();
    runOnBatch(batchId, [this, c, batchId, hide, commandId]() -> QCoro::Task<QString> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<> task = service->setBatchHidden(batchId, commandId, hide);
        co_await m_action.step(std::move(task));
        co_return hide ? QStringLiteral("已移入隐藏记录") : QStringLiteral("已恢复到导入记录");
    });
}

void ImportBatchesNotifier::undo(int batchId)
{
    fw::ProviderContainer* c = container();
    if (m_action.busy() || !c || !summaryOf(batchId))
        return;
    const QString commandId = fw::freshUuid();
    runOnBatch(batchId, [this, c, batchId, commandId]() -> QCoro::Task<QString> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<> task = service->undoBatch(batchId, commandId);
        co_await m_action.step(std::move(task));
        co_return QStringLiteral("已撤销导入批次并回退账户余额");
    });
}

ImportBatchDetailNotifier::ImportBatchDetailNotifier(QObject* parent)
    : fw::ScreenViewModel(parent),
      m_records(new ImportRowsModel({"recordId", "title", "subtitle", "amountText"}, this)),
      m_action([this] { emit busyChanged(); })
{
    coalesceInputChanges();
}

ImportBatchDetailNotifier::~ImportBatchDetailNotifier() { m_action.ownerGone(); }

void ImportBatchDetailNotifier::setBatchId(int id)
{
    if (id == m_batchId)
        return;
    m_batchId = id;
    // Without a container nothing can be followed yet; followInputs then starts with the id stored
    // here.
    if (container())
        followBatch();
    emit batchChanged();
}

void ImportBatchDetailNotifier::followInputs() { followBatch(); }

void ImportBatchDetailNotifier::followBatch()
{
    if (m_batchId <= 0)
        return;
    // The names stay the same while the providers depend on the id, so a new batch is followed
    // under the names of the former one.
    inputs().followMember(QStringLiteral("batch"), importBatchProvider(m_batchId));
    inputs().followMember(QStringLiteral("batchRecords"), importBatchRecordsProvider(m_batchId));
}

void ImportBatchDetailNotifier::inputsChanged()
{
    if (m_batchId <= 0)
        return;
    // Two levels: the outer optional is empty while no value has arrived, the inner one when the
    // batch does not exist. The second case clears m_batch, so batchExists turns false and undo
    // does nothing.
    const std::optional<std::optional<db::ImportPlatform>> batch = inputs().valueOf(importBatchProvider(m_batchId));
    const std::optional<ImportBatchQueries::Items> items = inputs().valueOf(importBatchRecordsProvider(m_batchId));
    if (batch)
        m_batch = *batch;
    if (items) {
        QList<ImportRowsModel::Row> rows;
        int live = 0;
        for (const BatchRecordItem& item : *items) {
            rows.append(recordRow(item));
            // Fee records are listed but not counted: five records with two fees give five rows
            // and a count of three in the undo prompt.
            if (ledger::recordTypeOf(item.ledgerRecord.type) != ledger::RecordType::fee)
                ++live;
        }
        m_records->setRows(std::move(rows));
        m_liveBills = live;
    }
    m_error = inputs().errorMessage();
    m_loading = !items && m_error.isEmpty();
    emit batchChanged();
}

QString ImportBatchDetailNotifier::title() const
{
    return m_batch ? m_batch->platform + QStringLiteral(" 明细") : QStringLiteral("批次账单明细");
}

QString ImportBatchDetailNotifier::undoPrompt() const
{
    return m_batch ? undoBatchConfirmText(m_batch->platform, m_liveBills) : QString();
}

void ImportBatchDetailNotifier::undo()
{
    fw::ProviderContainer* c = container();
    if (m_action.busy() || !c || !m_batch)
        return;
    // Copied so that a setBatchId call during the wait cannot direct the undo to another batch.
    const qint64 batchId = m_batchId;
    const QString commandId = fw::freshUuid();
    std::function<QCoro::Task<>()> body = [this, c, batchId, commandId]() -> QCoro::Task<> {
        std::shared_ptr<CsvExcelService> service = co_await m_action.step(c->read(csvExcelServiceProvider));
        QCoro::Task<> task = service->undoBatch(batchId, commandId);
        co_await m_action.step(std::move(task));
        emit message(QStringLiteral("已撤销导入批次并回退账户余额"));
        // Reached only on success, since a failed step throws past both signals to the handler
        // below. It comes last because the page closes on it.
        emit undone();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    m_action.run(std::move(body), std::move(failed));
}

} // namespace zm::imports
