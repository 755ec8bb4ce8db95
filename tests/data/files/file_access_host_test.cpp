// FileAccess with a host stand-in on the files channel: links, the
// host-bound directory operations, their answers and errors, and the
// dialogs and openers that serve when the host lacks a method.
#include "data/files/file_access.h"

#include "core/failure.h"
#include "support/failure_expect.h"
#include "support/encodable_map.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace zm::test {
using namespace zm::files;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

// The host's side of the files channel: one answer per method, the calls
// it saw; a method it has no answer for is not implemented.
class FilesHostStandIn {
public:
    FilesHostStandIn()
    {
        embedding::MethodChannel(&messenger, embedding::filesChannelName(), embedding::ChannelSide::host)
            .setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
                // Recorded before the answer is looked up, so a call that ends as not implemented
                // is counted too.
                calls.push_back({call.method, call.arguments});
                const auto it = answers.find(call.method);
                // The stored answer is copied and stays in the map, so it serves repeated calls
                // until a test replaces it.
                reply(it == answers.end() ? MethodResult::notImplemented() : it->second);
            });
    }
    embedding::Messenger messenger;
    // Read at the time of each call, which lets a test change the host's behaviour between two
    // calls.
    std::map<QString, MethodResult> answers;
    // In order of arrival, so back() is the latest call.
    std::vector<std::pair<QString, EncodableValue>> calls;
};

// A chooser whose directory dialog answers one path.
class DirectoryChooser final : public FileChooser {
public:
    // The path is given back for every directory request, whatever start directory is asked for;
    // this chooser never cancels that dialog.
    explicit DirectoryChooser(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return m_path; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<FileTypeGroup>) override
    {
        co_return std::nullopt;
    }

private:
    QString m_path;
};

// A binding that only the host can resolve. Its locator is passed on as an opaque text, and the
// status test compares it unchanged with what the host received.
const ExternalBackupDirBinding kBookmark{ExternalBackupDirMode::appleBookmark, QStringLiteral("Ym9va21hcms="),
                                         QStringLiteral("/Users/a/Backups"), 1};

} // namespace

// GoogleTest builds a new fixture for each test, so answers, calls and opened links start empty
// every time. The members used by the lambdas in files are declared before it, so they exist first
// and are destroyed last.
class FileAccessHostTest : public ::testing::Test {
public:
    FilesHostStandIn host;
    QStringList opened;
    // What the opener reports back; false stands for a system that could not start a program for
    // the link.
    bool openerStarts = true;
    // Built without a chooser, so picking a directory has no dialog to fall back on here; the
    // picking test makes its own FileAccess for that.
    FileAccess files{nullptr,
                     {},
                     {},
                     FileAccessHost{[this] { return &host.messenger; },
                                    [this](const QString& url) {
                                        // The link is noted even when the opener then reports
                                        // failure, which matters for the count at the end of the
                                        // link test.
                                        opened << url;
                                        return openerStarts;
                                    }}};
};

