#include "domain/sync/cloud_sync_rules.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(CloudSyncRulesTest, RelativePathsBecomeSegmentsOrFailBeforeAnyRequest)
{
    EXPECT_EQ(validateCloudRelativeSegments(QStringLiteral(" /sync//head.json/ ")),
              (QStringList{QStringLiteral("sync"), QStringLiteral("head.json")}));
    EXPECT_EQ(validateCloudRelativeSegments(QStringLiteral("a%b/中文 x")),
              (QStringList{QStringLiteral("a%b"), QStringLiteral("中文 x")}));

    struct Case {
        QString path;
        QString message;
    };
    const std::vector<Case> refused{
        {QStringLiteral("sync/../x"), QStringLiteral("云端路径禁止越界访问：sync/../x")},
        {QStringLiteral("./a"), QStringLiteral("云端路径禁止越界访问：./a")},
        {QStringLiteral("a\\b"), QStringLiteral("非法的云端相对路径：a\\b")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
         QStringLiteral("非法的云端相对路径：a") + QChar(0) + QStringLiteral("b")},
        {QString(), QStringLiteral("云端文件路径不能为空")},
        {QStringLiteral("///"), QStringLiteral("云端文件路径不能为空")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        test::expectFailure([&] { validateCloudRelativeSegments(c.path); }, FailureCode::validation, c.message);
    }
    // A listing may name the root.
    EXPECT_TRUE(validateCloudRelativeSegments(QString(), true).isEmpty());
    EXPECT_TRUE(validateCloudRelativeSegments(QStringLiteral("///"), true).isEmpty());
    EXPECT_FAILURE(validateCloudRelativeSegments(QStringLiteral("a/.."), true), validation,
                   "云端路径禁止越界访问：a/..");
}

TEST(CloudSyncRulesTest, RetryAfterSecondsAndDatesAreBoundedDelays)
{
    const qint64 now = 784111777000; // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        std::optional<QString> value;
        std::optional<qint64> want;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("0"), 1000},
        {QStringLiteral("-5"), 1000},
        {QStringLiteral("+7"), 7000},
        {QStringLiteral("120"), 120000},
        {QStringLiteral("100000"), 86400000},
        {QStringLiteral("99999999999999999999999"), 86400000},
        {QStringLiteral("Sun, 06 Nov 1994 08:49:30 GMT"), 1000},
        {QStringLiteral("Tue, 08 Nov 1994 08:49:37 GMT"), 86400000},
        {QStringLiteral("Sun, 06 Nov 1994 08:50:07 GMT"), 30000},
        {QStringLiteral("soon"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseHttpRetryAfterMs(c.value, now), c.want);
    }
}

TEST(CloudSyncRulesTest, DateHeadersReadImfFixdateAndIso8601)
{
    struct Case {
        QString value;
        std::optional<qint64> want;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777000},
        {QStringLiteral(" Xyz,6 nov 1994 08:49:37 GMT "), 784111777000}, // weekday not looked at, month any case
        {QStringLiteral("Sun, 06 Nov 1994 08:49:37 gmt"), std::nullopt},
        {QStringLiteral("Sun, 06 Foo 1994 08:49:37 GMT"), std::nullopt},
        {QStringLiteral("Sun, 31 Nov 1994 08:49:37 GMT"), 784111777000 + 25LL * 86400000}, // carries over
        {QStringLiteral("1970-01-01T00:00:00Z"), std::nullopt},
        {QStringLiteral("1994-11-06T08:49:37Z"), 784111777000},
        {QStringLiteral("1994-11-06 08:49:37.250Z"), 784111777250},
        {QStringLiteral("19941106T084937Z"), 784111777000},
        {QStringLiteral("1994-11-06T16:49:37+08:00"), 784111777000},
        {QStringLiteral("1994-11-06T16:49:37"), 784111777000}, // local time, TZ=Asia/Shanghai
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("yesterday"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(parseHttpDateHeaderMs(c.value), c.want);
    }
}

} // namespace
} // namespace zm::sync
