/*
 * Exercises the backup format from both ends: manifests are written, read back and refused, and
 * whole archives are packed, unpacked and verified in memory without touching the disk. Most
 * refusal checks start from an accepted manifest or archive, alter one thing, and compare the
 * exact failure message, so a reworded message or a changed order of checks shows up here. Small
 * helpers build the inputs: a baseline manifest, a two-record snapshot, an archive with chosen
 * entries, and a patch for one size field. The remaining tests cover listing metadata, the digest
 * function and the collection of attachment paths from table columns.
 */
#include "data/archive/zorvel_archive.h"

#include "domain/backup/backup_file_metadata.h"
#include "data/archive/zip_archive.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <random>

namespace zm::backup {
namespace {

using jsontext::Json;

// Has the shape of a lower-case SHA-256 digest but is not computed from any bytes, so it suits
// tests that parse a manifest, not ones that verify an archive's content.
const QString kDigestA = QString(64, QLatin1Char('a'));

// Baseline that fromJson must accept. The reading test changes it key by key, so if this stops
// being valid, every case there fails for an unrelated reason.
Json manifestJson()
{
    ZorvelManifest m;
    m.appVersion = QStringLiteral("1.2.2");
    // In UTC this is 2024-03-05 07:08:09.500, the moment spelled out in the backup file name used
    // by the listing test.
    m.createdAtMs = 1709622489500;
    m.tableCounts = {{QStringLiteral("record"), 2}};
    m.databaseSha256 = kDigestA;
    m.filesChecksum = {{QStringLiteral("attachments/a.jpg"), kDigestA}};
    return m.toJson();
}

// An archive of exactly these entries.
QByteArray archiveOf(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    std::vector<archive::ZipEntry> zip;
    for (const auto& [name, bytes] : entries)
        zip.emplace_back(name, bytes);
    // The fixed timestamp keeps the clock out of the archive, so equal entries are encoded with
    // equal times on every run.
    return archive::ZipArchive::encode(zip, QDateTime::fromMSecsSinceEpoch(1709622489500, Qt::UTC));
}

// Two rows that differ in id and images: r1 refers to a.jpg through JSON array text, r2 has no
// images value. The count of 2 matches the "record" count in manifestJson().
archive::SnapshotRows twoRecords()
{
    archive::SnapshotRows rows;
    db::LedgerRecord r;
    r.recordId = QStringLiteral("r1");
    r.moneyMinor = 5;
    r.images = QStringLiteral("[\"a.jpg\"]");
    rows.records.push_back(r);
    // push_back stored a copy, so the same object can be edited for the second row; r2 therefore
    // keeps moneyMinor 5.
    r.recordId = QStringLiteral("r2");
    r.images = std::nullopt;
    rows.records.push_back(r);
    return rows;
}

// Each case damages one key of a valid manifest and expects both the code and the text. A newer
// format or schema number asks for an upgrade, while an impossible one counts as corrupt:
// format_version 2 against 0, schema_version 43 against 0.
TEST(ZorvelManifestTest, ReadingRules)
{
    struct Case {
        const char* key;
        Json value; // discarded: the key is removed
        FailureCode code;
        const char* message;
    };
    // A discarded value serves as the marker for removal because null is itself a legal JSON value
    // and could not be told apart from a key set to null.
    const Json absent = Json(Json::value_t::discarded);
    // Digests are also tried with a newline appended, 65 characters in all. A pattern whose end
    // anchor tolerates a final newline would let these through, so the check must cover the whole
    // string. The rule is repeated for database_sha256, files_checksum and
    // remote_attachment_manifest.
    const std::vector<Case> cases{
        {"format_version", 0, FailureCode::corruptData, "备份格式版本无效"},
        {"format_version", 2, FailureCode::upgradeRequired, "备份格式版本较新，请升级Brisaleth后再恢复"},
        {"format_version", "1", FailureCode::corruptData, "备份清单缺少有效的 format_version"},
        {"format_version", absent, FailureCode::corruptData, "备份清单缺少有效的 format_version"},
        {"app_name", "Other", FailureCode::corruptData, "不是有效的Brisaleth（Zorvelmoor）备份文件"},
        {"schema_version", 43, FailureCode::upgradeRequired, "备份数据库结构版本较新，请升级Brisaleth后再恢复"},
        {"schema_version", 0, FailureCode::corruptData, "备份清单 schema_version 无效"},
        {"created_at_ms", -1, FailureCode::corruptData, "备份清单 created_at_ms 无效"},
        {"database_file", "a/database.json", FailureCode::corruptData, "备份清单 database_file 无效"},
        {"database_file", "", FailureCode::corruptData, "备份清单 database_file 无效"},
        {"database_file", "..", FailureCode::corruptData, "拒绝包含路径穿越的 ZIP 条目：.."},
        {"database_sha256", "abc", FailureCode::corruptData, "备份清单 database_sha256 格式损坏"},
        {"database_sha256", (kDigestA + QLatin1Char('\n')).toStdString(), FailureCode::corruptData,
         "备份清单 database_sha256 格式损坏"},
        {"table_counts", absent, FailureCode::corruptData, "备份清单 table_counts 缺失"},
        {"table_counts", Json::parse(R"({"record": -1})"), FailureCode::corruptData, "备份清单 table_counts 条目损坏"},
        {"table_counts", Json::parse(R"({"record": 1.5})"), FailureCode::corruptData, "备份清单 table_counts 条目损坏"},
        {"files_checksum", Json::array(), FailureCode::corruptData, "备份清单 files_checksum 缺失"},
        {"files_checksum", Json::parse(R"({"attachments/a.jpg": "xyz"})"), FailureCode::corruptData,
         "备份清单 files_checksum 条目损坏"},
        {"files_checksum", Json::object({{"attachments/a.jpg", (kDigestA + QLatin1Char('\n')).toStdString()}}),
         FailureCode::corruptData, "备份清单 files_checksum 条目损坏"},
        {"remote_attachment_manifest", Json::object({{"a.jpg", (kDigestA + QLatin1Char('\n')).toStdString()}}),
         FailureCode::corruptData, "备份清单 remote_attachment_manifest 条目损坏"},
        {"files_checksum", Json::object({{"images/a.jpg", kDigestA.toStdString()}}), FailureCode::corruptData,
         "备份清单附件路径非法：images/a.jpg"},
        {"files_checksum", Json::object({{"attachments/", kDigestA.toStdString()}}), FailureCode::corruptData,
         "备份清单附件路径非法：attachments/"},
        {"files_checksum", Json::object({{"attachments/../a", kDigestA.toStdString()}}), FailureCode::corruptData,
         "备份清单附件路径非法：attachments/../a"},
        {"remote_attachment_manifest", "x", FailureCode::corruptData, "备份清单 remote_attachment_manifest 格式损坏"},
        {"remote_attachment_manifest", Json::parse(R"({"a.jpg": 5})"), FailureCode::corruptData,
         "备份清单 remote_attachment_manifest 条目损坏"},
    };
    for (const Case& c : cases) {
        // Built anew for each case so that one case's damage does not carry over into the next.
        Json json = manifestJson();
        if (c.value.is_discarded())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        const Failure f = test::failureOf([&] { ZorvelManifest::fromJson(json); });
        EXPECT_EQ(f.code(), c.code) << c.key << " " << c.value.dump();
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message)) << c.key << " " << c.value.dump();
    }

