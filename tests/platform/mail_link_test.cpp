// A mail link through FileAccess without a host method reaches the real
// desktop: the desktop opener starts `xdg-open`, which hands the link to the
// mail handler registered for x-scheme-handler/mailto in a private
// XDG_DATA_HOME. Runs on an X display of its own (CTest "mail_link",
// tests/support/own_display.sh); the plain run of
// test_platform skips it.
#include "data/files/file_access.h"
#include "platform/external_url.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::test {

TEST(MailLink, TheRegisteredMailHandlerReceivesTheLink)
{
    if (qEnvironmentVariable("ZM_MAIL_LINK_E2E") != QLatin1String("1"))
        GTEST_SKIP() << "runs on an X display of its own (CTest mail_link)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed (scripts/setup installs it)";

    TempDir dir;
    const QString data = dir.file(QStringLiteral("data"));
    const QString config = dir.file(QStringLiteral("config"));
    const QString received = dir.file(QStringLiteral("received.txt"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    ASSERT_TRUE(QDir().mkpath(config));
    // The handler writes the link it was given.
    const QString handler = dir.file(QStringLiteral("catch-mail.sh"));
    {
        QFile script(handler);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(received).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    {
        QFile desktop(data + QStringLiteral("/applications/zm-test-mail.desktop"));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        desktop.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Mail catcher\nExec=%1 %u\n"
                                     "MimeType=x-scheme-handler/mailto;\nNoDisplay=true\n")
                          .arg(handler)
                          .toUtf8());
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QProcess mime;
    mime.start(
        QStringLiteral("xdg-mime"),
        {QStringLiteral("default"), QStringLiteral("zm-test-mail.desktop"), QStringLiteral("x-scheme-handler/mailto")});
    ASSERT_TRUE(mime.waitForFinished(20000));
    ASSERT_EQ(mime.exitCode(), 0) << mime.readAllStandardError().toStdString();

    files::FileAccess access(nullptr, {}, {}, files::FileAccessHost{{}, desktopUrlOpener()});
    await(access.openExternalUrl(QStringLiteral(" mailto:a@b.cn ")));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(received); }, 20000));
    QFile got(received);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()), QStringLiteral("mailto:a@b.cn"));
}

} // namespace zm::test
