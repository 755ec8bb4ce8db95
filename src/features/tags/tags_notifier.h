// The tags page ("/tags", QML `TagsNotifier`): every tag, hidden ones
// included, in its section (groups with their sub-tags, then the standalone
// tags, decided afresh from the list each time), the count badge of each tag
// over the current book, folding of groups, the drops within one list, and
// the page's five writes through CatalogService, each with a command id of
// the page's own. A drop shows the canonical order of all tags at once (the
// optimistic order) until the tags provider shows it, delivers a list of
// another length, or the write fails; every reorder payload carries a
// sequence number so that each drop is a new command.
#pragma once

#include "domain/catalog/tag_sections.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"
#include "features/tags/tag_form.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace zm::tags {

// One tag as the page draws it.
class TagRow {
    Q_GADGET
    QML_VALUE_TYPE(tagRow)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)
    Q_PROPERTY(bool group MEMBER group CONSTANT)
    // A sub-tag of a listed group.
    Q_PROPERTY(bool child MEMBER child CONSTANT)
    // The stored colour text, trimmed ("" for none): the edit form's start.
    Q_PROPERTY(QString colorText MEMBER colorText CONSTANT)
    // Whether the colour text parses; `color` is meaningful only then.
    Q_PROPERTY(bool hasColor MEMBER hasColor CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    // Records of the current book carrying the tag (a group: over the group
    // and its sub-tags, each record once); 0 while the counts load.
    Q_PROPERTY(int count MEMBER count CONSTANT)
    // count + " 笔"
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    // Groups only: whether it has sub-tags, and whether they are shown.
    Q_PROPERTY(bool hasChildren MEMBER hasChildren CONSTANT)
    Q_PROPERTY(bool expanded MEMBER expanded CONSTANT)

public:
    QString id;
    QString name;
    bool hidden = false;
    bool group = false;
    bool child = false;
    QString colorText;
    bool hasColor = false;
    QColor color;
    int count = 0;
    QString countText;
    bool hasChildren = false;
    bool expanded = true;

    friend bool operator==(const TagRow&, const TagRow&) = default;
};

struct TagRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::tags::TagRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::tags::TagRow)
};

// A group card: the group's row and its sub-tags in their shown order.
class TagGroupBlock {
    Q_GADGET
    QML_VALUE_TYPE(tagGroupBlock)
    Q_PROPERTY(zm::tags::TagRow group MEMBER group CONSTANT)
    Q_PROPERTY(QList<zm::tags::TagRow> children MEMBER children CONSTANT)

public:
    TagRow group;
    QList<TagRow> children;

    friend bool operator==(const TagGroupBlock&, const TagGroupBlock&) = default;
};

struct TagGroupBlockList {
    Q_GADGET
    QML_FOREIGN(QList<zm::tags::TagGroupBlock>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::tags::TagGroupBlock)
};

// The page's delete prompt of one tag.
class TagDeletePrompt {
    Q_GADGET
    QML_VALUE_TYPE(tagDeletePrompt)
    Q_PROPERTY(QString tagId MEMBER tagId CONSTANT)
    // "删除标签组" or "删除标签"
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString question MEMBER question CONSTANT)

public:
    QString tagId;
    QString title;
    QString question;
};

// The prompt of deleting `tag`: a group names its sub-tags and links, any
// other tag its links.
TagDeletePrompt tagDeletePromptOf(const QString& tagId, const QString& name, bool group);

class TagsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::tags::TagGroupBlock> groups READ groups NOTIFY listChanged)
    Q_PROPERTY(QList<zm::tags::TagRow> standalone READ standalone NOTIFY listChanged)
    // No tag at all (after loading).
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit TagsNotifier(QObject* parent = nullptr);
    ~TagsNotifier() override;

    QList<TagGroupBlock> groups() const { return m_groups; }
    QList<TagRow> standalone() const { return m_standalone; }
    bool empty() const { return !m_loading && m_error.isEmpty() && m_tags.empty(); }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    bool busy() const { return m_action.busy(); }

    // Creates a tag from the form's result (["add-tag", name, parent or
    // null, isGroup, colour or null]); a sub-tag of a collapsed group opens
    // the group after the write. Refusals come through message().
    Q_INVOKABLE void addTag(const QString& parentTagId, const zm::tags::TagFormResult& result);
    // Renames and recolours (["update-tag", id, name, colour or ""]); the
    // group flag of the result is not used.
    Q_INVOKABLE void editTag(const QString& tagId, const zm::tags::TagFormResult& result);
    // Deletes the tag (["delete-tag", id]); says "标签“…”已删除" after it.
    Q_INVOKABLE void deleteTag(const QString& tagId);
    // Hides or shows the tag (["hide-tag", id, not hidden as shown]).
    Q_INVOKABLE void toggleHide(const QString& tagId);
    // Folds or unfolds a group; never stored.
    Q_INVOKABLE void toggleExpanded(const QString& groupId);
    // Drops: the item at `from` lands at `to` (counted without it) within
    // the groups, the standalone tags, or the sub-tags of `groupId`.
    Q_INVOKABLE void moveGroup(int from, int to);
    Q_INVOKABLE void moveStandalone(int from, int to);
    Q_INVOKABLE void moveChild(const QString& groupId, int from, int to);
    Q_INVOKABLE zm::tags::TagDeletePrompt deletePrompt(const QString& tagId) const;
    // "编辑标签“…”"
    Q_INVOKABLE QString editTitle(const QString& tagId) const;
    // The error view's retry: opens the database again.
    Q_INVOKABLE void retry();

signals:
    void listChanged();
    void busyChanged();
    // A brief message at the bottom of the page (refusals and results).
    void message(const QString& text);

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void rebuild();
    void move(catalog::TagList list, const QString& groupId, int from, int to);
    // Shows the drop (the item of `list` at `from` moved to `to`) without
    // building the rows again.
    void showMoved(catalog::TagList list, const QString& groupId, int from, int to);
    const db::Tag* tagOf(const QString& tagId) const;
    QStringList providerIds() const;
    catalog::TagSections shownSections() const;
    void runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                  std::function<void()> done = {});
    QCoro::Task<> runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                std::function<void()> done);
    QCoro::Task<> reorderAsync(QStringList ids);

    std::vector<db::Tag> m_tags;
    // The sections of the last rebuild: what the page shows.
    catalog::TagSections m_sections;
    std::map<QString, int> m_counts;
    QList<TagGroupBlock> m_groups;
    QList<TagRow> m_standalone;
    bool m_loading = true;
    QString m_error;
    QSet<QString> m_collapsed;
    fw::OptimisticOrder<QString> m_order;
    qint64 m_reorderSeq = 0;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::tags
