/*
 * Checks which id CommandIds gives a payload: a repeat of the latest payload keeps its id, any
 * change brings a new one, and going back to an earlier payload does not bring its old id back.
 */
#include "features/framework/command_ids.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace zm::ui {
namespace {

using fw::CommandIds;

TEST(CommandIds, SamePayloadKeepsTheIdAndAnyChangeGivesANewOne)
{
    CommandIds ids;
    const nlohmann::ordered_json a = {"save-record-v1", {{"money", 12}, {"remark", "午饭"}}};
    const nlohmann::ordered_json b = {"save-record-v1", {{"money", 13}, {"remark", "午饭"}}};
    const QString first = ids.forPayload(a);
    EXPECT_EQ(ids.forPayload(a), first);
    const QString second = ids.forPayload(b);
    EXPECT_NE(second, first);
    const QString third = ids.forPayload(a); // A, B, A: three ids
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);

    // The 4 is the UUID version and 8, 9, a or b the variant. The size check of 36, 32 digits and
    // 4 hyphens, also rules out a trailing line break, which the pattern's end would let through.
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QString& id : {first, second, third}) {
        EXPECT_EQ(id.size(), 36);
        EXPECT_TRUE(uuidV4.match(id).hasMatch()) << id.toStdString();
    }
}

TEST(CommandIds, MapKeyOrderChangesTheText)
{
    CommandIds ids;
    // ordered_json keeps keys in the order they were added, so the two objects hold equal values
    // but serialise differently.
    nlohmann::ordered_json ab = nlohmann::ordered_json::array({nlohmann::ordered_json::object()});
    ab[0]["a"] = 1;
    ab[0]["b"] = 2;
    nlohmann::ordered_json ba = nlohmann::ordered_json::array({nlohmann::ordered_json::object()});
    ba[0]["b"] = 2;
    ba[0]["a"] = 1;
    EXPECT_NE(ids.forPayload(ab), ids.forPayload(ba));
}

// An id is not worked out from the payload alone: equal payloads in two holders get different ids.
TEST(CommandIds, SeparateHoldersNeverShareIds)
{
    CommandIds one;
    CommandIds other;
    const nlohmann::ordered_json p = {"del-draft", 7, 1};
    EXPECT_NE(one.forPayload(p), other.forPayload(p));
}

} // namespace
} // namespace zm::ui
