// Category packs (writing, the three reading forms, value rules, refusals),
// trees of rows and selections, merge planning and migration checks.
#include "domain/catalog/category_transfer_rules.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::catalog;
namespace {

using Json = nlohmann::ordered_json;

CategoryPack decode(const char* text) { return CategoryPack::decodeUtf8Bytes(QByteArray(text)); }

ExistingCategorySnapshot row(qint64 id, const char* name, qint64 type, qint64 parent = -1, qint64 sort = 0,
                             bool hidden = false)
{
    ExistingCategorySnapshot r;
    r.id = id;
    r.name = QString::fromUtf8(name);
    r.type = type;
    r.parentId = parent;
    r.sort = sort;
    r.isHide = hidden;
    r.bookId = 1;
    return r;
}

QStringList namesOf(const QList<CategoryNode>& nodes)
{
    QStringList out;
    for (const CategoryNode& n : nodes) {
        out << n.name();
        for (const CategoryNode& c : n.children())
            out << QStringLiteral("  ") + c.name();
    }
    return out;
}

TEST(CategoryPackTest, ExportIsNamedAfterLocalTimeAndWrittenInTheFixedMemberOrder)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 2));
    EXPECT_EQ(formatCategoryPackFileName(local), QStringLiteral("Zorvelmoor_categories_20240305_090702.json"));
    // 2024-03-04 20:00 UTC is already 5 March in Shanghai.
    EXPECT_EQ(formatCategoryPackFileName(QDateTime::fromMSecsSinceEpoch(1709582400000).toLocalTime()),
              QStringLiteral("Zorvelmoor_categories_20240305_040000.json"));

    const CategoryNode sub(QStringLiteral("早餐"), 0, QStringLiteral("egg"), std::nullopt, 0, false, std::nullopt);
    const CategoryNode top(QStringLiteral("餐饮"), 0, QStringLiteral("food"), QStringLiteral("#FF0000"), 2, true,
                           QStringLiteral(R"({"k":1})"), {sub});
    const CategoryPack pack(QStringLiteral(" 日常 "), {top}, 1709600822000);
    const QByteArray expected = R"({
  "format": "zorvelmoor_categories",
  "version": 1,
  "bookName": "日常",
  "exportedAtMs": 1709600822000,
  "categories": [
    {
      "name": "餐饮",
      "type": 0,
      "icon": "food",
      "colorFill": "#FF0000",
      "sort": 2,
      "isHide": true,
      "extraInfo": "{\"k\":1}",
      "children": [
        {
          "name": "早餐",
          "type": 0,
          "icon": "egg",
          "colorFill": null,
          "sort": 0,
          "isHide": false,
          "extraInfo": null
        }
      ]
    }
  ]
})";
    EXPECT_EQ(pack.encodeUtf8Bytes(), expected);
    EXPECT_EQ(CategoryPack::decodeUtf8Bytes(pack.encodeUtf8Bytes()), pack);
    EXPECT_EQ(pack.subCategoryCount(), 1);
}

