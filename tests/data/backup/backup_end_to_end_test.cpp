// The whole road on the application's own database: records saved by the
// ledger service (one with an image saved by the attachment service),
// exported, packed with the image, checked by Info-ZIP, sha256sum and
// Python, then re-zipped by Info-ZIP and read back to the same rows.
#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/archive/zip_archive.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

TEST(BackupEndToEndTest, ArchiveOfSavedRecordsPassesOutsideTools)
{
    test::TempDir dir;
    // Both the image service and the backup service below are given this one directory, so the
    // image that the first saves is the file that the second must find when it collects
    // attachments.
    const QString attachmentsDir = dir.file(QStringLiteral("support/attachments"));
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    {
        ledger::LedgerService ledgerService(database);
        attachment::BillAttachmentService images(database, [attachmentsDir] { return attachmentsDir; });
        // The length 4 is passed explicitly because these bytes are not meant as text. The whole
        // image is 4 + 200 * 5 = 1004 bytes, kept in a variable so that the last check can compare
        // it byte for byte.
        const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("photo").repeated(200);
        const QString imageName = test::await(images.saveImageBytes(photo, QStringLiteral("receipt.jpg")));
        for (int i = 0; i < 3; ++i) {
            ledger::RecordDraft draft;
            draft.money = Money::minor(1250 + i);
            draft.bookId = 1;
            draft.recordTime = 1709622489000 + i;
            draft.categoryId = 1;
            // The remark mixes non-ASCII text, double quotes and a tab. JSON has to escape the
            // last two, so a mistake in writing them would break the Python parse or the final row
            // comparison.
            draft.remark = QStringLiteral("第%1笔 \"quoted\"\t").arg(i);
            if (i == 0)
                draft.images = QStringList{imageName};
            test::await(ledgerService.createRecord(QStringLiteral("e2e-%1").arg(i), draft));
        }

        auto reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        // The backups directory is left at its default, since the test writes the packed bytes to
        // its own temporary directory. Only the attachments directory is replaced.
        ZorvelBackupService service(database, reminders, nullptr, {}, {},
                                    [attachmentsDir]() -> QCoro::Task<QString> { co_return attachmentsDir; });
        const archive::SnapshotRows rows = test::await(service.archives().exportAll22Tables());
        ASSERT_EQ(rows.records.size(), 3u);
        // Saving returned a bare name, while a referenced path carries the "attachments/" prefix.
        // Only record 0 has an image, so exactly one path is expected from three records.
        const QStringList referenced = archive::extractReferencedAttachmentArchivePathsFromTables(rows);
        ASSERT_EQ(referenced, QStringList{QStringLiteral("attachments/") + imageName});
        const archive::AttachmentBytes files = test::await(
            service.archives().collectLocalAttachments(QSet<QString>(referenced.begin(), referenced.end())));
        const archive::PackedZorvelBackup packed =
            test::await(service.archives().packArchiveOffloaded(files, 1709622489500, true, rows));
        const QString archive = dir.file(QStringLiteral("backup_20240305_150809.zorvel"));
        ASSERT_TRUE(test::writeFile(archive, packed.bytes));

        const test::ToolRun check = test::runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(check.output.contains(QStringLiteral("No errors detected"))) << check.output.toStdString();

        const QString out = dir.file(QStringLiteral("out"));
        ASSERT_EQ(
            test::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out}).exitCode,
            0);
        const test::ToolRun sums =
            test::runTool(QStringLiteral("sha256sum"),
                          {QStringLiteral("database.json"), QStringLiteral("attachments/") + imageName}, out);
        const QStringList lines = sums.output.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << sums.output.toStdString();
        // Field 0 before the first space is the digest. A match shows that the manifest holds the
        // hash of the unpacked content, not of the compressed entry.
        EXPECT_EQ(lines[0].section(QLatin1Char(' '), 0, 0), packed.manifest.databaseSha256);
        ASSERT_EQ(packed.manifest.filesChecksum.size(), 1u);
        EXPECT_EQ(lines[1].section(QLatin1Char(' '), 0, 0), packed.manifest.filesChecksum[0].second);

        // The hook returns each JSON object as a list of pairs instead of a dict, so the table
        // names come out in file order and a repeated key would show up twice.
        const test::ToolRun keys = test::runTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import json,sys; print(' '.join(k for k, _ in json.load(open(sys.argv[1], encoding='utf-8'), "
                 "object_pairs_hook=lambda p: p)))"),
             QDir(out).filePath(QStringLiteral("database.json"))});
        QStringList want;
        for (const QString& name : archive::snapshotTableNames())
            want << name;
        EXPECT_EQ(keys.output.trimmed(), want.join(QLatin1Char(' '))) << keys.output.toStdString();

        const QString rezipped = dir.file(QStringLiteral("rezipped.zip"));
        // Running from inside the extracted directory keeps entry names relative to the archive
        // root. With -r, zip also adds entries for directories, so the reader has to cope with
        // those too.
        ASSERT_EQ(test::runTool(
                      QStringLiteral("zip"),
                      {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), rezipped, QStringLiteral(".")},
                      out)
                      .exitCode,
                  0);
        const archive::VerifiedZorvelArchive verified =
            test::await(service.unpackAndVerifyArchiveOffloaded(test::readFile(rezipped)));
        EXPECT_EQ(verified.manifest, packed.manifest);
        // The rows are compared with those exported before packing, which covers the whole way
        // through JSON, two ZIP writers and the parser.
        EXPECT_EQ(ZorvelBackupService::parseAndValidateAll22Tables(verified.tables, &verified.manifest), rows);
        ASSERT_EQ(verified.attachments.size(), 1u);
        EXPECT_EQ(verified.attachments[0].second, photo);
    }
    // Closed outside the inner block, after the services that were given this database have been
    // destroyed.
    test::await(database->close());
}

} // namespace
} // namespace zm::backup
