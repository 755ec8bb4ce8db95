// The files channel's folder dialog over a window of the offscreen platform:
// the kit's own dialog in Chinese (Qt's stock one has no Chinese texts),
// starting in the asked folder, choosing it even when empty, or dismissed.
#include "host/folder_chooser.h"
#include "main.h"

#include "host_test_support.h"
#include "support/failure_expect.h"
#include "ui/kit/ui_scope.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace zm::test {
namespace {

// The shown item named `name` under `root` (popups included: they live in
// the window's overlay below its content item), else null.
QQuickItem* shownItem(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownItem(child, name))
            return found;
    return nullptr;
}

// The application's engine as the host has it: its modules and the kit's
// scope (theme, motion) that the application installs.
class HostFolderChooserTest : public ::testing::Test {
public:
    ui::UiScope scope;
    QQmlApplicationEngine engine;
    QQuickWindow window;
    TempDir dir;
    QString empty = dir.file(QStringLiteral("空文件夹"));
    std::optional<std::optional<QString>> answer;
    std::exception_ptr error;
    bool done = false;

    void SetUp() override
    {
        prepareEngine(engine);
        ui::UiScope::install(&engine, &scope);
        ASSERT_TRUE(QDir().mkpath(empty));
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickItem* item(const char* name) { return shownItem(window.contentItem(), QString::fromLatin1(name)); }
    QString textOf(const char* name)
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    void click(const char* name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

TEST_F(HostFolderChooserTest, TheKitsDialogChoosesTheFolderItShowsOrIsDismissed)
{
    host::HostFolderChooser chooser(&engine, &window);
    auto asked = detail::drive<std::optional<QString>>(chooser.chooseDirectory(empty), &answer, &error, &done);
    ASSERT_TRUE(waitUntil([&] { return item("zorvel-file-dialog-accept") != nullptr; }));
    EXPECT_TRUE(item("host-folder-dialog"));
    EXPECT_EQ(textOf("zorvel-file-dialog-title"),
              QStringLiteral("选择用于保存Brisaleth (.zorvel) 备份文件的外部文件夹"));
    EXPECT_EQ(textOf("zorvel-file-dialog-accept"), QStringLiteral("选择此备份文件夹"));
    EXPECT_EQ(textOf("zorvel-file-dialog-reject"), QStringLiteral("取消"));
    EXPECT_EQ(textOf("zorvel-file-dialog-folder"), empty);
    ASSERT_TRUE(waitUntil([&] { return item("zorvel-file-dialog-accept")->isEnabled(); }));
    click("zorvel-file-dialog-accept");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_FALSE(error);
    EXPECT_EQ(*answer, std::optional<QString>(empty)) << "an empty folder is chosen as shown";

    answer.reset();
    done = false;
    auto dismissed =
        detail::drive<std::optional<QString>>(chooser.chooseDirectory(std::nullopt), &answer, &error, &done);
    ASSERT_TRUE(waitUntil([&] { return item("zorvel-file-dialog-reject") != nullptr; }));
    click("zorvel-file-dialog-reject");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_FALSE(error);
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(HostFolderChooserTest, WithoutAQuickWindowTheDialogCannotBeShown)
{
    QWindow plain;
    host::HostFolderChooser chooser(&engine, &plain);
    expectFailure([&] { await(chooser.chooseDirectory(empty)); }, FailureCode::storageUnavailable,
                  QStringLiteral("无法打开文件对话框"));
}

} // namespace
} // namespace zm::test
