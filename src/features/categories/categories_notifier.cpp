/*
 * Holds the categories of the current book as ordered two-level blocks and runs the writes on
 * them. inputsChanged copies the list into m_categories, settles the orders held in m_order
 * against it and rebuilds m_blocks, announced by listChanged. Add, edit, hide and delete go
 * through runWrite, which drops a call while another action is busy; a reorder shows at once and
 * is sent afterwards. Deleting takes two steps: requestDelete counts what uses the category and
 * emits a question, and deleteCategory writes the answer. Failures of these actions reach the view
 * through message.
 */
#include "features/categories/categories_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/catalog/catalog_queries.h"
#include "data/catalog/catalog_service.h"
#include "data/catalog/category_usage.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "ui/icons/visual_resolution.h"

namespace zm::categories {

namespace {

const QString kCategoriesFamily = QStringLiteral("categories");

// Blank text, spaces included, counts as no choice; other text passes on untrimmed.
std::optional<QString> presentText(const QString& text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

catalog::CategoryRef refOf(const db::RecordCategory& c)
{
    return catalog::CategoryRef{c.id, c.name, c.type, c.parentCatId, c.isHide};
}

} // namespace

// Builds the name by which the visual is looked up, joined like avatarName in rowOf. Parent "餐饮"
// with name " 早餐 " gives "餐饮 · 早餐"; a name still empty gives "餐饮" alone, and without a parent the
// trimmed name is used. addCategory and editCategory save the icon and colour found here, so the
// editor preview and the stored look agree.
CategoryLook resolveEditorLook(const QString& colorHex, const QString& icon, const QString& name,
                               const QString& parentName, int type)
{
    const QString trimmed = name.trimmed();
    QString lookup = trimmed;
    if (!parentName.isEmpty())
        lookup = trimmed.isEmpty() ? parentName : parentName + QStringLiteral(" · ") + trimmed;
    const icons::CategoryVisual v =
        icons::resolveCategoryVisual(presentText(colorHex), presentText(icon), lookup, type);
    return CategoryLook{v.key, v.colorHex, v.label};
}

CategoriesNotifier::CategoriesNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); })
{}

// Action bodies capture this and may be suspended at a co_await, so the action has to learn that
// its owner is going.
CategoriesNotifier::~CategoriesNotifier() { m_action.ownerGone(); }

// The book id is part of the key, so an order dragged in one book is not applied to another: book
// 2, type 1 gives "top-2-1".
QString CategoriesNotifier::topScope(qint64 type) const { return QStringLiteral("top-%1-%2").arg(m_bookId).arg(type); }

void CategoriesNotifier::inputsChanged()
{
    const qint64 book = inputs().currentBookId().value_or(1);
    // The member is followed again only when the book changes or nothing is followed yet. m_bookId
    // is set first because the list read below, the top scopes and new categories all use it.
    if (book != m_bookId || !inputs().followedMember(kCategoriesFamily)) {
        m_bookId = book;
        inputs().followMember(kCategoriesFamily, allCategoriesProvider(book));
    }
    const std::optional<std::vector<db::RecordCategory>> list = inputs().valueOf(allCategoriesProvider(m_bookId));
    // The message is taken only when there is no list, which makes loading the remaining case: no
    // list and no message.
    m_error = list ? QString() : inputs().errorMessage();
    m_loading = !list && m_error.isEmpty();
    // Without a list m_categories stays as it was, and rebuild works on the rows held last.
    if (list) {
        m_categories = *list;
        reconcile();
    }
    rebuild();
}

// Gives the ids of a scope in the order of m_categories, before any dragged order is applied. An
// unknown scope, such as the top scope of another book, gives an empty list.
QList<qint64> CategoriesNotifier::providerIdsOf(const QString& scope) const
{
    QList<qint64> ids;
    if (scope.startsWith(QStringLiteral("sub-"))) {
        bool ok = false;
        // Skips the four characters of "sub-": "sub-12" gives parent 12. A rest that is no number
        // leaves the result empty.
        const qint64 parent = scope.mid(4).toLongLong(&ok);
        if (!ok)
            return ids;
        for (const db::RecordCategory& c : m_categories) {
            if (c.parentCatId == parent)
                ids.append(c.id);
        }
        return ids;
    }
    for (qint64 type : {qint64(0), qint64(1)}) {
        if (scope != topScope(type))
            continue;
        for (const db::RecordCategory& c : m_categories) {
            if (c.type == type && c.parentCatId == catalog::kTopLevelCategory)
                ids.append(c.id);
        }
    }
    return ids;
}

