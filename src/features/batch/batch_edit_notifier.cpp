#include "features/batch/batch_edit_notifier.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"
#include "data/batch/batch_record_service.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>

namespace zm::batch {

namespace {

std::optional<qint64> optionalId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QVariant variantOf(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant variantOf(const std::optional<bool>& v) { return v ? QVariant(*v) : QVariant(); }

std::optional<bool> optionalBool(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toBool();
}

ui::OptionValue option(const QVariant& value, const QString& label, const QString& key = {})
{
    return ui::OptionValue{value, label, {}, key};
}

QStringList sortedList(const QSet<QString>& set)
{
    QStringList out(set.begin(), set.end());
    out.sort();
    return out;
}

} // namespace

// ---- BatchEditSheetNotifier ---------------------------------------------------------

BatchEditSheetNotifier::BatchEditSheetNotifier(BatchSheetInputs inputs, std::vector<db::Tag> tags, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_tags(std::move(tags)), m_targetDate(QDateTime::currentDateTime())
{
    update();
}

void BatchEditSheetNotifier::update()
{
    m_choices.targetDate = m_targetDate.date();
    m_derived = deriveBatchSheet(m_inputs, m_choices);
    emit changed();
}

QString BatchEditSheetNotifier::categorySubtitle() const
{
    return m_derived.direction ? QString() : QStringLiteral("所选账单包含转账/借贷或收支方向不一致，不可统一改分类");
}

QList<ui::OptionValue> BatchEditSheetNotifier::categoryOptions() const
{
    std::vector<db::RecordCategory> bookCategories;
    for (const auto& c : m_inputs.categories) {
        if (m_derived.destinationBook && c.accountBookId == *m_derived.destinationBook)
            bookCategories.push_back(c);
    }
    QList<ui::OptionValue> out;
    for (const auto& c : m_derived.candidateCategories)
        out.append(option(c.id, batchCategoryOptionLabel(c, bookCategories)));
    return out;
}

QVariant BatchEditSheetNotifier::category() const { return variantOf(m_derived.effectiveCategory); }

QList<ui::OptionValue> BatchEditSheetNotifier::accountOptions() const
{
    QList<ui::OptionValue> out{option(qint64(ledger::kNoAccount), QStringLiteral("无账户"))};
    for (const auto& a : m_derived.candidateAccounts)
        out.append(option(a.id, a.name));
    return out;
}

QList<ui::OptionValue> BatchEditSheetNotifier::bookOptions() const
{
    QList<ui::OptionValue> out;
    for (const auto& b : m_derived.otherBooks)
        out.append(option(b.id, b.name));
    return out;
}

QVariant BatchEditSheetNotifier::book() const { return variantOf(m_derived.effectiveBook); }

QString BatchEditSheetNotifier::targetDateText() const { return ui::formatDate(m_targetDate); }

QList<ui::OptionValue> BatchEditSheetNotifier::tagOptions(const QString& keyPrefix) const
{
    QList<ui::OptionValue> out;
    for (const auto& t : m_tags) {
        if (t.parent == 1)
            continue; // group tags are never offered
        out.append(option(t.tagId, QStringLiteral("#") + t.name, keyPrefix + t.tagId));
    }
    return out;
}

QStringList BatchEditSheetNotifier::addTags() const { return sortedList(m_choices.addTags); }
QStringList BatchEditSheetNotifier::removeTags() const { return sortedList(m_choices.removeTags); }
QVariant BatchEditSheetNotifier::excludeBudget() const { return variantOf(m_choices.excludeBudget); }
QVariant BatchEditSheetNotifier::excludeExIn() const { return variantOf(m_choices.excludeExIn); }

void BatchEditSheetNotifier::setExcludeBudget(const QVariant& v)
{
    m_choices.excludeBudget = optionalBool(v);
    update();
}

void BatchEditSheetNotifier::setExcludeExIn(const QVariant& v)
{
    m_choices.excludeExIn = optionalBool(v);
    update();
}

void BatchEditSheetNotifier::setCategoryOn(bool on)
{
    m_choices.changeCategory = on;
    if (!m_choices.targetCategory && !m_derived.candidateCategories.empty())
        m_choices.targetCategory = m_derived.candidateCategories.front().id;
    update();
}

void BatchEditSheetNotifier::chooseCategory(const QVariant& id)
{
    m_choices.targetCategory = optionalId(id);
    update();
}

void BatchEditSheetNotifier::setAccountOn(bool on)
{
    m_choices.changeAccount = on;
    update();
}

void BatchEditSheetNotifier::chooseAccount(const QVariant& id)
{
    m_choices.targetAccount = optionalId(id).value_or(ledger::kNoAccount);
    update();
}

void BatchEditSheetNotifier::setBookOn(bool on)
{
    m_choices.moveBook = on;
    if (!m_choices.targetBook && !m_derived.otherBooks.empty())
        m_choices.targetBook = m_derived.otherBooks.front().id;
    m_choices.targetCategory.reset();
    update();
}

void BatchEditSheetNotifier::chooseBook(const QVariant& id)
{
    m_choices.targetBook = optionalId(id);
    m_choices.targetCategory.reset();
    update();
}

void BatchEditSheetNotifier::setDateOn(bool on)
{
    m_choices.changeDate = on;
    update();
}

void BatchEditSheetNotifier::chooseDate(const QVariant& dateTime)
{
    const QDateTime picked = dateTime.toDateTime().toLocalTime();
    if (!picked.isValid())
        return;
    m_targetDate = picked.date().startOfDay(Qt::LocalTime);
    update();
}

void BatchEditSheetNotifier::chooseAddTags(const QStringList& ids)
{
    m_choices.addTags = QSet<QString>(ids.begin(), ids.end());
    m_choices.removeTags.subtract(m_choices.addTags);
    update();
}

void BatchEditSheetNotifier::chooseRemoveTags(const QStringList& ids)
{
    m_choices.removeTags = QSet<QString>(ids.begin(), ids.end());
    m_choices.addTags.subtract(m_choices.removeTags);
    update();
}

// ---- BatchEditNotifier ----------------------------------------------------

BatchEditNotifier::BatchEditNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_rows(new BatchRowsModel(this)) {}
BatchEditNotifier::~BatchEditNotifier() = default;

QVariant BatchEditNotifier::initialBookId() const { return variantOf(m_pageBookId); }

void BatchEditNotifier::setInitialBookId(const QVariant& v)
{
    if (m_pageBookTaken)
        return;
    m_pageBookTaken = true;
    m_pageBookId = optionalId(v);
    restartWatch();
    emit changed();
}

void BatchEditNotifier::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuildRows();
    emit changed();
}

void BatchEditNotifier::restartWatch()
{
    std::shared_ptr<db::AppDatabase> db = inputs().database();
    if (!db)
        return;
    BatchQuery q;
    q.pageBookId = m_pageBookId;
    q.currentBookId = inputs().currentBookId();
    if (db == m_db && m_query && *m_query == q && m_watch)
        return;
    m_db = db;
    m_query = q;
    m_watch = ledger::LedgerQueries(db).watchBookRecordsPage<BatchSnapshot>(
        batchBookChoice(q), [q](ledger::BookRecordsPage page) { return batchSnapshotOf(q, std::move(page)); },
        m_action.guard([this](BatchSnapshot s) {
            if (!m_query || !(s.query == *m_query))
                return;
            m_error.clear();
            m_snapshot = std::move(s);
            rebuildRows();
            emit changed();
            emit selectionChanged();
            emit snapshotApplied();
        }),
        m_action.guard([this](std::exception_ptr e) {
            m_error = failureMessageOf(e);
            emit changed();
        }));
}

void BatchEditNotifier::rebuildRows()
{
    m_visible.clear();
    QList<BatchRecordRow> rows;
    if (m_snapshot) {
        for (size_t i = 0; i < m_snapshot->records.size(); ++i) {
            const BatchRecordDescription& d = m_snapshot->descriptions[i];
            if (!batchDescriptionMatches(d, m_search))
                continue;
            m_visible.push_back(int(i));
            rows.append(BatchRecordRow{m_snapshot->records[i].recordId, d.title, d.subtitle, d.amountText});
        }
    }
    if (m_rows->setRows(rows))
        emit rowsChanged();
}

QString BatchEditNotifier::bookName() const
{
    if (!m_snapshot || !m_snapshot->bookId)
        return {};
    for (const auto& b : m_snapshot->books) {
        if (b.id == *m_snapshot->bookId)
            return b.name;
    }
    return {};
}

bool BatchEditNotifier::bookHighlighted() const
{
    return m_snapshot && m_snapshot->bookId
        && *m_snapshot->bookId != inputs().currentBookId().value_or(ledger::kDefaultBookId);
}

QVariant BatchEditNotifier::bookId() const { return m_snapshot ? variantOf(m_snapshot->bookId) : QVariant(); }

QList<ui::OptionValue> BatchEditNotifier::bookOptions() const
{
    QList<ui::OptionValue> out;
    if (m_snapshot) {
        for (const auto& b : m_snapshot->books)
            out.append(option(b.id, b.name));
    }
    return out;
}

std::vector<db::LedgerRecord> BatchEditNotifier::selectedRecords() const
{
    std::vector<db::LedgerRecord> out;
    if (!m_snapshot || m_selected.isEmpty())
        return out;
    const QSet<QString> ticked(m_selected.begin(), m_selected.end());
    for (const auto& r : m_snapshot->records) {
        if (ticked.contains(r.recordId))
            out.push_back(r);
    }
    return out;
}

std::vector<db::LedgerRecord> BatchEditNotifier::visibleRecords() const
{
    std::vector<db::LedgerRecord> out;
    if (!m_snapshot)
        return out;
    out.reserve(m_visible.size());
    for (int i : m_visible)
        out.push_back(m_snapshot->records[size_t(i)]);
    return out;
}

QStringList BatchEditNotifier::selectedIdsSorted() const
{
    QStringList ids;
    for (const auto& r : selectedRecords())
        ids.append(r.recordId);
    ids.sort();
    return ids;
}

void BatchEditNotifier::setTicked(const QString& recordId, bool ticked)
{
    if (m_action.busy() || ticked == m_selected.contains(recordId))
        return;
    if (ticked)
        m_selected.append(recordId);
    else
        m_selected.removeAll(recordId);
    emit selectionChanged();
}

void BatchEditNotifier::tickAll()
{
    if (m_action.busy() || !m_snapshot)
        return;
    m_selected = tickAllVisible(visibleRecords(), m_selected, m_snapshot->locks);
    emit selectionChanged();
}

void BatchEditNotifier::invert()
{
    if (m_action.busy() || !m_snapshot)
        return;
    m_selected = invertVisible(visibleRecords(), m_selected);
    emit selectionChanged();
}

void BatchEditNotifier::chooseBook(const QVariant& bookId)
{
    const std::optional<qint64> id = optionalId(bookId);
    if (m_action.busy() || !id)
        return;
    m_pageBookTaken = true;
    m_pageBookId = id;
    m_selected.clear();
    restartWatch();
    emit changed();
    emit selectionChanged();
}

QString BatchEditNotifier::editRefusal() const
{
    if (!m_snapshot)
        return {};
    return firstBatchEditRefusal(selectedRecords(), m_snapshot->locks).value_or(QString());
}

BatchEditSheetNotifier* BatchEditNotifier::openSheet()
{
    if (!m_snapshot || m_action.busy())
        return nullptr;
    std::vector<db::LedgerRecord> records = selectedRecords();
    if (records.empty() || !editRefusal().isEmpty())
        return nullptr;
    BatchSheetInputs in;
    in.bookId = m_snapshot->bookId;
    in.books = m_snapshot->books;
    in.accounts = m_snapshot->accounts;
    in.categories = m_snapshot->categories;
    in.bindings = m_snapshot->bindings;
    in.records = std::move(records);
    return new BatchEditSheetNotifier(std::move(in), m_snapshot->tags, this);
}

void BatchEditNotifier::closeSheet(BatchEditSheetNotifier* sheet)
{
    if (sheet && sheet->parent() == this)
        sheet->deleteLater();
}

void BatchEditNotifier::applySheet(BatchEditSheetNotifier* sheet)
{
    if (!sheet || sheet->parent() != this)
        return;
    const BatchEditPatch patch = sheet->patch();
    sheet->deleteLater();
    applyPatch(patch);
}

QCoro::Task<> BatchEditNotifier::applyPatch(BatchEditPatch patch)
{
    if (m_action.busy() || !m_db || !patch.hasChanges())
        co_return;
    const QStringList ids = selectedIdsSorted();
    if (ids.isEmpty())
        co_return;
    std::function<QCoro::Task<>()> edit = [this, ids, patch]() -> QCoro::Task<> {
        nlohmann::ordered_json idList = nlohmann::ordered_json::array();
        for (const QString& id : ids)
            idList.push_back(id.toStdString());
        const QString commandId =
            m_commandIds.forPayload(nlohmann::ordered_json::array({"ui-batch-edit", idList, patch.toPayloadJson()}));
        BatchRecordService service(m_db);
        try {
            const BatchEditResult result = co_await m_action.step(service.batchEdit(commandId, ids, patch));
            // A later edit with the same content is a new submission.
            m_commandIds = fw::CommandIds();
            m_selected.clear();
            emit selectionChanged();
            emit message(QStringLiteral("已批量更新 %1 笔账单").arg(result.updatedRecordCount));
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (...) {
            emit message(failureMessageOf(std::current_exception()));
        }
    };
    co_await m_action.run(std::move(edit));
}

QString BatchEditNotifier::deleteRefusal() const
{
    if (!m_snapshot)
        return {};
    for (const auto& r : selectedRecords()) {
        if (const auto reason = batchDeleteLockReason(r, m_snapshot->locks))
            return *reason;
    }
    return {};
}

QString BatchEditNotifier::deleteQuestion() const
{
    return QStringLiteral("将永久删除已选中的 %1 笔账单（含关联转账手续费及退款/报销子记录），"
                          "并自动回冲关联账户余额。此操作不可撤销。")
        .arg(selectedRecords().size());
}

void BatchEditNotifier::deleteSelected() { deleteTicked(); }

QCoro::Task<> BatchEditNotifier::deleteTicked()
{
    if (m_action.busy() || !m_db)
        co_return;
    QStringList ids;
    for (const auto& r : selectedRecords())
        ids.append(r.recordId);
    if (ids.isEmpty())
        co_return;
    QStringList sorted = ids;
    sorted.sort();
    std::function<QCoro::Task<>()> remove = [this, ids, sorted]() -> QCoro::Task<> {
        nlohmann::ordered_json idList = nlohmann::ordered_json::array();
        for (const QString& id : sorted)
            idList.push_back(id.toStdString());
        const QString commandId = m_commandIds.forPayload(nlohmann::ordered_json::array({"ui-batch-delete", idList}));
        BatchRecordService service(m_db);
        try {
            const BatchDeleteResult result = co_await m_action.step(service.batchDelete(commandId, ids));
            m_commandIds = fw::CommandIds();
            for (const QString& id : ids)
                m_selected.removeAll(id);
            emit selectionChanged();
            emit message(QStringLiteral("已删除 %1 笔账单（共清理 %2 条记录）")
                             .arg(result.deletedPrimaryCount)
                             .arg(result.deletedTotalRowCount));
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (...) {
            emit message(failureMessageOf(std::current_exception()));
        }
    };
    co_await m_action.run(std::move(remove));
}

} // namespace zm::batch
