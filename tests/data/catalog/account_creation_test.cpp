/*
 * Checks where a new account lands in the sort order, and that categories are placed and deleted
 * by id. The tests call static CatalogService steps that take an open connection, so each call is
 * wrapped in database->run and awaited before anything is read back. Results are then compared
 * through plain SQL, apart from the code that did the writing.
 */
#include "data/catalog/catalog_fixture.h"
#include "data/db/tables/asset_table.h"

namespace zm::test {
using namespace zm::catalog;
namespace {

class AccountCreationTest : public CatalogFixture {
public:
    // Replaces every account by one per sort of `sorts`.
    void setAccountSorts(const QList<qint64>& sorts)
    {
        // Accounts left by the case before would count as neighbours and shift the expected sort,
        // so the table is emptied first.
        exec(QStringLiteral("DELETE FROM asset"));
        for (qint64 sort : sorts)
            exec(QStringLiteral("INSERT INTO asset (name, balance_minor, type, create_date, sort, init_money_minor) "
                                "VALUES ('旧账户', 0, 0, 0, ?1, 0)"),
                 {sort});
    }
    qint64 create(const QString& name, AccountPlace place)
    {
        return await(database->run([name, place](db::Connection& c) {
            // The sort of 99 handed in matches no expected value, so a row that kept it would show
            // that the place was ignored.
            return CatalogService::insertAccountIn(c,
                                                   db::AssetsCompanion{.name = name,
                                                                       .balanceMinor = BigInt(0),
                                                                       .type = qint64(0),
                                                                       .createDate = kCatalogNow,
                                                                       .sort = qint64(99),
                                                                       .initMoneyMinor = BigInt(0)},
                                                   place);
        }));
    }
};

// A new account goes before every other one (the editor, a loan) or after
// them (an import); an import never places it below 1, whatever the
// negative sorts the accounts made first left.
TEST_F(AccountCreationTest, FirstGoesBeforeEveryAccountAndLastAfterThemFromOne)
{
    struct Case {
        QList<qint64> sorts;
        AccountPlace place;
        qint64 sort;
    };
    // With sorts -3 and -1, first gives -3 - 1 = -4, while last would give -1 + 1 = 0 and is
    // raised to 1. With 2 and 5 the results are 2 - 1 = 1 and 5 + 1 = 6.
    const QList<Case> cases{
        {{}, AccountPlace::first, -1},     {{}, AccountPlace::last, 1},      {{-3, -1}, AccountPlace::first, -4},
        {{-3, -1}, AccountPlace::last, 1}, {{2, 5}, AccountPlace::first, 1}, {{2, 5}, AccountPlace::last, 6},
    };
    for (const Case& c : cases) {
        setAccountSorts(c.sorts);
        const qint64 id = create(QStringLiteral("新账户"), c.place);
        EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort FROM asset WHERE id = ?1"), {id}),
                  QStringList{QStringLiteral("新账户:%1").arg(c.sort)})
            << c.sorts.size() << " accounts, place " << int(c.place);
    }
    // Two in a row: each after the one before.
    setAccountSorts({-2});
    const qint64 a = create(QStringLiteral("甲"), AccountPlace::last);
    const qint64 b = create(QStringLiteral("乙"), AccountPlace::last);
    // For the first account -2 + 1 = -1 is raised to 1; the second then finds 1 as the highest
    // sort and takes 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT sort FROM asset WHERE id = ?1"), {a}), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sort FROM asset WHERE id = ?1"), {b}), 2);
}

TEST_F(AccountCreationTest, CategoriesArePlacedAndRemovedByIdOnly)
{
    const qint64 a = addCategory(QStringLiteral("甲"));
    const qint64 b = addCategory(QStringLiteral("乙"));
    const qint64 c = addCategory(QStringLiteral("丙"));
    const int removed = await(database->run([a, b, c](db::Connection& conn) {
        // The id 424242 has no row: placing it adds nothing and deleting it is not counted, so
        // removed is 1, for c alone.
        CatalogService::placeCategoriesIn(conn, {CategoryPlace{a, 7}, CategoryPlace{b, 3}, CategoryPlace{424242, 1}});
        return CatalogService::deleteCategoriesIn(conn, {c, 424242});
    }));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(column(QStringLiteral("SELECT name || ':' || sort FROM record_category WHERE id IN (?1, ?2, ?3) "
                                    "ORDER BY id"),
                     {a, b, c}),
              (QStringList{QStringLiteral("甲:7"), QStringLiteral("乙:3")}));
}

} // namespace
} // namespace zm::test
