/*
 * Checks when WebDAV and S3 settings count as complete, which of them identify a backup target,
 * and how they are written and read back. Reading is lenient: a document that cannot be used gives
 * the default settings and no error. The WebDAV writer stores a reference in place of the
 * password, while the reader still accepts an older form that carries the password itself.
 * Completeness is judged separately from reading, so a document may decode well and still be
 * unconfigured.
 */
#include "domain/sync/s3_config.h"
#include "domain/sync/webdav_config.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// Starts from the unconfigured settings and fills in only the server and the login, so the other
// fields keep their defaults.
WebDavConfig configOf(const QString& server, const QString& user = QStringLiteral("u"),
                      const QString& password = QStringLiteral("p"))
{
    return WebDavConfig::unconfigured().copyWith({.serverUrl = server, .username = user, .password = password});
}

TEST(WebDavConfigTest, ConfiguredNeedsServerUserPasswordAndAnHttpUrl)
{
    struct Case {
        WebDavConfig config;
        bool configured;
    };
    const std::vector<Case> cases{
        {configOf(QStringLiteral("https://h/dav")), true},
        {configOf(QStringLiteral(" HTTPS://h ")), true},
        {configOf(QStringLiteral("http://127.0.0.1:8080/")), true},
        {configOf(QStringLiteral("ftp://h")), false},
        {configOf(QStringLiteral("http://")), false},
        {configOf(QStringLiteral("h/dav")), false},
        {configOf(QStringLiteral("https://h"), QStringLiteral("  ")), false},
        {configOf(QStringLiteral("https://h"), QStringLiteral("u"), QString()), false},
        {configOf(QStringLiteral("https://h"), QStringLiteral("u"), QStringLiteral(" ")), true}, // not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.serverUrl.toStdString());
        EXPECT_EQ(c.config.isConfigured(), c.configured);
        // The capability must tell the same story as isConfigured, both in its flag and in its
        // message.
        EXPECT_EQ(c.config.capability().isAvailable(), c.configured);
        EXPECT_EQ(c.config.capability().message(), c.configured ? QStringLiteral("已配置") : QStringLiteral("未配置"));
    }
    EXPECT_TRUE(configOf(QStringLiteral("https://user:secret@h/dav")).serverUrlHasUserInfo());
    EXPECT_FALSE(configOf(QStringLiteral("https://h/dav")).serverUrlHasUserInfo());
}

TEST(WebDavConfigTest, FingerprintIgnoresSpellingPasswordAndPolicy)
{
    // The expected value is written out, so a change in normalization that moved both
    // configurations alike would still be noticed.
    const QString want = QStringLiteral("73d18ad7f7e0993a4c93f44103271870f1da231bdec4a0f918d0482f4481c601");
    // Host case, trailing slashes, blanks around the user name and its case, and the "." step in
    // the directory must all vanish before hashing. The second configuration spells the same
    // target plainly and adds another password and keep count, neither of which may alter the
    // result.
    WebDavConfig a = configOf(QStringLiteral("https://DAV.Example.com//"), QStringLiteral(" Alice "));
    a.remoteDirectory = QStringLiteral("Zorvelmoor/./");
    EXPECT_EQ(a.targetFingerprint(), want);
    WebDavConfig b =
        configOf(QStringLiteral("https://dav.example.com"), QStringLiteral("alice"), QStringLiteral("other"));
    b.remoteDirectory = QStringLiteral("//Zorvelmoor");
    b.keepCount = 3;
    EXPECT_EQ(b.targetFingerprint(), want);
    b.remoteDirectory = QStringLiteral("/Other");
    EXPECT_NE(b.targetFingerprint(), want);
    // An empty directory and a single slash both name the server's root, so they must share a
    // fingerprint.
    WebDavConfig root = a;
    root.remoteDirectory = QString();
    WebDavConfig slash = a;
    slash.remoteDirectory = QStringLiteral("/");
    EXPECT_EQ(root.targetFingerprint(), slash.targetFingerprint());
}

