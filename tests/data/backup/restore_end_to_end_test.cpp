// The whole road of a local backup and its restore on a fresh profile:
// records saved by the ledger service (one with an image), a budget saved by
// the budget service, a backup into a bound external directory, then the
// restore of that archive (and of the same archive re-zipped by Info-ZIP)
// on a new profile, compared with sqlite3 and cmp.
#include "data/attachment/bill_attachment_service.h"
#include "data/backup/backup_service.h"
#include "data/backup/backup_test_tools.h"
#include "data/budget/budget_service.h"
#include "data/db/preferences.h"
#include "data/ledger/ledger_service.h"
#include "data/reminder/reminder_scheduler.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Drives two kinds of profile through the services and judges the outcome with outside programs
// instead of the services' own reads. E2eProfile wires a database, a reminder service and a backup
// service under one root, and its dump turns the 22 tables named here into one text. The source
// profile fills its tables, writes the archive and closes; its dump, image name and archive name
// outlive it and are what the fresh profiles are measured against. Sibling profiles share one
// external directory through FixedChooser. A table missing from this list would simply not be
// compared.
const char* const kE2eTables[] = {"account_book",
                                  "record",
                                  "asset",
                                  "record_category",
                                  "budget",
                                  "tag",
                                  "tag_record",
                                  "installment",
                                  "record_period",
                                  "reminder_event",
                                  "record_template",
                                  "bank_card",
                                  "wish",
                                  "remark",
                                  "money_save_plan",
                                  "money_save_plan_record",
                                  "asset_book",
                                  "stat_story",
                                  "auto_map",
                                  "import_platform",
                                  "note",
                                  "currency"};

// Answers every directory dialog with one path.
class FixedChooser : public files::FileChooser {
public:
    explicit FixedChooser(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        // An empty optional is the answer of a cancelled dialog, so a flow that asked for a save
        // location or a file to open would get nothing here.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override
    {
        std::optional<QString> out = m_path;
        co_return out;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }

private:
    QString m_path;
};

struct E2eProfile {
    explicit E2eProfile(const QString& root) : root(root)
    {
        // The directory has to exist before SQLite can create its file in it. It also lets the
        // ".." in the chooser's path resolve, since that path runs through root.
        QDir().mkpath(root);
        database = db::openDatabaseFile(root + QStringLiteral("/app.sqlite"));
        reminders = std::make_shared<reminder::ReminderService>(
            database, std::make_shared<reminder::InMemoryReminderScheduler>());
        // Both paths are copied into the lambdas, so the service can ask for them long after these
        // locals are gone.
        const QString b = root + QStringLiteral("/support/backups"), a = attachments();
        service = std::make_unique<ZorvelBackupService>(
            database, reminders, access, ZorvelBackupService::HttpClientFactory(),
            [b]() -> QCoro::Task<QString> { co_return b; }, [a]() -> QCoro::Task<QString> { co_return a; });
    }
    ~E2eProfile()
    {
        // The service works on the database, so it goes first; waiting for the close means the
        // file is released before the test's temporary directory is removed.
        service.reset();
        test::await(database->close());
    }
    QString attachments() const { return root + QStringLiteral("/support/attachments"); }
    // Every table as sqlite3 prints it, rows sorted.
    QString dump() const
    {
        // Each table contributes its name, its rows and line ends. An empty table still gives two
        // line ends, one after the name and one after the empty row list, so the texts of two
        // profiles stay aligned table by table.
        QString out;
        for (const char* table : kE2eTables) {
            const test::ToolRun run =
                test::runTool(QStringLiteral("sqlite3"),
                              {root + QStringLiteral("/app.sqlite"),
                               QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table))});
            QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // ORDER BY 1, 2 leaves rows that tie in both columns in no fixed order. Sorting the
            // printed lines removes that freedom, so equal tables give equal text.
            lines.sort();
            out += QLatin1String(table) + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        return out;
    }
    QString sql(const QString& query) const
    {
        // Trimming drops the line end sqlite3 prints, so a count can be compared with a plain "0"
        // or "1".
        return test::runTool(QStringLiteral("sqlite3"), {root + QStringLiteral("/app.sqlite"), query}).output.trimmed();
    }

    // Declared ahead of access, whose initializer reads it; members are initialized in declaration
    // order.
    QString root;
    // For a root of dir/source or dir/fresh this resolves to the same dir/external, which is how a
    // fresh profile finds the archive the source wrote.
    std::shared_ptr<files::FileAccess> access =
        std::make_shared<files::FileAccess>(std::make_shared<FixedChooser>(root + QStringLiteral("/../external")));
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<reminder::ReminderService> reminders;
    std::unique_ptr<ZorvelBackupService> service;
};

