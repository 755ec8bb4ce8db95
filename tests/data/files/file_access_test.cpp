// FileAccess in path mode: the crash-safe file replacement, the directory
// probe, the directory operations, the dialogs through an injected chooser,
// the share refusal and the other modes without a host channel.
#include "data/files/file_access.h"

#include "data/backup/backup_test_tools.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>

namespace zm::backup {
namespace {

// Answers the dialogs with fixed paths, or as dismissed.
class AnsweringChooser final : public files::FileChooser {
public:
    // An unset optional stands for a dismissed dialog, while a set but blank string is still an
    // answer; the two lead to different failures in the directory pick below.
    std::optional<QString> saveAnswer;
    std::optional<QString> directoryAnswer;
    std::optional<QString> openAnswer;
    // The last request's arguments stay here until the next one overwrites them, so a check on
    // them has to follow the call it is about.
    std::optional<files::FileTypeGroup> openGroup;
    int openAsks = 0;
    QString suggested;
    std::optional<files::FileTypeGroup> group;
    std::optional<QString> initialDirectory;

    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString suggestedFileName,
                                                           std::optional<files::FileTypeGroup> typeGroup) override
    {
        suggested = suggestedFileName;
        group = typeGroup;
        // The stored answer has to outlive the call: the save test dereferences saveAnswer
        // afterwards, and the filter test picks once per table row with a single openAnswer.
        std::optional<QString> answer = saveAnswer; // co_return would move a member
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initial) override
    {
        initialDirectory = initial;
        std::optional<QString> answer = directoryAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup> typeGroup) override
    {
        ++openAsks;
        openGroup = typeGroup;
        std::optional<QString> answer = openAnswer;
        co_return answer;
    }
};

// One string serves as both locator and display path. The bind time 5 is only a filler that the
// tests using this helper do not look at.
files::ExternalBackupDirBinding pathBinding(const QString& dir)
{
    return files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, dir, dir, 5};
}

