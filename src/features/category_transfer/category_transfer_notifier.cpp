/*
 * Keeps the state of a three-tab page for exporting, importing, copying and migrating book
 * categories, and runs those operations. Setters and input changes store raw wishes, then the
 * rebuild methods resolve them against the loaded lists into fresh tab states, which are swapped
 * in and signalled when they differ from the last. Submit methods copy what they need out of that
 * state, derive a command id for writes, and hand a coroutine to the shared AsyncAction, whose
 * busy flag makes further submits return at once. Success text goes through succeeded(), failures
 * become a message, and cancellation stays silent. An import takes two calls: pickImport stores
 * the decoded pack, confirmImport consumes it.
 */
#include "features/category_transfer/category_transfer_notifier.h"

#include "core/carried_error.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "data/category_transfer/category_transfer_service.h"
#include "features/category_transfer/category_transfer_providers.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"

#include <QRegularExpression>

#include <algorithm>

namespace zm::category_transfer {

namespace {

// One key per tab, passed to followMember, so that each tab follows the category list of its own
// book independently of the other two.
const QString kJsonFamily = QStringLiteral("transferJson");
const QString kCopyFamily = QStringLiteral("transferCopy");
const QString kMigrateFamily = QStringLiteral("transferMigrate");

// The braces fill CategoryRef by position, so reordering its fields would silently swap values of
// compatible types here.
catalog::CategoryRef transferRefOf(const db::RecordCategory& c)
{
    return catalog::CategoryRef{c.id, c.name, c.type, c.parentCatId, c.isHide};
}

QList<catalog::CategoryRef> transferRefsOf(const std::vector<db::RecordCategory>& list)
{
    QList<catalog::CategoryRef> out;
    for (const db::RecordCategory& c : list)
        out.append(transferRefOf(c));
    return out;
}

// The counts are filled in after the head, so a head must not contain a place marker such as %2
// itself; both callers pass fixed text.
QString mergeResultText(const CategoryMergeResult& r, const QString& head)
{
    return QStringLiteral("%1：新增一级 %2 个、二级 %3 个，跳过同名 %4 个")
        .arg(head)
        .arg(r.addedTopCount)
        .arg(r.addedSubCount)
        .arg(r.skippedDuplicateCount);
}

// Whether `e` is a Failure with the code cancelled (a closed file panel).
bool isCancelledFailure(std::exception_ptr e)
{
    // An exception of another type gives an empty optional and so counts as a real failure, which
    // gets shown.
    const std::optional<Failure> f = errorAs<Failure>(e);
    return f && f->code() == FailureCode::cancelled;
}

} // namespace

// At most nine digits are accepted, so the largest value, 999999999, fits an int and toInt cannot
// overflow. " 12 " gives 12 and "-3" gives -3, while "", "+5", "1.0" and "1234567890" give none.
std::optional<int> routeInteger(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}\\z"));
    if (!decimal.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return text.trimmed().toInt();
}

// No value opens the first tab: none gives 0, -3 gives 0, 7 gives 2.
int clampTransferTab(std::optional<int> tab) { return std::clamp(tab.value_or(0), 0, 2); }

// The note about sub-categories appears only when the source is top-level and the switch is on;
// for a sub-category the switch is ignored here. The arg overload with several strings replaces
// all markers in one pass, so a category named "%2" is shown as it is.
QString migrationConfirmMessage(const catalog::CategoryRef& source, const catalog::CategoryRef& target,
                                bool includeChildren, bool deleteSource)
{
    return QStringLiteral("将「%1」%2下的账单、预算、周期记账、模板、分期及常用备注全部迁移至「%3」%4。")
        .arg(source.name, source.isTopLevel() && includeChildren ? QStringLiteral("（含其二级子分类）") : QString(),
             target.name, deleteSource ? QStringLiteral("，并在迁移后删除源分类") : QString());
}

// m_files is built from m_dialogs, which works because the header declares m_dialogs first.
// Swapping the two declarations would hand FileAccess an unset pointer.
CategoryTransferNotifier::CategoryTransferNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); }),
      m_dialogs(std::make_shared<DialogFileChooser>()), m_files(std::make_shared<files::FileAccess>(m_dialogs))
{
    coalesceInputChanges();
}