TEST(WebDavConfigTest, DocumentWritesAReferenceAndReadsLeniently)
{
    WebDavConfig c = configOf(QStringLiteral(" https://h/dav "), QStringLiteral(" u "), QStringLiteral("secret"));
    // A blank directory is written out as the default one, whereas an empty one read from a
    // document further down is kept as it is.
    c.remoteDirectory = QStringLiteral("  ");
    const QString text = jsontext::dump(c.toJson(QStringLiteral("ref-1")));
    // The whole text is compared, so the order of the fields and the trimming of the address and
    // user name are fixed too.
    EXPECT_EQ(text,
              QStringLiteral("{\"server_url\":\"https://h/dav\",\"username\":\"u\",\"password_ref\":\"ref-1\","
                             "\"remote_directory\":\"/Zorvelmoor\",\"keep_count\":10,"
                             "\"auto_backup_enabled\":false,\"auto_backup_interval_hours\":24,"
                             "\"include_attachments\":true}"));
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
    const WebDavDocument back = decodeWebDavDocument(text);
    EXPECT_EQ(back.passwordRef, QStringLiteral("ref-1"));
    EXPECT_FALSE(back.hasLegacyPassword);
    // Decoding yields only the reference; the password field stays empty until a caller fills it.
    EXPECT_EQ(back.config.password, QString());
    EXPECT_EQ(back.config.serverUrl, QStringLiteral("https://h/dav"));

    const WebDavDocument legacy = decodeWebDavDocument(QStringLiteral(
        "{\"server_url\":\"https://h\",\"username\":\"u\",\"password\":\"p w\",\"remote_directory\":\"\"}"));
    // A password inside the document sets this flag, and its inner blank is preserved.
    EXPECT_TRUE(legacy.hasLegacyPassword);
    EXPECT_EQ(legacy.config.password, QStringLiteral("p w"));
    EXPECT_EQ(legacy.config.remoteDirectory, QString()); // a stored empty directory stays empty
    EXPECT_TRUE(legacy.config.isConfigured());

    // One field of the wrong type discards the whole document: with keep_count given as "10", even
    // the valid server_url is lost. A null keep_count, tested after the loop, merely takes the
    // default of 10.
    for (const char* bad : {"", "not json", "[]", R"({"keep_count":"10","server_url":"https://h"})",
                            R"({"keep_count":1.5})", R"({"server_url":5})", R"({"include_attachments":"true"})"}) {
        SCOPED_TRACE(bad);
        const WebDavDocument d = decodeWebDavDocument(QString::fromUtf8(bad));
        EXPECT_EQ(d.config, WebDavConfig::unconfigured());
        EXPECT_EQ(d.passwordRef, QString());
    }
    EXPECT_EQ(decodeWebDavDocument(QStringLiteral("{\"keep_count\":null}")).config.keepCount, 10);
}

TEST(WebDavConfigTest, CopyWithKeepsTheInterval)
{
    WebDavConfig c;
    c.autoBackupIntervalHours = 6;
    const WebDavConfig next = c.copyWith({.keepCount = 3, .includeAttachments = false});
    EXPECT_EQ(next.keepCount, 3);
    EXPECT_FALSE(next.includeAttachments);
    // The options passed do not mention the interval, so 6 must be carried over and not reset to a
    // default.
    EXPECT_EQ(next.autoBackupIntervalHours, 6);
}

TEST(S3ConfigTest, LenientDocumentAndCompleteness)
{
    const S3Document doc = decodeS3Document(
        QStringLiteral("{\"endpoint\":\"https://s3.example.com\",\"bucket\":\"b\",\"access_key_id\":\"k\","
                       "\"secret_access_key\":\"s\",\"force_path_style\":false}"));
    EXPECT_TRUE(doc.hasLegacySecret);
    EXPECT_TRUE(doc.config.isConfigured());
    EXPECT_FALSE(doc.config.forcePathStyle);
    EXPECT_EQ(doc.config.remotePrefix, QStringLiteral("Zorvelmoor"));
    S3Config bad = doc.config;
    // The bucket alone is spoiled in a copy of a complete configuration, so a refusal can only
    // come from its name.
    for (const char* bucket : {"a/b", "a b", "..", " "}) {
        bad.bucket = QString::fromUtf8(bucket);
        EXPECT_FALSE(bad.isConfigured()) << bucket;
    }
    // A mistyped field resets the S3 settings as a whole, as it does for WebDAV.
    EXPECT_EQ(decodeS3Document(QStringLiteral("{\"keep_count\":\"3\"}")).config, S3Config());
    EXPECT_FALSE(decodeS3Document(std::nullopt).config.isConfigured());
}

} // namespace
} // namespace zm::sync
