// An import with pictures and its batch undo, killed with SIGKILL at each
// step in a child process (this binary, filtered to ImportPicturesKillChild):
// the child stops itself at the N-th time the commit or the undo asks for
// the attachments directory, which they do before each step that touches
// it (listing the pictures, storing each one, settling, deleting). After
// the clean-up of the next start every picture left in the directory is one
// a record names, and every picture a record names is there.
#include "data/import/csv_excel_service.h"

#include "data/attachment/bill_attachment_service.h"
#include "data/db/preferences.h"
#include "domain/import/sheet_recognition.h"
#include "support/local_time.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>

#include <csignal>

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;
namespace {

const char* const kChildRoot = "ZM_IMPORT_PICTURES_CHILD_ROOT";
const char* const kChildKillAt = "ZM_IMPORT_PICTURES_CHILD_KILL_AT";

QByteArray picture(int n) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray::number(n); }

QString attachmentsOf(const QString& root) { return QDir(root).filePath(QStringLiteral("attachments")); }

std::shared_ptr<db::AppDatabase> openIn(const QString& root)
{
    return db::openDatabaseFile(QDir(root).filePath(QStringLiteral("ledger.db")), db::DatabaseOptions{});
}

// The names of the plain files left in the attachments directory.
QSet<QString> filesIn(const QString& root)
{
    QSet<QString> out;
    for (const QString& name : QDir(attachmentsOf(root)).entryList(QDir::Files))
        if (!name.endsWith(QLatin1String(".tmp")))
            out.insert(name);
    return out;
}

QSet<QString> namedByRecords(db::AppDatabase& database)
{
    return await(database.read([](db::Connection& c) {
        QSet<QString> names;
        for (const QString& n : attachment::BillAttachmentService::loadReferencedAttachmentNames(c))
            names.insert(n);
        return names;
    }));
}

} // namespace

// Imports three rows of two pictures each (one shared), then undoes the
// batch; prints "done" when both ended. Killed at the directory's N-th use.
TEST(ImportPicturesKillChild, ImportsAndUndoes)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "run by ImportPicturesKillTest only";
    const int killAt = qEnvironmentVariableIntValue(kChildKillAt);
    ScopedTimeZone zone("Asia/Shanghai");
    std::shared_ptr<db::AppDatabase> database = openIn(root);
    int uses = 0;
    CsvExcelService service(database, [&uses, killAt, root] {
        if (++uses == killAt)
            std::raise(SIGKILL);
        return attachmentsOf(root);
    });
    const QString csv = templateV3Header().join(QLatin1Char(',')) + QLatin1Char('\n')
        + "2026-03-01,支出,餐饮,1,,,,,,,,,\n2026-03-02,支出,餐饮,2,,,,,,,,,\n2026-03-03,支出,餐饮,3,,,,,,,,,\n";
    CsvImportPreview preview = await(service.previewImport(false, csv.toUtf8(), QStringLiteral("a.csv"), 1));
    ASSERT_EQ(preview.analysis.validRows.size(), 3);
    for (int r = 0; r < 3; ++r)
        preview.analysis.validRows[r].setPictures({}, {picture(r), picture(r + 1)});
    const CsvImportCommitResult result =
        await(service.commitImport(false, QStringLiteral("commit-1"), preview, false, 1));
    await(service.undoBatch(result.batchId, QStringLiteral("undo-1")));
    await(database->close());
    std::printf("done\n");
    std::fflush(stdout);
}

TEST(ImportPicturesKillTest, EveryStepLeavesOnlyNamedPictures)
{
    ScopedTimeZone zone("Asia/Shanghai");
    bool finished = false;
    int step = 1;
    for (; !finished && step <= 40; ++step) {
        TempDir dir;
        const QString root = dir.path();
        {
            // The ledger exists before the child starts: only the import
            // and the undo are cut.
            std::shared_ptr<db::AppDatabase> database = openIn(root);
            await(database->read([](db::Connection&) { return 0; }));
            await(database->close());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildRoot), root);
        env.insert(QString::fromLatin1(kChildKillAt), QString::number(step));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ImportPicturesKillChild.ImportsAndUndoes")});
        ASSERT_TRUE(child.waitForStarted(30000));
        ASSERT_TRUE(child.waitForFinished(180000)) << step;
        const QByteArray output = child.readAllStandardOutput();
        finished = output.contains("done\n");
        EXPECT_TRUE(finished || child.exitStatus() == QProcess::CrashExit) << step << output.constData();

        // The next start.
        std::shared_ptr<db::AppDatabase> database = openIn(root);
        CsvExcelService service(database, [root] { return attachmentsOf(root); });
        await(service.cleanupPendingImportPictures());
        const QSet<QString> named = namedByRecords(*database);
        const QSet<QString> files = filesIn(root);
        EXPECT_EQ(files, named) << "killed at step " << step;
        EXPECT_FALSE(await(database->read([](db::Connection& c) {
            return db::readPreference(c, db::prefs::importPendingPictures).has_value();
        }))) << step;
        if (finished)
            EXPECT_TRUE(files.isEmpty());
        await(database->close());
    }
    EXPECT_TRUE(finished) << "the child never ran to its end";
    EXPECT_GT(step, 8); // listing, four pictures, settling, the undo's settling
}

} // namespace zm::test