CategoryTransferNotifier::~CategoryTransferNotifier()
{
    m_action.ownerGone(); // a file step the dialogs resume below touches nothing of this object
    m_dialogs->dismissAll();
}

// Export and pick copy the pointer when they start, so a replacement takes effect from the next
// operation on. fileDialogs() keeps returning the page's own chooser.
void CategoryTransferNotifier::setFileAccess(std::shared_ptr<files::FileAccess> files) { m_files = std::move(files); }

// Only the books list is followed from the start; which category lists to follow depends on the
// chosen books, so followBooks adds them later.
void CategoryTransferNotifier::followInputs() { inputs().follow(booksProvider); }

// The route's book becomes the wish of all three tabs, as the source on the copy tab. An
// unreadable id leaves the wishes empty, which resolves to the default book. Calling this before
// the books have arrived is fine, since inputsChanged resolves the stored wishes again.
void CategoryTransferNotifier::openWith(const QString& bookId, const QString& tab)
{
    const std::optional<int> book = routeInteger(bookId);
    m_jsonBook = book;
    m_copySource = book;
    m_migrateBook = book;
    setTab(TransferTab(clampTransferTab(routeInteger(tab))));
    rebuild();
}

void CategoryTransferNotifier::setTab(TransferTab code)
{
    const int tab = std::clamp(int(code), int(TransferTab::importExport), int(TransferTab::migrate));
    // Setting the same tab again emits nothing, so a two-way binding in QML does not loop.
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void CategoryTransferNotifier::clearStatus()
{
    if (m_status.isEmpty())
        return;
    m_status.clear();
    emit statusChanged();
}

void CategoryTransferNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

bool CategoryTransferNotifier::hasBook(qint64 id) const
{
    return std::any_of(m_books.begin(), m_books.end(), [id](const db::AccountBook& b) { return b.id == id; });
}

// An unknown id gives an empty name, as happens while the books are still loading.
QString CategoryTransferNotifier::bookName(qint64 id) const
{
    for (const db::AccountBook& b : m_books) {
        if (b.id == id)
            return b.name;
    }
    return QString();
}

// With no current book, 1 is assumed. While the list is empty that id is returned unchecked,
// because there is nothing to check it against. With books 2 and 5 and current book 9, the result
// is 2.
qint64 CategoryTransferNotifier::resolvedDefault() const
{
    const qint64 current = inputs().currentBookId().value_or(1);
    if (hasBook(current) || m_books.empty())
        return current;
    return m_books.front().id;
}

// The wish is only read, so a book that vanishes and returns is chosen again.
qint64 CategoryTransferNotifier::resolvedBook(std::optional<qint64> wish) const
{
    return wish && hasBook(*wish) ? *wish : resolvedDefault();
}

// None means that the list has no value at the moment; callers then ask inputs().errorMessage() to
// tell a failure from loading.
std::optional<std::vector<db::RecordCategory>> CategoryTransferNotifier::categoriesOf(qint64 bookId) const
{
    return inputs().valueOf(allCategoriesProvider(bookId));
}

void CategoryTransferNotifier::inputsChanged()
{
    // Without a value, an empty error text means loading and any other text means failure. m_books
    // keeps its last content in both cases, so the tabs still resolve their books during a reload.
    const std::optional<std::vector<db::AccountBook>> books = inputs().valueOf(booksProvider);
    m_booksError = books ? QString() : inputs().errorMessage();
    m_booksLoading = !books && m_booksError.isEmpty();
    if (books)
        m_books = *books;
    QList<ui::OptionValue> options;
    for (const db::AccountBook& b : m_books) {
        ui::OptionValue o;
        o.value = int(b.id);
        o.label = b.name;
        // The key carries the book id, not the position, so it stays with the book when the list
        // is reordered.
        o.tileKey = QStringLiteral("book-option-%1").arg(b.id);
        options.append(o);
    }
    m_bookOptions = options;
    emit booksChanged();
    rebuild();
}

void CategoryTransferNotifier::followBooks()
{
    // With no books, resolvedBook would return an unchecked id, and a list would be followed for a
    // book that may not exist.
    if (m_books.empty())
        return;
    inputs().followMember(kJsonFamily, allCategoriesProvider(resolvedBook(m_jsonBook)));
    inputs().followMember(kCopyFamily, allCategoriesProvider(resolvedBook(m_copySource)));
    inputs().followMember(kMigrateFamily, allCategoriesProvider(resolvedBook(m_migrateBook)));
}

// The lists must be followed before the three tab states are built, because those read them
// through categoriesOf. Without a container there are no inputs to read; the wishes stay stored
// for a later call.
void CategoryTransferNotifier::rebuild()
{
    if (!container())
        return;
    followBooks();
    rebuildJson();
    rebuildCopy();
    rebuildMigrate();
}

void CategoryTransferNotifier::rebuildJson()
{
    // Built from scratch each time, so no text of a previously chosen book can remain. The title
    // and both count lines stay empty until the list is there.
    JsonTabState s;
    s.bookId = int(resolvedBook(m_jsonBook));
    s.bookName = bookName(s.bookId);
    s.includeHidden = m_exportIncludeHidden;
    s.importLabel = QStringLiteral("选择 JSON 文件导入到「%1」").arg(s.bookName);
    const settings::Capability share = files::FileAccess::shareCapability();
    s.shareAvailable = share.isAvailable();
    s.shareLabel = s.shareAvailable ? QStringLiteral("系统分享分类方案 JSON")
                                    : QStringLiteral("系统分享（%1）").arg(share.message());
    const std::optional<std::vector<db::RecordCategory>> list = categoriesOf(s.bookId);
    // Three outcomes: a list clears loading, an error text clears it as well, and neither leaves
    // the tab loading.
    s.overviewLoading = !list;
    if (!list)
        s.overviewError = inputs().errorMessage();
    if (!s.overviewError.isEmpty())
        s.overviewLoading = false;
    if (list) {
        // Indexed by type (0 expense, 1 income), then level (0 top, 1 sub). An income category
        // with parent 7 adds to counts[1][1], an expense one with parent -1 to counts[0][0].
        qint64 counts[2][2] = {{0, 0}, {0, 0}};
        for (const db::RecordCategory& c : *list) {
            // The type test also guards the array: a type outside 0 and 1 would index past its
            // end.
            if ((c.isHide && !m_exportIncludeHidden) || c.type < 0 || c.type > 1)
                continue;
            ++counts[c.type][c.parentCatId == -1 ? 0 : 1];
        }
        s.overviewTitle = QStringLiteral("「%1」分类概览").arg(s.bookName);
        s.expenseLine = QStringLiteral("支出分类：一级 %1 个 · 二级 %2 个").arg(counts[0][0]).arg(counts[0][1]);
        s.incomeLine = QStringLiteral("收入分类：一级 %1 个 · 二级 %2 个").arg(counts[1][0]).arg(counts[1][1]);
    }
    // Comparing first keeps QML from redrawing the tab when an input change did not affect it.
    if (!(s == m_json)) {
        m_json = s;
        emit jsonChanged();
    }
}

void CategoryTransferNotifier::rebuildCopy()
{
    CopyTabState s;
    s.oneBook = m_books.size() < 2;
    const qint64 source = resolvedBook(m_copySource);
    s.sourceId = int(source);
    // The source is left out of the targets, so a book cannot be copied onto itself.
    for (const ui::OptionValue& o : m_bookOptions) {
        if (o.value.toLongLong() != source)
            s.targets.append(o);
    }
    // The wished target counts only while it is among the targets; otherwise the first one is
    // used. With books 1, 2, 3 and source 1, a wish of 3 gives 3 and a wish of 1 gives 2. With no
    // targets the id stays -1, which submitCopy refuses.
    if (m_copyTarget && std::any_of(s.targets.begin(), s.targets.end(), [this](const ui::OptionValue& o) {
            return o.value.toLongLong() == *m_copyTarget;
        }))
        s.targetId = int(*m_copyTarget);
    else if (!s.targets.isEmpty())
        s.targetId = s.targets.front().value.toInt();
    s.includeHidden = m_copyIncludeHidden;
    s.selectedOnly = m_copySelectedOnly;
    const std::optional<std::vector<db::RecordCategory>> list = categoriesOf(source);
    s.optionsLoading = !list;
    if (!list)
        s.optionsError = inputs().errorMessage();
    if (!s.optionsError.isEmpty())
        s.optionsLoading = false;
    if (list) {
        const QList<catalog::CategoryRef> all = transferRefsOf(*list);
        for (const catalog::CategoryRef& c : all) {
            if (c.hidden && !m_copyIncludeHidden)
                continue;
            CopyOption o;
            o.id = int(c.id);
            // The label is formatted against the whole list, hidden categories included, not
            // against the rows shown.
            o.label = catalog::formatCategoryOption(c, all);
            o.subtitle = c.type == 1 ? QStringLiteral("收入") : QStringLiteral("支出");
            o.checked = m_copySelected.contains(c.id);
            s.options.append(o);
        }
    }
    if (!(s == m_copy)) {
        m_copy = s;
        emit copyChanged();
    }
}

// Resolves the wished source and target against the current list. The tab state, the coupled
// switches and submitMigration all go through here, so they follow the same rule. A list that is
// not loaded counts as empty and yields too few categories to submit.
catalog::MigrationChoice CategoryTransferNotifier::migrationChoice() const
{
    const std::optional<std::vector<db::RecordCategory>> list = categoriesOf(resolvedBook(m_migrateBook));
    return catalog::resolveMigrationChoice(list ? transferRefsOf(*list) : QList<catalog::CategoryRef>{}, m_migrateType,
                                           m_migrateSource, m_migrateTarget, m_migrateIncludeChildren);
}

void CategoryTransferNotifier::rebuildMigrate()
{
    MigrateTabState s;
    s.bookId = int(resolvedBook(m_migrateBook));
    s.type = int(m_migrateType);
    s.includeChildren = m_migrateIncludeChildren;
    s.deleteSource = m_migrateDeleteSource;
    const std::optional<std::vector<db::RecordCategory>> list = categoriesOf(s.bookId);
    s.loading = !list;
    if (!list)
        s.error = inputs().errorMessage();
    if (!s.error.isEmpty())
        s.loading = false;
    const catalog::MigrationChoice m = migrationChoice();
    s.notEnough = m.ofType.size() < 2;
    // Both lists take their labels from the full list of the type, so a category reads the same as
    // source and as target.
    const auto optionsOf = [&m](const QList<catalog::CategoryRef>& list) {
        QList<ui::OptionValue> out;
        for (const catalog::CategoryRef& c : list) {
            ui::OptionValue o;
            o.value = int(c.id);
            o.label = catalog::formatCategoryOption(c, m.ofType);
            o.tileKey = QStringLiteral("cat-migrate-option-%1").arg(c.id);
            out.append(o);
        }
        return out;
    };
    s.sources = optionsOf(m.ofType);
    s.targets = optionsOf(m.candidates);
    // -1 stands for no choice, in the target below too.
    s.sourceId = m.source ? int(m.source->id) : -1;
    s.targetId = m.target ? int(m.target->id) : -1;
    s.sourceTopLevel = m.source && m.source->isTopLevel();
    s.canSubmit = m.source && m.target && !s.notEnough;
    if (m.source && m.target)
        s.confirmMessage =
            migrationConfirmMessage(*m.source, *m.target, m_migrateIncludeChildren, m_migrateDeleteSource);
    if (!(s == m_migrate)) {
        m_migrate = s;
        emit migrateChanged();
    }
}

void CategoryTransferNotifier::setJsonBook(int bookId)
{
    m_jsonBook = bookId;
    // A full rebuild, because another book means another category list to follow; switches that
    // keep the book rebuild just their own tab.
    rebuild();
}

void CategoryTransferNotifier::setExportIncludeHidden(bool on)
{
    m_exportIncludeHidden = on;
    rebuildJson();
}

// The ticks are ids of the old book's categories and mean nothing in the new one. A target equal
// to the new source moves to the first other book: with books 1, 2, 3 and target 2, choosing
// source 2 makes the target 1. Storing that, instead of leaving it to rebuildCopy's fallback,
// keeps the target at 1 when the source changes again to 3.
void CategoryTransferNotifier::setCopySource(int bookId)
{
    m_copySource = bookId;
    m_copySelected.clear();
    if (m_copyTarget && *m_copyTarget == bookId) {
        m_copyTarget.reset();
        for (const db::AccountBook& b : m_books) {
            if (b.id != bookId) {
                m_copyTarget = b.id;
                break;
            }
        }
    }
    rebuild();
}

void CategoryTransferNotifier::setCopyTarget(int bookId)
{
    m_copyTarget = bookId;
    rebuildCopy();
}

void CategoryTransferNotifier::setCopyIncludeHidden(bool on)
{
    m_copyIncludeHidden = on;
    rebuildCopy();
}

void CategoryTransferNotifier::setCopySelectedOnly(bool on)
{
    m_copySelectedOnly = on;
    rebuildCopy();
}

void CategoryTransferNotifier::toggleCopyCategory(int categoryId)
{
    // remove returns false when the id was not in the set, so one call either unticks or falls
    // through to tick.
    if (!m_copySelected.remove(categoryId))
        m_copySelected.insert(categoryId);
    rebuildCopy();
}

void CategoryTransferNotifier::setMigrateBook(int bookId)
{
    // Both category wishes belong to the previous book, so they are dropped with it.
    m_migrateBook = bookId;
    m_migrateSource.reset();
    m_migrateTarget.reset();
    rebuild();
}

void CategoryTransferNotifier::setMigrateType(int type)
{
    // Any value but 1 becomes 0, expense. Source and target are dropped because the choice is made
    // among categories of one type.
    m_migrateType = type == 1 ? 1 : 0;
    m_migrateSource.reset();
    m_migrateTarget.reset();
    rebuildMigrate();
}

void CategoryTransferNotifier::setMigrateSource(int categoryId)
{
    // The target wish is kept; migrationChoice resolves it again next to the new source.
    m_migrateSource = categoryId;
    rebuildMigrate();
}

void CategoryTransferNotifier::setMigrateTarget(int categoryId)
{
    m_migrateTarget = categoryId;
    rebuildMigrate();
}

void CategoryTransferNotifier::setMigrateIncludeChildren(bool on)
{
    // Stored before migrationChoice is called, because that reads this switch.
    m_migrateIncludeChildren = on;
    if (!on && migrationChoice().sourceHasChildren)
        m_migrateDeleteSource = false;
    rebuildMigrate();
}

void CategoryTransferNotifier::setMigrateDeleteSource(bool on)
{
    m_migrateDeleteSource = on;
    if (on && migrationChoice().sourceHasChildren)
        m_migrateIncludeChildren = true;
    rebuildMigrate();
}

// The status stays until clearStatus is called, while the message signal fires once. Both are
// emitted even when the text equals the previous one.
void CategoryTransferNotifier::succeeded(const QString& text)
{
    m_status = text;
    emit statusChanged();
    emit message(text);
}

// The shared frame of copy, export, import and migration: body does the work and returns the
// success text, and a throw skips succeeded and ends in the failure handler. The run closure keeps
// its own copy of body, because a lambda coroutine reaches its captures through the closure
// object, which has to live as long as the coroutine.
QCoro::Task<> CategoryTransferNotifier::runOperation(std::function<QCoro::Task<QString>()> body)
{
    std::function<QCoro::Task<>()> run = [this, body]() -> QCoro::Task<> {
        QCoro::Task<QString> work = body();
        const QString text = co_await m_action.step(std::move(work));
        succeeded(text);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        if (!isCancelledFailure(e))
            emit message(failureMessageOf(e));
    };
    co_await m_action.run(std::move(run), std::move(failed));
}

void CategoryTransferNotifier::submitCopy()
{
    if (m_action.busy() || !container() || m_copy.oneBook || m_copy.targetId < 0)
        return;
    // Absent and empty differ: no selection means that ticks do not restrict the copy, whereas an
    // empty one is refused here before anything starts.
    std::optional<QSet<qint64>> selection;
    if (m_copySelectedOnly) {
        selection = m_copySelected;
        if (selection->isEmpty()) {
            emit message(QStringLiteral("请至少勾选一个要复制的分类"));
            return;
        }
    }
    const qint64 source = m_copy.sourceId;
    const qint64 target = m_copy.targetId;
    const bool hidden = m_copyIncludeHidden;
    Json ids = nullptr;
    if (selection) {
        // A QSet has no fixed order, and the command id is derived from this payload. Sorting
        // makes the same ticks give the same payload: ticking 7 then 3 gives [3,7], as does 3 then
        // 7. Without a selection the entry is null.
        QList<qint64> sorted(selection->cbegin(), selection->cend());
        std::sort(sorted.begin(), sorted.end());
        ids = Json::array();
        for (qint64 id : sorted)
            ids.push_back(id);
    }
    const QString commandId = m_ids.forPayload(Json::array({"ui-copy-cats", source, target, ids, hidden}));
    fw::ProviderContainer* c = container();
    // Works on copies of the values, the same ones the command id was made from, so a switch
    // flipped while the copy runs changes nothing. The service is obtained inside the operation,
    // so a failure to get it is reported like any other.
    runOperation([this, c, commandId, source, target, selection, hidden]() -> QCoro::Task<QString> {
        std::shared_ptr<CategoryTransferService> service =
            co_await m_action.step(c->read(categoryTransferServiceProvider));
        const CategoryMergeResult r =
            co_await m_action.step(service->copyCategoriesBetweenBooks(commandId, source, target, selection, hidden));
        co_return mergeResultText(r, QStringLiteral("复制完成"));
    });
}

void CategoryTransferNotifier::exportSave() { exportWith(false); }

void CategoryTransferNotifier::exportShare() { exportWith(true); }

void CategoryTransferNotifier::exportWith(bool share)
{
    // With no books, the tab's book id would be just the unchecked default.
    if (m_action.busy() || !container() || m_books.empty())
        return;
    const qint64 book = m_json.bookId;
    const bool hidden = m_exportIncludeHidden;
    fw::ProviderContainer* c = container();
    std::shared_ptr<files::FileAccess> files = m_files;
    runOperation([this, c, book, hidden, share, files]() -> QCoro::Task<QString> {
        std::shared_ptr<CategoryTransferService> service =
            co_await m_action.step(c->read(categoryTransferServiceProvider));
        if (share) {
            const QString name = co_await m_action.step(service->shareCategoriesPack(book, files, hidden));
            co_return QStringLiteral("已调起分类方案分享：") + name;
        }
        const QString name = co_await m_action.step(service->exportCategoriesToSaveLocation(book, files, hidden));
        co_return QStringLiteral("分类方案已导出：") + name;
    });
}

void CategoryTransferNotifier::pickImport()
{
    if (m_action.busy() || !container() || m_books.empty())
        return;
    pickImportAsync();
}

QCoro::Task<> CategoryTransferNotifier::pickImportAsync()
{
    // Dropped before the dialog opens, so a dismissed or failed pick leaves no earlier pack to be
    // confirmed.
    m_pendingImport.reset();
    // Book and name are taken before the dialog opens, so the question and the later import refer
    // to the same book even if the tab's book changes meanwhile.
    const qint64 book = m_json.bookId;
    const QString name = m_json.bookName;
    std::shared_ptr<files::FileAccess> files = m_files;
    std::function<QCoro::Task<>()> run = [this, book, name, files]() -> QCoro::Task<> {
        QCoro::Task<PickedCategoryPack> pick = CategoryTransferService::pickCategoryPack(files);
        PickedCategoryPack picked = co_await m_action.step(std::move(pick));
        const QString text =
            QStringLiteral(
                "文件：%1\n来源账本：%2\n包含一级分类 %3 个、二级分类 %4 个。\n将按同名去重规则合并到「%5」。")
                .arg(picked.fileName, picked.pack.bookName())
                .arg(picked.pack.categories().size())
                .arg(picked.pack.subCategoryCount())
                .arg(name);
        // The text above reads picked, so it has to be built before this move. The pack is stored
        // before the question is queued, so confirmImport finds it. Qt drops the queued call if
        // this object is destroyed first.
        m_pendingImport = PendingImport{std::move(picked), book};
        // Asked once the pick has ended, so the controls are enabled again
        // behind the confirmation.
        QMetaObject::invokeMethod(
            this, [this, text] { emit importConfirmRequested(text); }, Qt::QueuedConnection);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) {
        if (!isCancelledFailure(e))
            emit message(failureMessageOf(e));
    };
    co_await m_action.run(std::move(run), std::move(failed));
}

void CategoryTransferNotifier::cancelImport() { m_pendingImport.reset(); }

void CategoryTransferNotifier::confirmImport()
{
    if (m_action.busy() || !container() || !m_pendingImport)
        return;
    // Taken out and cleared before the import starts, so a second confirmation does nothing, and
    // after a failed import the file has to be picked again.
    const PendingImport pending = std::move(*m_pendingImport);
    m_pendingImport.reset();
    const qint64 book = pending.bookId;
    const catalog::CategoryPack pack = pending.picked.pack;
    // The id covers the pack's content, not its file name, so the same pack under another name and
    // for the same book gives the same payload.
    const QString commandId = m_ids.forPayload(Json::array({"ui-import-cat-pack", book, pack.toJson()}));
    fw::ProviderContainer* c = container();
    runOperation([this, c, commandId, book, pack]() -> QCoro::Task<QString> {
        std::shared_ptr<CategoryTransferService> service =
            co_await m_action.step(c->read(categoryTransferServiceProvider));
        const CategoryMergeResult r = co_await m_action.step(service->importCategoryPack(commandId, book, pack));
        co_return mergeResultText(r, QStringLiteral("导入完成"));
    });
}

// Resolves the choice afresh instead of reading ids from m_migrate, and repeats the tests behind
// canSubmit, since QML can call this at any time.
void CategoryTransferNotifier::submitMigration()
{
    const catalog::MigrationChoice m = migrationChoice();
    if (m_action.busy() || !container() || !m.source || !m.target || m.ofType.size() < 2)
        return;
    const qint64 source = m.source->id;
    const qint64 target = m.target->id;
    const bool children = m_migrateIncludeChildren;
    const bool remove = m_migrateDeleteSource;
    // Both switches are part of the payload, so the same pair of categories with a switch flipped
    // is a new command, not a repeat.
    const QString commandId = m_ids.forPayload(Json::array({"ui-migrate-cat-bills", source, target, children, remove}));
    fw::ProviderContainer* c = container();
    runOperation([this, c, commandId, source, target, children, remove]() -> QCoro::Task<QString> {
        std::shared_ptr<CategoryTransferService> service =
            co_await m_action.step(c->read(categoryTransferServiceProvider));
        const CategoryMigrationResult r =
            co_await m_action.step(service->migrateCategoryBills(commandId, source, target, children, remove));
        // The source no longer exists after a migration with deletion, so its wish is dropped. A
        // failed migration throws above and keeps the wish for another try.
        if (remove)
            m_migrateSource.reset();
        co_return QStringLiteral("迁移完成：账单 %1 笔、预算 %2 项、周期 %3 条、模板 %4 个、分期 %5 笔、备注 %6 条")
            .arg(r.migratedRecordCount)
            .arg(r.migratedBudgetCount)
            .arg(r.migratedPeriodCount)
            .arg(r.migratedTemplateCount)
            .arg(r.migratedInstallmentCount)
            .arg(r.migratedRemarkCount);
    });
}

} // namespace zm::category_transfer
