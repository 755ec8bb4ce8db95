// Saving a file where the user chose: the panel's answer checked (refused
// with "文件未完成保存：" and the reason), then written whole through a
// temporary file by FileAccess::saveBytes, leaving nothing behind.
#include "platform/file_access.h"

#include "core/failure.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zm::test {
namespace {

// A chooser whose save panel answers one path.
class SavePanelAt final : public files::FileChooser {
public:
    explicit SavePanelAt(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString, std::optional<files::FileTypeGroup>) override
    {
        co_return m_path;
    }
    QCoro::Task<std::optional<QString>> chooseDirectory(std::optional<QString>) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseOpenFile(std::optional<files::FileTypeGroup>) override
    {
        co_return std::nullopt;
    }

private:
    QString m_path;
};

// The message a save to the panel's answer `target` fails with; empty when
// it wrote.
QString refusal(const QUrl& target, const QByteArray& bytes)
{
    try {
        const QString path = localSaveTarget(target);
        await(files::FileAccess(std::make_shared<SavePanelAt>(path)).saveBytes(QStringLiteral("receipt.png"), bytes));
        return QString();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::storageUnavailable);
        return f.message();
    }
}

TEST(ReceiptSave, WritesTheBytesOrNamesWhyNot)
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

    // A folder where the file should go.
    const QString folder = dir.file(QStringLiteral("taken.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(refusal(QUrl::fromLocalFile(folder), "x"), QStringLiteral("文件未完成保存"));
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
