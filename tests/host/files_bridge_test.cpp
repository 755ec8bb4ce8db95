// The files channel in path mode on real folders: file names, the listing
// rules, atomic writes, bookmark locators this desktop cannot resolve, the
// link rules and the folder pick.
#include "host/files_bridge.h"

#include "data/files/file_access.h"
#include "host/host_channels.h"
#include "host_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <thread>

namespace zm::test {
namespace {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

// Creates or truncates the file; the QFile destructor closes it, so the bytes are there for the
// bridge once this returns. A failed ASSERT leaves only this helper, and the calling test runs on
// with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

// A chooser whose folder dialog answers `answer`.
class ScriptedFolderChooser final : public files::FileChooser {
public:
    // Unset stands for a dialog the user cancelled.
    std::optional<QString> answer;
    // Starts as a text no test passes, because an unset value is itself a meaningful record: the
    // dialog was asked without a start folder.
    std::optional<QString> askedAt = QStringLiteral("never asked");
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        // The file dialogs always come back without a choice; only the folder dialog is scripted.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString> initial) override
    {
        askedAt = initial;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }
};

// Runs each test against a real temporary folder, sending calls through a messenger as a client
// would instead of calling the bridge directly. The members are initialised in the order they are
// declared, and that order matters: the folder path comes from the temporary directory, the bridge
// takes the chooser, and the channels take the bridge's address. Destruction runs the other way,
// so the channels go before the bridge they point to.
class FilesBridgeTest : public ::testing::Test {
public:
    TempDir dir;
    QString folder = dir.file(QStringLiteral("backups"));
    std::shared_ptr<ScriptedFolderChooser> chooser = std::make_shared<ScriptedFolderChooser>();
    QList<QUrl> opened;
    bool openerAnswers = true;
    // Records the URL instead of opening it, so no browser or file manager starts and a test can
    // check exactly what was asked for.
    host::FilesBridge bridge{chooser, [this](const QUrl& url) {
                                 opened << url;
                                 return openerAnswers;
                             }};
    embedding::Messenger messenger;
    host::HostChannels channels{&bridge, nullptr, nullptr};

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        // The handlers have to be attached before the first call().
        channels.attachChannelsIfNeeded(&messenger);
    }
    MethodResult call(const char* method, EncodableMap arguments = {})
    {
        return callHost(messenger, embedding::filesChannelName(), QLatin1String(method),
                        EncodableValue(std::move(arguments)));
    }
    // Builds the arguments that name a directory, then appends the extra entries of the method
    // under test. The mode is a parameter so that the bookmark tests can pass other spellings with
    // the same helper.
    EncodableMap at(const QString& locator, EncodableMap more = {}, const QString& mode = QStringLiteral("path"))
    {
        EncodableMap m{{"mode", mode}, {"locator", locator}};
        m.insert(m.end(), more.begin(), more.end());
        return m;
    }
};

TEST(SanitizeFileName, MakesOneSafeNameOrTheFallback)
{
    // The first case shows the steps: outer spaces go, then slash, backslash and colon each become
    // an underscore. In "../x" the same replacement leaves ".._x", a plain name that no longer
    // climbs a folder. Three dots are an ordinary name, while one dot, two dots and blank names
    // yield the fallback.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral(" a/b\\c:d.zorvel "), QStringLiteral("a_b_c_d.zorvel")},
        {QStringLiteral("../x"), QStringLiteral(".._x")},
        {QStringLiteral("..."), QStringLiteral("...")},
        {QStringLiteral("."), QStringLiteral("-")},
        {QStringLiteral(".."), QStringLiteral("-")},
        {QStringLiteral(""), QStringLiteral("-")},
        {QStringLiteral("   "), QStringLiteral("-")},
        {std::nullopt, QStringLiteral("-")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(host::sanitizeFileName(name, QStringLiteral("-")), expected) << qPrintable(name.value_or("(none)"));
}

TEST_F(FilesBridgeTest, FileNamesAreSanitisedOrRefused)
{
    EXPECT_TRUE(
        call("writeDirectoryBackup", at(folder, {{"fileName", " a/b\\c:d.zorvel "}, {"bytes", QByteArray("1")}}))
            .isSuccess());
    // Looking on the disk proves that the cleaned name was used and that the file lies directly in
    // the folder.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/a_b_c_d.zorvel")));
    EXPECT_TRUE(
        call("writeDirectoryBackup", at(folder, {{"fileName", "../x"}, {"bytes", QByteArray("1")}})).isSuccess());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/.._x")));
    EXPECT_TRUE(call("readDirectoryBackup", at(folder, {{"fileName", "..."}})).isError()) << "accepted, but missing";
    // The error must come from the absent file, so its message has to differ from the one for a
    // refused name.
    EXPECT_NE(call("readDirectoryBackup", at(folder, {{"fileName", "..."}})).errorMessage(), "非法的备份文件名");

    const std::pair<QString, QString> refused = {QStringLiteral("INVALID_ARGS"), QStringLiteral("非法的备份文件名")};
    for (const char* method : {"writeDirectoryBackup", "readDirectoryBackup", "deleteDirectoryBackup"}) {
        // The 7 checks that a name which is not text is refused like a blank one. Bytes are sent
        // along every time so that a write passes its bytes check and reaches the name check.
        for (const EncodableValue& name : {EncodableValue("."), EncodableValue(".."), EncodableValue(""),
                                           EncodableValue("   "), EncodableValue(7)}) {
            EXPECT_EQ(errorOf(call(method, at(folder, {{"fileName", name}, {"bytes", QByteArray("1")}}))), refused)
                << method;
        }
        EXPECT_EQ(errorOf(call(method, at(folder, {{"bytes", QByteArray("1")}}))), refused) << method << " no name";
    }
    // The bytes are checked before the name.
    const std::pair<QString, QString> badWrite = {QStringLiteral("INVALID_ARGS"),
                                                  QStringLiteral("写入外部备份目录参数无效")};
    // Both arguments are bad here, and the message about the write arguments shows which check ran
    // first.
    EXPECT_EQ(errorOf(call("writeDirectoryBackup", at(folder, {{"fileName", ".."}}))), badWrite);
    // A list of integers is not accepted in place of a byte array.
    EXPECT_EQ(
        errorOf(call("writeDirectoryBackup",
                     at(folder, {{"fileName", ".."}, {"bytes", EncodableList{EncodableValue(1), EncodableValue(2)}}}))),
        badWrite);
    // A blank locator counts as a missing argument, not as a folder that cannot be reached.
    EXPECT_EQ(errorOf(call("listDirectoryBackups", {{"mode", "path"}, {"locator", "  "}})),
              std::make_pair(QStringLiteral("INVALID_ARGS"), QStringLiteral("缺少目录定位标识")));
}

TEST_F(FilesBridgeTest, ListsTheBackupFilesByTheListingRules)
{
    writeFile(folder + QStringLiteral("/a.zorvel"), QByteArray(1024, 'a'));
    // A placeholder is a dot, the real name and ".icloud"; it is listed under the real name, here
    // b.zorvel.
    writeFile(folder + QStringLiteral("/.b.zorvel.icloud"), QByteArray(10, 'b'));
    // An empty .zorvel file is left out, while the empty d.txt below is listed.
    writeFile(folder + QStringLiteral("/c.zorvel"), {});
    writeFile(folder + QStringLiteral("/d.txt"), {});
    writeFile(folder + QStringLiteral("/e.tmp"), "e");
    // The temporary suffix is matched without regard to case.
    writeFile(folder + QStringLiteral("/E2.TMP"), "e");
    writeFile(folder + QStringLiteral("/.hidden"), "h");
    // Nothing is left between the leading dot and ".icloud", so there is no name to list.
    writeFile(folder + QStringLiteral("/..icloud"), "h");
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    // A real file wins over its placeholder.
    writeFile(folder + QStringLiteral("/f.zorvel"), QByteArray(5, 'f'));
    // The sizes differ, 5 against 2 bytes, so the size reported for f.zorvel tells which file was
    // used.
    writeFile(folder + QStringLiteral("/.f.zorvel.icloud"), QByteArray(2, 'f'));
    writeFile(folder + QStringLiteral("/.x.icloud"), QByteArray(3, 'x'));
    // Empty like c.zorvel, yet listed with size 0: the rule for empty files does not apply to
    // placeholders.
    writeFile(folder + QStringLiteral("/.g.zorvel.icloud"), {});
    struct utimbuf old {};
    // 200 days before the epoch, that is -17280000 seconds.
    old.actime = old.modtime = -86400 * 200; // 1969
    ASSERT_EQ(::utime(QFile::encodeName(folder + QStringLiteral("/a.zorvel")).constData(), &old), 0);

    // The spaces and the newline around the locator must be trimmed before the folder is looked
    // up.
    const MethodResult r = call("listDirectoryBackups", at(QStringLiteral("  ") + folder + QStringLiteral("\n")));
    ASSERT_TRUE(r.isSuccess()) << qPrintable(r.errorMessage());
    // Keyed by name, so the checks do not depend on the order in which the bridge lists the files.
    std::map<QString, std::pair<qint64, qint64>> listed;
    for (const EncodableValue& e : r.value().toList())
        listed[e.value("fileName").toText()] = {e.value("sizeBytes").toInt(), e.value("modifiedAtMs").toInt()};
    QStringList names;
    for (const auto& [name, sizeAndTime] : listed)
        names << name;
    // Twelve files and one subfolder were created; these six names remain.
    EXPECT_EQ(names, (QStringList{"a.zorvel", "b.zorvel", "d.txt", "f.zorvel", "g.zorvel", "x"}));
    EXPECT_EQ(listed["a.zorvel"].first, 1024);
    // In milliseconds this is -17280000000, beyond 32 bits, hence the LL.
    EXPECT_EQ(listed["a.zorvel"].second, -86400LL * 200 * 1000) << "a 1969 date is negative";
    EXPECT_EQ(listed["b.zorvel"].first, 10) << "the placeholder's own size";
    EXPECT_EQ(listed["f.zorvel"].first, 5);
    EXPECT_EQ(listed["g.zorvel"].first, 0);
}

TEST_F(FilesBridgeTest, WritesReplaceAtomicallyReadsAndDeletes)
{
    const QString path = folder + QStringLiteral("/w.zorvel");
    // The two contents differ in both length and byte value, so a truncated or mixed file equals
    // neither.
    const QByteArray first(256 * 1024, '1');
    const QByteArray second(512 * 1024, '2');
    ASSERT_TRUE(call("writeDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}, {"bytes", first}})).isSuccess());
    // A reader never sees half of a replacement.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // The thread only counts; the verdict is given on the test's own thread after the join.
    std::thread reader([&] {
        while (!stop) {
            // Opened anew on each turn, so every read starts from whatever file the path names at
            // that moment.
            QFile f(path);
            // A failed open is not counted as a torn read.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray seen = f.readAll();
            if (seen != first && seen != second)
                ++torn;
        }
    });
    // The file starts with the first content, so even turns write the second and odd turns the
    // first. Every turn therefore changes the content, and turn 9 leaves the first one, which the
    // read below expects.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(
            call("writeDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}, {"bytes", i % 2 ? first : second}}))
                .isSuccess());
    // Has to be set before the join, or the reader would loop forever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);

    EXPECT_EQ(call("readDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}})).value(), EncodableValue(first));
    EXPECT_TRUE(call("deleteDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}})).value().isNull());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(call("deleteDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}})).isSuccess()) << "nothing: null";
    writeFile(folder + QStringLiteral("/.p.zorvel.icloud"), "p");
    // Deleting by the real name also covers a file that exists only as a placeholder.
    EXPECT_TRUE(call("deleteDirectoryBackup", at(folder, {{"fileName", "p.zorvel"}})).isSuccess());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.p.zorvel.icloud"))) << "the placeholder removed";
    const MethodResult missing = call("readDirectoryBackup", at(folder, {{"fileName", "none.zorvel"}}));
    // Only the code is fixed here; the message just has to say something.
    EXPECT_EQ(missing.errorCode(), QStringLiteral("IO_ERROR"));
    EXPECT_FALSE(missing.errorMessage().isEmpty());

    // With the folder gone, a write must fail rather than create it again, and the accessibility
    // check answers false instead of an error.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const std::pair<QString, QString> gone = {QStringLiteral("IO_ERROR"),
                                              QStringLiteral("外部备份目录不存在或不可访问")};
    EXPECT_EQ(errorOf(call("writeDirectoryBackup", at(folder, {{"fileName", "w.zorvel"}, {"bytes", first}}))), gone);
    EXPECT_EQ(errorOf(call("listDirectoryBackups", at(folder))), gone);
    EXPECT_EQ(call("checkDirectoryAccessible", at(folder)).value(), EncodableValue(false));
}

TEST_F(FilesBridgeTest, BookmarkLocatorsAreMalformedOrUnsupported)
{
    EXPECT_EQ(call("checkDirectoryAccessible", at(folder)).value(), EncodableValue(true)) << "exactly true";
    // A missing locator, or one that is not text, also means "not accessible" rather than an
    // argument error.
    EXPECT_EQ(call("checkDirectoryAccessible", {}).value(), EncodableValue(false));
    EXPECT_EQ(call("checkDirectoryAccessible", {{"locator", 5}}).value(), EncodableValue(false));

    // The spaces and the exclamation mark lie outside the base64 alphabet, which makes this
    // locator malformed.
    const QString notBase64 = QStringLiteral("not base64!");
    EXPECT_EQ(call("checkDirectoryAccessible", at(notBase64, {}, "appleBookmark")).value(), EncodableValue(false));
    const std::pair<QString, QString> malformed = {QStringLiteral("IO_ERROR"), host::FilesBridge::kInvalidBookmark};
    EXPECT_EQ(errorOf(call("listDirectoryBackups", at(notBase64, {}, "appleBookmark"))), malformed);
    EXPECT_EQ(errorOf(call("readDirectoryBackup", {{"locator", notBase64}, {"fileName", "a.zorvel"}})), malformed)
        << "no mode: a bookmark";
    // Modes are matched by exact case: "Path" is not path mode, so the locator is read as a
    // bookmark. The message is the same as for listing, but opening reports its own error code.
    EXPECT_EQ(errorOf(call("openBackupDirectory", at(notBase64, {}, "Path"))),
              std::make_pair(QStringLiteral("OPEN_FAILED"), host::FilesBridge::kInvalidBookmark));

    // Well-formed base64, so it gets past the malformed check and meets the other refusal:
    // bookmarks are not supported here.
    const QString base64 = QStringLiteral("Ym9va21hcms=");
    EXPECT_EQ(call("checkDirectoryAccessible", at(base64, {}, "appleBookmark")).value(), EncodableValue(false));
    EXPECT_EQ(errorOf(call("listDirectoryBackups", at(base64, {}, ""))),
              std::make_pair(QStringLiteral("IO_ERROR"), host::FilesBridge::kBookmarksUnsupported));
    EXPECT_EQ(errorOf(call("openBackupDirectory", at(base64, {}, "appleBookmark"))),
              std::make_pair(QStringLiteral("OPEN_FAILED"), host::FilesBridge::kBookmarksUnsupported));
}

TEST_F(FilesBridgeTest, OpensOnlyWebLinksWithAHostAndOnePlainMailAddress)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {" HTTPS://example.com/x ", true},
        {"http://example.com", true},
        {"MAILTO:a.b@example.com", true},
        {"https:///x", false},
        {"ftp://h", false},
        {"file:///etc", false},
        {"example.com", false},
        {"mailto:a@example.com?subject=hi", false},
        {"mailto:a@example.com#x", false},
        {"mailto:a@example.com,b@example.com", false},
        {"mailto:a @example.com", false},
        {"mailto:<a@b.cn>", false},
        {"mailto:a@b.c", false},
    };
    const std::pair<QString, QString> invalid = {QStringLiteral("INVALID_URL"),
                                                 QStringLiteral("仅支持打开 HTTP/HTTPS 或邮件链接")};
    for (const auto& c : cases) {
        const MethodResult r = call("openExternalUrl", {{"url", c.url}});
        if (c.opens)
            EXPECT_TRUE(r.isSuccess()) << c.url;
        else
            EXPECT_EQ(errorOf(r), invalid) << c.url;
    }
    // Three cases are accepted, so a count of three also proves that no refused link reached the
    // opener.
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(errorOf(call("openExternalUrl", {})), invalid);