    // The first failing key in read order wins.
    Json two = manifestJson();
    // table_counts is spoiled first and database_sha256 second, yet the digest is the one
    // reported, so the result follows the reader's order and not the order of the edits.
    two["table_counts"] = 1;
    two["database_sha256"] = 1;
    EXPECT_FAILURE(ZorvelManifest::fromJson(two), corruptData, "备份清单 database_sha256 格式损坏");

    // Collects what the reader tolerates: two missing keys that have defaults, upper-case digests
    // that are folded to lower case, a count for an unknown table, and a remote path without its
    // "attachments/" prefix.
    Json lenient = manifestJson();
    lenient.erase("include_attachments");
    lenient.erase("app_version");
    lenient["database_sha256"] = QString(64, QLatin1Char('A')).toStdString();
    lenient["table_counts"]["other"] = 7;
    lenient["remote_attachment_manifest"] = Json::object({{"b.jpg", QString(64, QLatin1Char('B')).toStdString()}});
    const ZorvelManifest m = ZorvelManifest::fromJson(lenient);
    EXPECT_TRUE(m.includeAttachments);
    EXPECT_EQ(m.appVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(m.databaseSha256, kDigestA);
    // The unknown table is included in the total: 2 records plus 7 of "other" gives 9, while
    // recordCount() stays at 2.
    EXPECT_EQ(m.totalRows(), 9);
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(m.noteCount(), 0);
    // Only the files_checksum entry is counted here; b.jpg in the remote manifest does not raise
    // the number.
    EXPECT_EQ(m.attachmentCount(), 1);
    EXPECT_EQ(m.remoteAttachmentManifest,
              (DigestsByPath{{QStringLiteral("attachments/b.jpg"), QString(64, QLatin1Char('b'))}}));
    const ZorvelManifest hydrated = m.copyWithHydrationResult(3, 1);
    EXPECT_EQ(hydrated.effectiveAttachmentCount(), 4);
    EXPECT_EQ(hydrated.missingHydratedAttachmentCount, 1);
    // Applying 0 and 0 to the hydrated copy must lead back to a manifest equal to m, which was
    // never given a hydration result.
    EXPECT_EQ(hydrated.copyWithHydrationResult(0, 0), m);
}

// Follows one snapshot through packing, raw ZIP inspection and verification, and expects the same
// manifest, rows and attachment bytes at the end. Variants then cover the attachment flag, the
// remote digests and refused input.
TEST(ZorvelArchiveTest, PacksAndVerifiesAnArchive)
{
    // One key is bare and one already carries the prefix; both must end up under "attachments/"
    // exactly once. The empty file checks that zero bytes still yield an entry and a digest.
    const archive::AttachmentBytes attachments{{QStringLiteral("a.jpg"), QByteArray("IMAGE-A")},
                                               {QStringLiteral("attachments/empty.jpg"), QByteArray()}};
    const archive::PackedZorvelBackup packed =
        archive::packZorvelArchive(1709622489500, true, twoRecords(), attachments);
    const ZorvelManifest& m = packed.manifest;
    EXPECT_EQ(m.createdAtMs, 1709622489500);
    EXPECT_EQ(m.appVersion, QStringLiteral("1.2.2"));
    // All 22 tables are counted even though only "record" has rows; the others, such as
    // account_book, are listed with 0.
    ASSERT_EQ(m.tableCounts.size(), 22u);
    EXPECT_EQ(m.tableCounts.front(), (std::pair<QString, qint64>{QStringLiteral("account_book"), 0}));
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(m.currencyCount(), 0);
    EXPECT_EQ(m.filesChecksum,
              (DigestsByPath{{QStringLiteral("attachments/a.jpg"), sha256Hex("IMAGE-A")},
                             {QStringLiteral("attachments/empty.jpg"), sha256Hex(QByteArray())}}));
    EXPECT_TRUE(m.toPrettyJsonBytes().startsWith("{\n  \"format_version\": 1,\n  \"app_name\": \"Zorvelmoor\",\n"));

    const archive::ZipArchive zip = archive::ZipArchive::decode(packed.bytes);
    // Four entries are the manifest, the database and two attachments. The manifest comes first
    // and the database second, an order the later tests rely on when they index entries()
    // directly.
    ASSERT_EQ(zip.entries().size(), 4u);
    EXPECT_EQ(zip.entries()[0].name(), QStringLiteral("manifest.json"));
    EXPECT_EQ(zip.entries()[1].name(), QStringLiteral("database.json"));
    // With the first two places taken, the last entry is an attachment, and it must be stored
    // without compression.
    EXPECT_EQ(zip.entries()[3].method(), archive::ZipCompressionMethod::stored);
    // The digest covers the database document exactly as it is held in the archive, so any change
    // in its formatting changes the digest too.
    EXPECT_EQ(sha256Hex(zip.entries()[1].bytes()), m.databaseSha256);
    EXPECT_EQ(zip.entries()[1].bytes(), archive::snapshotJsonText(twoRecords()));

    const archive::VerifiedZorvelArchive verified = archive::unpackAndVerifyZorvelArchive(packed.bytes);
    EXPECT_EQ(verified.manifest, m);
    EXPECT_EQ(verified.tables.size(), 22u);
    EXPECT_EQ(verified.tables["record"].size(), 2u);
    // A table without rows is written as an empty array, not left out.
    EXPECT_EQ(verified.tables["currency"], Json::array());
    EXPECT_EQ(archive::parseAndValidateAll22Tables(verified.tables, &verified.manifest, false), twoRecords());
    ASSERT_EQ(verified.attachments.size(), 2u);
    EXPECT_EQ(verified.attachments[0].second, QByteArray("IMAGE-A"));
    // The manifest-only reader must agree with full verification, since it takes a separate route
    // to the same data.
    EXPECT_EQ(archive::extractZorvelManifestOnly(packed.bytes), m);

    // The JSON form of the same tables packs to the same document.
    EXPECT_EQ(
        archive::packZorvelArchive(1709622489500, true, archive::snapshotJson(twoRecords()), attachments).manifest, m);

    // Without attachments: an empty files_checksum and no remote key.
    const archive::PackedZorvelBackup bare = archive::packZorvelArchive(0, false, archive::SnapshotRows{}, attachments);
    // Attachments were passed in, but the flag is false, so they are dropped from both the
    // checksums and the ZIP; two entries remain.
    EXPECT_TRUE(bare.manifest.filesChecksum.empty());
    // The written text is parsed again because an empty map in the struct cannot show whether the
    // key was left out or written empty.
    const Json bareJson = Json::parse(bare.manifest.toPrettyJsonBytes().toStdString());
    EXPECT_EQ(bareJson["files_checksum"], Json::object());
    EXPECT_FALSE(bareJson.contains("remote_attachment_manifest"));
    EXPECT_EQ(archive::ZipArchive::decode(bare.bytes).entries().size(), 2u);

    // Remote digests are recorded even with the attachment flag off, after the path gains its
    // prefix and the digest is folded to lower case.
    const archive::PackedZorvelBackup remote = archive::packZorvelArchive(
        0, false, archive::SnapshotRows{}, {}, {{QStringLiteral("x.jpg"), QString(64, QLatin1Char('C'))}});
    EXPECT_EQ(remote.manifest.remoteAttachmentManifest,
              (DigestsByPath{{QStringLiteral("attachments/x.jpg"), QString(64, QLatin1Char('c'))}}));
    // Bad input to the packer is a validation failure, whereas the same kind of digest read from a
    // manifest is corruptData. The message quotes the path as the caller gave it, without the
    // prefix.
    EXPECT_FAILURE(archive::packZorvelArchive(0, false, archive::SnapshotRows{}, {},
                                              {{QStringLiteral("x.jpg"), QStringLiteral("zz")}}),
                   validation, "非法的远端附件摘要：x.jpg");
    EXPECT_FAILURE(
        archive::packZorvelArchive(0, false, archive::SnapshotRows{}, {},
                                   {{QStringLiteral("x.jpg"), QString(64, QLatin1Char('c')) + QLatin1Char('\n')}}),
        validation, "非法的远端附件摘要：x.jpg");
    // Both keys normalise to attachments/a.jpg. Packing refuses the pair instead of letting one
    // file silently replace the other.
    EXPECT_FAILURE(archive::packZorvelArchive(0, true, archive::SnapshotRows{},
                                              {{QStringLiteral("a.jpg"), QByteArray("1")},
                                               {QStringLiteral("attachments/a.jpg"), QByteArray("2")}}),
                   validation, "重复的附件路径：attachments/a.jpg");
}

// Starts from a genuine packed archive and rebuilds it with one defect per case, so that the
// expected message identifies which check stopped it.
TEST(ZorvelArchiveTest, VerificationRefusesDamagedOrForeignArchives)
{
    const archive::AttachmentBytes attachments{{QStringLiteral("a.jpg"), QByteArray("IMAGE-A")}};
    const archive::PackedZorvelBackup packed = archive::packZorvelArchive(1, true, twoRecords(), attachments);
    const archive::ZipArchive zip = archive::ZipArchive::decode(packed.bytes);
    const QByteArray manifest = zip.entries()[0].bytes();
    const QByteArray database = zip.entries()[1].bytes();
    const QByteArray image("IMAGE-A");
    const QString m = QStringLiteral("manifest.json");
    const QString d = QStringLiteral("database.json");
    const QString a = QStringLiteral("attachments/a.jpg");
    // Parses the original manifest on every call, so edits do not accumulate between cases. The
    // manifest's own bytes are not covered by a digest, which is why a rewritten one can still be
    // accepted further down.
    const auto manifestWith = [&](const std::function<void(Json&)>& change) {
        Json json = Json::parse(manifest.toStdString());
        change(json);
        return QByteArray::fromStdString(json.dump(2));
    };
    // Recomputes database_sha256 for the replacement document. Without that, every case built here
    // would stop at the hash check and never reach the checks on JSON structure and row counts.
    const auto withDatabase = [&](const QByteArray& db) {
        const QByteArray mf = manifestWith([&](Json& j) { j["database_sha256"] = sha256Hex(db).toStdString(); });
        return archiveOf({{m, mf}, {d, db}, {a, image}});
    };
    QByteArray changed = database;
    // Chooses a letter that differs from the current byte, so the content is certain to change
    // while its length stays the same.
    changed[10] = changed[10] == 'x' ? 'y' : 'x';

    struct Case {
        QByteArray archive;
        const char* message;
    };
    // Structure is checked before counts: {"tag":{}} also lacks the 2 records the manifest
    // promises, yet the complaint is about tag. In the last case one empty row is reported as 1
    // against 2. A byte order mark or invalid UTF-8 in the manifest is a parse failure, while
    // valid JSON that is not an object gets its own message.
    const std::vector<Case> cases{
        {archiveOf({{m, manifest}, {d, changed}, {a, image}}),
         "备份数据文件哈希校验失败（文件已被修改或损坏），已拒绝恢复"},
        {archiveOf({{m, manifest}, {d, database}, {a, image}, {QStringLiteral("attachments/x.jpg"), "x"}}),
         "备份包存在未在清单登记的额外附件（attachments/x.jpg），已拒绝恢复"},
        {archiveOf({{d, database}}), "备份包缺少 manifest.json"},
        {archiveOf({{m, "{not json"}, {d, database}}), "备份包 manifest.json 解析失败"},
        {archiveOf({{m, "\xEF\xBB\xBF{}"}, {d, database}}), "备份包 manifest.json 解析失败"},
        {archiveOf({{m, "{\"a\":\"\xFF\"}"}, {d, database}}), "备份包 manifest.json 解析失败"},
        {archiveOf({{m, "[1]"}, {d, database}}), "备份包 manifest.json 结构损坏"},
        {archiveOf({{m, manifest}, {a, image}}), "备份包缺少数据库文件 database.json"},
        {archiveOf({{m, manifest}, {d, database}}), "备份包缺少清单登记的附件文件：attachments/a.jpg"},
        {archiveOf({{m, manifest}, {d, database}, {a, "OTHER"}}),
         "备份附件哈希校验失败（attachments/a.jpg），已拒绝恢复"},
        {withDatabase("{\"record\":"), "备份数据库 JSON 内容损坏"},
        {withDatabase("[]"), "备份数据库 JSON 顶层结构必须为对象"},
        {withDatabase("{\"tag\":{}}"), "备份表 tag 格式必须为数组"},
        {withDatabase("{\"tag\":[1]}"), "备份表 tag 行记录必须为对象"},
        {withDatabase("{\"record\":[{}]}"), "备份表 record 记录数（1）与清单（2）不一致"},
    };
    for (const Case& c : cases) {
        const Failure f = test::failureOf([&] { archive::unpackAndVerifyZorvelArchive(c.archive); });
        EXPECT_EQ(f.code(), FailureCode::corruptData) << c.message;
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message));
    }

    // Other entries outside "attachments/" are ignored; so are members
    // outside the 22 tables and counts of other names.
    const QByteArray extra =
        archiveOf({{m, manifest}, {d, database}, {a, image}, {QStringLiteral("readme.txt"), "hi"}});
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(extra).attachments.size(), 1u);
    const QByteArray other = manifestWith([](Json& j) { j["table_counts"]["other"] = 7; });
    // The count for "other" is not compared with any table but still enters the total, here 2 + 7
    // = 9.
    EXPECT_EQ(
        archive::unpackAndVerifyZorvelArchive(archiveOf({{m, other}, {d, database}, {a, image}})).manifest.totalRows(),
        packed.manifest.totalRows() + 7);
    EXPECT_FAILURE(archive::extractZorvelManifestOnly(archiveOf({{d, database}})), corruptData,
                   "备份包缺少 manifest.json");
}

