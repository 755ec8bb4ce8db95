// Saving a file where the user chose: written whole through a temporary file,
// or refused with "文件未完成保存：" and the reason, leaving nothing behind.
#include "platform/file_access.h"

#include "core/failure.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// The message writeFileAtomically refuses `target` with; empty when it wrote.
QString refusal(const QUrl& target, const QByteArray& bytes)
{
    try {
        await(writeFileAtomically(target, bytes));
        return QString();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::storageUnavailable);
        return f.message();
    }
}

TEST(WriteFileAtomically, WritesTheBytesOrNamesWhyNot)
{
    TempDir dir;
    const QString file = dir.file(QStringLiteral("receipt.png"));
    EXPECT_EQ(refusal(QUrl::fromLocalFile(file), QByteArrayLiteral("png bytes")), QString());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArrayLiteral("png bytes"));

    const QString missing = dir.file(QStringLiteral("gone"));
    EXPECT_EQ(refusal(QUrl::fromLocalFile(missing + QStringLiteral("/receipt.png")), "x"),
              QStringLiteral("文件未完成保存：文件夹不存在：") + missing);
    EXPECT_FALSE(QFile::exists(missing));

    EXPECT_EQ(refusal(QUrl(QStringLiteral("https://example.invalid/receipt.png")), "x"),
              QStringLiteral("文件未完成保存：不是本机文件"));

    // A folder where the file should go: the system's reason follows.
    const QString folder = dir.file(QStringLiteral("taken.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString message = refusal(QUrl::fromLocalFile(folder), "x");
    EXPECT_TRUE(message.startsWith(QStringLiteral("文件未完成保存："))) << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("文件未完成保存：").size()) << message.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("receipt.png")});
}

TEST(DefaultSaveFolder, IsThePicturesFolderWhenItExistsElseHome)
{
    TempDir home;
    struct Restore {
        const char* name;
        bool had = qEnvironmentVariableIsSet(name);
        QByteArray old = qgetenv(name);
        ~Restore() { had ? void(qputenv(name, old)) : void(qunsetenv(name)); }
    } restoreHome{"HOME"}, restoreConfig{"XDG_CONFIG_HOME"};
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file(QStringLiteral(".config"))));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    EXPECT_EQ(defaultSaveFolder(), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(pictures));
    EXPECT_EQ(defaultSaveFolder(), pictures);
}

} // namespace
} // namespace zm::test