void CategoriesNotifier::reconcile()
{
    for (const QString& scope : m_order.scopes()) {
        // Top scopes of other books are left alone: providerIdsOf returns nothing for them, and
        // their order would be settled against an empty list.
        const bool known = scope.startsWith(QStringLiteral("sub-")) || scope == topScope(0) || scope == topScope(1);
        if (known)
            m_order.reconcile(scope, providerIdsOf(scope));
    }
}

std::optional<db::RecordCategory> CategoriesNotifier::categoryOf(qint64 id) const
{
    for (const db::RecordCategory& c : m_categories) {
        if (c.id == id)
            return c;
    }
    return std::nullopt;
}

QList<catalog::CategoryRef> CategoriesNotifier::refs() const
{
    QList<catalog::CategoryRef> out;
    for (const db::RecordCategory& c : m_categories)
        out.append(refOf(c));
    return out;
}

// A null parent marks a top-level row. colorHex keeps the category's own colour, empty if it has
// none, while avatarColor falls back to the parent's: a subcategory without a colour under a
// parent with "#FF0000" has an empty colorHex and the avatar colour "#FF0000".
CategoryRow CategoriesNotifier::rowOf(const db::RecordCategory& c, const db::RecordCategory* parent) const
{
    CategoryRow row;
    row.id = int(c.id);
    row.name = c.name;
    row.icon = c.icon;
    row.colorHex = c.colorFill.value_or(QString());
    row.type = int(c.type);
    row.parentId = int(c.parentCatId);
    row.hidden = c.isHide;
    row.avatarName = parent ? parent->name + QStringLiteral(" · ") + c.name : c.name;
    row.parentIcon = parent ? parent->icon : QString();
    row.avatarColor = !row.colorHex.isEmpty() ? row.colorHex
        : parent                              ? parent->colorFill.value_or(QString())
                                              : QString();
    row.parentName = parent ? parent->name : QString();
    // The set holds the collapsed ids, so a category not seen before starts expanded.
    row.expanded = !m_collapsed.contains(c.id);
    return row;
}

void CategoriesNotifier::rebuild()
{
    // The pointers lead into m_categories, which must not change until the blocks are built; rowOf
    // copies what it needs.
    QHash<qint64, const db::RecordCategory*> byId;
    for (const db::RecordCategory& c : m_categories)
        byId.insert(c.id, &c);
    for (qint64 type : {qint64(0), qint64(1)}) {
        QList<CategoryBlock> blocks;
        const QString scope = topScope(type);
        for (qint64 id : m_order.shown(scope, providerIdsOf(scope))) {
            // An id missing from byId would give a null pointer, so shown() must return only ids
            // out of the list it is given.
            const db::RecordCategory& top = *byId.value(id);
            CategoryBlock block;
            block.subScope = QStringLiteral("sub-%1").arg(top.id);
            for (qint64 subId : m_order.shown(block.subScope, providerIdsOf(block.subScope)))
                block.subs.append(rowOf(*byId.value(subId), &top));
            block.top = rowOf(top, nullptr);
            block.top.hasChildren = !block.subs.isEmpty();
            blocks.append(block);
        }
        m_blocks[type] = blocks;
    }
    emit listChanged();
}

void CategoriesNotifier::toggleExpanded(int parentId)
{
    // remove() returns false when the id was not in the set, meaning the row was expanded and now
    // has to be collapsed.
    if (!m_collapsed.remove(parentId))
        m_collapsed.insert(parentId);
    rebuild();
}

void CategoriesNotifier::retry()
{
    // The database provider is invalidated, not just the category list, so the retry starts from
    // opening the data.
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

CategoryLook CategoriesNotifier::editorLook(const QString& colorHex, const QString& icon, const QString& name,
                                            const QString& parentName, int type) const
{
    return resolveEditorLook(colorHex, icon, name, parentName, type);
}

// The shared path of the single writes. A call made while an action is busy, or without a
// container, is dropped without a message and done never runs.
void CategoriesNotifier::runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                  std::function<void()> done)
{
    if (m_action.busy() || !container())
        return;
    runWriteAsync(std::move(write), std::move(done));
}