TEST(CategoryPackTest, FlatAndTreeListsAndThePackObjectAreRead)
{
    const CategoryPack flat = decode(R"([{"name":"A","type":0},{"name":"B","type":0,"parent_cat_id":1}])");
    EXPECT_EQ(flat.bookName(), QStringLiteral("导入分类"));
    EXPECT_EQ(flat.exportedAtMs(), 0);
    EXPECT_EQ(namesOf(flat.categories()), (QStringList{QStringLiteral("A"), QStringLiteral("  B")}));

    const CategoryPack minimal = decode(R"({"categories":[{"name":"A","type":0}]})");
    EXPECT_EQ(minimal.version(), 1);
    EXPECT_EQ(minimal.bookName(), QStringLiteral("导入分类"));
    EXPECT_TRUE(minimal.categories().front().children().isEmpty());

    const CategoryPack tree =
        decode("\xEF\xBB\xBF"
               R"( {"format":7,"version":"1","bookName":"  ","exportedAtMs":-5,"categories":[)"
               R"({"name":" 餐 ","type":"0","icon":12,"is_hide":2,"color_fill":" ","sort":"0x10",)"
               R"("extra_info":{"a":1},"children":[{"name":"子","isHide":""}]},)"
               R"({"name":"X","type":1,"extraInfo":"[1]","children":[]}]})");
    EXPECT_EQ(tree.bookName(), QStringLiteral("默认账本"));
    EXPECT_EQ(tree.exportedAtMs(), 0);
    const CategoryNode& top = tree.categories().front();
    EXPECT_EQ(top.name(), QStringLiteral("餐"));
    EXPECT_EQ(top.icon(), QStringLiteral("12"));
    EXPECT_TRUE(top.isHide());
    EXPECT_EQ(top.colorFill(), std::nullopt);
    EXPECT_EQ(top.sort(), 16);
    EXPECT_EQ(top.extraInfo(), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(top.children().front().type(), 0);
    EXPECT_FALSE(top.children().front().isHide());
    // Extra text that is not a JSON object is not kept.
    EXPECT_EQ(tree.categories().at(1).extraInfo(), std::nullopt);
}

TEST(CategoryPackTest, BadFilesAreRefusedWithTheirMessages)
{
    struct Case {
        QByteArray bytes;
        FailureCode code;
        const char* message;
    };
    const std::vector<Case> cases{
        {QByteArray(), FailureCode::validation, "分类文件为空"},
        {QByteArray(" \n\t "), FailureCode::validation, "分类文件为空"},
        {QByteArray("\xEF\xBB\xBF  "), FailureCode::validation, "分类文件为空"},
        {QByteArray("\xFF\xFE{}"), FailureCode::corruptData, "分类文件不是有效的 UTF-8 编码"},
        {QByteArray("{"), FailureCode::corruptData, "分类文件 JSON 解析失败"},
        {QByteArray("12"), FailureCode::corruptData, "分类文件顶层 JSON 结构无效"},
        {QByteArray(R"({"format":"other","categories":[]})"), FailureCode::validation,
         "不是有效的Brisaleth分类方案文件"},
        {QByteArray(R"({"version":2,"categories":[]})"), FailureCode::upgradeRequired,
         "分类方案版本较新，请升级Brisaleth后再导入"},
        {QByteArray(R"({"version":0,"categories":[]})"), FailureCode::validation, "分类方案版本号无效"},
        {QByteArray(R"({"version":"x"})"), FailureCode::validation, "分类整数字段格式无效"},
        {QByteArray(R"({"bookName":"b"})"), FailureCode::validation, "分类文件缺少 categories 数组"},
        {QByteArray(R"({"categories":[]})"), FailureCode::validation, "分类导入文件不包含有效分类"},
        {QByteArray("[]"), FailureCode::validation, "分类导入文件不包含有效分类"},
        {QByteArray(R"([1])"), FailureCode::validation, "分类节点必须为 JSON 对象"},
        {QByteArray(R"([{"type":0}])"), FailureCode::validation, "分类节点缺少有效的 name 字段"},
        {QByteArray(R"([{"name":"A"}])"), FailureCode::validation, "分类收支类型无效（仅支持 0 支出 / 1 收入）"},
        {QByteArray(R"([{"name":"A","type":2}])"), FailureCode::validation,
         "分类收支类型无效（仅支持 0 支出 / 1 收入）"},
        {QByteArray(R"([{"name":"A","type":0,"children":[{"name":"B","type":1}]}])"), FailureCode::validation,
         "二级子分类必须与父分类收支类型一致"},
        {QByteArray(R"([{"name":"A","type":0,"children":[{"name":"B","children":[{"name":"C"}]}]}])"),
         FailureCode::validation, "仅支持两级分类结构"},
        {QByteArray(R"([{"name":"A","type":0,"children":{}}])"), FailureCode::validation,
         "分类 children 字段必须为数组"},
        {QByteArray(R"([{"name":"A","type":0,"children":[3]}])"), FailureCode::validation, "二级子分类节点格式无效"},
        {QByteArray(R"([{"name":"A","type":0,"icon":[]}])"), FailureCode::validation, "分类 icon 格式无效"},
        {QByteArray(R"([{"name":"A","type":0,"isHide":"yes"}])"), FailureCode::validation, "分类隐藏标志格式无效"},
        {QByteArray(R"([{"name":"A","type":0,"colorFill":5}])"), FailureCode::validation, "分类扩展文本格式无效"},
        {QByteArray(R"([{"name":"  ","type":0}])"), FailureCode::validation, "分类名称须为 1–50 个字符"},
        {QByteArray(R"([{"name":"A","type":0},{"name":"B","type":0,"parentCatId":9}])"), FailureCode::validation,
         "平铺分类缺少对应的一级父分类"},
        {QByteArray(R"([{"name":"A","type":0},{"name":"B","type":1,"parentCatId":1}])"), FailureCode::validation,
         "二级子分类必须与父分类收支类型一致"},
        {QByteArray(
             R"([{"name":"A","type":0},{"name":"B","type":0,"parentCatId":1},{"name":"C","type":0,"parentCatId":2}])"),
         FailureCode::validation, "仅支持两级分类结构"},
        {QByteArray(R"([5,{"name":"B","type":0,"parentCatId":1}])"), FailureCode::validation, "分类条目格式无效"},
        {QByteArray(5 * 1024 * 1024 + 1, ' '), FailureCode::validation, "分类文件过大（不能超过 5 MB）"},
    };
    for (const Case& c : cases) {
        const Failure f = failureOf([&] { CategoryPack::decodeUtf8Bytes(c.bytes); });
        EXPECT_EQ(f.code(), c.code) << c.bytes.left(80).toStdString();
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.bytes.left(80).toStdString();
    }
    EXPECT_EQ(
        CategoryPack::decodeUtf8Bytes(QByteArray(R"([{"name":"A","type":0,"children":[{"name":"B","children":[]}]}])"))
            .subCategoryCount(),
        1);
}

TEST(CategoryTreeTest, HiddenTopsTakeTheirSubsAndSelectionsBringParentsAndSubs)
{
    const QList<ExistingCategorySnapshot> rows{
        row(1, "食", 0, -1, 1),       row(2, "早", 0, 1, 1), row(3, "午", 0, 1, 0),  row(4, "晚", 0, 1, 2),
        row(5, "藏", 0, -1, 0, true), row(6, "藏下", 0, 5),  row(7, "薪", 1, -1, 0), row(8, "错型", 1, 1, 3),
    };
    EXPECT_EQ(namesOf(buildCategoryTreeFromSnapshots(rows, false)),
              (QStringList{QStringLiteral("食"), QStringLiteral("  午"), QStringLiteral("  早"), QStringLiteral("  晚"),
                           QStringLiteral("薪")}));
    EXPECT_EQ(namesOf(buildCategoryTreeFromSnapshots(rows, true)).first(), QStringLiteral("藏"));

    EXPECT_EQ(namesOf(buildSelectedCategoryTree(false, QSet<qint64>{2}, rows)),
              (QStringList{QStringLiteral("食"), QStringLiteral("  早")}));
    EXPECT_EQ(namesOf(buildSelectedCategoryTree(false, QSet<qint64>{1, 4}, rows)),
              (QStringList{QStringLiteral("食"), QStringLiteral("  晚")}));
    EXPECT_EQ(namesOf(buildSelectedCategoryTree(false, QSet<qint64>{7}, rows)), QStringList{QStringLiteral("薪")});
    EXPECT_FAILURE(buildSelectedCategoryTree(false, QSet<qint64>{}, rows), validation, "请至少选择一个要复制的分类");
    EXPECT_FAILURE(buildSelectedCategoryTree(false, QSet<qint64>{99}, rows), validation, "所选源分类不存在");
    EXPECT_FAILURE(buildSelectedCategoryTree(false, QSet<qint64>{5}, rows), validation, "没有符合条件的分类可复制");
}

TEST(CategoryMergePlanTest, DuplicatesFoldAndExistingCategoriesKeepTheirPlaces)
{
    auto node = [](const char* name, qint64 type, QList<CategoryNode> children = {}) {
        return CategoryNode(QString::fromUtf8(name), type, QString(), std::nullopt, 0, false, std::nullopt, children);
    };
    // Two incoming tops that differ only by spaces fold into one.
    const QList<CategoryNode> incoming{node("食", 0, {node("早", 0), node("午", 0)}),
                                       node(" 食 ", 0, {node("午 ", 0), node("晚", 0)}), node("薪", 1), node("奖", 1)};
    const CategoryMergePlan empty = planCategoryMerge(incoming, {});
    ASSERT_EQ(empty.tops.size(), 3);
    EXPECT_EQ(empty.tops[0].sort, 0);
    EXPECT_EQ(empty.tops[1].sort, 0);
    EXPECT_EQ(empty.tops[2].sort, 1);
    EXPECT_EQ(empty.tops[0].children.size(), 3);
    EXPECT_EQ(empty.tops[0].children[2].sort, 2);
    EXPECT_EQ(empty.skippedDuplicateCount, 2);
    EXPECT_EQ(empty.addedTopCount, 3);
    EXPECT_EQ(empty.addedSubCount, 3);

    QList<ExistingCategorySnapshot> existing{row(10, "食 ", 0, -1, 7)};
    for (int i = 0; i < 5; ++i)
        existing << row(20 + i, i == 1 ? "早" : "旧", 0, 10, i);
    existing << row(30, "别", 0, -1, 9);
    const CategoryMergePlan plan =
        planCategoryMerge({node("食", 0, {node("早", 0), node("新", 0), node("新二", 0)})}, existing);
    ASSERT_EQ(plan.tops.size(), 1);
    EXPECT_EQ(plan.tops[0].existingId, 10);
    EXPECT_EQ(plan.tops[0].sort, 7);
    EXPECT_EQ(plan.tops[0].children[0].existingId, 21);
    EXPECT_EQ(plan.tops[0].children[1].sort, 5);
    EXPECT_EQ(plan.tops[0].children[2].sort, 6);
    EXPECT_EQ(plan.addedTopCount, 0);
    EXPECT_EQ(plan.addedSubCount, 2);
    EXPECT_EQ(plan.skippedDuplicateCount, 2);
    // A new top goes after the highest existing top of its type.
    EXPECT_EQ(planCategoryMerge({node("另", 0)}, existing).tops[0].sort, 10);
}

TEST(CategoryMigrationRuleTest, RefusalsAndMovedIds)
{
    const QList<ExistingCategorySnapshot> rows{row(1, "A", 0), row(2, "a1", 0, 1), row(3, "a2", 0, 1), row(4, "B", 0),
                                               row(5, "I", 1)};
    EXPECT_EQ(validateIntraBookMigration(rows, false, true, rows[0], rows[3]), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(validateIntraBookMigration(rows, false, false, rows[0], rows[1]), QList<qint64>{1});
    ExistingCategorySnapshot otherBook = rows[3];
    otherBook.bookId = 2;
    EXPECT_FAILURE(validateIntraBookMigration(rows, false, false, rows[0], otherBook), validation,
                   "源分类与目标分类必须属于同一账本");
    EXPECT_FAILURE(validateIntraBookMigration(rows, false, false, rows[0], rows[4]), validation,
                   "源分类与目标分类收支类型必须一致");
    EXPECT_FAILURE(validateIntraBookMigration(rows, true, false, rows[0], rows[3]), validation,
                   "删除含子分类的一级分类时，须一并勾选包含二级子分类");
    EXPECT_FAILURE(validateIntraBookMigration(rows, false, false, rows[0], rows[0]), validation,
                   "不能迁移到自身或其下属子分类");
    EXPECT_FAILURE(validateIntraBookMigration(rows, false, true, rows[0], rows[2]), validation,
                   "不能迁移到自身或其下属子分类");
}

} // namespace
} // namespace zm::test
