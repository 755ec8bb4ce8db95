// The names of conflict archives: the device part, the dated name made clear
// of the names already taken, the archive of a remote snapshot, and which
// names count as conflict archives.
#include "domain/backup/backup_names.h"
#include "domain/backup/conflict_names.h"
#include "domain/sync/cloud_sync_settings.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zm::backup {
namespace {

// 2024-03-05 07:08:09 in the tests' zone (Asia/Shanghai).
QDateTime conflictTime() { return QDateTime::fromMSecsSinceEpoch(1709593689000).toLocalTime(); }

// Hyphens are dropped and letters lowered before the cut to eight characters. Shorter ids are not
// padded, so ab stays ab, but an id with nothing usable left becomes device00, which keeps the
// device part of a name from being empty.
TEST(ConflictNamesTest, ShortDeviceIdKeepsEightLowerCaseLettersAndDigits)
{
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"3F2A8C1E-77D0-4A6B", "3f2a8c1e"},
        {"ab", "ab"},
        {"---", "device00"},
        {"", "device00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sync::shortDeviceId(QString::fromUtf8(c.id)), QString::fromUtf8(c.expected)) << c.id;
}

TEST(ConflictNamesTest, TheDatedNameAvoidsTheNamesTaken)
{
    const QString device = QStringLiteral("3F2A8C1E-77D0-4A6B");
    const QString plain = QStringLiteral("conflict_3f2a8c1e_20240305_070809.zorvel");
    // Only a clash with the same full name adds a number, starting at 2 and rising until a free
    // one is found. The comparison ignores case, so an upper-case copy of the name also counts as
    // taken.
    const struct {
        const char* what;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"nothing taken", {}, plain},
        {"other names", {QStringLiteral("backup_20240305_070809.zorvel")}, plain},
        {"taken", {plain}, QStringLiteral("conflict_3f2a8c1e_20240305_070809_2.zorvel")},
        {"taken in other case", {plain.toUpper()}, QStringLiteral("conflict_3f2a8c1e_20240305_070809_2.zorvel")},
        {"taken twice",
         {plain, QStringLiteral("conflict_3f2a8c1e_20240305_070809_2.zorvel")},
         QStringLiteral("conflict_3f2a8c1e_20240305_070809_3.zorvel")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatConflictBackupFileName(device, c.taken, conflictTime()), c.expected) << c.what;
}

TEST(ConflictNamesTest, ARemoteSnapshotIsNamedByTheStartOfItsDigest)
{
    // A digest of 64 characters, of which only the first four reach the id.
    const QString digest = QStringLiteral("9c41") + QString(60, QLatin1Char('0'));
    EXPECT_EQ(remoteSnapshotDeviceId(digest), QStringLiteral("remote9c41"));
    // The id remote9c41 is again cut to eight characters, leaving remote9c. Digests that share
    // their first two characters therefore get the same device part, and only the time or a
    // collision number tells their archives apart.
    EXPECT_EQ(formatConflictBackupFileName(remoteSnapshotDeviceId(digest), {}, conflictTime()),
              QStringLiteral("conflict_remote9c_20240305_070809.zorvel"));
}

TEST(ConflictNamesTest, ConflictArchivesAreKnownByTheirTrimmedPrefixInAnyCase)
{
    // The underscore belongs to the prefix, so conflict.zorvel does not count, nor does a name
    // that has the prefix further in.
    const struct {
        const char* name;
        bool conflict;
    } cases[] = {
        {" Conflict_x", true},
        {"conflict_3f2a8c1e_20240305_070809.zorvel", true},
        {"CONFLICT_remote9c_20240305_070809.zorvel", true},
        {"backup_conflict_x", false},
        {"conflict.zorvel", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConflictBackupFileName(QString::fromUtf8(c.name)), c.conflict) << c.name;
}

} // namespace
} // namespace zm::backup