// Hidden entries and directories count as well, so a leftover dot file shows up; the sort by name
// lets callers compare against a fixed list.
QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicWriteFileTest, ReplacesTheFileAndLeavesNothingBehind)
{
    test::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.zorvel"));
    // The first write creates the target and the second has to replace it, so both situations run
    // with the default steps.
    test::await(files::FileAccess::atomicWrite(target, "first"));
    test::await(files::FileAccess::atomicWrite(target, "second"));
    EXPECT_EQ(test::readFile(target), QByteArray("second"));
    // Comparing the whole listing catches a leftover under whatever name, without the test knowing
    // how the temporary file is called.
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("a.zorvel")});

    // A directory in the way is never moved aside.
    const QString folder = dir.file(QStringLiteral("folder.zorvel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The failure carries the write message, not the rename message that the next test gets once
    // its attempts are used up.
    EXPECT_FAILURE(test::await(files::FileAccess::atomicWrite(folder, "x")), storageUnavailable,
                   "atomicWriteFile write failed");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(namesIn(dir.path()), (QStringList{QStringLiteral("a.zorvel"), QStringLiteral("folder.zorvel")}));
}

// Injected steps stand in for renaming and waiting, so the order of attempts can be read from a
// log. Three runs follow: success through the rollback file, failure with restoration, and failure
// where there was no target to begin with.
TEST(AtomicWriteFileTest, RetriesFourTimesThenGoesThroughTheRollbackFile)
{
    test::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.zorvel"));
    const QString temporary = target + QStringLiteral(".tmp");
    const QString rollback = target + QStringLiteral(".bak_prev.tmp");
    ASSERT_TRUE(test::writeFile(target, "old"));

    // The temporary file cannot be renamed over the existing target.
    struct Log {
        // The steps hold their log by reference, so each log must live until its write has been
        // awaited. A fresh one per run keeps the counts apart.
        QStringList renames;
        std::vector<int> pauses;
    };
    auto makeSteps = [&](Log& log, bool failFinalRename) {
        files::AtomicWriteSteps steps;
        steps.rename = [&log, target, temporary, failFinalRename](const QString& from, const QString& to) {
            log.renames << QFileInfo(from).fileName() + QStringLiteral("->") + QFileInfo(to).fileName();
            // The move onto the target is refused while the target exists, and with
            // failFinalRename even after it was moved aside. Other moves, such as target to
            // rollback or rollback to target, go through to the real rename.
            if (from == temporary && to == target && (QFileInfo::exists(target) || failFinalRename))
                return false;
            // QFile::rename does not overwrite: it returns false if the new name is taken. Moving
            // the target aside therefore works only once an older rollback file is out of the way.
            return QFile::rename(from, to);
        };
        steps.pause = [&log](int ms) -> QCoro::Task<> {
            // The wait is recorded and not carried out, so the 30 + 80 + 180 = 290 ms cost the
            // test no time.
            log.pauses.push_back(ms);
            co_return;
        };
        return steps;
    };

    Log replaced;
    // A rollback file left from an earlier run occupies the name the target must be moved to; the
    // write has to get rid of it or the fifth rename would fail.
    ASSERT_TRUE(test::writeFile(rollback, "stale rollback"));
    test::await(files::FileAccess::atomicWrite(target, "new", makeSteps(replaced, false)));
    // Four attempts have three gaps between them, and no pause follows the last attempt.
    EXPECT_EQ(replaced.pauses, (std::vector<int>{30, 80, 180}));
    // The four direct attempts fail because the target exists. The fifth rename moves it aside,
    // which frees the name, so the same move from the temporary file succeeds as the sixth.
    EXPECT_EQ(replaced.renames,
              (QStringList{
                  QStringLiteral("a.zorvel.tmp->a.zorvel"),
                  QStringLiteral("a.zorvel.tmp->a.zorvel"),
                  QStringLiteral("a.zorvel.tmp->a.zorvel"),
                  QStringLiteral("a.zorvel.tmp->a.zorvel"),
                  QStringLiteral("a.zorvel->a.zorvel.bak_prev.tmp"),
                  QStringLiteral("a.zorvel.tmp->a.zorvel"),
              }));
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("a.zorvel")});

    // When the road through the rollback file fails too, the old file is back.
    Log restored;
    // This run starts from the content "new" that the run before left in the target, and that is
    // what must be there again afterwards.
    EXPECT_FAILURE(test::await(files::FileAccess::atomicWrite(target, "newer", makeSteps(restored, true))),
                   storageUnavailable, "atomicWriteFile rename failed");
    // Seven renames: four direct attempts, the move aside, the refused final move, and the move
    // back from the rollback file.
    EXPECT_EQ(restored.renames.size(), 7);
    EXPECT_EQ(restored.renames.last(), QStringLiteral("a.zorvel.bak_prev.tmp->a.zorvel"));
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(rollback));

    // Without a target to move aside the last rename error is the answer.
    Log missing;
    files::AtomicWriteSteps never;
    // Each rename is refused without touching the disk; only the number of calls matters, so empty
    // strings are logged.
    never.rename = [&missing](const QString&, const QString&) {
        missing.renames << QString();
        return false;
    };
    never.pause = [](int) -> QCoro::Task<> { co_return; };
    const QString fresh = dir.file(QStringLiteral("fresh.zorvel"));
    EXPECT_FAILURE(test::await(files::FileAccess::atomicWrite(fresh, "x", never)), storageUnavailable,
                   "atomicWriteFile rename failed");
    // Only the four direct attempts happen. With no existing file there is nothing to move aside
    // and nothing to restore, so the rollback steps are skipped.
    EXPECT_EQ(missing.renames.size(), 4);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(AtomicWriteFileTest, ThePauseBetweenAttemptsLetsTheLoopRun)
{
    test::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.zorvel"));
    int tries = 0;
    // Only the rename is replaced; the pause keeps its default, since the wait itself is what this
    // test observes.
    files::AtomicWriteSteps firstFails;
    firstFails.rename = [&tries](const QString& from, const QString& to) {
        // The counter goes up before the comparison: call one gives 1 > 1, false, and the file is
        // left alone; call two gives 2 > 1 and does the real rename. The target does not exist
        // yet, so nothing blocks it.
        return ++tries > 1 && QFile::rename(from, to);
    };
    // A QCoro task starts running when it is called, not when it is awaited, so the first attempt
    // is already over when this line returns, with the coroutine suspended in its pause.
    QCoro::Task<> write = files::FileAccess::atomicWrite(target, "new", firstFails);
    EXPECT_EQ(tries, 1) << "the write returned to the loop after its first try";
    bool loopRan = false;
    // A zero timer fires only when an event loop processes it, so loopRan turns true only if the
    // loop gets to run while the write is being awaited.
    QTimer::singleShot(0, [&] { loopRan = true; });
    test::await(std::move(write));
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
}

