/*
 * Keeps the tag management list and carries out its edits. Followed providers deliver tags and
 * counts to inputsChanged, which stores them and rebuilds the sections and rows shown. Most edits
 * go through runWrite, which lets one write run at a time and reports a failure as a message.
 * Moves take their own path: the new order is shown at once, written by reorderAsync and dropped
 * again if that fails. The sections of the last rebuild are what move indexes refer to, so
 * sections and rows must change in step.
 */
#include "features/tags/tags_notifier.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "data/catalog/catalog_service.h"
#include "domain/stats/tag_stats.h"
#include "features/framework/app_providers.h"
#include "features/framework/provider_container.h"
#include "features/stats/stats_public.h"

#include <QHash>

namespace zm::tags {

namespace {

const QString kTagsScope = QStringLiteral("tags");

// A tag row marks a group with parent equal to 1. A missing parent id becomes an empty string.
catalog::TagItem itemOf(const db::Tag& t)
{
    catalog::TagItem item;
    item.tagId = t.tagId;
    item.name = t.name;
    item.group = t.parent == 1;
    item.parentTagId = t.parentTagId.value_or(QString());
    item.hidden = t.hidden;
    return item;
}

// Keeps a missing value apart from an empty text, so the two give different payloads for the
// command id.
Json nullOr(const std::optional<QString>& text)
{
    if (!text)
        return nullptr;
    return jsontext::toStd(*text);
}

} // namespace

TagDeletePrompt tagDeletePromptOf(const QString& tagId, const QString& name, bool group)
{
    TagDeletePrompt p;
    p.tagId = tagId;
    if (group) {
        p.title = QStringLiteral("删除标签组");
        p.question = QStringLiteral("确定删除标签组“%1”吗？其下的子标签以及所有账单关联将一并清除。").arg(name);
    } else {
        p.title = QStringLiteral("删除标签");
        p.question = QStringLiteral("确定删除标签“%1”吗？所有账单上的此标签关联将同步清除。").arg(name);
    }
    return p;
}

TagsNotifier::TagsNotifier(QObject* parent) : fw::ScreenViewModel(parent), m_action([this] { emit busyChanged(); }) {}

// Bodies and failure handlers of a running action capture this, so the action is told that its
// owner is going.
TagsNotifier::~TagsNotifier() { m_action.ownerGone(); }

void TagsNotifier::followInputs()
{
    inputs().follow(tagsProvider);
    inputs().follow(stats::tagRecordCountsProvider);
}

// Takes counts and tags independently: counts that are not available leave the previous numbers in
// place, and the tags can be shown before any count has arrived.
void TagsNotifier::inputsChanged()
{
    const std::optional<std::vector<db::Tag>> tags = inputs().valueOf(tagsProvider);
    if (const std::optional<std::map<QString, int>> counts = inputs().valueOf(stats::tagRecordCountsProvider))
        m_counts = *counts;
    if (tags) {
        m_tags = *tags;
        // The stored order is reconciled with the new ids before rebuild() asks for the order to
        // show.
        m_order.reconcile(kTagsScope, providerIds());
        m_error.clear();
        m_loading = false;
    } else {
        // Without a list the first failure shows; while a list is shown a
        // failure (of the counts, say) leaves it in place.
        m_error = m_tags.empty() ? inputs().errorMessage() : QString();
        m_loading = m_tags.empty() && m_error.isEmpty();
    }
    // Runs in both cases, so that new counts reach the rows even when the tags have no value at
    // the moment.
    rebuild();
}

QStringList TagsNotifier::providerIds() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_tags.size()));
    for (const db::Tag& t : m_tags)
        ids.append(t.tagId);
    return ids;
}

// The pointer leads into m_tags and is valid until that list is next replaced; do not keep it
// across a co_await. Null for an unknown id.
const db::Tag* TagsNotifier::tagOf(const QString& tagId) const
{
    for (const db::Tag& t : m_tags) {
        if (t.tagId == tagId)
            return &t;
    }
    return nullptr;
}

catalog::TagSections TagsNotifier::shownSections() const
{
    QHash<QString, const db::Tag*> byId;
    for (const db::Tag& t : m_tags)
        byId.insert(t.tagId, &t);
    std::vector<catalog::TagItem> items;
    items.reserve(m_tags.size());
    // The lookup is dereferenced unchecked, which relies on shown() returning just ids from the
    // list it is given.
    for (const QString& id : m_order.shown(kTagsScope, providerIds()))
        items.push_back(itemOf(*byId.value(id)));
    return catalog::tagSectionsOf(items);
}

