/*
 * Keeps the screen's state in plain value groups that QML reads, and emits a group's signal only
 * when its value has changed. On the screen side, an input change leads to followSnapshot, which
 * swaps in a new snapshot and rebuilds the rows, and then to publish for the status, book and busy
 * groups. Ticks are kept as record ids and matched against the snapshot whenever records are
 * needed. On the sheet side, setters change m_choices and call update, and the resulting patch
 * goes back through applySheet into a coroutine run by m_action.
 */
#include "features/batch/batch_edit_notifier.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"
#include "data/batch/batch_record_service.h"
#include "features/framework/shown_groups.h"
#include "ui/kit/display_format.h"

#include <QDateTime>

#include <algorithm>

namespace zm::batch {

namespace {

// Parsing goes through text, so a number and a numeric string give the same id: 42 and " 42 " both
// yield 42, while "abc" yields nullopt.
std::optional<qint64> optionalId(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// An unset value becomes an invalid QVariant, which QML sees as undefined, so "not chosen" stays
// distinct from a chosen false.
QVariant variantOf(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant variantOf(const std::optional<bool>& v) { return v ? QVariant(*v) : QVariant(); }

// Keeps three states apart: no value means leave the flag alone, while true and false are both
// real choices.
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

// QSet iterates in no fixed order. Sorting gives equal sets equal lists, so the comparison in
// update() doesn't report a change that isn't there.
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
    // Built once, since m_tags doesn't change after construction and the properties are CONSTANT.
    // The closing update() fills the other groups before QML can read them.
    m_addTagOptions = tagOptions(QStringLiteral("batch-add-tag-"));
    m_removeTagOptions = tagOptions(QStringLiteral("batch-rm-tag-"));
    update();
}

// Has to follow every change to m_choices: patch() combines m_choices with m_derived, and the
// setters take their default picks from m_derived.
void BatchEditSheetNotifier::update()
{
    // m_targetDate is the source of the day, so the choice is overwritten from it on each pass.
    m_choices.targetDate = m_targetDate.date();
    m_derived = deriveBatchSheet(m_inputs, m_choices);

    // The shown switch needs both the wish and a common direction. The wish itself stays in
    // m_choices, so the switch can show off while changeCategory is still true.
    CategoryShown category;
    category.on = m_choices.changeCategory && m_derived.direction.has_value();
    category.enabled = m_derived.direction && !m_derived.candidateCategories.empty();
    category.subtitle =
        m_derived.direction ? QString() : QStringLiteral("所选账单包含转账/借贷或收支方向不一致，不可统一改分类");
    category.options = buildCategoryOptions();
    category.value = variantOf(m_derived.effectiveCategory);

    AccountShown account;
    account.on = m_choices.changeAccount && m_derived.accountChangeAllowed;
    account.allowed = m_derived.accountChangeAllowed;
    // The no-account entry comes first and is offered even when there are no candidate accounts.
    account.options.append(option(qint64(ledger::kNoAccount), QStringLiteral("无账户")));
    for (const auto& a : m_derived.candidateAccounts)
        account.options.append(option(a.id, a.name));
    account.value = m_derived.effectiveAccount;

    BookShown book;
    book.hasOtherBooks = !m_derived.otherBooks.empty();
    book.on = m_choices.moveBook;
    for (const auto& b : m_derived.otherBooks)
        book.options.append(option(b.id, b.name));
    book.value = variantOf(m_derived.effectiveBook);

    DateShown date;
    date.on = m_choices.changeDate;
    date.target = m_targetDate;
    date.text = ui::formatDate(m_targetDate);

    TagsShown tags;
    tags.add = sortedList(m_choices.addTags);
    tags.remove = sortedList(m_choices.removeTags);

    ExclusionsShown exclusions;
    exclusions.budget = variantOf(m_choices.excludeBudget);
    exclusions.exIn = variantOf(m_choices.excludeExIn);

    // Every group is stored before any signal goes out.
    const bool categoryMoved = fw::replaceIfDifferent(m_category, std::move(category));
    const bool accountMoved = fw::replaceIfDifferent(m_account, std::move(account));
    const bool bookMoved = fw::replaceIfDifferent(m_book, std::move(book));
    const bool dateMoved = fw::replaceIfDifferent(m_date, std::move(date));
    const bool tagsMoved = fw::replaceIfDifferent(m_tagsShown, std::move(tags));
    const bool exclusionsMoved = fw::replaceIfDifferent(m_exclusions, std::move(exclusions));
    // A slot run by one of these signals may read any other group, and it already finds the new
    // values there.
    if (categoryMoved)
        emit categoryChanged();
    if (accountMoved)
        emit accountChanged();
    if (bookMoved)
        emit bookChanged();
    if (dateMoved)
        emit dateChanged();
    if (tagsMoved)
        emit tagsChanged();
    if (exclusionsMoved)
        emit exclusionsChanged();
}

// Labels are worked out against all categories of the destination book, not just the candidates.
// Without a destination book that list is empty.
QList<ui::OptionValue> BatchEditSheetNotifier::buildCategoryOptions() const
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

// The prefix keeps the keys of the two lists apart: tag id "t1" becomes "batch-add-tag-t1" in one
// and "batch-rm-tag-t1" in the other.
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
    // An earlier pick is kept. Otherwise the first candidate of the last derivation is taken, so
    // the form starts with a value.
    if (!m_choices.targetCategory && !m_derived.candidateCategories.empty())
        m_choices.targetCategory = m_derived.candidateCategories.front().id;
    update();
}

void BatchEditSheetNotifier::chooseCategory(const QVariant& id)
{
    // A value that isn't a number clears the pick, and the derivation then works without a target
    // category.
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
    // This choice has no unset state, so a missing or unreadable id means "no account".
    m_choices.targetAccount = optionalId(id).value_or(ledger::kNoAccount);
    update();
}

void BatchEditSheetNotifier::setBookOn(bool on)
{
    m_choices.moveBook = on;
    if (!m_choices.targetBook && !m_derived.otherBooks.empty())
        m_choices.targetBook = m_derived.otherBooks.front().id;
    // A category belongs to one book, so a pick made for the former destination is dropped
    // whenever the destination may change. chooseBook does the same.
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
    // Converted to local time before the day is taken. At UTC+8, 1 March 17:00 UTC is 2 March
    // 01:00, so the target becomes 2 March 00:00.
    const QDateTime picked = dateTime.toDateTime().toLocalTime();
    if (!picked.isValid())
        return;
    // startOfDay also copes with days whose midnight is skipped by a clock change, giving the
    // first moment that exists.
    m_targetDate = picked.date().startOfDay(Qt::LocalTime);
    update();
}

// A tag is never in both sets, and the latest pick wins: with remove {b, c}, choosing add {a, b}
// leaves remove {c}.
void BatchEditSheetNotifier::chooseAddTags(const QStringList& ids)
{
    m_choices.addTags = QSet<QString>(ids.begin(), ids.end());
    m_choices.removeTags.subtract(m_choices.addTags);
    update();
}

// Mirror of chooseAddTags: the tags picked here leave the add set.
void BatchEditSheetNotifier::chooseRemoveTags(const QStringList& ids)
{
    m_choices.removeTags = QSet<QString>(ids.begin(), ids.end());
    m_choices.addTags.subtract(m_choices.removeTags);
    update();
}

// ---- BatchEditNotifier ----------------------------------------------------

BatchEditNotifier::BatchEditNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_rows(new BatchRowsModel(this)) {}
BatchEditNotifier::~BatchEditNotifier() = default;

// The first call counts even if it carries no id. chooseBook sets the same flag, so a later write
// of the property can't undo a book switch.
void BatchEditNotifier::setInitialBookId(const QVariant& v)
{
    if (m_pageBookTaken)
        return;
    m_pageBookTaken = true;
    m_pageBookId = optionalId(v);
    followSnapshot();
    publish();
}

// Only the rows are filtered. Ticks stay, so a ticked record hidden by the search is still part of
// an edit or a delete.
void BatchEditNotifier::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuildRows();
    emit searchChanged();
}

BatchQuery BatchEditNotifier::query() const
{
    BatchQuery q;
    q.pageBookId = m_pageBookId;
    q.currentBookId = inputs().currentBookId();
    return q;
}

void BatchEditNotifier::inputsChanged()
{
    // Runs before publish because the loading flag and the book group are both derived from
    // m_snapshot.
    followSnapshot();
    publish();
}

void BatchEditNotifier::followSnapshot()
{
    m_db = inputs().database();
    if (!m_db)
        return;
    const fw::Provider<fw::Shared<BatchSnapshot>> member = batchSnapshotProvider(query());
    inputs().followMember(QStringLiteral("snapshot"), member);
    std::optional<fw::Shared<BatchSnapshot>> shown = inputs().valueOf(member);
    // Stops while the new key has no value yet or its value is the one shown, so unrelated input
    // changes don't rebuild the rows.
    if (!shown || shown == m_snapshot)
        return;
    m_snapshot = std::move(shown);
    // m_visible holds indices into the snapshot's records, so it must be rebuilt before anything
    // uses it with the new snapshot. The selection follows because ticked ids may no longer be
    // listed.
    rebuildRows();
    publishSelection();
    emit snapshotApplied();
}

void BatchEditNotifier::publish()
{
    StatusShown status;
    status.error = inputs().errorMessage();
    // After a book switch the former snapshot is still held, so loading stays false from the first
    // snapshot on.
    status.loading = !m_snapshot && status.error.isEmpty();
    BookShown book = buildBook();
    // m_action's callback is publish, so its busy state reaches QML through this comparison.
    const bool busy = m_action.busy();

    const bool statusMoved = fw::replaceIfDifferent(m_status, std::move(status));
    const bool bookMoved = fw::replaceIfDifferent(m_book, std::move(book));
    const bool busyMoved = fw::replaceIfDifferent(m_busy, busy);
    if (statusMoved)
        emit statusChanged();
    if (bookMoved)
        emit bookChanged();
    if (busyMoved)
        emit busyChanged();
}

// The count is compared as well as the ids: if two of five ticked records leave the snapshot, the
// ids stay the same but the count drops to 3.
void BatchEditNotifier::publishSelection()
{
    SelectionShown selection;
    selection.ids = m_selected;
    selection.count = int(selectedRecords().size());
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    emit selectionChanged();
}

// descriptions[i] describes records[i], so both lists must have the same length and order. If only
// record 1 of 0 to 2 fails the search, m_visible is {0, 2} and row 1 stands for record 2.
void BatchEditNotifier::rebuildRows()
{
    m_visible.clear();
    QList<BatchRecordRow> rows;
    if (m_snapshot) {
        const BatchSnapshot& s = **m_snapshot;
        for (size_t i = 0; i < s.records.size(); ++i) {
            const BatchRecordDescription& d = s.descriptions[i];
            if (!batchDescriptionMatches(d, m_search))
                continue;
            m_visible.push_back(int(i));
            rows.append(BatchRecordRow{s.records[i].recordId, d.title, d.subtitle, d.amountText});
        }
    }
    if (m_rows->setRows(rows))
        emit rowsChanged();
}

BatchEditNotifier::BookShown BatchEditNotifier::buildBook() const
{
    BookShown book;
    book.initialBookId = variantOf(m_pageBookId);
    if (!m_snapshot)
        return book;
    const BatchSnapshot& s = **m_snapshot;
    book.hasBooks = !s.books.empty();
    // Taken from the snapshot rather than m_pageBookId, so the name and id match the listed rows
    // while another book loads.
    book.bookId = variantOf(s.bookId);
    for (const auto& b : s.books) {
        if (s.bookId && b.id == *s.bookId)
            book.name = b.name;
        book.options.append(option(b.id, b.name));
    }
    // Highlighted when the shown book isn't the current one. With no current book, the default
    // book is the one compared.
    book.highlighted = s.bookId && *s.bookId != inputs().currentBookId().value_or(ledger::kDefaultBookId);
    return book;
}

// Returns records in snapshot order, not tick order, and leaves out ticked ids the snapshot
// doesn't hold.
std::vector<db::LedgerRecord> BatchEditNotifier::selectedRecords() const
{
    std::vector<db::LedgerRecord> out;
    if (!m_snapshot || m_selected.isEmpty())
        return out;
    const QSet<QString> ticked(m_selected.begin(), m_selected.end());
    for (const auto& r : (*m_snapshot)->records) {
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
        out.push_back((*m_snapshot)->records[size_t(i)]);
    return out;
}

// Sorting makes the payload independent of order: ticking b then a gives the same list as a then
// b.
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
    // Ticks are frozen while a write runs. The second test also keeps an id from being added
    // twice.
    if (m_action.busy() || ticked == m_selected.contains(recordId))
        return;
    if (ticked)
        m_selected.append(recordId);
    else
        m_selected.removeAll(recordId);
    publishSelection();
}

void BatchEditNotifier::tickAll()
{
    if (m_action.busy() || !m_snapshot)
        return;
    // Only rows that pass the search are handed over, along with the present ticks and the locks.
    m_selected = tickAllVisible(visibleRecords(), m_selected, (*m_snapshot)->locks);
    publishSelection();
}

void BatchEditNotifier::invert()
{
    if (m_action.busy() || !m_snapshot)
        return;
    m_selected = invertVisible(visibleRecords(), m_selected);
    publishSelection();
}

void BatchEditNotifier::chooseBook(const QVariant& bookId)
{
    const std::optional<qint64> id = optionalId(bookId);
    if (m_action.busy() || !id)
        return;
    m_pageBookTaken = true;
    m_pageBookId = id;
    m_selected.clear();
    followSnapshot();
    publish();
    // followSnapshot publishes the selection only when a new snapshot is already there, so the
    // cleared ticks are announced here for the case where it's still loading.
    publishSelection();
}

QString BatchEditNotifier::editRefusal() const
{
    if (!m_snapshot)
        return {};
    return firstBatchEditRefusal(selectedRecords(), (*m_snapshot)->locks).value_or(QString());
}

BatchEditSheetNotifier* BatchEditNotifier::openSheet()
{
    if (!m_snapshot || m_action.busy())
        return nullptr;
    std::vector<db::LedgerRecord> records = selectedRecords();
    if (records.empty() || !editRefusal().isEmpty())
        return nullptr;
    // The sheet's inputs are filled once from this snapshot; a later snapshot doesn't refresh an
    // open sheet.
    BatchSheetInputs in;
    in.bookId = (*m_snapshot)->bookId;
    in.books = (*m_snapshot)->books;
    in.accounts = (*m_snapshot)->accounts;
    in.categories = (*m_snapshot)->categories;
    in.bindings = (*m_snapshot)->bindings;
    in.records = std::move(records);
    return new BatchEditSheetNotifier(std::move(in), (*m_snapshot)->tags, this);
}

void BatchEditNotifier::closeSheet(BatchEditSheetNotifier* sheet)
{
    // A sheet with another parent is ignored. deleteLater lets a QML handler still running on the
    // sheet finish first.
    if (sheet && sheet->parent() == this)
        sheet->deleteLater();
}

void BatchEditNotifier::applySheet(BatchEditSheetNotifier* sheet)
{
    if (!sheet || sheet->parent() != this)
        return;
    // The patch is taken by value before the sheet is given up, as the write outlives it. The
    // returned task can be dropped because QCoro tasks start at once and run on without it.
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
    // ids and patch are captured by value, so the command id and the write are built from the same
    // data across suspensions.
    std::function<QCoro::Task<>()> edit = [this, ids, patch]() -> QCoro::Task<> {
        nlohmann::ordered_json idList = nlohmann::ordered_json::array();
        for (const QString& id : ids)
            idList.push_back(id.toStdString());
        // The payload names the action, the sorted ids and the patch. After a Failure m_commandIds
        // is kept, so a retry with the same content asks the same object again.
        const QString commandId =
            m_commandIds.forPayload(nlohmann::ordered_json::array({"ui-batch-edit", idList, patch.toPayloadJson()}));
        BatchRecordService service(m_db);
        try {
            const BatchEditResult result = co_await m_action.step(service.batchEdit(commandId, ids, patch));
            // A later edit with the same content is a new submission.
            m_commandIds = fw::CommandIds();
            m_selected.clear();
            publishSelection();
            emit message(QStringLiteral("已批量更新 %1 笔账单").arg(result.updatedRecordCount));
        } catch (const fw::OwnerGone&) {
            // Rethrown before any member is touched, and no message is sent.
            throw;
        } catch (const Failure&) {
            // The ticks are cleared only after a successful write, so they're still there for
            // another try.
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
        if (const auto reason = batchDeleteLockReason(r, (*m_snapshot)->locks))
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

// The task is dropped here too; the outcome arrives through message().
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
    // The sorted copy serves only the command id; the service gets the ids in snapshot order.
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
            // Removes just the ids that were sent, whereas a batch edit clears all ticks.
            for (const QString& id : ids)
                m_selected.removeAll(id);
            publishSelection();
            emit message(QStringLiteral("已删除 %1 笔账单（共清理 %2 条记录）")
                             .arg(result.deletedPrimaryCount)
                             .arg(result.deletedTotalRowCount));
        } catch (const fw::OwnerGone&) {
            throw;
        } catch (const Failure&) {
            emit message(failureMessageOf(std::current_exception()));
        }
    };
    co_await m_action.run(std::move(remove));
}

} // namespace zm::batch