TEST(ExternalDirectoryTest, ProbeTellsAccessibleDirectoriesAndLeavesNoFile)
{
    test::TempDir dir;
    files::FileAccess access;
    const QString good = dir.file(QStringLiteral("good"));
    ASSERT_TRUE(QDir().mkpath(good));
    // An accessible directory reports true with both optional details unset.
    EXPECT_EQ(test::await(access.checkExternalDirectoryStatus(pathBinding(good))),
              (files::ExternalDirectoryStatus{true, std::nullopt, std::nullopt}));
    EXPECT_TRUE(namesIn(good).isEmpty());

    EXPECT_FALSE(test::await(access.checkExternalDirectoryAccessible(pathBinding(dir.file(QStringLiteral("gone"))))));
    // A blank locator, like a missing directory, is answered with false and not with a failure.
    EXPECT_FALSE(test::await(access.checkExternalDirectoryAccessible(pathBinding(QStringLiteral("  ")))));
    // The path here is the directory that just passed, so the refusal can only come from the mode.
    EXPECT_FALSE(test::await(access.checkExternalDirectoryAccessible(
        files::ExternalBackupDirBinding{files::ExternalBackupDirMode::appleBookmark, good, good, 0})));

    // A read-only directory, seen by a user without the root's override
    // (the file-system uid is per thread).
    const QString readOnly = dir.file(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    // setfsuid returns the previous id whether or not the change took effect, so the result serves
    // for restoring and says nothing about success. For an ordinary user the call changes nothing,
    // and mode 0555 alone denies writing.
    const int previous = ::setfsuid(65534);
    // The answer is kept in a variable so that the old id is back before the checks and the
    // listing below run.
    const bool accessible = test::await(access.checkExternalDirectoryAccessible(pathBinding(readOnly)));
    ::setfsuid(previous);
    EXPECT_FALSE(accessible);
    EXPECT_TRUE(namesIn(readOnly).isEmpty());
    ::chmod(QFile::encodeName(readOnly).constData(), 0755);
}

TEST(ExternalDirectoryTest, ListReadWriteDeleteInPathMode)
{
    test::TempDir dir;
    files::FileAccess access;
    const QString root = dir.file(QStringLiteral("ext"));
    // A directory whose name looks like a backup, a temporary file with its suffix in capitals and
    // a plain text file: the listing must drop the first two and keep the third, as it does not
    // filter by the backup extension.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub.zorvel")));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/a.zorvel"), "aa"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/b.zorvel.TMP"), "t"));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/notes.txt"), "n"));
    const files::ExternalBackupDirBinding binding = pathBinding(root);

    std::vector<files::ExternalBackupFileEntry> listed = test::await(access.listExternalDirectoryFiles(binding));
    // The listing is sorted here, so the checks by index do not depend on the order in which the
    // entries are delivered.
    std::sort(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.fileName < b.fileName; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, QStringLiteral("a.zorvel"));
    EXPECT_EQ(listed[0].sizeBytes, 2);
    EXPECT_GT(listed[0].modifiedAtMs, 0);
    EXPECT_EQ(listed[1].fileName, QStringLiteral("notes.txt"));

    // Blanks around the name are trimmed before use: the file is read back as "c.zorvel" on the
    // next line.
    test::await(access.writeExternalDirectoryFile(binding, QStringLiteral(" c.zorvel "), "ccc"));
    EXPECT_EQ(test::await(access.readExternalDirectoryFile(binding, QStringLiteral("c.zorvel"))), QByteArray("ccc"));
    test::await(access.deleteExternalDirectoryFile(binding, QStringLiteral("c.zorvel")));
    test::await(access.deleteExternalDirectoryFile(binding, QStringLiteral("c.zorvel"))); // missing: fine
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/c.zorvel")));

    // Reading a missing file is a failure, unlike deleting one.
    EXPECT_FAILURE(test::await(access.readExternalDirectoryFile(binding, QStringLiteral("c.zorvel"))),
                   storageUnavailable, "外部备份文件不存在");
    // A bad name fails before any file is touched.
    for (const char* bad : {"../x", "a\\b", " .. ", ".", ""}) {
        const QString name = QString::fromUtf8(bad);
        // The message repeats the name as it was given, with its blanks; for the empty name it
        // ends after the colon.
        test::expectFailure([&] { test::await(access.writeExternalDirectoryFile(binding, name, "x")); },
                            FailureCode::validation, QStringLiteral("非法的备份文件名：") + name);
    }
    // Joined to the directory, "../x" would land here, one level above it.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x"))));

    const files::ExternalBackupDirBinding gone = pathBinding(dir.file(QStringLiteral("gone")));
    EXPECT_FAILURE(test::await(access.listExternalDirectoryFiles(gone)), storageUnavailable,
                   "外部备份目录不存在或不可访问");
    // Writing does not create a missing directory; it fails with the same message as listing.
    EXPECT_FAILURE(test::await(access.writeExternalDirectoryFile(gone, QStringLiteral("a.zorvel"), "x")),
                   storageUnavailable, "外部备份目录不存在或不可访问");

    // Other modes need a host channel this system does not have.
    const files::ExternalBackupDirBinding bookmark{files::ExternalBackupDirMode::appleBookmark,
                                                   QStringLiteral("Ym9vaw=="), QStringLiteral("/Users/a"), 0};
    // All four file operations fail in this mode, whereas the accessibility probe answers false
    // for it.
    EXPECT_FAILURE(test::await(access.listExternalDirectoryFiles(bookmark)), unsupportedCapability,
                   "当前环境未挂载原生备份目录通道");
    EXPECT_FAILURE(test::await(access.readExternalDirectoryFile(bookmark, QStringLiteral("a.zorvel"))),
                   unsupportedCapability, "当前环境未挂载原生备份目录通道");
    EXPECT_FAILURE(test::await(access.writeExternalDirectoryFile(bookmark, QStringLiteral("a.zorvel"), "x")),
                   unsupportedCapability, "当前环境未挂载原生备份目录通道");
    EXPECT_FAILURE(test::await(access.deleteExternalDirectoryFile(bookmark, QStringLiteral("a.zorvel"))),
                   unsupportedCapability, "当前环境未挂载原生备份目录通道");
}

TEST(ExternalDirectoryTest, BindingsDecodeLeniently)
{
    // Text that gives no usable binding yields an empty result, not a failure: nothing stored,
    // blanks, JSON that is no object, a missing locator, an unknown mode.
    EXPECT_FALSE(files::ExternalBackupDirBinding::tryDecode(std::nullopt));
    EXPECT_FALSE(files::ExternalBackupDirBinding::tryDecode(QStringLiteral("   ")));
    EXPECT_FALSE(files::ExternalBackupDirBinding::tryDecode(QStringLiteral("[]")));
    EXPECT_FALSE(files::ExternalBackupDirBinding::tryDecode(QStringLiteral("{\"mode\":\"path\"}")));
    EXPECT_FALSE(
        files::ExternalBackupDirBinding::tryDecode(QStringLiteral("{\"mode\":\"icloud\",\"locator\":\"/a\"}")));
    // fromJson is the strict counterpart: the same unknown mode that tryDecode turns into an empty
    // result is reported as corrupt data.
    EXPECT_FAILURE(
        files::ExternalBackupDirBinding::fromJson(jsontext::Json::parse(R"({"mode":"icloud","locator":"/a"})")),
        corruptData, "外部备份目录绑定记录格式无效");
    // The locator is trimmed, a missing display path falls back to the trimmed locator, and a
    // missing bind time becomes 0.
    const auto decoded = files::ExternalBackupDirBinding::tryDecode(
        QStringLiteral("{\"mode\":\"path\",\"locator\":\" /Users/a/Backups \"}"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded,
              (files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, QStringLiteral("/Users/a/Backups"),
                                               QStringLiteral("/Users/a/Backups"), 0}));
    const files::ExternalBackupDirBinding bound{files::ExternalBackupDirMode::appleBookmark, QStringLiteral("Ym9vaw=="),
                                                QStringLiteral("/Users/a"), 1709622489000};
    // The comparison is on the exact text, so it fixes the key order, the absence of spaces and
    // the bind time being written as a number.
    EXPECT_EQ(bound.encode(),
              QStringLiteral("{\"mode\":\"appleBookmark\",\"locator\":\"Ym9vaw==\","
                             "\"displayPath\":\"/Users/a\",\"boundAtMs\":1709622489000}"));
    EXPECT_EQ(files::ExternalBackupDirBinding::tryDecode(bound.encode()), bound);
    // A bind time stored as a string is accepted too: "42" decodes to 42.
    EXPECT_EQ(files::ExternalBackupDirBinding::tryDecode(QStringLiteral("{\"mode\":\"path\",\"locator\":\"/a\","
                                                                        "\"boundAtMs\":\"42\"}"))
                  ->boundAtMs,
              42);
}

TEST(FileAccessDialogsTest, SaveAndPickThroughTheChooser)
{
    test::TempDir dir;
    auto chooser = std::make_shared<AnsweringChooser>();
    std::vector<QString> opened;
    // The opener keeps a reference to the list, which therefore is declared first and outlives the
    // access object. Returning true reports that the directory was opened.
    files::FileAccess access(chooser, [&opened](const QString& path) {
        opened.push_back(path);
        return true;
    });

    chooser->saveAnswer = dir.file(QStringLiteral("saved.zorvel"));
    test::await(access.saveBytes(QStringLiteral("backup_20240305_070809.zorvel"), "archive"));
    EXPECT_EQ(test::readFile(*chooser->saveAnswer), QByteArray("archive"));
    EXPECT_EQ(chooser->suggested, QStringLiteral("backup_20240305_070809.zorvel"));
    // The filter is derived from the suggested name: its extension "zorvel" gives both the label
    // and the extension list.
    EXPECT_EQ(chooser->group,
              (files::FileTypeGroup{QStringLiteral("Brisaleth备份文件 (*.zorvel)"), {QStringLiteral("zorvel")}}));
    // A name without an extension leads to no filter at all, which also overwrites the group
    // recorded by the save before.
    test::await(access.saveBytes(QStringLiteral("backup"), "x"));
    EXPECT_FALSE(chooser->group);

    chooser->saveAnswer.reset();
    EXPECT_FAILURE(test::await(access.saveBytes(QStringLiteral("a.zorvel"), "x")), cancelled, "已取消保存");
    // The parent directory does not exist and is not created for the save; the failure has the
    // dialog's own message, not the one from atomicWrite.
    chooser->saveAnswer = dir.file(QStringLiteral("missing/a.zorvel"));
    EXPECT_FAILURE(test::await(access.saveBytes(QStringLiteral("a.zorvel"), "x")), storageUnavailable,
                   "文件未完成保存");

    EXPECT_FAILURE(test::await(access.shareBytes(QStringLiteral("a.zorvel"), "x", QStringLiteral("s"))),
                   unsupportedCapability, "当前平台不支持直接系统分享，请使用另存为文件");

    // The chosen path is normalized before it is stored: "picked/../picked" becomes "picked". The
    // test creates no such directory, so the pick does not depend on it existing.
    chooser->directoryAnswer = dir.path() + QStringLiteral("/picked/../picked");
    const files::ExternalBackupDirBinding picked =
        test::await(access.pickExternalBackupDirectory(QStringLiteral("/start"), 1234));
    EXPECT_EQ(chooser->initialDirectory, QStringLiteral("/start"));
    EXPECT_EQ(picked,
              (files::ExternalBackupDirBinding{files::ExternalBackupDirMode::path, dir.file(QStringLiteral("picked")),
                                               dir.file(QStringLiteral("picked")), 1234}));
    // A blank answer is a choice without a usable path and fails as storage unavailable; the reset
    // below is a dismissal and counts as cancelled.
    chooser->directoryAnswer = QStringLiteral("  ");
    EXPECT_FAILURE(test::await(access.pickExternalBackupDirectory(std::nullopt, 1)), storageUnavailable,
                   "未能获取有效的备份目录路径");
    chooser->directoryAnswer.reset();
    EXPECT_FAILURE(test::await(access.pickExternalBackupDirectory(std::nullopt, 1)), cancelled, "已取消选择备份目录");
    // Without a chooser the directory pick reports a missing capability; pickBytes without one
    // reports that the file cannot be read.
    EXPECT_FAILURE(test::await(files::FileAccess().pickExternalBackupDirectory(std::nullopt, 1)), unsupportedCapability,
                   "当前环境未挂载原生备份目录选择通道");

    // Opening: the locator in path mode, the display path otherwise.
    test::await(access.openBackupDirectory(pathBinding(dir.path())));
    // The locator is no path in this mode, so the opener can only receive the expected directory
    // from the display path.
    test::await(access.openBackupDirectory(files::ExternalBackupDirBinding{files::ExternalBackupDirMode::appleBookmark,
                                                                           QStringLiteral("Ym9vaw=="), dir.path(), 0}));
    EXPECT_EQ(opened, (std::vector<QString>{dir.path(), dir.path()}));
    EXPECT_FAILURE(test::await(access.openBackupDirectory(pathBinding(QStringLiteral(" ")))), validation,
                   "备份目录路径为空");
    EXPECT_FAILURE(test::await(access.openBackupDirectory(pathBinding(dir.file(QStringLiteral("gone"))))),
                   storageUnavailable, "外部备份目录不存在或不可访问");
    // An opener that returns false turns into a failure even though the directory exists.
    files::FileAccess failingOpener(chooser, [](const QString&) { return false; });
    EXPECT_FAILURE(test::await(failingOpener.openBackupDirectory(pathBinding(dir.path()))), unsupportedCapability,
                   "无法调起系统文件管理器");
}

TEST(FileAccessDialogsTest, PickBytesFiltersByTheNormalizedExtensionsAndReadsTheFile)
{
    test::TempDir dir;
    auto chooser = std::make_shared<AnsweringChooser>();
    files::FileAccess access(chooser);
    const QString path = dir.file(QStringLiteral("分类.json"));
    {
        // The inner scope closes the file, which flushes the buffered bytes before pickBytes reads
        // them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"a\":1}");
    }
    chooser->openAnswer = path;
    // The result carries the bare file name without its directory, together with the content.
    EXPECT_EQ(test::await(access.pickBytes({QStringLiteral("json")})),
              (files::SelectedBytes{QStringLiteral("分类.json"), QByteArray("{\"a\":1}")}));
    EXPECT_EQ(chooser->openGroup,
              (files::FileTypeGroup{QStringLiteral("JSON 数据文件 (*.json)"), {QStringLiteral("json")}}));

    // Trimmed, leading dots dropped, empty entries gone, case kept.
    const struct {
        // Row one traces the rules: ".CSV" gives "CSV", the blank entry disappears and "..csv"
        // gives "csv". They are not merged, and the label shows both in lower case. When nothing
        // remains, as for an empty list or ".", no filter is passed. "zorvelzip" keeps its
        // extension but is labelled "*.zorvel".
        QStringList given;
        std::optional<files::FileTypeGroup> group;
    } filters[] = {
        {{QStringLiteral(".CSV"), QStringLiteral(" "), QStringLiteral("..csv")},
         files::FileTypeGroup{QStringLiteral("支持的文件 (*.csv, *.csv)"),
                              {QStringLiteral("CSV"), QStringLiteral("csv")}}},
        {{}, std::nullopt},
        {{QStringLiteral(".")}, std::nullopt},
        {{QStringLiteral("zorvelzip")},
         files::FileTypeGroup{QStringLiteral("Brisaleth备份文件 (*.zorvel)"), {QStringLiteral("zorvelzip")}}},
        {{QStringLiteral("webp")},
         files::FileTypeGroup{QStringLiteral("WEBP 文件 (*.webp)"), {QStringLiteral("webp")}}},
    };
    // The chooser keeps answering with the JSON file, and the picks succeed even for "webp": the
    // extensions shape the dialog's filter and do not reject the file that comes back.
    for (const auto& f : filters) {
        test::await(access.pickBytes(f.given));
        EXPECT_EQ(chooser->openGroup, f.group) << f.given.join(u'|').toStdString();
    }

    chooser->openAnswer.reset();
    EXPECT_FAILURE(test::await(access.pickBytes({QStringLiteral("json")})), cancelled, "已取消选择");
    // A missing file and a directory are reported alike, as a file that cannot be read.
    for (const QString& unreadable : {dir.file(QStringLiteral("gone.json")), dir.path()}) {
        chooser->openAnswer = unreadable;
        EXPECT_FAILURE(test::await(access.pickBytes({QStringLiteral("json")})), permissionDenied, "无法读取所选文件");
    }
    EXPECT_FAILURE(test::await(files::FileAccess().pickBytes({QStringLiteral("json")})), permissionDenied,
                   "无法读取所选文件");
}

TEST(FileAccessDialogsTest, PickBytesWithALimitRefusesALargerFileByItsSize)
{
    test::TempDir dir;
    auto chooser = std::make_shared<AnsweringChooser>();
    files::FileAccess access(chooser);
    // The limit is inclusive, so 8 bytes pass and 9 do not, and the caller supplies the text of
    // the refusal.
    const files::PickLimit limit{8, QStringLiteral("太大了")};
    const struct {
        // The largest case, 1LL << 32, is 4294967296 bytes. Its low 32 bits are all zero, so a
        // size cut down to 32 bits would read as 0 and slip under the limit; the size must be
        // compared at full width.
        qint64 size;
        bool sparse; // sized without writing: refused before any byte is read
        bool refused;
    } cases[] = {{0, false, false}, {8, false, false}, {9, false, true}, {1LL << 32, true, true}};
    for (const auto& c : cases) {
        // The size is part of the name, so each case works on a file of its own.
        const QString path = dir.file(QStringLiteral("pick-%1.png").arg(c.size));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (c.sparse)
                ASSERT_TRUE(f.resize(c.size));
            else
                f.write(QByteArray(c.size, 'x'));
        }
        chooser->openAnswer = path;
        if (c.refused) {
            EXPECT_FAILURE(test::await(access.pickBytes({QStringLiteral("png")}, limit)), validation, "太大了");
        } else {
            EXPECT_EQ(test::await(access.pickBytes({QStringLiteral("png")}, limit)).bytes.size(), c.size);
        }
    }
    // A directory fails as unreadable and not as too large, whatever size the file system reports
    // for it.
    chooser->openAnswer = dir.path();
    EXPECT_FAILURE(test::await(access.pickBytes({QStringLiteral("png")}, limit)), permissionDenied, "无法读取所选文件");
}

