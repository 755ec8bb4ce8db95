#include "platform/credential_store.h"
#include "support/in_memory_cloud_store.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(CloudStoreDefaultsTest, ExtensionDefaultsOnAStoreWithoutThem)
{
    InMemoryCloudStore store;
    test::await(store.putObject(QStringLiteral("sync/head.json"), "{}"));
    test::await(store.putObject(QStringLiteral("sync/x.TMP"), "t"));
    test::await(store.putObject(QStringLiteral("sync/deep/y.json"), "y"));

    // A blank If-None-Match sends no precondition: the object comes back.
    const ConditionalGetResult read =
        test::await(store.getObjectConditional(QStringLiteral("sync/head.json"), QStringLiteral("  ")));
    EXPECT_EQ(read, (ConditionalGetResult{false, QByteArray("{}"), std::nullopt}));
    EXPECT_EQ(test::await(store.getObjectConditional(QStringLiteral("sync/none.json"))), ConditionalGetResult{});

    // headObject lists the parent: a listed object has a head with nothing in it.
    EXPECT_EQ(test::await(store.headObject(QStringLiteral("sync/head.json"))), CloudSyncObjectHead{});
    EXPECT_EQ(test::await(store.headObject(QStringLiteral("sync/none.json"))), std::nullopt);
    EXPECT_EQ(test::await(store.headObject(QStringLiteral("sync/x.TMP"))), std::nullopt); // not listed

    // The plain listing drops temporary names; the metadata listing is absent.
    EXPECT_EQ(test::await(store.listRelativeFileNames(QStringLiteral("sync"))), QSet<QString>{"head.json"});
    EXPECT_EQ(test::await(store.listRelativeEntriesWithMetadataOrNull(QStringLiteral("sync"))), std::nullopt);
    EXPECT_EQ(store.lastServerTimeMs(), std::nullopt);

    // The conditional write falls back to a plain JSON write without an ETag.
    EXPECT_EQ(test::await(
                  store.putObjectReturningEtag(QStringLiteral("sync/head.json"), "{\"a\":1}", QStringLiteral("\"e\""))),
              std::nullopt);
    EXPECT_EQ(store.contentTypes().value(QStringLiteral("sync/head.json")), kJsonContentType);

    // A session runs the body on the store itself.
    const int value =
        test::await(store.runSessionFor<int>([](CloudSyncObjectStoreHeadExtension& bound) -> QCoro::Task<int> {
            const QByteArray bytes = co_await bound.getObject(QStringLiteral("sync/head.json"));
            co_return static_cast<int>(bytes.size());
        }));
    EXPECT_EQ(value, 7);

    EXPECT_FAILURE(test::await(store.getObject(QStringLiteral("sync/none.json"))), storageUnavailable,
                   "远端同步对象不存在：sync/none.json");
    EXPECT_FAILURE(test::await(store.headObject(QStringLiteral("../x"))), validation, "云端路径禁止越界访问：../x");
}

TEST(CredentialStoreTest, InMemoryStoreAndItsUnavailableState)
{
    platform::InMemoryCredentialStore store;
    test::await(store.storeSecret(QStringLiteral("r"), QStringLiteral("p w")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("r"))), QStringLiteral("p w"));
    test::await(store.deleteSecret(QStringLiteral("r")));
    test::await(store.deleteSecret(QStringLiteral("r")));
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("r"))), QString());
    store.available = false;
    EXPECT_FAILURE(test::await(store.storeSecret(QStringLiteral("r"), QStringLiteral("x"))), storageUnavailable,
                   "系统凭据存储不可用，无法安全保存密码");
    EXPECT_EQ(test::await(store.readSecret(QStringLiteral("r"))), QString());
}

} // namespace
} // namespace zm::sync
