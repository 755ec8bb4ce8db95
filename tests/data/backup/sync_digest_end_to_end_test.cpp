// The canonical state digest of a database filled through the ledger and
// attachment services equals what an independent Python script computes
// from the packed archive's database.json and sha256sum of the two images.
// With ZM_SYNC_E2E_KEEP set to a directory the archive and the images are
// left there for a check by hand.
#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Computes the digest in the service first, then exports, packs and unpacks the same rows for the
// script. Nothing may write to the database between the two, or they would describe different
// states.
TEST(SyncDigestEndToEndTest, TheStateDigestMatchesAnIndependentScript)
{
    test::TempDir dir;
    const QString keep = qEnvironmentVariable("ZM_SYNC_E2E_KEEP");
    // A kept directory receives the archive, the unpacked files and the images; the database
    // itself stays in the temporary directory either way.
    const QString root = keep.isEmpty() ? dir.file(QStringLiteral("e2e")) : keep;
    QDir().mkpath(root);
    const QString attachmentsDir = root + QStringLiteral("/attachments");
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("app.sqlite")));
    {
        ledger::LedgerService ledgerService(database);
        attachment::BillAttachmentService images(database, [attachmentsDir] { return attachmentsDir; });
        // The length counts bytes: two escaped ones, a space and five letters make 8.
        const QString first =
            test::await(images.saveImageBytes(QByteArray("\xFF\xD8 first", 8), QStringLiteral("早餐.jpg")));
        const QString second =
            test::await(images.saveImageBytes(QByteArray("\x89PNG second", 11), QStringLiteral("b.png")));
        for (int i = 0; i < 3; ++i) {
            ledger::RecordDraft draft;
            draft.money = Money::minor(1999 + i);
            draft.bookId = 1;
            draft.recordTime = 1709622489000 + i;
            draft.categoryId = 1;
            // Chinese text, quotes, a tab and a slash are characters that JSON writers may escape
            // differently, so a mismatch with the script would show here.
            draft.remark = QStringLiteral("同步 %1 \"引号\"\t/").arg(i);
            // Just the first record has images, so the digest covers records with and without
            // them.
            if (i == 0)
                draft.images = QStringList{first, second};
            test::await(ledgerService.createRecord(QStringLiteral("sync-e2e-%1").arg(i), draft));
        }
        auto reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        // The last argument gives the service the directory the images were saved in.
        ZorvelBackupService service(database, reminders, nullptr, {}, {},
                                    [attachmentsDir]() -> QCoro::Task<QString> { co_return attachmentsDir; });
        const QString digest = test::await(service.syncEngine().computeCanonicalStateDigest());

        const archive::SnapshotRows rows = test::await(service.archives().exportAll22Tables());
        const archive::PackedZorvelBackup packed =
            test::await(service.archives().packArchiveOffloaded({}, 1709622489500, false, rows));
        const QString archive = root + QStringLiteral("/backup_20240305_150809.zorvel");
        ASSERT_TRUE(test::writeFile(archive, packed.bytes));
        const QString out = root + QStringLiteral("/out");
        // With -o unzip overwrites without asking, which matters when a kept directory still holds
        // an earlier run's output.
        ASSERT_EQ(test::runTool(QStringLiteral("unzip"), {QStringLiteral("-qo"), archive, QStringLiteral("-d"), out})
                      .exitCode,
                  0);
        // Runs inside the attachments directory, so the stored names work as they are and come
        // back without a path.
        const test::ToolRun sums = test::runTool(QStringLiteral("sha256sum"), {first, second}, attachmentsDir);
        const QStringList lines = sums.output.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << sums.output.toStdString();
        const QString script =
            qEnvironmentVariable("ZM_SOURCE_DIR") + QStringLiteral("/tests/data/backup/sync_digest_reference.py");
        ASSERT_TRUE(QFileInfo::exists(script)) << "ZM_SOURCE_DIR names the checkout";
        QStringList args{script, out + QStringLiteral("/database.json")};
        // A sha256sum line is the hash, two spaces and the name. The last field is the name and
        // the first the hash, joined as name=hash for the script.
        for (const QString& line : lines)
            args << line.section(QLatin1Char(' '), -1) + QLatin1Char('=') + line.section(QLatin1Char(' '), 0, 0);
        const test::ToolRun python = test::runTool(QStringLiteral("python3"), args);
        ASSERT_EQ(python.exitCode, 0) << python.output.toStdString();
        // Trimmed because the script's output may end in a line break that is not part of the
        // digest.
        EXPECT_EQ(python.output.trimmed(), digest);
        std::printf("digest %s\n", qPrintable(digest));
    }
    // Closed after the inner block, whose end has already destroyed the services that use the
    // database.
    test::await(database->close());
}

} // namespace
} // namespace zm::backup