TEST(FileAccessDialogsTest, TypeGroupLabelsAndExtensions)
{
    // The backup and CSV extensions have labels of their own, matched here from "CSV" in capitals.
    // Another single extension is shown in capitals before the pattern, and several share one
    // general label with their patterns in lower case.
    const std::vector<std::pair<QStringList, QString>> labels{
        {{QStringLiteral("zorvelzip")}, QStringLiteral("Brisaleth备份文件 (*.zorvel)")},
        {{QStringLiteral("CSV")}, QStringLiteral("CSV 表格文件 (*.csv)")},
        {{QStringLiteral("webp")}, QStringLiteral("WEBP 文件 (*.webp)")},
        {{QStringLiteral("jpg"), QStringLiteral("PNG")}, QStringLiteral("支持的文件 (*.jpg, *.png)")},
    };
    for (const auto& [extensions, label] : labels)
        EXPECT_EQ(files::typeGroupLabelForExtensions(extensions), label);
    // The extension is what follows the dot, trimmed and in lower case. Nothing results when no
    // name precedes the dot, when nothing follows it, or when the rest holds a character such as
    // the hyphen in "tar-gz".
    const std::vector<std::pair<QString, QString>> extensions{
        {QStringLiteral("账单.CSV"), QStringLiteral("csv")},
        {QStringLiteral(".json"), QString()},
        {QStringLiteral("report."), QString()},
        {QStringLiteral("a.tar-gz"), QString()},
        {QStringLiteral(" x.JSON "), QStringLiteral("json")},
    };
    for (const auto& [name, ext] : extensions)
        EXPECT_EQ(files::extractFileExtension(name), ext) << name.toStdString();
}

} // namespace
} // namespace zm::backup
