/*
 * Checks how a file's base name and SHA-256 digest are joined into one remote object name and
 * taken apart again. Building cleans the path down to a base name of at most 120 UTF-8 bytes and
 * puts the lower-case digest and two underscores in front. Parsing recovers both parts. A bad
 * digest counts as a validation failure while building, but a bad object name counts as corrupt
 * data while parsing.
 */
#include "domain/sync/attachment_objects.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

const QString kLowerDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

TEST(AttachmentObjectsTest, NamesCarryTheLowerCaseDigestAndTheCleanedBaseName)
{
    EXPECT_EQ(buildAttachmentObjectName(QStringLiteral("attachments/2024/收据.jpg"),
                                        QStringLiteral("  ") + kLowerDigest.toUpper() + QStringLiteral(" ")),
              kLowerDigest + QStringLiteral("__收据.jpg"));
    EXPECT_EQ(buildAttachmentObjectName(QStringLiteral("a.jpg"), kLowerDigest),
              kLowerDigest + QStringLiteral("__a.jpg"));
    // One digit short, one digit long, and the right length with a non-hex last character: both
    // length and alphabet matter.
    for (const QString& bad :
         {kLowerDigest.left(63), kLowerDigest + QStringLiteral("0"), kLowerDigest.left(63) + QStringLiteral("g")}) {
        SCOPED_TRACE(bad.toStdString());
        test::expectFailure([&] { buildAttachmentObjectName(QStringLiteral("a.jpg"), bad); }, FailureCode::validation,
                            QStringLiteral("非法的附件 SHA-256 摘要：") + bad);
    }
}

TEST(AttachmentObjectsTest, BaseNamesAreCleanedAndCutToWholeCharactersWithinTheByteLimit)
{
    const QString cjk50 = QString(50, QChar(u'汉'));
    // A long name gives up stem bytes before its extension: 200 x's plus .jpg keep 116 + 4 = 120
    // bytes. Two adjacent dots become one underscore, while each control character gets its own.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("..\\photos/a..b.jpg"), QStringLiteral("a_b.jpg")},
        {QStringLiteral("a\u0001\u001fb.png"), QStringLiteral("a__b.png")},
        {QString(), QStringLiteral("attachment.bin")},
        {QStringLiteral("   "), QStringLiteral("attachment.bin")},
        {QStringLiteral("."), QStringLiteral("attachment.bin")},
        {QStringLiteral(".."), QStringLiteral("attachment.bin")},
        {QStringLiteral("dir/"), QStringLiteral("attachment.bin")},
        {QString(200, QLatin1Char('x')) + QStringLiteral(".jpg"),
         QString(116, QLatin1Char('x')) + QStringLiteral(".jpg")},
        {cjk50 + QStringLiteral(".png"), QString(38, QChar(u'汉')) + QStringLiteral(".png")},
        // An extension over 24 bytes, a leading dot only, a trailing single dot: no extension kept.
        {QString(130, QLatin1Char('y')) + QStringLiteral(".") + QString(24, QLatin1Char('e')),
         QString(120, QLatin1Char('y'))},
        {QStringLiteral(".") + QString(130, QLatin1Char('z')), QStringLiteral(".") + QString(119, QLatin1Char('z'))},
        {QString(130, QLatin1Char('w')) + QStringLiteral("."), QString(120, QLatin1Char('w'))},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString cleaned = sanitizeAttachmentBasename(name);
        EXPECT_EQ(cleaned, expected);
        EXPECT_LE(cleaned.toUtf8().size(), 120);
    }
    // Each of these characters takes three UTF-8 bytes, so the 116 bytes left beside .png hold 38
    // of them: 114 + 4 = 118.
    EXPECT_EQ(sanitizeAttachmentBasename(cjk50 + QStringLiteral(".png")).toUtf8().size(), 118);

    // The emoji takes four bytes, so it fits after the a at a limit of 5 and is dropped whole at
    // 4.
    EXPECT_EQ(truncateUtf8ByRunes(QStringLiteral("a😀b"), 4), QStringLiteral("a"));
    EXPECT_EQ(truncateUtf8ByRunes(QStringLiteral("a😀b"), 5), QStringLiteral("a😀"));
    EXPECT_EQ(truncateUtf8ByRunes(QStringLiteral("abc"), 0), QString());
}

TEST(AttachmentObjectsTest, ParsingRefusesWrongShapesAndIllegalNames)
{
    // Outer blanks are trimmed and the digest is lowered, but the blank inside the base name
    // stays.
    EXPECT_EQ(parseAttachmentObjectName(QStringLiteral(" ") + kLowerDigest.toUpper() + QStringLiteral("__a b.jpg ")),
              (ParsedAttachmentObjectName{QStringLiteral("a b.jpg"), kLowerDigest}));
    const QString shape = QStringLiteral("远端同步附件对象名格式损坏：");
    const QString illegal = QStringLiteral("远端同步附件对象名非法：");
    // The shape message covers an empty name, a path separator or a missing double underscore. The
    // illegal message covers names that split properly but hold a dot name or a non-hex digest.
    const std::vector<std::pair<QString, QString>> refused{
        {kLowerDigest + QStringLiteral("__"), shape},
        {kLowerDigest + QStringLiteral("__a/b.jpg"), shape},
        {kLowerDigest + QStringLiteral("__a\\b.jpg"), shape},
        {kLowerDigest + QStringLiteral("_-a.jpg"), shape},
        {kLowerDigest + QStringLiteral("__."), illegal},
        {kLowerDigest + QStringLiteral("__.."), illegal},
        {kLowerDigest.left(63) + QStringLiteral("g__a.jpg"), illegal},
    };
    for (const auto& [name, prefix] : refused) {
        SCOPED_TRACE(name.toStdString());
        test::expectFailure([&] { parseAttachmentObjectName(name); }, FailureCode::corruptData, prefix + name);
    }
}

} // namespace
} // namespace zm::sync