TEST_F(FileAccessHostTest, OnlyWebLinksWithAHostAndPlainMailLinksOpen)
{
    // A web link may carry a path and a query, and spaces around a link do not count against it.
    for (const char* ok : {"https://zorvelmoor.app/help/faq?from=about&x=1", "mailto:a@b.cn", " http://a.cn "})
        EXPECT_TRUE(acceptedExternalLink(QString::fromLatin1(ok))) << ok;
    // Mail links fail on a query, a space or bracket inside the address, a second recipient or no
    // recipient at all. The others fail on their scheme, a missing host or being empty.
    for (const char* refused :
         {"mailto:a@b.cn?subject=hi", "mailto:a b@c.cn", "mailto:a<b@c.cn", "mailto:a@b.cn,c@d.cn", "ftp://a.cn/x",
          "http://", "mailto:", "javascript:alert(1)", ""}) {
        // The check function and openExternalUrl are held to the same list, so the two cannot
        // drift apart unnoticed.
        EXPECT_FALSE(acceptedExternalLink(QString::fromLatin1(refused))) << refused;
        expectFailure([&] { await(files.openExternalUrl(QString::fromLatin1(refused))); }, FailureCode::validation,
                      QStringLiteral("仅支持打开 HTTP/HTTPS 或邮件链接"));
    }
    // No refused link got as far as the host: the check comes before the call.
    EXPECT_TRUE(host.calls.empty());

    // The host lacks the method: the opener takes the link.
    await(files.openExternalUrl(QStringLiteral("mailto:a@b.cn")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:a@b.cn")});
    // The host was asked once, before the opener took over.
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].second.value(QStringLiteral("url")).toText(), QStringLiteral("mailto:a@b.cn"));
    openerStarts = false;
    EXPECT_FAILURE(await(files.openExternalUrl(QStringLiteral("https://a.cn"))), unsupportedCapability,
                   "无法调起系统浏览器");
    // The host refuses without a message, or with one; or opens it.
    host.answers[QStringLiteral("openExternalUrl")] = MethodResult::error(QStringLiteral("OPEN_FAILED"));
    EXPECT_FAILURE(await(files.openExternalUrl(QStringLiteral("https://a.cn"))), unsupportedCapability,
                   "无法调起系统浏览器");
    host.answers[QStringLiteral("openExternalUrl")] =
        MethodResult::error(QStringLiteral("OPEN_FAILED"), QStringLiteral("无法调起系统邮件应用"));
    EXPECT_FAILURE(await(files.openExternalUrl(QStringLiteral("mailto:a@b.cn"))), unsupportedCapability,
                   "无法调起系统邮件应用");
    host.answers[QStringLiteral("openExternalUrl")] = MethodResult::success();
    await(files.openExternalUrl(QStringLiteral("https://a.cn")));
    // Two links reached the opener: the mail link, and the web link it failed to start. The host
    // settled the three later calls itself, by two errors and one success.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(FileAccessHostTest, TheHostsDirectoryStatus)
{
    struct Case {
        const char* name;
        EncodableValue answer;
        ExternalDirectoryStatus status;
    };
    // Only a real boolean counts as accessible: the integer 1 and the text "yes" both give the
    // default status. A blank refreshed locator is treated as absent, while the display path
    // beside it is trimmed and kept.
    const Case cases[] = {
        {"true", EncodableValue(true), {true, std::nullopt, std::nullopt}},
        {"accessible 1", encodableMap({{"accessible", EncodableValue(qint64(1))}}), {}},
        {"empty refreshed locator",
         encodableMap({{"accessible", EncodableValue(true)},
                       {"refreshedLocator", EncodableValue(" ")},
                       {"displayPath", EncodableValue(" /Users/b ")}}),
         {true, QStringLiteral("/Users/b"), std::nullopt}},
        {"refreshed",
         encodableMap({{"accessible", EncodableValue(true)}, {"refreshedLocator", EncodableValue("bmV3")}}),
         {true, std::nullopt, QStringLiteral("bmV3")}},
        {"a text", EncodableValue("yes"), {}},
    };
    for (const Case& c : cases) {
        host.answers[QStringLiteral("checkDirectoryAccessible")] = MethodResult::success(c.answer);
        EXPECT_EQ(await(files.checkExternalDirectoryStatus(kBookmark)), c.status) << c.name;
    }
    // An error from the host is also read as the default status, where listing and reading turn
    // one into a failure.
    host.answers[QStringLiteral("checkDirectoryAccessible")] = MethodResult::error(QStringLiteral("IO_ERROR"));
    EXPECT_EQ(await(files.checkExternalDirectoryStatus(kBookmark)), ExternalDirectoryStatus{});
    // A reference into the vector of calls; it holds only until the next host call, which may move
    // the elements.
    const EncodableValue& args = host.calls.back().second;
    EXPECT_EQ(args.value(QStringLiteral("mode")).toText(), QStringLiteral("appleBookmark"));
    EXPECT_EQ(args.value(QStringLiteral("locator")).toText(), kBookmark.locator);
}

TEST_F(FileAccessHostTest, TheHostsListingReadsLeniently)
{
    // Six entries go in and three come out, in the same order. Dropped are the temporary file,
    // whose suffix is recognised in upper case too, the blank name and the entry that is not a
    // map.
    embedding::EncodableList list;
    list.push_back(encodableMap({{"fileName", EncodableValue(" a.zorvel ")},
                                 {"sizeBytes", EncodableValue(12.9)},
                                 {"modifiedAtMs", EncodableValue(qint64(5))}}));
    list.push_back(encodableMap({{"fileName", EncodableValue("b.zorvel")}, {"sizeBytes", EncodableValue("-3")}}));
    list.push_back(encodableMap({{"fileName", EncodableValue("c.zorvel")}, {"sizeBytes", EncodableValue(qint64(-3))}}));
    list.push_back(
        encodableMap({{"fileName", EncodableValue("a.zorvel.TMP")}, {"sizeBytes", EncodableValue(qint64(1))}}));
    list.push_back(encodableMap({{"fileName", EncodableValue(" ")}}));
    list.push_back(EncodableValue("not a map"));
    host.answers[QStringLiteral("listDirectoryBackups")] = MethodResult::success(EncodableValue(std::move(list)));
    const std::vector<ExternalBackupFileEntry> entries = await(files.listExternalDirectoryFiles(kBookmark));
    // The name " a.zorvel " is trimmed and its size 12.9 is cut to 12. A size sent as the text
    // "-3" is read as -3, while the integer -3 becomes 0. A missing modification time gives 0.
    const std::vector<ExternalBackupFileEntry> expected{
        {QStringLiteral("a.zorvel"), 12, 5}, {QStringLiteral("b.zorvel"), -3, 0}, {QStringLiteral("c.zorvel"), 0, 0}};
    EXPECT_EQ(entries, expected);
    // An answer without a value means an empty directory, not a failure.
    host.answers[QStringLiteral("listDirectoryBackups")] = MethodResult::success();
    EXPECT_TRUE(await(files.listExternalDirectoryFiles(kBookmark)).empty());
}

TEST_F(FileAccessHostTest, HostErrorsAndMissingMethods)
{
    // A bad name fails before any call.
    EXPECT_FAILURE(await(files.writeExternalDirectoryFile(kBookmark, QStringLiteral("../x"), "x")), validation,
                   "非法的备份文件名：../x");
    EXPECT_TRUE(host.calls.empty());

    // Without the methods.
    EXPECT_FAILURE(await(files.listExternalDirectoryFiles(kBookmark)), unsupportedCapability,
                   "当前环境未挂载原生备份目录通道");
    EXPECT_FAILURE(await(files.readExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel"))), unsupportedCapability,
                   "当前环境未挂载原生备份目录通道");

    // Errors without a message give each operation's text.
    struct Case {
        const char* method;
        // Wraps operations with different results into one type by dropping the result. Each call
        // makes a new task, as the loop below runs every case twice. The captures of a lambda
        // coroutine live in the lambda, so it must outlive its task; the array sees to that.
        std::function<QCoro::Task<>()> call;
        const char* text;
    };
    const Case cases[] = {
        {"listDirectoryBackups", [&]() -> QCoro::Task<> { co_await files.listExternalDirectoryFiles(kBookmark); },
         "无法读取外部备份目录"},
        {"readDirectoryBackup",
         [&]() -> QCoro::Task<> { co_await files.readExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel")); },
         "无法读取外部备份文件"},
        {"writeDirectoryBackup",
         [&]() -> QCoro::Task<> {
             co_await files.writeExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel"), "x");
         },
         "写入外部备份文件失败"},
        {"deleteDirectoryBackup",
         [&]() -> QCoro::Task<> { co_await files.deleteExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel")); },
         "删除外部备份文件失败"},
        {"openBackupDirectory", [&]() -> QCoro::Task<> { co_await files.openBackupDirectory(kBookmark); },
         "无法在文件管理器中打开备份目录"},
    };
    // The first round has no message and expects the operation's own text; the second expects the
    // host's message in its place. The failure code is the same both times.
    for (const Case& c : cases) {
        host.answers[QString::fromLatin1(c.method)] = MethodResult::error(QStringLiteral("IO_ERROR"));
        expectFailure([&] { await(c.call()); }, FailureCode::storageUnavailable, QString::fromUtf8(c.text));
        host.answers[QString::fromLatin1(c.method)] =
            MethodResult::error(QStringLiteral("IO_ERROR"), QStringLiteral("磁盘已拔出"));
        expectFailure([&] { await(c.call()); }, FailureCode::storageUnavailable, QStringLiteral("磁盘已拔出"));
    }

    // Successful host calls.
    host.answers[QStringLiteral("readDirectoryBackup")] = MethodResult::success(EncodableValue(QByteArray("bytes")));
    EXPECT_EQ(await(files.readExternalDirectoryFile(kBookmark, QStringLiteral(" a.zorvel "))), QByteArray("bytes"));
    // The name was passed with spaces around it; the host must get it trimmed.
    EXPECT_EQ(host.calls.back().second.value(QStringLiteral("fileName")).toText(), QStringLiteral("a.zorvel"));
    // For a read, success without a value means that the file is not there, so it fails instead of
    // returning empty bytes.
    host.answers[QStringLiteral("readDirectoryBackup")] = MethodResult::success();
    EXPECT_FAILURE(await(files.readExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel"))), storageUnavailable,
                   "外部备份文件不存在");
    host.answers[QStringLiteral("writeDirectoryBackup")] = MethodResult::success();
    await(files.writeExternalDirectoryFile(kBookmark, QStringLiteral("a.zorvel"), "zz"));
    // Shows that the content reached the host as bytes, under the key it is sent with.
    EXPECT_EQ(host.calls.back().second.value(QStringLiteral("bytes")).toBytes(), QByteArray("zz"));
}

TEST_F(FileAccessHostTest, PickingAskTheHostFirst)
{
    // No host method and no chooser.
    EXPECT_FAILURE(await(files.pickExternalBackupDirectory(std::nullopt, 7)), unsupportedCapability,
                   "当前环境未挂载原生备份目录选择通道");

    // The code CANCELLED decides here: the failure becomes cancelled with a fixed text, and the
    // host's own message is not used.
    host.answers[QStringLiteral("pickBackupDirectory")] =
        MethodResult::error(QStringLiteral("CANCELLED"), QStringLiteral("已取消"));
    EXPECT_FAILURE(await(files.pickExternalBackupDirectory(std::nullopt, 7)), cancelled, "已取消选择备份目录");
    host.answers[QStringLiteral("pickBackupDirectory")] = MethodResult::error(QStringLiteral("IO_ERROR"));
    EXPECT_FAILURE(await(files.pickExternalBackupDirectory(std::nullopt, 7)), storageUnavailable,
                   "无法绑定所选外部备份目录");
    // A host may also report a closed dialog as success without a value; that counts as cancelled
    // as well.
    host.answers[QStringLiteral("pickBackupDirectory")] = MethodResult::success();
    EXPECT_FAILURE(await(files.pickExternalBackupDirectory(std::nullopt, 7)), cancelled, "已取消选择备份目录");
    host.answers[QStringLiteral("pickBackupDirectory")] =
        MethodResult::success(encodableMap({{"locator", EncodableValue(" bWFyaw== ")}}));
    // The locator is trimmed. The host sent no display path, so the locator fills that field too,
    // and the 7 passed in ends up as the last field of the binding.
    EXPECT_EQ(await(files.pickExternalBackupDirectory(QStringLiteral("/start"), 7)),
              (ExternalBackupDirBinding{ExternalBackupDirMode::appleBookmark, QStringLiteral("bWFyaw=="),
                                        QStringLiteral("bWFyaw=="), 7}));
    EXPECT_EQ(host.calls.back().second.value(QStringLiteral("initialDirectory")).toText(), QStringLiteral("/start"));

    // A host without the method: the chooser's path binding.
    TempDir dir;
    // Declared before withChooser, whose lambda refers to it, so it is destroyed after it.
    FilesHostStandIn bare;
    FileAccess withChooser(std::make_shared<DirectoryChooser>(dir.path()), {}, {},
                           FileAccessHost{[&bare] { return &bare.messenger; }, {}});
    const ExternalBackupDirBinding chosen = await(withChooser.pickExternalBackupDirectory(std::nullopt, 9));
    EXPECT_EQ(chosen.mode, ExternalBackupDirMode::path);
    // Both sides must be in cleaned form, or a difference in separators alone would fail the
    // comparison.
    EXPECT_EQ(chosen.locator, QDir::cleanPath(dir.path()));
    // The chooser's path was used only after the host had been asked once and had answered not
    // implemented.
    EXPECT_EQ(bare.calls.size(), 1u);
}

} // namespace zm::test
