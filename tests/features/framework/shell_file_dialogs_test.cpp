// The shell's file dialogs behind the shared FileAccess: without the shell's
// dialog host every choice fails with unsupportedCapability; with it a pick
// is the file the dialog answered, a dismissed pick "已取消选择" and an
// unreadable one "无法读取所选文件"; the capabilities say what a FileAccess
// with a chooser and an opener offers (sharing never).
#include "features/framework/shell_requests.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

TEST(ShellFileDialogs, WithoutTheHostEveryChoiceFails)
{
    ShellRequests requests(nullptr);
    files::FileAccess files(requests.fileChooser());
    EXPECT_FAILURE(await(files.pickBytes({QStringLiteral("zorvel")})), unsupportedCapability,
                   "当前窗口无法显示文件对话框");
}

TEST(ShellFileDialogs, APickIsTheAnsweredFileOrItsFailure)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("backup.zorvel"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK-bytes");
    }
    ShellRequests requests(nullptr);
    requests.setFileDialogHostAttached(true);
    files::FileAccess files(requests.fileChooser());
    DialogFileChooser* dialogs = requests.fileDialogs();
    QSignalSpy asked(dialogs, &DialogFileChooser::openRequested);

    // The host answers on a later turn, as a dialog does.
    auto answerWith = [dialogs](std::function<void()> answer) { QTimer::singleShot(10, dialogs, answer); };
    answerWith([dialogs, path] { dialogs->chosen(QUrl::fromLocalFile(path)); });
    const files::SelectedBytes picked = await(files.pickBytes({QStringLiteral(".zorvel")}));
    EXPECT_EQ(picked.fileName, QStringLiteral("backup.zorvel"));
    EXPECT_EQ(picked.bytes, QByteArray("PK-bytes"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toStringList(), QStringList{QStringLiteral("Brisaleth备份文件 (*.zorvel)")});

    answerWith([dialogs] { dialogs->dismissed(); });
    EXPECT_FAILURE(await(files.pickBytes({QStringLiteral("zorvel")})), cancelled, "已取消选择");

    answerWith([dialogs, &dir] { dialogs->chosen(QUrl::fromLocalFile(dir.file(QStringLiteral("gone.zorvel")))); });
    EXPECT_FAILURE(await(files.pickBytes({QStringLiteral("zorvel")})), permissionDenied, "无法读取所选文件");

    // The host going ends a waiting question as dismissed.
    answerWith([&requests] { requests.setFileDialogHostAttached(false); });
    EXPECT_FAILURE(await(files.pickBytes({QStringLiteral("zorvel")})), cancelled, "已取消选择");
}

TEST(ShellFileDialogs, TheCapabilitiesOfTheDesktopFileAccess)
{
    ShellRequests requests(nullptr);
    const files::FileAccess desktop(requests.fileChooser(), [](const QString&) { return true; });
    EXPECT_TRUE(desktop.externalBackupDirCapability().isAvailable());
    EXPECT_EQ(desktop.externalBackupDirCapability().message(), QStringLiteral("系统文件夹选择对话框已接入"));
    EXPECT_EQ(desktop.openDirectoryCapability().message(), QStringLiteral("桌面系统文件管理器已接入"));
    EXPECT_EQ(desktop.saveLocationCapability().message(), QStringLiteral("系统文件保存对话框已接入"));
    EXPECT_FALSE(files::FileAccess::shareCapability().isAvailable());
    const files::FileAccess bare;
    EXPECT_FALSE(bare.externalBackupDirCapability().isAvailable());
    EXPECT_FALSE(bare.openDirectoryCapability().isAvailable());
    EXPECT_FALSE(bare.saveLocationCapability().isAvailable());
}

} // namespace
} // namespace zm::test