// Stores the sections first, since move() and showMoved() work on them by index, then builds one
// block per group section and one row per standalone tag in the same order. Changes to the
// collapsed set, the counts or the order become visible through this method.
void TagsNotifier::rebuild()
{
    m_sections = shownSections();
    const catalog::TagSections& sections = m_sections;
    QHash<QString, const db::Tag*> byId;
    byId.reserve(qsizetype(m_tags.size()));
    for (const db::Tag& t : m_tags)
        byId.insert(t.tagId, &t);
    auto rowOf = [this, &byId](const catalog::TagItem& item, bool child) {
        const db::Tag& t = *byId.value(item.tagId);
        TagRow row;
        row.id = t.tagId;
        row.name = t.name;
        row.hidden = t.hidden;
        row.group = item.group;
        row.child = child;
        row.colorText = t.color.value_or(QString()).trimmed();
        // A colour text that cannot be parsed leaves hasColor false while colorText still carries
        // the trimmed text. fromRgba is used because fromRgb would ignore the alpha part.
        if (const std::optional<quint32> argb = stats::parseTagColorArgb(t.color)) {
            row.hasColor = true;
            row.color = QColor::fromRgba(*argb);
        }
        const auto count = m_counts.find(t.tagId);
        // A tag without a count entry shows 0.
        row.count = count == m_counts.end() ? 0 : count->second;
        row.countText = QStringLiteral("%1 笔").arg(row.count);
        return row;
    };
    QList<TagGroupBlock> groups;
    for (const catalog::TagGroupSection& g : sections.groups) {
        TagGroupBlock block;
        block.group = rowOf(g.group, false);
        block.group.hasChildren = !g.children.empty();
        // The set holds the closed groups, so a group that has just appeared starts expanded.
        block.group.expanded = !m_collapsed.contains(g.group.tagId);
        for (const catalog::TagItem& c : g.children)
            block.children.append(rowOf(c, true));
        groups.append(block);
    }
    QList<TagRow> standalone;
    for (const catalog::TagItem& s : sections.standalone)
        standalone.append(rowOf(s, false));
    m_groups = groups;
    m_standalone = standalone;
    emit listChanged();
}

// An unknown id still gives a prompt, that of an ordinary tag with an empty name.
TagDeletePrompt TagsNotifier::deletePrompt(const QString& tagId) const
{
    const db::Tag* t = tagOf(tagId);
    return tagDeletePromptOf(tagId, t ? t->name : QString(), t && t->parent == 1);
}

QString TagsNotifier::editTitle(const QString& tagId) const
{
    const db::Tag* t = tagOf(tagId);
    return QStringLiteral("编辑标签“%1”").arg(t ? t->name : QString());
}

// Starts again at the database provider and not at the two followed ones. Does nothing without a
// container.
void TagsNotifier::retry()
{
    if (fw::ProviderContainer* c = container())
        c->invalidate(databaseProvider);
}

void TagsNotifier::toggleExpanded(const QString& groupId)
{
    // remove() returns false when the group was not in the set, that is, when it was expanded; it
    // is then added.
    if (!m_collapsed.remove(groupId))
        m_collapsed.insert(groupId);
    rebuild();
}

// A write requested while another is running, or without a container, is dropped and not queued.
// The optional done runs after a write that succeeded.
void TagsNotifier::runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                            std::function<void()> done)
{
    if (m_action.busy() || !container())
        return;
    runWriteAsync(std::move(write), std::move(done));
}

QCoro::Task<> TagsNotifier::runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                          std::function<void()> done)
{
    fw::ProviderContainer* c = container();
    // The write is a coroutine lambda whose captures live in the lambda object itself, so body
    // keeps its own copy of it while the write is suspended. An exception from either step skips
    // done and goes to the failure handler.
    std::function<QCoro::Task<>()> body = [this, c, write, done]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(write(service));
        if (done)
            done();
    };
    fw::AsyncAction::FailureHandler failed = [this](std::exception_ptr e) { emit message(failureMessageOf(e)); };
    co_await m_action.run(std::move(body), std::move(failed));
}

