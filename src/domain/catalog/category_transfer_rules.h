#pragma once

// Pure rules of category transfer: the category pack (the JSON file a
// book's two-level category scheme is exported to and imported from), the
// category trees built from category rows, the merge plan of incoming
// categories into a book, and the checks of moving a category's references
// to another category of the same book. No database access.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zm::catalog {

inline const QString kCategoryPackFormat = QStringLiteral("zorvelmoor_categories");
inline const QString kImportedCategoriesBookName = QStringLiteral("导入分类");
inline constexpr qint64 kMaxCategoryPackBytes = 5 * 1024 * 1024;

// One category of a pack tree. Immutable.
class CategoryNode {
public:
    // Validates: trimmed name of 1 to 50 UTF-16 units ("分类名称须为 1–50 个字符"),
    // type 0 or 1 ("分类收支类型无效"), each child of the node's type
    // ("二级子分类必须与父分类收支类型一致") and without children ("仅支持两级分类结构").
    // An extra text that is not a JSON object is dropped. Throws Failure(validation).
    CategoryNode(const QString& name, qint64 type, const QString& icon, const std::optional<QString>& colorFill,
                 qint64 sort, bool isHide, const std::optional<QString>& extraInfo, QList<CategoryNode> children = {});

    // {"name","type","icon","colorFill","sort","isHide","extraInfo"[,"children"]}.
    nlohmann::ordered_json toJson(bool includeChildren = true) const;
    // Reads a node of the tree form (top node: no inherited type). Throws
    // Failure(validation) with the message of the first rule that fails.
    static CategoryNode fromJson(const nlohmann::ordered_json& json, bool allowChildren,
                                 std::optional<qint64> inheritedType = std::nullopt);

    const QString& name() const { return m_name; }
    qint64 type() const { return m_type; }
    const QString& icon() const { return m_icon; }
    const std::optional<QString>& colorFill() const { return m_colorFill; }
    qint64 sort() const { return m_sort; }
    bool isHide() const { return m_isHide; }
    const std::optional<QString>& extraInfo() const { return m_extraInfo; }
    const QList<CategoryNode>& children() const { return m_children; }

    // Field by field, children included.
    bool operator==(const CategoryNode& other) const;

private:
    QString m_name;
    qint64 m_type = 0;
    QString m_icon;
    std::optional<QString> m_colorFill;
    qint64 m_sort = 0;
    bool m_isHide = false;
    std::optional<QString> m_extraInfo;
    QList<CategoryNode> m_children;
};

// One category scheme. Immutable.
class CategoryPack {
public:
    // A blank book name becomes "默认账本". Throws Failure(validation,
    // "分类方案版本号无效") for a version below 1 and Failure(upgradeRequired,
    // "分类方案版本较新，请升级Brisaleth后再导入") above 1.
    CategoryPack(const QString& bookName, QList<CategoryNode> categories, qint64 exportedAtMs, qint64 version = 1);

    nlohmann::ordered_json toJson() const;
    QByteArray encodeUtf8Bytes() const;

    // Reads a pack file: the pack object, a bare array of tree nodes, or a
    // flat list of rows. Refuses more than 5 MiB before decoding. Throws
    // Failure (validation, corruptData, upgradeRequired) with the message of
    // the first rule that fails.
    static CategoryPack decodeUtf8Bytes(const QByteArray& bytes);
    static CategoryPack decodeJson(const QString& text);

    qint64 version() const { return m_version; }
    const QString& bookName() const { return m_bookName; }
    qint64 exportedAtMs() const { return m_exportedAtMs; }
    const QList<CategoryNode>& categories() const { return m_categories; }
    // The sub-categories of all top nodes.
    qint64 subCategoryCount() const;

    bool operator==(const CategoryPack& other) const;

private:
    qint64 m_version = 1;
    QString m_bookName;
    qint64 m_exportedAtMs = 0;
    QList<CategoryNode> m_categories;
};

// A plain copy of one category row.
struct ExistingCategorySnapshot {
    qint64 id = 0;
    QString name;
    qint64 type = 0;
    qint64 parentId = -1;
    qint64 sort = 0;
    QString icon;
    std::optional<QString> colorFill;
    bool isHide = false;
    std::optional<QString> extraInfo;
    qint64 bookId = 0;
    bool operator==(const ExistingCategorySnapshot&) const = default;
};

// The top-level nodes of the rows: tops by type, sort, id; their children
// (of the top's type) by sort, id. Without `includeHidden` hidden rows and
// the children of hidden tops are left out. Throws the node checks.
QList<CategoryNode> buildCategoryTreeFromSnapshots(const QList<ExistingCategorySnapshot>& rows, bool includeHidden);

// The tree of a selection (none: the whole tree). Throws Failure(validation)
// "请至少选择一个要复制的分类", "所选源分类不存在" or "没有符合条件的分类可复制".
QList<CategoryNode> buildSelectedCategoryTree(bool includeHidden, const std::optional<QSet<qint64>>& selectedIds,
                                              const QList<ExistingCategorySnapshot>& rows);

CategoryPack buildCategoryPackFromRows(const QString& bookName, qint64 exportedAtMs, bool includeHidden,
                                       const QList<ExistingCategorySnapshot>& rows);

// "Zorvelmoor_categories_yyyyMMdd_HHmmss.json" of the local date and time.
QString formatCategoryPackFileName(const QDateTime& localTime);

struct PlannedSubCategory {
    CategoryNode node;
    qint64 sort = 0;
    std::optional<qint64> existingId; // none: to be created
};

struct PlannedTopCategory {
    CategoryNode node;
    qint64 sort = 0;
    std::optional<qint64> existingId;
    QList<PlannedSubCategory> children;
};

struct CategoryMergePlan {
    QList<PlannedTopCategory> tops;
    qint64 addedTopCount = 0;
    qint64 addedSubCount = 0;
    qint64 skippedDuplicateCount = 0;
};

// Which incoming categories a book gets and which it already has (by type
// and trimmed name; subs by trimmed name under their matched top). Never
// fails and never changes an existing category.
CategoryMergePlan planCategoryMerge(const QList<CategoryNode>& incoming,
                                    const QList<ExistingCategorySnapshot>& existing);

// The category ids whose references move from `source` to `target` (the
// source, then its subs when included and it is a top category). Throws
// Failure(validation) for categories of different books or types, a top to
// be deleted with subs left out, or a target among the moved ids.
QList<qint64> validateIntraBookMigration(const QList<ExistingCategorySnapshot>& bookCategories, bool deleteSource,
                                         bool includeChildren, const ExistingCategorySnapshot& source,
                                         const ExistingCategorySnapshot& target);

} // namespace zm::catalog
