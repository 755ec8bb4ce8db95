/*
 * Checks how the remote head document is read, validated, normalised and written back, and the
 * rules for the names, history and attachments it refers to. Most tests start from validHead, a
 * JSON document with untidy but acceptable values, or from headFields, the same kind of data as
 * plain fields, and change one thing at a time. Bad JSON fails as corruptData or upgradeRequired,
 * while bad arguments passed to the constructors fail as validation. The last test covers ETag
 * strings and uses none of the head types.
 */
#include "domain/backup/etag_rules.h"
#include "domain/sync/sync_head.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// Upper case on purpose, so that a missing conversion to lower case shows. The first 16 characters
// are the part that goes into revision file names.
const QString kHeadDigest = QStringLiteral("ABCDEF0123456789") + QString(48, QLatin1Char('0'));
// An object name is the 64-digit checksum, two underscores and the file name.
const QString kHeadObjectA = QString(64, QLatin1Char('a')) + QStringLiteral("__a.jpg");
const QString kHeadObjectB = QString(64, QLatin1Char('b')) + QStringLiteral("__b.jpg");

// Blanks around values, an upper-case digest, a null device name, files out of order and an
// unknown key must all be accepted. The cases below each edit a copy, so whatever they do not
// touch has to stay valid, or an earlier check would fail instead.
Json validHead()
{
    return Json::parse(
        R"({"format":2,"revision":7,"dataSha256":"ABCDEF0123456789000000000000000000000000000000000000000000000000",
        "databasePath":" sync/revisions/db_r7_abcdef0123456789.zorvel ","updatedAtMs":1700000000000,
        "deviceId":" dev-1 ","deviceName":null,"recordCount":3,
        "attachmentFiles":[" bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb__b.jpg","aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa__a.jpg"],
        "extra":"ignored"})");
}

TEST(SyncHeadTest, ReadsAValidHeadAndWritesItBackInKeyOrder)
{
    const CloudSyncHead head = CloudSyncHead::fromJson(validHead());
    EXPECT_EQ(head.revision(), 7);
    EXPECT_EQ(head.dataSha256(), kHeadDigest.toLower());
    EXPECT_EQ(head.databasePath(), QStringLiteral("sync/revisions/db_r7_abcdef0123456789.zorvel"));
    EXPECT_EQ(head.deviceId(), QStringLiteral("dev-1"));
    // The null name is replaced by a fixed placeholder text, unlike a blank deviceId, which is
    // refused.
    EXPECT_EQ(head.deviceName(), QStringLiteral("远端设备"));
    // The document lists b before a; reading trims the entries and sorts them.
    EXPECT_EQ(head.attachmentFiles(), (QStringList{kHeadObjectA, kHeadObjectB}));
    EXPECT_FALSE(head.attachmentManifest());
    EXPECT_TRUE(head.recentRevisions().empty());

    // Without history or manifest neither key is written back.
    const Json written = head.toJson();
    // Iterating shows the order in which keys are written. The unknown key of the input is gone,
    // and the null name now appears as the placeholder.
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"format", "revision", "dataSha256", "databasePath", "updatedAtMs", "deviceId",
                                        "deviceName", "recordCount", "attachmentFiles"}));
    // Normalising is done after one pass: reading the written form and writing it again changes
    // nothing.
    EXPECT_EQ(CloudSyncHead::fromJson(written).toJson(), written);
    const QByteArray text = head.toIndentedJsonBytes();
    EXPECT_TRUE(text.startsWith("{\n  \"format\": 2,\n  \"revision\": 7,")) << text.toStdString();

    // An empty history and a null manifest are read as absent, so they leave no trace in the
    // output.
    Json withEmptyHistory = validHead();
    withEmptyHistory["recentRevisions"] = Json::array();
    withEmptyHistory["attachmentManifest"] = nullptr;
    EXPECT_FALSE(CloudSyncHead::fromJson(withEmptyHistory).toJson().contains("recentRevisions"));
    EXPECT_FALSE(CloudSyncHead::fromJson(withEmptyHistory).toJson().contains("attachmentManifest"));
}

