// The tags page's view model over a real database file: the sections and
// their badges, a sub-tag added to a folded group, the pending order of a
// drop and its end when a tag is added elsewhere, a failed write's message.
#include "data/catalog/catalog_service.h"
#include "data/db/connection.h"
#include "data/db/database.h"
#include "features/framework/provider_container.h"
#include "features/framework/screen_inputs.h"
#include "features/tags/tags_notifier.h"
#include "support/ledger_builder.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::tags;
namespace {

class TagsNotifierTest : public ::testing::Test {
protected:
    TagsNotifierTest()
    {
        fw::ScreenInputs::injectDatabase(&container, database);
        // Group G {a, b}, standalone s1, s2, s3; one record tagged a and b.
        ids = buildLedger(database, [](LedgerBuilder& b) {
            Ids out;
            out.book = b.book(QStringLiteral("测试"));
            b.makeCurrent(out.book);
            const qint64 cash = b.account(QStringLiteral("现金"), 50000);
            out.g = b.tagGroup(QStringLiteral("G"));
            out.a = b.tag(QStringLiteral("a"), out.g);
            out.b = b.tag(QStringLiteral("b"), out.g);
            out.s1 = b.tag(QStringLiteral("s1"));
            out.s2 = b.tag(QStringLiteral("s2"));
            out.s3 = b.tag(QStringLiteral("s3"));
            const qint64 cat = b.category(out.book, QStringLiteral("杂项"));
            b.expense(cash, 100, b.now(), {.bookId = out.book, .categoryId = cat, .tagIds = {out.a, out.b}});
            return out;
        });
        vm.setContainer(&container);
        waitUntil([&] { return !vm.loading() && !vm.groups().isEmpty(); });
    }
    ~TagsNotifierTest() override
    {
        waitUntil([&] { return container.isIdle(); });
        await(database->close());
    }

    QStringList standaloneNames() const
    {
        QStringList out;
        for (const TagRow& r : vm.standalone())
            out << r.name;
        return out;
    }
    QString storedOrder()
    {
        return await(database->read([](db::Connection& c) {
            QString out;
            c.forEachRow(
                QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM tag ORDER BY sort, name)"), {},
                [&](const db::RowCursor& row) { out = row.text(0); });
            return out;
        }));
    }
    void settle()
    {
        waitUntil([&] { return !vm.busy() && container.isIdle(); });
    }
    TagFormResult form(const QString& name) const
    {
        TagFormResult r;
        r.name = name;
        return r;
    }

    struct Ids {
        qint64 book = 0;
        QString g, a, b, s1, s2, s3;
    };
    TempDir dir;
    std::shared_ptr<db::AppDatabase> database = db::openDatabaseFile(dir.file(QStringLiteral("tags.sqlite")));
    fw::ProviderContainer container;
    Ids ids{};
    TagsNotifier vm;
};

TEST_F(TagsNotifierTest, TheSectionsAndTheGroupBadgeCountEachRecordOnce)
{
    waitUntil([&] { return vm.groups().front().group.count == 1; });
    const TagGroupBlock g = vm.groups().front();
    EXPECT_TRUE(g.group.hasChildren);
    EXPECT_TRUE(g.group.expanded);
    EXPECT_EQ(g.group.countText, QStringLiteral("1 笔"));
    ASSERT_EQ(g.children.size(), 2);
    EXPECT_EQ(g.children.front().countText, QStringLiteral("1 笔"));
    EXPECT_EQ(standaloneNames(), (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}));
    EXPECT_EQ(vm.standalone().front().countText, QStringLiteral("0 笔"));
    const TagDeletePrompt p = vm.deletePrompt(ids.g);
    EXPECT_EQ(p.title, QStringLiteral("删除标签组"));
    EXPECT_EQ(vm.deletePrompt(ids.s1).question,
              QStringLiteral("确定删除标签“s1”吗？所有账单上的此标签关联将同步清除。"));
}

TEST_F(TagsNotifierTest, ASubTagAddedToAFoldedGroupUnfoldsIt)
{
    vm.toggleExpanded(ids.g);
    EXPECT_FALSE(vm.groups().front().group.expanded);
    vm.addTag(ids.g, form(QStringLiteral("c")));
    waitUntil([&] { return vm.groups().front().children.size() == 3; });
    settle();
    EXPECT_TRUE(vm.groups().front().group.expanded);
}

TEST_F(TagsNotifierTest, MovingTheFirstStandaloneTagToTheEndWritesTheCanonicalOrder)
{
    vm.moveStandalone(0, 0); // in place: nothing
    EXPECT_FALSE(vm.busy());
    vm.moveStandalone(0, 2);
    // Shown at once, before the database has it.
    EXPECT_EQ(standaloneNames(), (QStringList{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s1")}));
    // A reorder runs beside other writes (no busy flag): wait for the rows.
    waitUntil([&] { return storedOrder() == QStringLiteral("G,a,b,s2,s3,s1"); });
    EXPECT_EQ(storedOrder(), QStringLiteral("G,a,b,s2,s3,s1"));
    // The same order again after moving back is a new command (the sequence number).
    vm.moveStandalone(2, 0);
    waitUntil([&] {
        return storedOrder() == QStringLiteral("G,a,b,s1,s2,s3") && standaloneNames().front() == QStringLiteral("s1");
    });
    vm.moveStandalone(0, 2);
    waitUntil([&] { return storedOrder() == QStringLiteral("G,a,b,s2,s3,s1"); });
    EXPECT_EQ(storedOrder(), QStringLiteral("G,a,b,s2,s3,s1"));
}

TEST_F(TagsNotifierTest, ATagAddedElsewhereWhileADropIsPendingDropsThePendingOrder)
{
    // The drop is shown; before its write lands another path adds a tag.
    vm.moveStandalone(0, 2);
    EXPECT_EQ(standaloneNames().last(), QStringLiteral("s1"));
    await(database->write([](db::Connection& c) {
        runCommandIn(c, 0, QStringLiteral("elsewhere"),
                     catalog::CatalogService::createTagCommand(catalog::TagDraft{.name = QStringLiteral("s4")}));
        return 0;
    }));
    waitUntil([&] { return vm.standalone().size() == 4; });
    settle();
    // The list is the provider's: the drop landed, then the new tag at the end.
    EXPECT_EQ(standaloneNames(),
              (QStringList{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s1"), QStringLiteral("s4")}));
}

TEST_F(TagsNotifierTest, AnEmptyNameIsRefusedByTheServiceWithItsMessage)
{
    QSignalSpy messages(&vm, &TagsNotifier::message);
    vm.addTag(QString(), form(QString()));
    waitUntil([&] { return messages.count() == 1; });
    EXPECT_EQ(messages.front().front().toString(), QStringLiteral("标签名称不能为空"));
}

TEST_F(TagsNotifierTest, DeletingAGroupRemovesItsSubTagsAndSaysSo)
{
    QSignalSpy messages(&vm, &TagsNotifier::message);
    vm.deleteTag(ids.g);
    waitUntil([&] { return vm.groups().isEmpty() && messages.count() == 1; });
    EXPECT_EQ(messages.front().front().toString(), QStringLiteral("标签“G”已删除"));
    EXPECT_EQ(storedOrder(), QStringLiteral("s1,s2,s3"));
}

} // namespace
} // namespace zm::test
