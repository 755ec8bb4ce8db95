/*
 * Checks how backup files are named, ordered, pruned and validated, and which ETags are accepted
 * as strong content marks. Names are built from a local time and given a collision number when
 * taken. The same number later decides which of two files from one second is newer, and that order
 * in turn decides what pruning removes. The tests work on strings and small lists alone and need
 * no files on disk.
 */
#include "domain/backup/backup_names.h"

#include "domain/backup/etag_rules.h"
#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// Matches 2024-03-05 07:08:09, the time built in the first test, and has to change together with
// it.
const QString kCanonical = QStringLiteral("backup_20240305_070809.zorvel");

TEST(BackupNamesTest, CanonicalNamesAndCollisions)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::LocalTime);
    EXPECT_EQ(formatZorvelBackupFileName(t), kCanonical);
    // The year is padded to four digits, which keeps the width of the name fixed.
    EXPECT_EQ(formatZorvelBackupFileName(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), Qt::LocalTime)),
              QStringLiteral("backup_09870102_030405.zorvel"));

    struct Case {
        QString name;
        QStringList existing;
        QString want;
    };
    // Taken names are compared trimmed and without regard to case. Numbering starts again from 2
    // whatever number the wanted name has, so a taken _5 becomes _2, or _3 if _2 is taken too. In
    // .hidden the leading dot does not start an extension, so the number goes at the end.
    const std::vector<Case> cases{
        {kCanonical, {}, kCanonical},
        {kCanonical, {QStringLiteral("other.zorvel")}, kCanonical},
        {kCanonical,
         {QStringLiteral(" BACKUP_20240305_070809.ZORVEL ")},
         QStringLiteral("backup_20240305_070809_2.zorvel")},
        {kCanonical,
         {kCanonical, QStringLiteral("backup_20240305_070809_2.zorvel")},
         QStringLiteral("backup_20240305_070809_3.zorvel")},
        {QStringLiteral("backup_20240305_070809_5.zorvel"),
         {QStringLiteral("backup_20240305_070809_5.zorvel")},
         QStringLiteral("backup_20240305_070809_2.zorvel")},
        {QStringLiteral("backup_20240305_070809_5.zorvel"),
         {QStringLiteral("backup_20240305_070809_5.zorvel"), QStringLiteral("backup_20240305_070809_2.zorvel")},
         QStringLiteral("backup_20240305_070809_3.zorvel")},
        {QStringLiteral("notes"), {QStringLiteral("notes")}, QStringLiteral("notes_2")},
        {QStringLiteral(".hidden"), {QStringLiteral(".hidden")}, QStringLiteral(".hidden_2")},
        {QStringLiteral("  x.zip "), {QStringLiteral("x.zip")}, QStringLiteral("x_2.zip")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveCollisionSafeBackupFileName(c.name, c.existing), c.want) << c.name.toStdString();
    EXPECT_EQ(formatZorvelBackupFileName(t, {kCanonical}), QStringLiteral("backup_20240305_070809_2.zorvel"));

    // Stem and extension come back trimmed and in lower case, with the number split off.
    EXPECT_EQ(parseBackupStemAndCollisionSeq(QStringLiteral(" Backup_20240305_070809_12.ZorvelZip ")),
              (ParsedBackupName{QStringLiteral("backup_20240305_070809"), 12, QStringLiteral("zorvelzip")}));
    // A name without a number counts as sequence 1, which is why the first collision gets 2.
    EXPECT_EQ(parseBackupStemAndCollisionSeq(kCanonical)->sequence, 1);
    // A number with a leading zero is not a collision number, so the whole name is refused.
    EXPECT_FALSE(parseBackupStemAndCollisionSeq(QStringLiteral("backup_20240305_070809_02.zorvel")).has_value());
    EXPECT_FALSE(parseBackupStemAndCollisionSeq(QStringLiteral("backup.zorvel")).has_value());
}

