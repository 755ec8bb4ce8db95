/*
 * Checks the lock document that keeps a conflict archive's attachments from being collected: how
 * it is read, written, refused and expired. Most tests start from lockJson, a valid but untidy
 * document, and either compare the normalised result or damage one part and expect a particular
 * failure. Marking a lock as deleted in the cloud starts a thirty-day countdown, which isLiveAt
 * measures against a time passed in by the caller. The protected object names join the listed
 * files with names built from the manifest, so both sources have to be read correctly.
 */
#include "domain/sync/conflict_ref_lock.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

const std::string kLockDigest(64, 'a');
const std::string kLockObject = std::string(64, 'b') + "__b.jpg";

// Valid input that still needs tidying: the file name is padded, the file list holds a number and
// a blank entry, the manifest path has no folder, and the digest is in upper case.
Json lockJson()
{
    Json lock = Json::object();
    lock["conflictFileName"] = " conflict_20250101_101010.zorvel ";
    lock["createdAtMs"] = 5;
    lock["attachmentFiles"] = Json::array({kLockObject, 5, "  "});
    lock["attachmentManifest"] = {{"a.jpg", std::string(64, 'A')}};
    return lock;
}

TEST(ConflictRefLockTest, ReadsStrictlyAndWritesTheFiveKeys)
{
    const ConflictAttachmentRefLock lock = ConflictAttachmentRefLock::fromJson(lockJson());
    EXPECT_EQ(lock.conflictFileName(), QStringLiteral("conflict_20250101_101010.zorvel"));
    EXPECT_EQ(lock.createdAtMs(), 5);
    // The number and the blank entry are skipped, while a non-blank text that is no object name
    // fails the whole lock, as the next test shows.
    EXPECT_EQ(lock.attachmentFiles(), QStringList{QString::fromStdString(kLockObject)});
    ASSERT_EQ(lock.attachmentManifest().size(), 1U);
    // Reading puts the path under attachments/ and lowers the digest from 'A' to 'a'.
    EXPECT_EQ(lock.attachmentManifest()[0],
              std::make_pair(QStringLiteral("attachments/a.jpg"), QString::fromStdString(kLockDigest)));
    EXPECT_FALSE(lock.cloudArchiveDeletedAtMs());
    EXPECT_EQ(ConflictAttachmentRefLock::fromJson(lock.toJson()), lock);
    EXPECT_FALSE(lock.toJson().contains("cloudArchiveDeletedAtMs"));
    // The lock is const, so marking hands back a second lock; the unmarked one stays usable.
    const ConflictAttachmentRefLock marked = lock.markCloudArchiveDeleted(77);
    EXPECT_EQ(marked.toJson()["cloudArchiveDeletedAtMs"], 77);
    std::vector<std::string> keys;
    // Kept in a variable so that begin and end belong to the same object.
    const Json markedJson = marked.toJson();
    for (auto it = markedJson.begin(); it != markedJson.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"conflictFileName", "createdAtMs", "attachmentFiles", "attachmentManifest",
                                        "cloudArchiveDeletedAtMs"}));

    // A null creation time reads as 0, whereas a text such as "5" makes the lock corrupt.
    Json nullTime = lockJson();
    nullTime["createdAtMs"] = nullptr;
    EXPECT_EQ(ConflictAttachmentRefLock::fromJson(nullTime).createdAtMs(), 0);
    // A deletion mark that is not a positive whole number counts as no mark at all. The lock then
    // stays live instead of failing to load or expiring.
    for (const Json& mark : {Json(0), Json(-1), Json("x"), Json(1.5)}) {
        Json j = lockJson();
        j["cloudArchiveDeletedAtMs"] = mark;
        EXPECT_FALSE(ConflictAttachmentRefLock::fromJson(j).cloudArchiveDeletedAtMs()) << mark.dump();
    }
}