// Sets the declared uncompressed size of the entry `name` in its central
// record (the entry's data stays as it is).
QByteArray withDeclaredSize(QByteArray archive, const QByteArray& name, quint32 size)
{
    // The end-of-central-directory record is 22 bytes long when the archive has no trailing
    // comment, so it can be located from the end. An archive with a comment would need a search
    // instead.
    const qsizetype eocd = archive.size() - 22;
    // Bytes 16 to 19 of that record hold the central directory's offset, low byte first. Only
    // three are read, which is enough for archives below 16 MiB. The uchar casts stop bytes of
    // 0x80 and above from turning negative.
    qsizetype pos = static_cast<uchar>(archive[eocd + 16]) | (static_cast<uchar>(archive[eocd + 17]) << 8)
        | (static_cast<uchar>(archive[eocd + 18]) << 16);
    while (pos < eocd) {
        const int nameLength = static_cast<uchar>(archive[pos + 28]) | (static_cast<uchar>(archive[pos + 29]) << 8);
        // A central record has 46 fixed bytes followed by the name, whose length sits at byte 28.
        if (archive.mid(pos + 46, nameLength) == name) {
            // The uncompressed size is four bytes at offset 24, low byte first: 0xFFFFFFF0 is
            // written as F0 FF FF FF.
            for (int i = 0; i < 4; ++i)
                archive[pos + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
            return archive;
        }
        // Steps over the fixed part and the name only, so the records must carry no extra field
        // and no comment.
        pos += 46 + nameLength;
    }
    // Reached when no record has that name; the test is marked as failed, since an unpatched
    // archive would check nothing.
    ADD_FAILURE() << "no entry " << name.constData();
    return archive;
}

// Uses false size declarations to show which entries are read at all, and that limits are applied
// to the declared size before any data is inflated.
TEST(ZorvelArchiveTest, OnlyNamedEntriesInflateAndEachAgainstItsLimit)
{
    const archive::AttachmentBytes attachments{{QStringLiteral("a.jpg"), QByteArray("IMAGE-A")}};
    const archive::PackedZorvelBackup packed = archive::packZorvelArchive(1, true, twoRecords(), attachments);
    const archive::ZipArchive zip = archive::ZipArchive::decode(packed.bytes);
    const QByteArray manifest = zip.entries()[0].bytes();
    const QByteArray database = zip.entries()[1].bytes();
    const QString m = QStringLiteral("manifest.json");
    const QString d = QStringLiteral("database.json");
    const QString a = QStringLiteral("attachments/a.jpg");
    // Holds two entries missing from the manifest: padding.bin lies outside "attachments/" and is
    // ignored, while bomb.jpg lies inside it and would be refused as an extra attachment.
    const QByteArray base = archiveOf({{m, manifest},
                                       {d, database},
                                       {a, QByteArray("IMAGE-A")},
                                       {QStringLiteral("padding.bin"), QByteArray(4096, 'p')},
                                       {QStringLiteral("attachments/bomb.jpg"), QByteArray(4096, 'b')}});

    // An entry the format does not name is never inflated: declaring 4 GiB
    // with data that does not inflate to it changes nothing.
    const QByteArray padded = withDeclaredSize(base, "padding.bin", 0xFFFFFFF0u);
    // Leaves out bomb.jpg, because base would be refused for that entry whatever size padding.bin
    // declares. The declared size stays just below 0xFFFFFFFF, which ZIP reserves to point at a
    // ZIP64 field.
    const QByteArray noBomb = withDeclaredSize(archiveOf({{m, manifest},
                                                          {d, database},
                                                          {a, QByteArray("IMAGE-A")},
                                                          {QStringLiteral("padding.bin"), QByteArray(4096, 'p')}}),
                                               "padding.bin", 0xFFFFFFF0u);
    EXPECT_EQ(archive::unpackAndVerifyZorvelArchive(noBomb).attachments.size(), 1u);

    // A named entry declaring more than its limit is refused before its data
    // is read (the data would fail its length check otherwise).
    struct Case {
        QByteArray archive;
        const char* message;
    };
    // Limit + 1 is the smallest refused size and must fit in 32 bits. bomb.jpg is also unlisted,
    // yet the size is what gets reported, so the limit check comes before the comparison with the
    // manifest.
    const std::vector<Case> cases{
        {withDeclaredSize(padded, "attachments/bomb.jpg", quint32(archive::kAttachmentEntryByteLimit + 1)),
         "备份包中的文件超出大小上限：attachments/bomb.jpg"},
        {withDeclaredSize(base, "database.json", quint32(archive::kDatabaseDocumentByteLimit + 1)),
         "备份包中的文件超出大小上限：database.json"},
        {withDeclaredSize(base, "manifest.json", quint32(archive::kManifestByteLimit + 1)),
         "备份包中的文件超出大小上限：manifest.json"},
    };
    for (const Case& c : cases) {
        const Failure f = test::failureOf([&] { archive::unpackAndVerifyZorvelArchive(c.archive); });
        EXPECT_EQ(f.code(), FailureCode::corruptData) << c.message;
        EXPECT_EQ(f.message(), QString::fromUtf8(c.message));
    }
    // Relies on the manifest.json case being last in the list; a case appended after it would
    // change what this line tests.
    EXPECT_FAILURE(archive::extractZorvelManifestOnly(cases.back().archive), corruptData,
                   "备份包中的文件超出大小上限：manifest.json");
}

// Shows that a listing built from the manifest-only reader carries the manifest that was packed,
// and that the retention item takes its time from the listed metadata, not from the file name.
TEST(ZorvelArchiveTest, ListingMetadataCarriesTheManifestOfItsArchive)
{
    const archive::PackedZorvelBackup packed = archive::packZorvelArchive(1709622489500, false, twoRecords(), {});
    const ZorvelManifest read = archive::extractZorvelManifestOnly(packed.bytes);
    const BackupFileMetadata listed{QStringLiteral("backup_20240305_070809.zorvel"), packed.bytes.size(),
                                    read.createdAtMs, read};
    EXPECT_EQ(listed.manifest, packed.manifest);
    EXPECT_EQ(listed.toRetentionItem(),
              (BackupRetentionItem{QStringLiteral("backup_20240305_070809.zorvel"), 1709622489500}));
    // A file whose manifest could not be read is listed with its file time.
    const BackupFileMetadata unread{QStringLiteral("x.zorvel"), 3, 77, std::nullopt};
    EXPECT_EQ(unread.toRetentionItem(), (BackupRetentionItem{QStringLiteral("x.zorvel"), 77}));
    EXPECT_NE(unread, listed);
}

// Checks one published test vector, then compares random input with Qt's own SHA-256 at lengths
// where the padding changes shape.
TEST(ZorvelArchiveTest, Sha256HexIsTheStandardDigestAtEveryBlockBoundary)
{
    EXPECT_EQ(sha256Hex(QByteArray("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The fixed seed makes the bytes the same on each run, so a failing size can be reproduced.
    std::mt19937 random(7);
    // Padding needs at least 9 bytes in a 64-byte block: 55 still fits in one block and 56 spills
    // into a second, as do 119 and 120 one block later. The shift binds before the OR, so the last
    // size is 1048579, three bytes past a whole block.
    for (const qsizetype size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 4096, 1 << 20 | 3}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>(random());
        EXPECT_EQ(sha256Hex(bytes),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            << size;
    }
}

// Covers how image columns become archive paths: first single values, then whole tables, then the
// normalisation of one path.
TEST(ZorvelArchiveTest, ReferencedAttachmentPaths)
{
    struct Case {
        Json value;
        QStringList want;
    };
    // A string column is read as a JSON array if it parses as one, otherwise as comma-separated
    // text; "[bad, c.jpg" therefore yields a file called "[bad". In objects, fname wins over
    // fileName unless it is null, and name also works. Blank parts, non-string values and paths
    // with ".." or a backslash are skipped without a failure, and x.jpg is dropped as a repeat of
    // attachments/x.jpg.
    const std::vector<Case> cases{
        {R"([{"fileName":"a.jpg"},"b.jpg"])", {"attachments/a.jpg", "attachments/b.jpg"}},
        {R"([{"fname":"f.jpg","fileName":"g.jpg"},{"name":"n.jpg"},{"fname":null,"fileName":"h.jpg"},{"other":1},5])",
         {"attachments/f.jpg", "attachments/n.jpg", "attachments/h.jpg"}},
        {"a.jpg, ,b.jpg", {"attachments/a.jpg", "attachments/b.jpg"}},
        {"[bad, c.jpg", {"attachments/[bad", "attachments/c.jpg"}},
        {R"({"a":1})", {"attachments/{\"a\":1}"}},
        {"  ", {}},
        {5, {}},
        {"attachments/x.jpg,../evil,a\\b,x.jpg", {"attachments/x.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractReferencedAttachmentArchivePathsFromColumns({c.value}), c.want) << c.value.dump();

    Json tables = Json::object();
    tables["record"] = Json::parse(R"([{"images":"r.jpg"},{"images":null},{}])");
    tables["installment"] = Json::parse(R"([{"images":"[\"i.jpg\",\"r.jpg\"]"}])");
    tables["record_period"] = Json::parse(R"([{"images":"p.jpg"}])");
    // The order is record, record_period, installment, whatever order the tables were added in.
    // r.jpg appears again under installment but keeps its first place, and null or missing images
    // add nothing.
    EXPECT_EQ(archive::extractReferencedAttachmentArchivePathsFromTables(tables),
              (QStringList{"attachments/r.jpg", "attachments/p.jpg", "attachments/i.jpg"}));
    EXPECT_EQ(archive::extractReferencedAttachmentArchivePathsFromTables(twoRecords()),
              QStringList{"attachments/a.jpg"});
    EXPECT_EQ(normalizeAttachmentArchivePath(QStringLiteral("attachments/a.jpg")), QStringLiteral("attachments/a.jpg"));
    // The prefix is added before the traversal check, as the message shows. Unlike the column
    // reader, which skips such a path, a direct call fails.
    EXPECT_FAILURE(normalizeAttachmentArchivePath(QStringLiteral("../a")), corruptData,
                   "拒绝包含路径穿越的 ZIP 条目：attachments/../a");
}

} // namespace
} // namespace zm::backup
