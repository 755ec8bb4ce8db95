/*
 * Pins down how rows of the sync tables are identified, ordered, compared and diffed. A table's
 * name decides the kind of its key: an integer, a text, or two texts joined by NUL. The same keys
 * then drive the row index and the diff between a base and a local snapshot. Column equality feeds
 * row equality, and that decides whether the diff calls a row unchanged. The lenient readers are
 * checked on their own, value by value.
 */
#include "domain/sync/sync_row_keys.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zm::sync {
namespace {

// Separates the two parts of a composite key; the tests join with it and splitCompositeSyncKey
// cuts at it.
const QChar kKeyNul(u'\0');

TEST(SyncRowKeysTest, KeysFollowTheirTablesRule)
{
    struct Case {
        const char* table;
        Json row;
        SyncRowKey key;
    };
    // Missing or unreadable ids still give a key: account_book falls back to 0 for "abc" and for
    // no id at all, while record falls back to an empty text. A null tag_id leaves an empty first
    // part but keeps the separator, so the second part stays in its place.
    const std::vector<Case> cases{
        {"record", {{"record_id", 7}}, QStringLiteral("7")},
        {"record", Json::object(), QString()},
        {"account_book", {{"id", "12"}}, qint64(12)},
        {"account_book", {{"id", "abc"}}, qint64(0)},
        {"account_book", Json::object(), qint64(0)},
        {"tag_record", {{"tag_id", "t1"}, {"record_id", "r9"}}, QStringLiteral("t1") + kKeyNul + QStringLiteral("r9")},
        {"tag_record", {{"tag_id", nullptr}, {"record_id", "r9"}}, kKeyNul + QStringLiteral("r9")},
        {"asset_book", {{"asset_id", 3}, {"book_id", 1}}, QStringLiteral("3") + kKeyNul + QStringLiteral("1")},
        {"currency", {{"code", "CNY"}}, QStringLiteral("CNY")},
        {"wish", {{"id", 5}}, QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.row.dump());
        EXPECT_EQ(extractSyncTableRowKey(QString::fromUtf8(c.table), c.row), c.key);
    }
    // Keys of the two kinds never meet.
    EXPECT_NE(SyncRowKey(qint64(7)), SyncRowKey(QStringLiteral("7")));
    // An unknown table name is an error and gets no default key kind. ADD_FAILURE catches the case
    // where the call returns normally.
    try {
        extractSyncTableRowKey(QStringLiteral("x"), Json::object());
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unknown sync table: x");
    }
    EXPECT_EQ(splitCompositeSyncKey(QStringLiteral("3") + kKeyNul + QStringLiteral("1")),
              std::make_pair(QStringLiteral("3"), QStringLiteral("1")));
    // An integer key has no second part, so its digits come first and the other half is empty.
    EXPECT_EQ(splitCompositeSyncKey(qint64(12)), std::make_pair(QStringLiteral("12"), QString()));
}

TEST(SyncRowKeysTest, KeysOrderByTheirTablesKind)
{
    const auto book = [](int a, int b) { return QString::number(a) + kKeyNul + QString::number(b); };
    // The parts of an asset_book key compare as numbers, so 9 comes before 10. Plain text order
    // would put "10" first, as it does for the record keys two lines below.
    EXPECT_LT(compareRowKeys(QStringLiteral("asset_book"), book(9, 5), book(10, 1)), 0);
    EXPECT_LT(compareRowKeys(QStringLiteral("asset_book"), book(3, 1), book(3, 2)), 0);
    EXPECT_LT(compareRowKeys(QStringLiteral("record"), QStringLiteral("10"), QStringLiteral("9")), 0);
    EXPECT_LT(compareRowKeys(QStringLiteral("currency"), QStringLiteral("CNY"), QStringLiteral("USD")), 0);
    EXPECT_LT(compareRowKeys(QStringLiteral("account_book"), qint64(9), qint64(10)), 0);
    EXPECT_EQ(compareRowKeys(QStringLiteral("note"), qint64(4), qint64(4)), 0);
    // The shorter first part wins here, and NUL also sorts below the exclamation mark.
    EXPECT_LT(compareRowKeys(QStringLiteral("tag_record"), QStringLiteral("t") + kKeyNul + QStringLiteral("z"),
                             QStringLiteral("t!")),
              0);

    // The ids 2 and "2" give one integer key. It keeps the first row's place but points at the
    // last row, so entry 0 reads "b" and three rows make two entries.
    const Json rows = Json::array({{{"id", 2}, {"v", "a"}}, {{"id", 1}}, {{"id", "2"}, {"v", "b"}}});
    const SyncRowIndex index = indexTableRows(QStringLiteral("note"), &rows);
    ASSERT_EQ(index.size(), 2U);
    EXPECT_EQ(index.entries()[0].first, SyncRowKey(qint64(2)));
    EXPECT_EQ((*index.entries()[0].second)["v"], "b");
    // A table absent from a snapshot is passed as null and counts as having no rows.
    EXPECT_EQ(indexTableRows(QStringLiteral("note"), nullptr).size(), 0U);
}

TEST(SyncRowKeysTest, EqualityReadsMoneyAsAmountsAndKeepsOtherKindsApart)
{
    struct Case {
        const char* column;
        Json x;
        Json y;
        bool equal;
    };
    // For money_minor an integer and a text match when the text spells that integer, but two texts
    // must match as written, so "100" and "0100" differ. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so a comparison through floating point would not be exact. Other columns
    // keep their JSON kinds apart, though 1 and 1.0 are both numbers and match.
    const std::vector<Case> cases{
        {"money_minor", 100, "100", true},  {"money_minor", "100", "0100", false},
        {"money_minor", "1.5", 1, false},   {"money_minor", "9007199254740993", 9007199254740993LL, true},
        {"money_minor", nullptr, 0, false}, {"type", 1, "1", false},
        {"is_hide", false, 0, false},       {"sort", 1, 1.0, true},
        {"remark", nullptr, nullptr, true}, {"tags", "[1,2]", "[1, 2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.x.dump() + " " + c.y.dump());
        EXPECT_EQ(canonicalColumnValueEqual(QString::fromUtf8(c.column), c.x, c.y), c.equal);
        // Both argument orders are tried, because equality must not depend on which side holds the
        // text.
        EXPECT_EQ(canonicalColumnValueEqual(QString::fromUtf8(c.column), c.y, c.x), c.equal);
    }
    // A null column and a missing one count as the same.
    EXPECT_TRUE(canonicalRowEqual({{"sort", 1}, {"remark", nullptr}}, {{"sort", 1}}));
    // Both rows have two columns, so comparing column counts would not reveal that icon is on one
    // side only.
    EXPECT_FALSE(canonicalRowEqual({{"sort", 1}, {"remark", nullptr}}, {{"sort", 1}, {"icon", 5}}));
    EXPECT_FALSE(canonicalRowEqual({{"sort", 1}, {"icon", 5}}, {{"sort", 1}, {"remark", nullptr}}));
    EXPECT_TRUE(canonicalRowEqual({{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}));
    EXPECT_TRUE(
        canonicalValueEqual(Json{{"a", Json::array({1, 2})}, {"b", 1}}, Json{{"b", 1}, {"a", Json::array({1, 2})}}));
    EXPECT_FALSE(canonicalValueEqual(Json::array({1, 2}), Json::array({2, 1})));
}

TEST(SyncRowKeysTest, LenientReadersTakeWhatTheyCanAndFallBackOtherwise)
{
    EXPECT_TRUE(asBool(" TRUE "));
    EXPECT_FALSE(asBool("yes"));
    EXPECT_TRUE(asBool("yes", true));
    EXPECT_TRUE(asBool(2));
    EXPECT_FALSE(asBool(" 0 ", true));
    EXPECT_FALSE(asBool(nullptr));
    EXPECT_EQ(asInt(" 42 "), 42);
    // A boolean is not read as a number, so the fallback is returned.
    EXPECT_EQ(asInt(true, -1), -1);
    EXPECT_EQ(asInt("0x1F"), 31);
    // Fractions are cut toward zero, and the unsigned maximum below is clamped to the largest
    // signed value. Infinity throws and does not use the fallback.
    EXPECT_EQ(asInt(-2.9), -2);
    EXPECT_EQ(asInt(std::numeric_limits<quint64>::max()), std::numeric_limits<qint64>::max());
    EXPECT_EQ(asInt("x", 5), 5);
    EXPECT_THROW(asInt(std::numeric_limits<double>::infinity()), std::domain_error);
    EXPECT_EQ(asMinor(nullptr), 0);
    EXPECT_EQ(asMinor("-12"), -12);
    // Null stays absent here, while asMinor turns it into 0.
    EXPECT_FALSE(asNullableMinor(nullptr));
    EXPECT_FAILURE(asMinor("1.5"), corruptData, "字段 minor 必须为整数分字符串，拒绝小数或非法字符");
    EXPECT_EQ(asNullableString(12), QStringLiteral("12"));
    EXPECT_EQ(asNullableString(false), QStringLiteral("false"));
    EXPECT_FALSE(asNullableString(nullptr));
}

TEST(SyncRowKeysTest, TheDiffKeepsWhatDiffersAndVisitsUnchangedModifiedDeleted)
{
    const Json base = {
        {"note", Json::array({{{"id", 1}, {"t", "same"}}, {{"id", 2}, {"t", "old"}}, {{"id", 3}, {"t", "gone"}}})}};
    // Against the base, id 1 is unchanged because its extra null column counts as missing, id 2 is
    // modified, id 3 is gone and id 4 is new. The local order is reversed, so rows must be matched
    // by key and not by place.
    const Json local = {
        {"note",
         Json::array(
             {{{"id", 4}, {"t", "added"}}, {{"id", 2}, {"t", "new"}}, {{"id", 1}, {"t", "same"}, {"x", nullptr}}})}};
    QMap<QString, QString> baseAtt{{QStringLiteral("attachments/a.jpg"), QStringLiteral("1")}};
    const BaseLocalDiffRepresentation diff = buildBaseLocalDiffRepresentation(baseAtt, base, {}, local);
    // The inputs name only the note table, yet the diff has an entry for the other tables too, so
    // table() can be asked about record below.
    ASSERT_EQ(diff.tableDiffs.size(), 22U);
    EXPECT_EQ(diff.tableDiffs.front().first, QStringLiteral("account_book"));
    EXPECT_EQ(diff.baseAttachments, baseAtt);
    const BaseLocalTableDiff* notes = diff.table(QStringLiteral("note"));
    ASSERT_NE(notes, nullptr);
    // The diff's lookups take this index to reach unchanged rows, so it must be built over the
    // same local snapshot.
    const SyncRowIndex localIndex = indexTableRows(QStringLiteral("note"), &local["note"]);

    std::vector<std::pair<qint64, std::string>> visited;
    notes->forEachBaseRow(localIndex, [&](const SyncRowKey& key, const Json& row) {
        visited.emplace_back(std::get<qint64>(key), row["t"].get<std::string>());
    });
    EXPECT_EQ(visited, (std::vector<std::pair<qint64, std::string>>{{1, "same"}, {2, "old"}, {3, "gone"}}));
    EXPECT_TRUE(notes->containsBaseKey(qint64(3)));
    ASSERT_NE(notes->lookupBaseRow(qint64(3), localIndex), nullptr);
    EXPECT_EQ((*notes->lookupBaseRow(qint64(3), localIndex))["t"], "gone");
    EXPECT_EQ((*notes->lookupBaseRow(qint64(2), localIndex))["t"], "old");
    // The addresses are compared: an unchanged base row is served from the local snapshot itself.
    // That snapshot must therefore outlive the index and the pointers handed out.
    EXPECT_EQ(notes->lookupBaseRow(qint64(1), localIndex), &local["note"][2]);
    // A row that exists only locally is not a base row, even though localIndex can find it.
    EXPECT_FALSE(notes->containsBaseKey(qint64(4)));
    EXPECT_EQ(notes->lookupBaseRow(qint64(4), localIndex), nullptr);
    EXPECT_TRUE(diff.table(QStringLiteral("record"))->unchangedKeys().empty());
}

} // namespace
} // namespace zm::sync