TEST(ConflictRefLockTest, BrokenLocksFailWithTheirMessages)
{
    // Each change is applied to a fresh copy of the valid lock, so a case carries exactly one
    // defect and its message can be tied to it.
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        QString message;
    };
    const QString broken = QStringLiteral("conflict_refs 引用锁损坏");
    const QString manifest = QStringLiteral("conflict_refs 附件清单损坏");
    const std::vector<Case> cases{
        {"no manifest", [](Json& j) { j.erase("attachmentManifest"); }, broken},
        {"manifest list", [](Json& j) { j["attachmentManifest"] = Json::array(); }, broken},
        {"no files", [](Json& j) { j.erase("attachmentFiles"); }, broken},
        {"blank name", [](Json& j) { j["conflictFileName"] = "  "; }, broken},
        {"name number", [](Json& j) { j["conflictFileName"] = 3; }, broken},
        {"created text", [](Json& j) { j["createdAtMs"] = "5"; }, broken},
        {"not an object name", [](Json& j) { j["attachmentFiles"] = Json::array({"abc"}); },
         QStringLiteral("远端同步附件对象名格式损坏：abc")},
        {"digest with blank",
         [](Json& j) {
             // The digest is not trimmed, unlike the file name: a leading blank is enough to
             // refuse the manifest.
             j["attachmentManifest"] = {{"a.jpg", " " + std::string(64, 'a')}};
         },
         manifest},
        {"digest number",
         [](Json& j) {
             j["attachmentManifest"] = {{"a.jpg", 1}};
         },
         manifest},
        {"path outside",
         [](Json& j) {
             // The attachments/ prefix is added before the path check, which is why the message
             // quotes the prefixed path.
             j["attachmentManifest"] = {{"../a.jpg", kLockDigest}};
         },
         QStringLiteral("拒绝包含路径穿越的 ZIP 条目：attachments/../a.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = lockJson();
        c.change(j);
        test::expectFailure([&] { ConflictAttachmentRefLock::fromJson(j); }, FailureCode::corruptData, c.message);
    }
}

TEST(ConflictRefLockTest, AMarkedLockExpiresAfterThirtyDaysOnTheCalibratedClock)
{
    // Large enough that subtracting thirty days still leaves a positive mark; a mark of zero or
    // less would be read as absent.
    const qint64 now = 10'000'000'000'000LL;
    const qint64 day = 86'400'000LL;
    const ConflictAttachmentRefLock lock = ConflictAttachmentRefLock::fromJson(lockJson());
    // An unmarked lock does not age: it was created at 5 and is still live at this far later time.
    EXPECT_TRUE(lock.isLiveAt(now));
    EXPECT_TRUE(lock.markCloudArchiveDeleted(now - 29 * day).isLiveAt(now));
    // 2,592,000,000 ms is exactly 30 × 86,400,000, so the limit itself already counts as expired.
    EXPECT_FALSE(lock.markCloudArchiveDeleted(now - 2'592'000'000LL).isLiveAt(now));
    // The manifest entry becomes digest, "__" and the bare file name; the attachments/ folder is
    // not part of the object name.
    EXPECT_EQ(lock.protectedObjectNames(),
              (QSet<QString>{QString::fromStdString(kLockObject),
                             QString::fromStdString(kLockDigest) + QStringLiteral("__a.jpg")}));
    EXPECT_EQ(conflictRefLockPath(QStringLiteral("conflict_x.zorvel")),
              QStringLiteral("sync/conflict_refs/conflict_x.zorvel.json"));

    // A positive calibrated time wins even when it is earlier than the fallback. Zero is treated
    // like a missing value, so 999 is used in both remaining calls.
    EXPECT_EQ(resolveCalibratedGcNowMs(123, 999), 123);
    EXPECT_EQ(resolveCalibratedGcNowMs(0, 999), 999);
    EXPECT_EQ(resolveCalibratedGcNowMs(std::nullopt, 999), 999);
}

} // namespace
} // namespace zm::sync
