// The kit file dialog's folder listing: its texts in Chinese, the name
// filters, where it starts, the new folder and its refusals, over a real
// folder tree.
#include "ui/kit/file_browser_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QTemporaryDir>

namespace zm::ui {
namespace {

// A failed ASSERT leaves only this helper, not the test that called it. The file is closed when f
// goes out of scope, so its full size is on disk by the time the caller lists the folder.
void writeFile(const QString& path, qsizetype bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Names come back in row order, so comparing the list checks the sorting along with the filtering.
QStringList namesOf(const FileBrowserModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), FileBrowserModel::nameRole).toString();
    return out;
}

TEST(FileBrowserModelTest, SizesTimesAndFiltersReadInChinese)
{
    // Units step by 1024 and the one decimal is cut, not rounded. 1048575 bytes are 1023.999 KB
    // and read 1023.9 KB, so a file just below a limit never shows as 1024.0 of the smaller unit.
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {{0, "0 B"},
                 {66, "66 B"},
                 {1023, "1023 B"},
                 {1024, "1.0 KB"},
                 {5632, "5.5 KB"},
                 {1048575, "1023.9 KB"},
                 {1536 * 1024, "1.5 MB"},
                 {3LL << 30, "3.0 GB"},
                 {(3LL << 30) - 1, "2.9 GB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(fileSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_EQ(fileTimeText(QDateTime(QDate(2026, 12, 28), QTime(9, 5))), QStringLiteral("2026年12月28日 09:05"));
    // An invalid time gives empty text.
    EXPECT_EQ(fileTimeText(QDateTime()), QString());

    // Patterns are taken from the parentheses, or from the whole text when there are none. A lone
    // * gives an empty list, the same as no filter, so an empty list has to mean that every file
    // is taken.
    const struct {
        const char* filter;
        QStringList patterns;
    } filters[] = {
        {"图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.heic)",
         {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.bmp", "*.gif", "*.heic"}},
        {"所有文件 (*)", {}},
        {"", {}},
        {"*.zorvel *.zip", {"*.zorvel", "*.zip"}},
    };
    for (const auto& c : filters)
        EXPECT_EQ(filterPatterns(QString::fromUtf8(c.filter)), c.patterns) << c.filter;

    // The result is the message to show, and an empty one means the name is allowed. A name of
    // spaces alone counts as empty, while a space inside a name is fine.
    EXPECT_EQ(folderNameRefusal(QStringLiteral("  ")), QStringLiteral("文件夹名称不能为空"));
    EXPECT_FALSE(folderNameRefusal(QStringLiteral("a/b")).isEmpty());
    EXPECT_FALSE(folderNameRefusal(QStringLiteral("..")).isEmpty());
    EXPECT_FALSE(folderNameRefusal(QString(300, QLatin1Char('x'))).isEmpty());
    EXPECT_TRUE(folderNameRefusal(QStringLiteral("2026 账单")).isEmpty());
}

TEST(FileBrowserModelTest, ListsFoldersFirstThenTheFilesTheFilterTakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("照片")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral(".hidden")));
    writeFile(dir.filePath(QStringLiteral("b.png")), 2048);
    writeFile(dir.filePath(QStringLiteral("A.JPG")), 10);
    writeFile(dir.filePath(QStringLiteral("notes.txt")), 10);

    FileBrowserModel model;
    model.start(dir.path());
    EXPECT_EQ(model.folder(), QDir(dir.path()).absolutePath());
    // The dot folder is left out even with no filter set.
    EXPECT_EQ(namesOf(model), (QStringList{"照片", "A.JPG", "b.png", "notes.txt"}));
    // Filtering ignores case, so *.jpg takes A.JPG, and it does not apply to folders, which stay
    // listed for navigation.
    model.useFilter(QStringLiteral("图片 (*.png *.jpg)"));
    EXPECT_EQ(namesOf(model), (QStringList{"照片", "A.JPG", "b.png"}));
    // Row 2 is b.png, after the folder and A.JPG; its 2048 bytes read 2.0 KB. The folder in row 0
    // has no size text.
    EXPECT_EQ(model.data(model.index(2), FileBrowserModel::sizeTextRole).toString(), QStringLiteral("2.0 KB"));
    EXPECT_TRUE(model.data(model.index(0), FileBrowserModel::isFolderRole).toBool());
    EXPECT_EQ(model.data(model.index(0), FileBrowserModel::sizeTextRole).toString(), QString());
    model.setFoldersOnly(true);
    EXPECT_EQ(namesOf(model), QStringList{"照片"});

    // Into the empty folder and back up.
    EXPECT_TRUE(model.open(dir.filePath(QStringLiteral("照片"))));
    EXPECT_EQ(model.count(), 0);
    // Opening a file is refused and leaves the current folder alone, so the up() that follows goes
    // from the empty folder back to the root of the tree.
    EXPECT_FALSE(model.open(dir.filePath(QStringLiteral("b.png"))));
    model.up();
    EXPECT_EQ(model.folder(), QDir(dir.path()).absolutePath());
}

TEST(FileBrowserModelTest, StartsInTheLastFolderOfItsPurposeElseTheGivenOneElseHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("导入")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("小票")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("文档")));
    // The model reports absolute paths, so the expected ones are put in the same form.
    const QString imports = QDir(dir.filePath(QStringLiteral("导入"))).absolutePath();
    const QString receipts = QDir(dir.filePath(QStringLiteral("小票"))).absolutePath();
    const QString documents = QDir(dir.filePath(QStringLiteral("文档"))).absolutePath();
    // Each call uses a new model, so whatever is remembered has to outlive the model that stored
    // it. The purpose is set before start(), which uses it to look up the remembered folder.
    const auto startOf = [](const QString& purpose, const QString& given) {
        FileBrowserModel model;
        model.setPurpose(purpose);
        model.start(given);
        return model.folder();
    };
    // Here start() moves to the given folder only because the purpose has nothing remembered yet.
    // Calling this twice for one purpose would begin, and so finish, in the first folder while
    // that still exists.
    const auto finishIn = [](const QString& purpose, const QString& folder) {
        FileBrowserModel model;
        model.setPurpose(purpose);
        model.start(folder);
        model.remember();
    };

    // Nothing remembered: the given folder when it exists, else home.
    EXPECT_EQ(startOf(QStringLiteral("import"), dir.filePath(QStringLiteral("gone"))), QDir::homePath());
    // The given folder may be a file URL as well as a plain path.
    EXPECT_EQ(startOf(QStringLiteral("import"), QUrl::fromLocalFile(documents).toString()), documents);
    // Each purpose starts where its own last dialog finished, before the
    // folder the caller proposes; another purpose is not moved.
    finishIn(QStringLiteral("import"), imports);
    finishIn(QStringLiteral("receipt"), receipts);
    EXPECT_EQ(startOf(QStringLiteral("import"), documents), imports);
    EXPECT_EQ(startOf(QStringLiteral("receipt"), documents), receipts);
    // No dialog has finished for this purpose, so the proposed folder is used, and home when there
    // is none.
    EXPECT_EQ(startOf(QStringLiteral("backup"), documents), documents);
    EXPECT_EQ(startOf(QStringLiteral("backup"), QString()), QDir::homePath());
    // A remembered folder that is gone no longer counts.
    ASSERT_TRUE(QDir(imports).removeRecursively());
    EXPECT_EQ(startOf(QStringLiteral("import"), documents), documents);
}

TEST(FileBrowserModelTest, MakesANewFolderAndRefusesBadOrTakenNames)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("taken")), 1);
    FileBrowserModel model;
    model.setFoldersOnly(true);
    model.start(dir.path());
    // The name is trimmed before use, and an empty result means the folder was made. The checks
    // below find it on disk without the spaces, and in the listing without another start().
    EXPECT_EQ(model.createFolder(QStringLiteral(" 新备份 ")), QString());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("新备份"))).isDir());
    EXPECT_EQ(namesOf(model), QStringList{"新备份"});
    EXPECT_EQ(model.createFolder(QStringLiteral("新备份")), QStringLiteral("已存在同名文件或文件夹"));
    // A plain file blocks the name too, although a model showing only folders does not list it.
    EXPECT_EQ(model.createFolder(QStringLiteral("taken")), QStringLiteral("已存在同名文件或文件夹"));
    EXPECT_EQ(model.createFolder(QString()), QStringLiteral("文件夹名称不能为空"));
    // The refused calls left nothing behind on disk.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"新备份"});
}

} // namespace
} // namespace zm::ui