TEST(SyncHeadTest, ReadingStopsAtTheFirstFailedCheckWithItsMessage)
{
    // Both the code and the text are checked, since the text tells which check stopped the
    // reading.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        FailureCode code;
        QString message;
    };
    const QString corruptFormat = QStringLiteral("远端 head.json 缺少有效的 format");
    // The format must be the integer 2. A newer integer such as 3 asks for an upgrade, and 1 is
    // named as the old format. The text "2" and the floating-point 2.0 are refused as if no format
    // were given.
    const std::vector<Case> cases{
        {"format 3", [](Json& j) { j["format"] = 3; }, FailureCode::upgradeRequired,
         QStringLiteral("云端同步格式版本较新，请升级Brisaleth后同步")},
        {"format \"2\"", [](Json& j) { j["format"] = "2"; }, FailureCode::corruptData, corruptFormat},
        {"format 2.0", [](Json& j) { j["format"] = 2.0; }, FailureCode::corruptData, corruptFormat},
        {"format 0", [](Json& j) { j["format"] = 0; }, FailureCode::corruptData, corruptFormat},
        {"format 1", [](Json& j) { j["format"] = 1; }, FailureCode::corruptData,
         QStringLiteral("远端同步清单为旧版格式（format=1），需冲突保护升级")},
        // The format is checked before anything else.
        {"format 3 and no path",
         [](Json& j) {
             j["format"] = 3;
             j.erase("databasePath");
         },
         FailureCode::upgradeRequired, QStringLiteral("云端同步格式版本较新，请升级Brisaleth后同步")},
        {"no path", [](Json& j) { j.erase("databasePath"); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json 缺少 databasePath")},
        {"path before revision",
         [](Json& j) {
             // Both values are bad and the path is the one reported, so the path is checked before
             // the revision.
             j["databasePath"] = "x.zorvel";
             j["revision"] = 0;
         },
         FailureCode::corruptData, QStringLiteral("远端 head.json databasePath 必须位于 sync/revisions/ 下：x.zorvel")},
        {"revision 0", [](Json& j) { j["revision"] = 0; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json revision 无效")},
        {"revision 2^53", [](Json& j) { j["revision"] = 9007199254740992LL; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json revision 无效")},
        {"digest 63", [](Json& j) { j["dataSha256"] = std::string(63, 'a'); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json dataSha256 损坏")},
        {"updatedAt -1", [](Json& j) { j["updatedAtMs"] = -1; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json updatedAtMs 无效")},
        {"blank device", [](Json& j) { j["deviceId"] = "  "; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json deviceId 缺失")},
        {"record count text", [](Json& j) { j["recordCount"] = "3"; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json recordCount 无效")},
        {"no files", [](Json& j) { j.erase("attachmentFiles"); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json attachmentFiles 缺失")},
        {"file number", [](Json& j) { j["attachmentFiles"] = Json::array({5}); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json attachmentFiles 条目损坏")},
        {"file no object name", [](Json& j) { j["attachmentFiles"] = Json::array({"abc"}); }, FailureCode::corruptData,
         QStringLiteral("远端同步附件对象名格式损坏：abc")},
        {"manifest list", [](Json& j) { j["attachmentManifest"] = Json::array(); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json attachmentManifest 结构损坏")},
        {"manifest bad digest",
         [](Json& j) {
             // The key is a usable name; it is the checksum that is refused.
             j["attachmentManifest"] = {{"a.jpg", "xyz"}};
         },
         FailureCode::corruptData, QStringLiteral("远端 head.json attachmentManifest 条目无效")},
        {"history object", [](Json& j) { j["recentRevisions"] = Json::object(); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json recentRevisions 结构损坏")},
        {"history item", [](Json& j) { j["recentRevisions"] = Json::array({1}); }, FailureCode::corruptData,
         QStringLiteral("远端 head.json recentRevisions 条目格式错误")},
        {"history entry",
         [](Json& j) {
             // The revision and device are fine, but the digest is not 64 hex digits, and this
             // fails the whole head instead of dropping the entry.
             j["recentRevisions"] = Json::array({{{"rev", 1}, {"sha", "x"}, {"deviceId", "d"}}});
         },
         FailureCode::corruptData, QStringLiteral("远端 head.json recentRevisions 条目损坏")},
        {"merged parent",
         [](Json& j) {
             // The entry's own digest is valid here, so the reading gets as far as the merged
             // parent, which has a message of its own.
             j["recentRevisions"] = Json::array(
                 {{{"rev", 1}, {"sha", std::string(64, 'a')}, {"deviceId", "d"}, {"mergedParentSha", "12"}}});
         },
         FailureCode::corruptData, QStringLiteral("远端 head.json mergedParentSha 损坏")},
        {"baseline 0", [](Json& j) { j["lastNonIncrementalRevision"] = 0; }, FailureCode::corruptData,
         QStringLiteral("远端 head.json lastNonIncrementalRevision 无效")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each case, as the change edits it in place.
        Json document = validHead();
        c.change(document);
        test::expectFailure([&] { CloudSyncHead::fromJson(document); }, c.code, c.message);
    }
    // An old head is recognised by the integer 1; the text "1" does not count, and no path or
    // digest has to be present.
    EXPECT_TRUE(isLegacyCloudSyncHeadJson(Json{{"format", 1}, {"revision", 4}}));
    EXPECT_FALSE(isLegacyCloudSyncHeadJson(Json{{"format", "1"}}));
    EXPECT_FALSE(isLegacyCloudSyncHeadJson(validHead()));
}

TEST(SyncHeadTest, DatabasePathsAreAcceptedOnlyAsArchivesDirectlyUnderRevisions)
{
    EXPECT_EQ(validateCloudSyncDatabasePath(QStringLiteral("sync/revisions/db_r5_0123456789abcdef.zorvel")),
              QStringLiteral("sync/revisions/db_r5_0123456789abcdef.zorvel"));
    // The extension may be in any case and the name need not follow the db_r pattern. This is
    // looser than parseSyncRevisionFileName, which refuses an upper-case extension.
    EXPECT_EQ(validateCloudSyncDatabasePath(QStringLiteral("sync/revisions/Backup.ZORVEL")),
              QStringLiteral("sync/revisions/Backup.ZORVEL"));
    const QString illegal = QStringLiteral("远端 head.json databasePath 非法：");
    const QString outside = QStringLiteral("远端 head.json databasePath 必须位于 sync/revisions/ 下：");
    const QString badName = QStringLiteral("远端 head.json databasePath 文件名非法：");
    // Each path comes with the message prefix it must give; the full message ends with the path
    // itself. A leading slash, a backslash or a trailing slash is illegal, a wrong or deeper
    // folder is outside, and the rest are bad file names. The last one ends in .zorvel and is
    // still refused for its two dots in a row.
    const std::vector<std::pair<QString, QString>> refused{
        {QStringLiteral("/sync/revisions/x.zorvel"), illegal},
        {QStringLiteral("sync\\revisions\\x.zorvel"), illegal},
        {QStringLiteral("sync/revisions/"), illegal},
        {QStringLiteral("sync/other/x.zorvel"), outside},
        {QStringLiteral("sync/revisions/a/x.zorvel"), outside},
        {QStringLiteral("sync/revisions/x.zorvel.tmp"), badName},
        {QStringLiteral("sync/revisions/x.zip"), badName},
        {QStringLiteral("sync/revisions/a..zorvel"), badName},
    };
    for (const auto& [path, prefix] : refused) {
        SCOPED_TRACE(path.toStdString());
        test::expectFailure([&] { validateCloudSyncDatabasePath(path); }, FailureCode::corruptData, prefix + path);
    }
    // A blank path is treated as missing, so the message quotes no path.
    EXPECT_FAILURE(validateCloudSyncDatabasePath(QStringLiteral("  ")), corruptData,
                   "远端 head.json 缺少 databasePath");
}

TEST(SyncHeadTest, RevisionPathsAndFileNamesRoundTrip)
{
    // The digest is trimmed, lowered and cut to 16 digits: ABCDEF0123456789 followed by zeros
    // gives abcdef0123456789 after db_r12_.
    const QString path = buildCloudSyncRevisionPath(QStringLiteral(" ") + kHeadDigest, 12);
    EXPECT_EQ(path, QStringLiteral("sync/revisions/db_r12_abcdef0123456789.zorvel"));
    // The folder part sync/revisions/ is 15 characters long, so mid(15) leaves the file name.
    EXPECT_EQ(parseSyncRevisionFileName(path.mid(15)), (SyncRevisionFileName{12, QStringLiteral("abcdef0123456789")}));
    // Blanks around the name and upper-case digest digits are tolerated, and the digest comes out
    // in lower case.
    EXPECT_EQ(parseSyncRevisionFileName(QStringLiteral(" db_r3_ABCDEF0123456789.zorvel ")),
              (SyncRevisionFileName{3, QStringLiteral("abcdef0123456789")}));
    // In turn: a leading zero, an upper-case extension, an upper-case prefix, revision 0, a
    // revision of 2^53, and a digest of 15 digits. An unusable name gives an empty result, not a
    // failure.
    for (const char* name : {"db_r012_abcdef0123456789.zorvel", "db_r12_abcdef0123456789.ZORVEL",
                             "DB_r12_abcdef0123456789.zorvel", "db_r0_abcdef0123456789.zorvel",
                             "db_r9007199254740992_abcdef0123456789.zorvel", "db_r12_abcdef012345678.zorvel"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(parseSyncRevisionFileName(QString::fromUtf8(name)));
    }
    EXPECT_FAILURE(buildCloudSyncRevisionPath(kHeadDigest, 0), validation, "非法的云同步版本号：0");
    // The message quotes the digest as it was passed in, with its trailing blank, even though a
    // valid one is trimmed.
    EXPECT_FAILURE(buildCloudSyncRevisionPath(QStringLiteral("abc "), 1), validation, "非法的同步数据摘要：abc ");
}

// The remainder keeps the letter within a to f, so the digest is valid hex for any positive
// revision: 9 % 6 = 3 gives d. Revisions six apart share a digest, so the tests tell entries apart
// by revision or device.
SyncRevisionHistoryEntry historyEntry(qint64 rev, const QString& device = QStringLiteral("d"))
{
    return SyncRevisionHistoryEntry(QString(64, QLatin1Char('a' + static_cast<char>(rev % 6))), device, rev);
}

TEST(SyncHeadTest, HistoryKeepsTheNewest32AndReplacesARepeatedRevision)
{
    std::vector<SyncRevisionHistoryEntry> history;
    // Filled from newest to oldest, so the ascending result shows that appending sorts the
    // entries.
    for (qint64 rev = 39; rev >= 1; --rev)
        history.push_back(historyEntry(rev));
    const auto appended = appendSyncRevisionHistory(history, historyEntry(40));
    // 39 entries plus one make 40; the oldest 8 are dropped, which leaves revisions 9 to 40.
    ASSERT_EQ(appended.size(), 32U);
    EXPECT_EQ(appended.front().rev(), 9);
    EXPECT_EQ(appended.back().rev(), 40);

    // Revision 2 is already there, so the new entry takes its place and the size stays 2.
    const auto replaced =
        appendSyncRevisionHistory({historyEntry(1), historyEntry(2)}, historyEntry(2, QStringLiteral("other")));
    ASSERT_EQ(replaced.size(), 2U);
    EXPECT_EQ(replaced[1].deviceId(), QStringLiteral("other"));

    // The arguments are digest, device, revision and, optionally, the merged parent. Both digests
    // are normalised in the same way.
    const SyncRevisionHistoryEntry merged(QStringLiteral(" ") + kHeadDigest, QStringLiteral(" d "), 3,
                                          kHeadDigest.toUpper());
    EXPECT_EQ(merged.sha(), kHeadDigest.toLower());
    EXPECT_EQ(merged.mergedParentSha(), kHeadDigest.toLower());
    EXPECT_EQ(SyncRevisionHistoryEntry::fromJson(merged.toJson()), merged);
    // An entry without a merged parent writes no key for it, not a null.
    EXPECT_FALSE(historyEntry(1).toJson().contains("mergedParentSha"));
    // Each bad argument has its own message. These are validation failures, while the same faults
    // in a JSON document are reported as corruptData.
    EXPECT_FAILURE(SyncRevisionHistoryEntry(kHeadDigest, QStringLiteral("d"), 0), validation,
                   "非法的同步历史版本号：0");
    EXPECT_FAILURE(SyncRevisionHistoryEntry(QStringLiteral("x"), QStringLiteral("d"), 1), validation,
                   "非法的同步历史摘要：x");
    EXPECT_FAILURE(SyncRevisionHistoryEntry(kHeadDigest, QStringLiteral("d"), 1, QStringLiteral("y")), validation,
                   "非法的合并父摘要：y");
}

// The smallest set of fields the constructor accepts, with the other fields left at their
// defaults. The tests copy it and change what they need, so a failure can be traced to the changed
// field.
CloudSyncHeadFields headFields()
{
    CloudSyncHeadFields f;
    f.dataSha256 = kHeadDigest;
    f.databasePath = QStringLiteral("sync/revisions/db_r7_abcdef0123456789.zorvel");
    f.deviceId = QStringLiteral("dev");
    f.deviceName = QStringLiteral("Mac");
    f.revision = 7;
    return f;
}

TEST(SyncHeadTest, AttachmentsResolveFromTheManifestOrElseFromObjectNames)
{
    CloudSyncHeadFields withoutManifest = headFields();
    // Given as b before a, and resolved with a first. Without a manifest the object name is all
    // there is: the part before the two underscores becomes the checksum, and the part after them
    // gets the attachments/ prefix.
    withoutManifest.attachmentFiles = {kHeadObjectB, kHeadObjectA};
    const auto fromNames = CloudSyncHead(withoutManifest).resolvedAttachments();
    ASSERT_EQ(fromNames.size(), 2U);
    EXPECT_EQ(
        fromNames[0],
        (SyncAttachmentDescriptor{QStringLiteral("attachments/a.jpg"), QString(64, QLatin1Char('a')), kHeadObjectA}));

    CloudSyncHeadFields withManifest = headFields();
    // The first entry lacks the prefix and has an upper-case checksum; the second is already in
    // its final form.
    withManifest.attachmentManifest =
        OrderedDigests{{QStringLiteral("z/x.png"), QString(64, QLatin1Char('C'))},
                       {QStringLiteral("attachments/b.jpg"), QString(64, QLatin1Char('b'))}};
    const CloudSyncHead head(withManifest);
    // The manifest keeps the given order in the document, resolves sorted.
    EXPECT_EQ(head.attachmentManifest()->front().first, QStringLiteral("attachments/z/x.png"));
    EXPECT_EQ(head.attachmentManifest()->front().second, QString(64, QLatin1Char('c')));
    const auto fromManifest = head.resolvedAttachments();
    ASSERT_EQ(fromManifest.size(), 2U);
    EXPECT_EQ(fromManifest[0].archivePath, QStringLiteral("attachments/b.jpg"));
    // The object name uses just the file name x.png, not the folder z. The folder survives in the
    // manifest alone, and names without a manifest could not bring it back.
    EXPECT_EQ(fromManifest[1].objectName, QString(64, QLatin1Char('c')) + QStringLiteral("__x.png"));
    // The manifest has to survive writing and reading, including the order it was given in.
    EXPECT_EQ(CloudSyncHead::fromJson(head.toJson()).toJson(), head.toJson());

    CloudSyncHeadFields badRevision = headFields();
    badRevision.revision = 0;
    EXPECT_FAILURE(CloudSyncHead(badRevision), validation, "非法的云同步版本号：0");
    CloudSyncHeadFields badBaseline = headFields();
    // This is 2^53, one above the highest revision allowed, so the baseline has the same upper
    // limit as a revision.
    badBaseline.lastNonIncrementalRevision = 9007199254740992LL;
    EXPECT_FAILURE(CloudSyncHead(badBaseline), validation, "非法的非增量基线版本号：9007199254740992");
}

TEST(SyncHeadTest, ACommittedMergeIsFoundByDeviceRevisionAndEitherDigest)
{
    const QString local = QString(64, QLatin1Char('e'));
    CloudSyncHeadFields f = headFields();
    // Revision 5 is a merge with the local data as its parent; revision 6 is an ordinary upload
    // without a parent.
    f.recentRevisions = {SyncRevisionHistoryEntry(QString(64, QLatin1Char('1')), QStringLiteral("dev"), 5, local),
                         SyncRevisionHistoryEntry(QString(64, QLatin1Char('2')), QStringLiteral("dev"), 6)};
    const CloudSyncHead head(f);
    // The first argument is the revision the search starts after: from 4, revision 5 is found
    // through its merged parent. The digest asked for is trimmed and lowered first.
    EXPECT_TRUE(head.hasCommittedMergeForLocalSha(4, QStringLiteral("dev"), QStringLiteral(" ") + local.toUpper()));
    // From 5, revision 5 itself is no longer looked at, and revision 6 has another digest and no
    // parent.
    EXPECT_FALSE(head.hasCommittedMergeForLocalSha(5, QStringLiteral("dev"), local));
    // The same digest from another device is not our merge.
    EXPECT_FALSE(head.hasCommittedMergeForLocalSha(4, QStringLiteral("other"), local));
    // Here the entry's own digest matches, which is enough without a merged parent.
    EXPECT_TRUE(head.hasCommittedMergeForLocalSha(5, QStringLiteral("dev"), QString(64, QLatin1Char('2'))));
}

TEST(SyncHeadTest, OnlyStrongContentEtagsAreReliable)
{
    // No value, an empty one, unquoted text, a blank between quotes and a weak tag in either case
    // of the W are all unreliable. Being strong and quoted is not enough: "5f1a-12c" and
    // "3-662e3d72fb935", short parts joined by a hyphen, are refused too. The accepted ones are a
    // single long run between quotes.
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {std::nullopt, false},
        {QStringLiteral(""), false},
        {QStringLiteral("\"5f1a-12c\""), false},
        {QStringLiteral("5f1a-12c-3"), false},
        {QStringLiteral("W/\"x\""), false},
        {QStringLiteral("w/\"x\""), false},
        {QStringLiteral("\"\""), false},
        {QStringLiteral("\" \""), false},
        {QStringLiteral("W/\"3-662e3d72fb935\""), false},
        {QStringLiteral("\"3-662e3d72fb935\""), false},
        {QStringLiteral("\"0123456789abcdef0123456789abcdef\""), true},
        {QStringLiteral("\"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\""), true},
        {QStringLiteral("\"9a0364b9e99bb480dd25e1f0284c8555\""), true},
    };
    for (const auto& [etag, reliable] : cases) {
        SCOPED_TRACE(etag.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(backup::isReliableStrongContentEtag(etag), reliable);
    }
}

} // namespace
} // namespace zm::sync
