// The S3 configuration as a value: lenient reading, the written document,
// the derived prefix, region, completeness, fingerprint and capability.
#include "domain/sync/s3_config.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

S3Config complete()
{
    return S3Config::unconfigured().copyWith({.endpoint = QStringLiteral(" HTTP://127.0.0.1:9000 "),
                                              .bucket = QStringLiteral("zorvel-test"),
                                              .accessKeyId = QStringLiteral("AKIDEXAMPLE"),
                                              .secretAccessKey = QStringLiteral("secret"),
                                              .remotePrefix = QStringLiteral("/Zorvelmoor//"),
                                              .forcePathStyle = true});
}

TEST(S3ConfigDocumentTest, EndpointAndBucketOnlyReadsDefaultsAndWritesTrimmed)
{
    const S3Document doc =
        decodeS3Document(QStringLiteral(R"({"endpoint":"  http://x  ","bucket":"b","region":null})"));
    const S3Config& c = doc.config;
    EXPECT_EQ(c.endpoint, QStringLiteral("  http://x  "));
    EXPECT_EQ(c.effectiveRegion(), QStringLiteral("auto"));
    EXPECT_EQ(c.normalizedPrefix(), QStringLiteral("Zorvelmoor"));
    EXPECT_TRUE(c.forcePathStyle);
    EXPECT_EQ(c.keepCount, 10);
    EXPECT_FALSE(c.autoBackupEnabled);
    EXPECT_EQ(c.autoBackupIntervalHours, 24);
    EXPECT_TRUE(c.includeAttachments);
    EXPECT_FALSE(c.isConfigured());
    EXPECT_EQ(c.capability(), settings::Capability::unconfigured(QStringLiteral("未配置")));
    EXPECT_EQ(jsontext::dump(c.toJson(QString())),
              QStringLiteral(R"({"endpoint":"http://x","region":"auto","bucket":"b","access_key_id":"",)"
                             R"("secret_access_key_ref":"","remote_prefix":"Zorvelmoor","force_path_style":true,)"
                             R"("keep_count":10,"auto_backup_enabled":false,"auto_backup_interval_hours":24,)"
                             R"("include_attachments":true})"));
}

TEST(S3ConfigDocumentTest, WrongTypesReadAsUnconfigured)
{
    for (const char* text : {R"({"bucket":"b","keep_count":10.5})", R"({"bucket":"b","keep_count":"10"})",
                             R"({"endpoint":1})", R"({"force_path_style":"true"})", R"([1])", "not json", "  "}) {
        const S3Document doc = decodeS3Document(QString::fromUtf8(text));
        EXPECT_EQ(doc.config, S3Config::unconfigured()) << text;
        EXPECT_TRUE(doc.secretRef.isEmpty());
    }
}

TEST(S3ConfigDocumentTest, ReferenceAndLegacySecret)
{
    const S3Document byRef = decodeS3Document(QStringLiteral(R"({"secret_access_key_ref":"ref-1"})"));
    EXPECT_EQ(byRef.secretRef, QStringLiteral("ref-1"));
    EXPECT_FALSE(byRef.hasLegacySecret);
    const S3Document legacy = decodeS3Document(QStringLiteral(R"({"secret_access_key":" s k "})"));
    EXPECT_TRUE(legacy.hasLegacySecret);
    EXPECT_EQ(legacy.config.secretAccessKey, QStringLiteral(" s k "));
    // The written document never carries the secret.
    EXPECT_FALSE(jsontext::dump(legacy.config.toJson(QStringLiteral("r"))).contains(QStringLiteral(" s k ")));
}

TEST(S3ConfigDerivedTest, FingerprintIdentifiesTheTargetOnly)
{
    const S3Config base = complete();
    EXPECT_TRUE(base.isConfigured());
    EXPECT_EQ(base.capability(), settings::Capability::available(QStringLiteral("已配置")));
    const QString fingerprint = QStringLiteral("7dbf294dea95ee9124612f4587f2991fc8d2f187b67a733348d43624d18d7bb2");
    EXPECT_EQ(base.targetFingerprint(), fingerprint);
    for (const S3Config& same : {base.copyWith({.region = QStringLiteral("eu-west-3")}),
                                 base.copyWith({.secretAccessKey = QStringLiteral("other")}),
                                 base.copyWith({.keepCount = 3, .autoBackupEnabled = true}),
                                 base.copyWith({.remotePrefix = QStringLiteral(" Zorvelmoor ")})})
        EXPECT_EQ(same.targetFingerprint(), fingerprint);
    for (const S3Config& other :
         {base.copyWith({.bucket = QStringLiteral("zorvel-test2")}),
          base.copyWith({.accessKeyId = QStringLiteral("AKID2")}),
          base.copyWith({.remotePrefix = QStringLiteral("a/b")}), base.copyWith({.forcePathStyle = false})})
        EXPECT_NE(other.targetFingerprint(), fingerprint);
    EXPECT_EQ(base.copyWith({.remotePrefix = QStringLiteral("a/b")}).targetFingerprint(),
              base.copyWith({.remotePrefix = QStringLiteral("/a//b/")}).targetFingerprint());
}

TEST(S3ConfigDerivedTest, PrefixRegionAndCompleteness)
{
    EXPECT_EQ(complete().copyWith({.remotePrefix = QStringLiteral("a/./b")}).normalizedPrefix(),
              QStringLiteral("Zorvelmoor"));
    EXPECT_EQ(complete().copyWith({.remotePrefix = QStringLiteral("a\\b")}).normalizedPrefix(),
              QStringLiteral("Zorvelmoor"));
    EXPECT_EQ(complete().copyWith({.region = QStringLiteral(" eu-west-3 ")}).effectiveRegion(),
              QStringLiteral("eu-west-3"));
    EXPECT_EQ(complete().copyWith({.region = QStringLiteral("  ")}).effectiveRegion(), QStringLiteral("auto"));
    for (const S3Config& incomplete :
         {complete().copyWith({.bucket = QStringLiteral("a b")}),
          complete().copyWith({.bucket = QStringLiteral("a/b")}), complete().copyWith({.bucket = QStringLiteral("..")}),
          complete().copyWith({.endpoint = QStringLiteral("ftp://127.0.0.1")}),
          complete().copyWith({.endpoint = QStringLiteral("127.0.0.1:9000")}),
          complete().copyWith({.secretAccessKey = QString()}),
          complete().copyWith({.accessKeyId = QStringLiteral(" ")})})
        EXPECT_FALSE(incomplete.isConfigured()) << incomplete.canonicalForm().toStdString();
    // A secret is never trimmed: blanks are a secret too.
    EXPECT_TRUE(complete().copyWith({.secretAccessKey = QStringLiteral(" ")}).isConfigured());
}

TEST(S3ConfigDerivedTest, CanonicalFormHidesWhatNormalisationHides)
{
    EXPECT_EQ(complete().canonicalForm(),
              complete().copyWith({.endpoint = QStringLiteral("HTTP://127.0.0.1:9000")}).canonicalForm());
    EXPECT_NE(complete().canonicalForm(),
              complete().copyWith({.secretAccessKey = QStringLiteral("x")}).canonicalForm());
    // copyWith keeps the interval.
    S3Config c = complete();
    c.autoBackupIntervalHours = 6;
    EXPECT_EQ(c.copyWith({.keepCount = 2}).autoBackupIntervalHours, 6);
}

} // namespace
} // namespace zm::sync