void TagsNotifier::addTag(const QString& parentTagId, const TagFormResult& result)
{
    catalog::TagDraft draft;
    draft.name = result.name;
    draft.isGroup = result.isGroup;
    if (!parentTagId.isEmpty())
        draft.parentGroupId = parentTagId;
    if (result.hasColor)
        draft.color = result.color;
    // The payload lists the kind of command and the values that make up the request, so a change
    // in one of them makes a different payload.
    const QString id = m_ids.forPayload(Json::array(
        {"add-tag", jsontext::toStd(draft.name), nullOr(draft.parentGroupId), draft.isGroup, nullOr(draft.color)}));
    runWrite(
        [id, draft](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> { co_await s->createTag(id, draft); },
        [this, parentTagId] {
            // Opens the parent group so that the new child can be seen. The rebuild is needed just
            // when the group was in fact collapsed.
            if (!parentTagId.isEmpty() && m_collapsed.remove(parentTagId))
                rebuild();
        });
}

// No chosen colour is passed on as an empty string. The group flag of the form is not used here,
// so an edit sends name and colour.
void TagsNotifier::editTag(const QString& tagId, const TagFormResult& result)
{
    const QString name = result.name;
    const QString color = result.hasColor ? result.color : QString();
    const QString id = m_ids.forPayload(
        Json::array({"update-tag", jsontext::toStd(tagId), jsontext::toStd(name), jsontext::toStd(color)}));
    runWrite([id, tagId, name, color](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->updateTag(id, tagId, name, color);
    });
}

void TagsNotifier::deleteTag(const QString& tagId)
{
    const db::Tag* t = tagOf(tagId);
    // The name is copied now because the tag may have left m_tags by the time the message is
    // shown.
    const QString name = t ? t->name : QString();
    const QString id = m_ids.forPayload(Json::array({"delete-tag", jsontext::toStd(tagId)}));
    runWrite(
        [id, tagId](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> { co_await s->deleteTag(id, tagId); },
        [this, name] { emit message(QStringLiteral("标签“%1”已删除").arg(name)); });
}

void TagsNotifier::toggleHide(const QString& tagId)
{
    const db::Tag* t = tagOf(tagId);
    if (!t)
        return;
    // The target state is worked out once and put in the payload, so hiding and showing the same
    // tag are different commands. An unknown tag has no present state to invert and is ignored.
    const bool hidden = !t->hidden;
    const QString id = m_ids.forPayload(Json::array({"hide-tag", jsontext::toStd(tagId), hidden}));
    runWrite([id, tagId, hidden](std::shared_ptr<catalog::CatalogService> s) -> QCoro::Task<> {
        co_await s->setTagHidden(id, tagId, hidden);
    });
}

void TagsNotifier::moveGroup(int from, int to) { move(catalog::TagList::groups, QString(), from, to); }

void TagsNotifier::moveStandalone(int from, int to) { move(catalog::TagList::standalone, QString(), from, to); }

void TagsNotifier::moveChild(const QString& groupId, int from, int to)
{
    move(catalog::TagList::children, groupId, from, to);
}

// Turns a move within one section into an order of tag ids; without such an order nothing changes.
// The order is stored before the write starts, because the failure handler takes that same order
// back.
void TagsNotifier::move(catalog::TagList list, const QString& groupId, int from, int to)
{
    // The sections on screen are those of the last rebuild.
    const std::optional<QStringList> ids = catalog::reorderedTagIds(m_sections, list, groupId, from, to);
    if (!ids || !container())
        return;
    m_order.set(kTagsScope, *ids);
    // The write goes out first; the page shows the new order while the
    // writer runs it.
    reorderAsync(*ids);
    showMoved(list, groupId, from, to);
}

namespace {

// The target index counts after the removal: moving 0 to 2 in [a, b, c, d] gives [b, c, a, d].
// QList::move does the same, which keeps sections and rows aligned. Both indexes must lie inside
// the list.
template <typename T>
void moveItem(std::vector<T>& items, int from, int to)
{
    T item = std::move(items[size_t(from)]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
}

} // namespace

void TagsNotifier::showMoved(catalog::TagList list, const QString& groupId, int from, int to)
{
    // The sections of the stored order are the shown ones with the one item
    // moved, and each row stays as it was: a rebuild would give the same
    // lists at the cost of every row.
    switch (list) {
    case catalog::TagList::groups:
        moveItem(m_sections.groups, from, to);
        m_groups.move(from, to);
        break;
    case catalog::TagList::standalone:
        moveItem(m_sections.standalone, from, to);
        m_standalone.move(from, to);
        break;
    case catalog::TagList::children:
        // The index found in the sections also serves for m_groups, since rebuild() appends one
        // block per group section in that order.
        for (size_t i = 0; i < m_sections.groups.size(); ++i) {
            if (m_sections.groups[i].group.tagId != groupId)
                continue;
            moveItem(m_sections.groups[i].children, from, to);
            m_groups[qsizetype(i)].children.move(from, to);
        }
        break;
    }
    emit listChanged();
}

// Takes the ids by value because the coroutine goes on after move() has returned.
QCoro::Task<> TagsNotifier::reorderAsync(QStringList ids)
{
    fw::ProviderContainer* c = container();
    // The id only follows the order and its sequence number: the plain text
    // spares a JSON document of every id (the service builds the payload).
    const qint64 seq = m_reorderSeq++;
    // The sequence number separates repeated orders: after b,a then a,b then b,a again, the first
    // and third texts differ in their number. arg() is applied to the prefix before the ids are
    // joined on, so a percent sign in an id is not read as a placeholder.
    const QString commandId = m_ids.forPayloadText(QStringLiteral("reorder-tags %1 ").arg(seq) + ids.join(u','));
    std::function<QCoro::Task<>()> body = [this, c, ids, commandId]() -> QCoro::Task<> {
        std::shared_ptr<catalog::CatalogService> service = co_await m_action.step(c->read(catalogServiceProvider));
        co_await m_action.step(service->reorderTags(commandId, QList<QString>(ids)));
    };
    fw::AsyncAction::FailureHandler failed = [this, ids](std::exception_ptr e) {
        // The ids tell which order failed. The rows are rebuilt when dropFailed returns true,
        // which undoes the move made by showMoved; the message is sent in either case.
        if (m_order.dropFailed(kTagsScope, ids))
            rebuild();
        emit message(failureMessageOf(e));
    };
    co_await m_action.launch(std::move(body), std::move(failed));
}

} // namespace zm::tags