QCoro::Task<>
CategoriesNotifier::runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                  std::function<void()> done)
{
    fw::ProviderContainer* c = container();
    // A lambda coroutine reads its captures from the closure, which must therefore outlive each
    // suspension; the body is moved into run for that reason, with write and done held by value.
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(write(service));
        // Reached only when the write did not throw; an exception skips done and goes to the
        // failure handler.
        if (done)
            done();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void CategoriesNotifier::addCategory(int type, int parentId, const QString& name, const QString& icon,
                                     const QString& colorHex)
{
    // A negative parentId means a top-level category. The parent's name is needed only for the
    // look.
    const std::optional<db::RecordCategory> parent = parentId >= 0 ? categoryOf(parentId) : std::nullopt;
    const CategoryLook look = resolveEditorLook(colorHex, icon, name, parent ? parent->name : QString(), type);
    catalog::CategoryDraft draft;
    draft.name = name.trimmed();
    draft.type = type;
    draft.parentId = parentId >= 0 ? parentId : catalog::kTopLevelCategory;
    draft.icon = look.icon;
    draft.color = look.colorHex;
    const qint64 book = m_bookId;
    // The id is formed from the very values that are written, after trimming and resolving the
    // look, so the same input repeated forms the same payload and any changed field a different
    // one.
    const QString id = m_ids.forPayload(Json::array({"add-cat", book, jsontext::toStd(draft.name), type, draft.parentId,
                                                     jsontext::toStd(look.icon), jsontext::toStd(look.colorHex)}));
    runWrite(
        [id, book, draft](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
            co_await s->createCategory(id, book, draft);
        },
        [this, parentId] {
            // Opens a collapsed parent so that the new subcategory can be seen. If the parent was
            // already open, no rebuild is needed here.
            if (parentId >= 0 && m_collapsed.remove(parentId))
                rebuild();
        });
}

void CategoriesNotifier::editCategory(int categoryId, const QString& name, const QString& icon, const QString& colorHex)
{
    const std::optional<db::RecordCategory> category = categoryOf(categoryId);
    // Only a subcategory has a parent to look up. An id not in the list is resolved as type 0
    // without a parent.
    const std::optional<db::RecordCategory> parent = category && category->parentCatId != catalog::kTopLevelCategory
        ? categoryOf(category->parentCatId)
        : std::nullopt;
    const CategoryLook look =
        resolveEditorLook(colorHex, icon, name, parent ? parent->name : QString(), category ? int(category->type) : 0);
    const QString trimmed = name.trimmed();
    const QString id = m_ids.forPayload(Json::array({"update-cat", categoryId, jsontext::toStd(trimmed),
                                                     jsontext::toStd(look.icon), jsontext::toStd(look.colorHex)}));
    runWrite([id, categoryId, trimmed, look](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->updateCategory(id, categoryId, trimmed, look.icon, look.colorHex);
    });
}

void CategoriesNotifier::toggleHidden(int categoryId)
{
    const std::optional<db::RecordCategory> category = categoryOf(categoryId);
    if (!category)
        return;
    // The wanted state is sent rather than a request to flip it, so repeating the command cannot
    // turn the category back.
    const bool hidden = !category->isHide;
    const QString id = m_ids.forPayload(Json::array({"hide-cat", categoryId, hidden}));
    runWrite([id, categoryId, hidden](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->setCategoryHidden(id, categoryId, hidden);
    });
}

void CategoriesNotifier::moveCategory(const QString& scope, int from, int to)
{
    // from and to are positions in the order on screen, so they apply to shown() and not to the
    // list's own order. The container is checked before m_order changes, since an order that
    // cannot be sent should not be shown.
    const std::optional<QList<qint64>> ids = fw::reorderedIds(m_order.shown(scope, providerIdsOf(scope)), from, to);
    if (!ids || !container())
        return;
    m_order.set(scope, *ids);
    rebuild();
    // Makes each move its own command. Dragging 1, 2 to 2, 1, back, and to 2, 1 again yields the
    // same scope and ids twice; only the counter tells the two apart.
    const qint64 counter = m_reorderCounter++;
    reorderAsync(scope, *ids, counter);
}

// The parameters are taken by value because the caller returns at the first suspension and its own
// list is gone by then.
QCoro::Task<> CategoriesNotifier::reorderAsync(QString scope, QList<qint64> ids, qint64 counter)
{
    fw::ProviderContainer* c = container();
    Json idList = Json::array();
    for (qint64 id : ids)
        idList.push_back(id);
    const QString commandId = m_ids.forPayload(Json::array({"reorder-cat", jsontext::toStd(scope), counter, idList}));
    std::function<QCoro::Task<>()> body = [this, c, ids, commandId]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(service->reorderCategories(commandId, ids));
    };
    fw::AsyncAction::FailureHandler failed = [this, scope, ids](std::exception_ptr e) {
        // The failed ids are passed along to say which order is meant; the rows are rebuilt only
        // if dropFailed reports that it dropped one. The message is shown either way.
        if (m_order.dropFailed(scope, ids))
            rebuild();
        emit message(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

void CategoriesNotifier::requestDelete(int categoryId)
{
    const std::optional<db::RecordCategory> category = categoryOf(categoryId);
    // This path does not go through runWrite, so it makes the same busy and container checks
    // itself.
    if (!category || m_action.busy() || !container())
        return;
    requestDeleteAsync(*category);
}

// Only reads and asks; nothing is deleted here. It works on a copy of the category, as
// m_categories may be replaced while the count runs.
QCoro::Task<> CategoriesNotifier::requestDeleteAsync(db::RecordCategory category)
{
    fw::ProviderContainer* c = container();
    std::function<QCoro::Task<>()> body = [this, c, category]() -> QCoro::Task<> {
        DatabasePtr database = co_await m_action.step(c->read(databaseProvider));
        const catalog::CategoryUsage usage = co_await m_action.step(catalog::countCategoryUsage(database, category.id));
        const qint64 records = usage.records;
        const qint64 references = usage.references;
        const bool top = category.parentCatId == catalog::kTopLevelCategory;
        // The references decide, not the records: a category with no bills but one budget still
        // needs a target.
        if (references < 1) {
            emit confirmDelete(int(category.id),
                               top ? QStringLiteral("确定删除分类“%1”及其所有子分类吗？").arg(category.name)
                                   : QStringLiteral("确定删除二级分类“%1”吗？").arg(category.name));
            co_return;
        }
        // Taken after the count has finished, so the targets come from the list as it is now.
        const QList<catalog::CategoryRef> all = refs();
        const QList<catalog::CategoryRef> targets = catalog::deletionTargets(refOf(category), all);
        // Ends with a message instead of a dialog that would have nothing to choose.
        if (targets.isEmpty()) {
            emit message(
                QStringLiteral("分类下有关联数据，且没有可供迁移的其他同类型分类，请先创建替代分类后再删除。"));
            co_return;
        }
        DeleteMigration dialog;
        dialog.categoryId = int(category.id);
        // With 0 records and 2 references the second text is used, as a count of bills would read
        // as nothing to move.
        dialog.firstLine = records > 0 ? QStringLiteral("“%1”下有 %2 笔历史账单。").arg(category.name).arg(records)
                                       : QStringLiteral("“%1”下有关联预算、计划、模板或备注。").arg(category.name);
        for (const catalog::CategoryRef& t : targets) {
            ui::OptionValue option;
            option.value = int(t.id);
            option.label = t.name;
            option.subtitle = t.isTopLevel() ? QString() : QStringLiteral("二级分类");
            option.tileKey = QStringLiteral("target-category-%1").arg(t.id);
            dialog.targets.append(option);
        }
        // front() is valid because an empty list has already returned above.
        dialog.firstTarget = int(targets.front().id);
        emit migrationNeeded(dialog);
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void CategoriesNotifier::deleteCategory(int categoryId, int targetId)
{
    const std::optional<db::RecordCategory> category = categoryOf(categoryId);
    // The name is kept before the write, since the category may have left m_categories when the
    // closing message is built.
    const QString name = category ? category->name : QString();
    // A negative targetId means delete without moving anything. The payload then carries null, so
    // deleting with and without a target form different payloads.
    const std::optional<qint64> target = targetId >= 0 ? std::optional<qint64>(targetId) : std::nullopt;
    const QString id =
        m_ids.forPayload(Json::array({"delete-cat", categoryId, target ? Json(*target) : Json(nullptr)}));
    runWrite(
        [id, categoryId, target](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
            co_await s->deleteCategory(id, categoryId, target);
        },
        [this, name] { emit message(QStringLiteral("分类“%1”已删除").arg(name)); });
}

} // namespace zm::categories
