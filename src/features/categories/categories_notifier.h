// The categories page ("/categories", QML `CategoriesNotifier`): the current
// book's two-level tree on two tabs (expense, income), folding, reordering
// within one list (the optimistic order per scope, with a counter in every
// reorder payload so that dragging back and forth sends a new command each
// time), the editor's writes with the look resolved from the name
// (resolveCategoryVisual) when none was picked, hiding one row, and the
// deletion: the two counts first, then a plain confirmation, the migration
// dialog with its targets, or the message that no target exists.
//
// Scopes: "top-<book>-<type>" for the top-level categories of a tab,
// "sub-<parent>" for the sub-categories of one parent.
#pragma once

#include "domain/catalog/category_tree_rules.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/optimistic_order.h"
#include "features/framework/screen_inputs.h"
#include "ui/kit/option_value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace zm::categories {

// One category row as the page draws it.
class CategoryRow {
    Q_GADGET
    QML_VALUE_TYPE(categoryRow)
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(int type MEMBER type CONSTANT)
    Q_PROPERTY(int parentId MEMBER parentId CONSTANT)
    Q_PROPERTY(bool hidden MEMBER hidden CONSTANT)
    // The avatar's inputs: the name with its parent's ("父 · 子"), the
    // parent's icon as the fallback and its colour when the row has none.
    Q_PROPERTY(QString avatarName MEMBER avatarName CONSTANT)
    Q_PROPERTY(QString parentIcon MEMBER parentIcon CONSTANT)
    Q_PROPERTY(QString avatarColor MEMBER avatarColor CONSTANT)
    Q_PROPERTY(QString parentName MEMBER parentName CONSTANT)
    Q_PROPERTY(bool hasChildren MEMBER hasChildren CONSTANT)
    Q_PROPERTY(bool expanded MEMBER expanded CONSTANT)

public:
    int id = 0;
    QString name;
    QString icon;
    QString colorHex;
    int type = 0;
    int parentId = -1;
    bool hidden = false;
    QString avatarName;
    QString parentIcon;
    QString avatarColor;
    QString parentName;
    bool hasChildren = false;
    bool expanded = true;

    friend bool operator==(const CategoryRow&, const CategoryRow&) = default;
};

struct CategoryRowList {
    Q_GADGET
    QML_FOREIGN(QList<zm::categories::CategoryRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::categories::CategoryRow)
};

// A top-level category with its sub-categories (in their shown order).
class CategoryBlock {
    Q_GADGET
    QML_VALUE_TYPE(categoryBlock)
    Q_PROPERTY(zm::categories::CategoryRow top MEMBER top CONSTANT)
    Q_PROPERTY(QList<zm::categories::CategoryRow> subs MEMBER subs CONSTANT)
    Q_PROPERTY(QString subScope MEMBER subScope CONSTANT)

public:
    CategoryRow top;
    QList<CategoryRow> subs;
    QString subScope;

    friend bool operator==(const CategoryBlock&, const CategoryBlock&) = default;
};