TEST(BackupNamesTest, NewestFirstAndPruning)
{
    const QString older = QStringLiteral("backup_20240305_070808.zorvel");
    const QString second = QStringLiteral("backup_20240305_070809_2.zorvel");
    // A negative result means that the first name is newer and sorts ahead.
    EXPECT_LT(compareBackupFileNamesNewestFirst(kCanonical, older), 0);
    // Both names have the same second, so sequence 2 beats the implied 1.
    EXPECT_GT(compareBackupFileNamesNewestFirst(kCanonical, second), 0);
    EXPECT_EQ(compareBackupFileNamesNewestFirst(kCanonical, kCanonical), 0);
    // Names that do not parse as backups are still ordered, in descending text order.
    EXPECT_LT(compareBackupFileNamesNewestFirst(QStringLiteral("b"), QStringLiteral("a")), 0);

    std::vector<BackupRetentionItem> items;
    for (int i = 1; i <= 12; ++i)
        items.push_back({QStringLiteral("backup_202403%1_000000.zorvel").arg(i, 2, 10, QLatin1Char('0')), i * 1000});
    // Puts the input out of order, so the right answer can only come from sorting.
    std::swap(items[0], items[7]);
    // Keeping 10 of 12 drops the two oldest, listed with the newer one first.
    EXPECT_EQ(selectBackupsToPrune(items, 10),
              (QStringList{QStringLiteral("backup_20240302_000000.zorvel"),
                           QStringLiteral("backup_20240301_000000.zorvel")}));
    // A limit of zero or below prunes nothing. Read literally, it would delete every backup.
    EXPECT_TRUE(selectBackupsToPrune(items, 0).isEmpty());
    EXPECT_TRUE(selectBackupsToPrune(items, -1).isEmpty());
    EXPECT_TRUE(selectBackupsToPrune(items, 12).isEmpty());
    // At equal times the higher collision number is newer.
    const std::vector<BackupRetentionItem> same{{kCanonical, 5}, {second, 5}};
    EXPECT_EQ(selectBackupsToPrune(same, 1), QStringList{kCanonical});
    EXPECT_EQ(sortedNewestFirst(same).front().name, second);

    // The conflict archive has time 0 and would be the first to go. It is neither pruned nor
    // counted towards the 10 kept, so the result equals that for the plain items.
    std::vector<BackupRetentionItem> withConflict = items;
    withConflict.push_back({QStringLiteral(" Conflict_20240101_000000.zorvel"), 0});
    EXPECT_TRUE(isConflictBackupFileName(QStringLiteral(" Conflict_x.zorvel")));
    EXPECT_EQ(selectNonConflictBackupsToPrune(withConflict, 10), selectBackupsToPrune(items, 10));
}

TEST(BackupNamesTest, SafeArchiveNames)
{
    // Covers path separators, dot names, blanks, wrong or trailing extensions and an embedded null
    // character. The message quotes the name exactly as given, untrimmed.
    for (const QString& bad :
         {QStringLiteral("a/b.zorvel"), QStringLiteral(".."), QStringLiteral("x.zip"), QStringLiteral("a\\b.zorvel"),
          QStringLiteral(" "), QStringLiteral("."), QStringLiteral("x.zorvel.tmp"),
          QStringLiteral("a") + QChar(u'\0') + QStringLiteral(".zorvel")}) {
        const Failure f = test::failureOf([&] { validateSafeBackupFileName(bad); });
        EXPECT_EQ(f.code(), FailureCode::validation);
        EXPECT_EQ(f.message(), QStringLiteral("非法的备份文件名：") + bad);
    }
    // Trimming is the only change, and letter case is kept.
    EXPECT_EQ(validateSafeBackupFileName(QStringLiteral(" B.ZorvelZip ")), QStringLiteral("B.ZorvelZip"));
    // Duplicates are found after trimming, and the order of first appearance is kept.
    EXPECT_EQ(validateUniqueBackupFileNames(
                  {QStringLiteral("a.zorvel"), QStringLiteral(" a.zorvel"), QStringLiteral("b.zorvel")}),
              (QStringList{QStringLiteral("a.zorvel"), QStringLiteral("b.zorvel")}));
    // A single bad name fails the whole list, so no partial result is returned.
    EXPECT_FAILURE(validateUniqueBackupFileNames({QStringLiteral("a.zorvel"), QStringLiteral("x.zip")}), validation,
                   "非法的备份文件名：x.zip");
    EXPECT_TRUE(isSupportedBackupFileName(QStringLiteral("A.ZORVEL")));
    EXPECT_FALSE(isSupportedBackupFileName(QStringLiteral("a.zorvel.TMP")));
}

TEST(BackupNamesTest, ReliableStrongEtags)
{
    struct Case {
        std::optional<QString> etag;
        bool want;
    };
    // Absent, blank, weak and unquoted tags are refused. So are quoted tags made of short
    // hexadecimal groups joined by hyphens, in either case, while a first group of 17 digits is
    // accepted. Spaces around the quotes do not matter.
    const std::vector<Case> cases{
        {std::nullopt, false},
        {QStringLiteral("  "), false},
        {QStringLiteral("W/\"x\""), false},
        {QStringLiteral("w/\"x\""), false},
        {QStringLiteral("5f1a-12c"), false},
        {QStringLiteral("\"5f1a-12c\""), false},
        {QStringLiteral("\"5f1a-12c-3\""), false},
        {QStringLiteral("\"\""), false},
        {QStringLiteral("\"0123456789abcdef0123456789abcdef\""), true},
        {QStringLiteral(" \"UjkJRsWQ6XSjWMJdQPCbVmzzFL4=\" "), true},
        {QStringLiteral("\"5F1A-12c\""), false},
        {QStringLiteral("\"12345678901234567-1\""), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isReliableStrongContentEtag(c.etag), c.want)
            << c.etag.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace zm::backup