TEST(RestoreEndToEndTest, ABoundDirectoryBackupRestoresOnAFreshProfile)
{
    test::TempDir dir;
    const QString external = dir.file(QStringLiteral("external"));
    QDir().mkpath(external);
    // These three values leave the block below, while the source profile itself is destroyed at
    // its end. The restores therefore run with the source database closed.
    QString imageName;
    BackupFileMetadata saved;
    QString sourceDump;
    {
        E2eProfile source(dir.file(QStringLiteral("source")));
        attachment::BillAttachmentService images(source.database, [&] { return source.attachments(); });
        // The length 4 is given explicitly, and the text makes the image 4 + 7 * 300 = 2104 bytes
        // long.
        const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray("receipt").repeated(300);
        // The service returns the name the image is stored under, and the record has to refer to
        // that name, not to receipt.jpg.
        imageName = test::await(images.saveImageBytes(photo, QStringLiteral("receipt.jpg")));
        ledger::LedgerService ledgerService(source.database);
        // Amounts run 1250, 1251, 1252, times are one millisecond apart and the command ids e2e-0
        // to e2e-2 differ, so the rows can be told apart in the dump. Just the first refers to the
        // image.
        for (int i = 0; i < 3; ++i) {
            ledger::RecordDraft draft;
            draft.money = Money::minor(1250 + i);
            draft.bookId = 1;
            draft.recordTime = 1709622489000 + i;
            draft.categoryId = 1;
            draft.remark = QStringLiteral("第%1笔").arg(i);
            if (i == 0)
                draft.images = QStringList{imageName};
            test::await(ledgerService.createRecord(QStringLiteral("e2e-%1").arg(i), draft));
        }
        budget::BudgetService budgets(source.database);
        test::await(budgets.upsertTotalBudget(1, QStringLiteral("2024-3"), BigInt(500000), true, false,
                                              QStringLiteral("e2e-budget")));
        // Binding comes before the backup, because the assertion after this block looks for the
        // archive in the external directory.
        test::await(source.service->targets().bindExternalBackupDirectory(source.access));
        saved = test::await(source.service->archives().createLocalBackup());
        // Taken after the backup and while the source is still open; sqlite3 reads the file as a
        // separate process, so it sees committed rows.
        sourceDump = source.dump();
    }
    const QString archivePath = external + QLatin1Char('/') + saved.fileName;
    ASSERT_TRUE(QFileInfo::exists(archivePath)) << archivePath.toStdString();

    // The same archive re-zipped by Info-ZIP.
    const QString unpacked = dir.file(QStringLiteral("unpacked"));
    ASSERT_EQ(
        test::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), archivePath, QStringLiteral("-d"), unpacked})
            .exitCode,
        0);
    const QString rezipped = dir.file(QStringLiteral("rezipped.zorvel"));
    // The last argument makes the unpacked directory the working directory, so "." yields names
    // relative to the archive's root, such as manifest.json. Info-ZIP also stores entries for
    // directories when it recurses, which the restore has to accept.
    const test::ToolRun zip = test::runTool(
        QStringLiteral("zip"),
        {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-X"), rezipped, QStringLiteral(".")}, unpacked);
    ASSERT_EQ(zip.exitCode, 0) << zip.output.toStdString();

    for (const QString& archive : {archivePath, rezipped}) {
        const QString root = dir.file(archive == archivePath ? QStringLiteral("fresh") : QStringLiteral("fresh_rezip"));
        E2eProfile fresh(root);
        // The first pass restores by file name from the bound directory. The second binds nothing
        // and hands over the bytes, so the two entry points are both covered.
        if (archive == archivePath) {
            test::await(fresh.service->targets().bindExternalBackupDirectory(fresh.access));
            test::await(fresh.service->restoreJob().restoreLocalBackup(saved.fileName));
        } else {
            test::await(fresh.service->restoreJob().restoreFromBytes(test::readFile(archive),
                                                                     QStringLiteral("rezipped.zorvel")));
        }
        // Compares ids and every other column of the listed tables, not just row counts.
        EXPECT_EQ(fresh.dump(), sourceDump) << archive.toStdString();
        // The source's files are still on disk, since destroying its profile only closed the
        // database. cmp exits with 0 just when both files exist and hold the same bytes.
        const test::ToolRun cmp = test::runTool(QStringLiteral("cmp"),
                                                {dir.file(QStringLiteral("source/support/attachments/")) + imageName,
                                                 fresh.attachments() + QLatin1Char('/') + imageName});
        EXPECT_EQ(cmp.exitCode, 0) << cmp.output.toStdString();
        EXPECT_EQ(fresh.sql(QStringLiteral("SELECT count(*) FROM zm_write_command")), QStringLiteral("0"));
        // The restored profile must point at a book that exists. Were the preference absent, book
        // would be empty, the next query would be incomplete and its output would not be "1".
        const QString book = fresh.sql(QStringLiteral("SELECT value FROM zm_preference WHERE key = 'current_book_id'"));
        EXPECT_EQ(fresh.sql(QStringLiteral("SELECT count(*) FROM account_book WHERE id = ") + book),
                  QStringLiteral("1"));
        // The line count includes the table names and the blank lines of empty tables, so it is
        // larger than the number of rows.
        std::printf("end-to-end (%s): %lld table lines equal, image equal, journal %s, current book %s\n",
                    qPrintable(QFileInfo(archive).fileName()),
                    static_cast<long long>(sourceDump.count(QLatin1Char('\n'))),
                    qPrintable(fresh.sql(QStringLiteral("SELECT count(*) FROM zm_write_command"))), qPrintable(book));
    }
}

} // namespace
} // namespace zm::backup