struct CategoryBlockList {
    Q_GADGET
    QML_FOREIGN(QList<zm::categories::CategoryBlock>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(zm::categories::CategoryBlock)
};

// The migration dialog of a deletion.
class DeleteMigration {
    Q_GADGET
    QML_VALUE_TYPE(deleteMigration)
    Q_PROPERTY(int categoryId MEMBER categoryId CONSTANT)
    // "“餐饮”下有 3 笔历史账单。" or "“餐饮”下有关联预算、计划、模板或备注。"
    Q_PROPERTY(QString firstLine MEMBER firstLine CONSTANT)
    // The targets in tree order (catalog::deletionTargets); the first is
    // chosen at first.
    Q_PROPERTY(QList<zm::ui::OptionValue> targets MEMBER targets CONSTANT)
    Q_PROPERTY(int firstTarget MEMBER firstTarget CONSTANT)

public:
    int categoryId = 0;
    QString firstLine;
    QList<ui::OptionValue> targets;
    int firstTarget = -1;
};

// What the editor stores after resolving the look.
class CategoryLook {
    Q_GADGET
    QML_VALUE_TYPE(categoryLook)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString colorHex MEMBER colorHex CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString icon;
    QString colorHex;
    QString label;
};

// The look the editor stores: resolveCategoryVisual over the picked colour
// and icon (empty: none), the trimmed name joined to the parent's name
// ("父 · 子", the parent alone while the name is empty) and the type.
CategoryLook resolveEditorLook(const QString& colorHex, const QString& icon, const QString& name,
                               const QString& parentName, int type);

class CategoriesNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zm::categories::CategoryBlock> expenseBlocks READ expenseBlocks NOTIFY listChanged)
    Q_PROPERTY(QList<zm::categories::CategoryBlock> incomeBlocks READ incomeBlocks NOTIFY listChanged)
    Q_PROPERTY(QString expenseScope READ expenseScope NOTIFY listChanged)
    Q_PROPERTY(QString incomeScope READ incomeScope NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    Q_PROPERTY(int bookId READ bookId NOTIFY listChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit CategoriesNotifier(QObject* parent = nullptr);
    ~CategoriesNotifier() override;

    QList<CategoryBlock> expenseBlocks() const { return m_blocks[0]; }
    QList<CategoryBlock> incomeBlocks() const { return m_blocks[1]; }
    QString expenseScope() const { return topScope(0); }
    QString incomeScope() const { return topScope(1); }
    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    int bookId() const { return int(m_bookId); }
    bool busy() const { return m_action.busy(); }
    // The reorder counter (the next reorder payload's).
    qint64 reorderCounter() const { return m_reorderCounter; }

    // Folds or unfolds a parent's sub-categories.
    Q_INVOKABLE void toggleExpanded(int parentId);
    // Creates a category of `type` (a sub-category of `parentId`, -1 for top
    // level) with the look resolved from the editor's values; a folded
    // parent unfolds after it.
    Q_INVOKABLE void addCategory(int type, int parentId, const QString& name, const QString& icon,
                                 const QString& colorHex);
    Q_INVOKABLE void editCategory(int categoryId, const QString& name, const QString& icon, const QString& colorHex);
    Q_INVOKABLE void toggleHidden(int categoryId);
    // A drop in the list of `scope`: the row at `from` lands at `to`.
    Q_INVOKABLE void moveCategory(const QString& scope, int from, int to);
    // Starts a deletion: counts, then emits confirmDelete (nothing refers
    // to it), migrationNeeded (the dialog) or message (no target).
    Q_INVOKABLE void requestDelete(int categoryId);
    // Deletes the category (with its sub-categories), moving its data to
    // `targetId` (-1: none).
    Q_INVOKABLE void deleteCategory(int categoryId, int targetId);
    // The look the editor previews and stores.
    Q_INVOKABLE zm::categories::CategoryLook editorLook(const QString& colorHex, const QString& icon,
                                                        const QString& name, const QString& parentName, int type) const;
    Q_INVOKABLE void retry();

signals:
    void listChanged();
    void busyChanged();
    void message(const QString& text);
    void confirmDelete(int categoryId, const QString& question);
    void migrationNeeded(const zm::categories::DeleteMigration& dialog);

protected:
    void inputsChanged() override;

private:
    QString topScope(qint64 type) const;
    QList<qint64> providerIdsOf(const QString& scope) const;
    std::optional<db::RecordCategory> categoryOf(qint64 id) const;
    QList<catalog::CategoryRef> refs() const;
    void reconcile();
    void rebuild();
    CategoryRow rowOf(const db::RecordCategory& c, const db::RecordCategory* parent) const;
    void runWrite(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                  std::function<void()> done = {});
    QCoro::Task<> runWriteAsync(std::function<QCoro::Task<>(std::shared_ptr<catalog::CatalogService>)> write,
                                std::function<void()> done);
    QCoro::Task<> reorderAsync(QString scope, QList<qint64> ids, qint64 counter);
    QCoro::Task<> requestDeleteAsync(db::RecordCategory category);

    qint64 m_bookId = 1;
    std::vector<db::RecordCategory> m_categories;
    QList<CategoryBlock> m_blocks[2];
    bool m_loading = true;
    QString m_error;
    QSet<qint64> m_collapsed;
    fw::OptimisticOrder<qint64> m_order;
    qint64 m_reorderCounter = 0;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::categories