    // From here the links are valid but the opener fails; the message depends on whether a browser
    // or a mail program was wanted.
    openerAnswers = false;
    EXPECT_EQ(call("openExternalUrl", {{"url", "https://example.com"}}).errorMessage(),
              QStringLiteral("无法调起系统浏览器"));
    EXPECT_EQ(call("openExternalUrl", {{"url", "mailto:a@example.com"}}).errorMessage(),
              QStringLiteral("无法调起系统邮件应用"));
    EXPECT_EQ(errorOf(call("openBackupDirectory", at(folder))),
              std::make_pair(QStringLiteral("OPEN_FAILED"), QStringLiteral("无法在文件管理器中打开备份目录")));
    openerAnswers = true;
    EXPECT_TRUE(call("openBackupDirectory", at(folder, {{"displayPath", "x"}})).isSuccess());
    // The folder comes from the locator; the display path "x" has no influence on what is opened.
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(folder));
}

TEST_F(FilesBridgeTest, PicksAFolderInPathModeAndShareIsNotServed)
{
    chooser->answer = folder;
    // The leading space must be gone by the time the chooser sees the start folder.
    const MethodResult picked = call("pickBackupDirectory", {{"initialDirectory", QStringLiteral(" ") + dir.path()}});
    EXPECT_EQ(picked.value(),
              EncodableValue(EncodableMap{{"mode", "path"}, {"locator", folder}, {"displayPath", folder}}));
    EXPECT_EQ(chooser->askedAt, dir.path());
    // The next pick is answered as cancelled, which the bridge reports as an error with its own
    // code.
    chooser->answer.reset();
    EXPECT_EQ(errorOf(call("pickBackupDirectory", {{"initialDirectory", dir.file("missing")}})),
              std::make_pair(QStringLiteral("CANCELLED"), QStringLiteral("已取消选择备份目录")));
    EXPECT_FALSE(chooser->askedAt.has_value()) << "a missing start folder: the dialog's default";
    EXPECT_TRUE(call("shareBytes", {}).isNotImplemented());
    // Method names are case-sensitive: with a capital L the call is unknown, although its
    // arguments are valid.
    EXPECT_TRUE(call("ListDirectoryBackups", at(folder)).isNotImplemented());
}

} // namespace
} // namespace zm::test
