// The journal keeps the payloads it always had: commands moved to the
// Command value hash exactly the texts the inline forms hashed, so a
// replay of an id submitted before the move still answers from the journal.
#include "data/catalog/catalog_service.h"
#include "data/command/command.h"
#include "data/command/command_journal.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::test {
namespace {

TEST(JournalPayloadTest, CatalogCommandsJournalTheirEarlierPayloads)
{
    TempDir dir;
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("j.sqlite")),
                                         db::DatabaseOptions{[] { return qint64(1700000000000); }, {}});
    CatalogService catalog(database);
    const qint64 book = await(catalog.createBook(QStringLiteral("b"), QStringLiteral(" 旅行 "), 5));
    await(catalog.updateBook(book, QStringLiteral("u"), QStringLiteral("出差\n"), 6));
    await(catalog.reorderBooks({book, 1}, QStringLiteral("o")));
    await(catalog.setCurrentBook(book, QStringLiteral("c")));
    const qint64 category = await(catalog.createCategory(book, QStringLiteral("#FF0000"), QStringLiteral("k"),
                                                         QStringLiteral("书"), -1, 0, QStringLiteral("book")));
    await(catalog.setCategoryHidden(category, QStringLiteral("h"), true));
    const QString tag = await(catalog.createTag(std::nullopt, QStringLiteral("t"), true, QStringLiteral("组"), std::nullopt));
    await(catalog.deleteTag(QStringLiteral("d"), tag));

    // The payload texts as the inline commands built them.
    const std::vector<std::pair<QString, QString>> expected = {
        {"b", R"(["catalog-create-book-v1","旅行",5,null])"},
        {"u", QStringLiteral(R"(["catalog-update-book-v1",%1,"出差",6])").arg(book)},
        {"o", QStringLiteral(R"(["catalog-reorder-books-v1",[%1,1]])").arg(book)},
        {"c", QStringLiteral(R"(["catalog-set-current-book-v1",%1])").arg(book)},
        {"k", QStringLiteral(R"(["catalog-create-category-v1",%1,"书",0,-1,"book","#FF0000"])").arg(book)},
        {"h", QStringLiteral(R"(["catalog-set-category-hidden-v1",%1,true])").arg(category)},
        {"t", R"(["catalog-create-tag-v1","组",null,true,null,null])"},
        {"d", QStringLiteral(R"(["catalog-delete-tag-v1","%1"])").arg(tag)},
    };
    for (const auto& [id, text] : expected) {
        SCOPED_TRACE(id.toStdString());
        const std::optional<db::WriteCommand> row
            = await(database->read([id = id](db::Connection& c) { return db::findWriteCommand(c, id); }));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->payloadHash, commandPayloadHash(Json::parse(text.toStdString())));
    }
}

} // namespace
} // namespace zm::test
