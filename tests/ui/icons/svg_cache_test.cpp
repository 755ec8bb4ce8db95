// The vector icon cache: first-in-first-out eviction, one read per path for
// concurrent loads, failures not remembered, and the start-up warm-up.
#include "ui/icons/svg_vector_cache.h"

#include "domain/account/bank_icon_catalog.h"
#include "support/test_support.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zm::icons {
namespace {

// Drives the static SvgVectorCache with readers that count or record their calls and decide which
// text comes back. A load asks the reader for a path's text, parses it and keeps the document;
// test::await waits for the result. The cache is shared by all tests, so the fixture clears it
// around each one. This smallest drawing serves wherever the content does not matter.
const QString kSmall = QStringLiteral("<svg viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\"/></svg>");

// Parses directly, without the cache, so making the document does not change the size under test.
// It is shared and const, so one pointer can stand under many paths.
SvgDocumentPtr smallDoc()
{
    return std::make_shared<const SvgVectorDocument>(SvgVectorDocument::parse(kSmall, QStringLiteral("x")));
}

class SvgCacheTest : public ::testing::Test {
protected:
    void SetUp() override { SvgVectorCache::clear(); }
    void TearDown() override { SvgVectorCache::clear(); }
};

TEST_F(SvgCacheTest, EvictsTheFirstPutWhenFull)
{
    const SvgDocumentPtr doc = smallDoc();
    for (int i = 0; i < SvgVectorCache::kCapacity; ++i)
        SvgVectorCache::put(QStringLiteral("p%1").arg(i), doc);
    // Re-putting an existing path evicts nothing and keeps its place.
    SvgVectorCache::put(QStringLiteral("p0"), doc);
    EXPECT_EQ(SvgVectorCache::size(), SvgVectorCache::kCapacity);
    // Looking at p0 must not renew its place either, as the next put is expected to evict it.
    EXPECT_NE(SvgVectorCache::peek(QStringLiteral("p0")), nullptr);
    SvgVectorCache::put(QStringLiteral("new"), doc);
    EXPECT_EQ(SvgVectorCache::size(), SvgVectorCache::kCapacity);
    // p0 goes although it was put again and read just before: only the first put counts, unlike in
    // the cache of decoded account pictures, which goes by last use.
    EXPECT_EQ(SvgVectorCache::peek(QStringLiteral("p0")), nullptr);
    EXPECT_NE(SvgVectorCache::peek(QStringLiteral("p1")), nullptr);
    EXPECT_NE(SvgVectorCache::peek(QStringLiteral("new")), nullptr);
}

TEST_F(SvgCacheTest, ConcurrentLoadsOfOnePathReadOnce)
{
    int reads = 0;
    SvgAssetReader reader = [&](const QString&) -> std::optional<QString> {
        ++reads;
        return kSmall;
    };
    // Both loads start before either is awaited, so the second meets the first still under way and
    // has to join it.
    auto first = SvgVectorCache::load(QStringLiteral("a.svg"), reader);
    auto second = SvgVectorCache::load(QStringLiteral("a.svg"), reader);
    EXPECT_TRUE(SvgVectorCache::isLoading(QStringLiteral("a.svg")));
    const SvgDocumentPtr a = test::await(std::move(first));
    const SvgDocumentPtr b = test::await(std::move(second));
    EXPECT_EQ(reads, 1);
    ASSERT_NE(a, nullptr);
    // Compares pointers: both callers get the same document, not two equal ones.
    EXPECT_EQ(a, b);
    EXPECT_EQ(SvgVectorCache::peek(QStringLiteral("a.svg")), a);
    EXPECT_FALSE(SvgVectorCache::isLoading(QStringLiteral("a.svg")));
    // A cached path is not read again.
    EXPECT_EQ(test::await(SvgVectorCache::load(QStringLiteral("a.svg"), reader)), a);
    EXPECT_EQ(reads, 1);
}

TEST_F(SvgCacheTest, FailuresYieldNothingAndAreRetried)
{
    int reads = 0;
    // The reader captures this by reference, so each assignment below changes what the next load
    // of the same path receives.
    std::optional<QString> answer; // missing at first
    SvgAssetReader reader = [&](const QString&) {
        ++reads;
        return answer;
    };
    EXPECT_EQ(test::await(SvgVectorCache::load(QStringLiteral("b.svg"), reader)), nullptr);
    answer = QStringLiteral("<svg viewBox='0 0 1 1' onload='x'/>"); // refused
    EXPECT_EQ(test::await(SvgVectorCache::load(QStringLiteral("b.svg"), reader)), nullptr);
    answer = QStringLiteral("<svg/>"); // no viewBox
    EXPECT_EQ(test::await(SvgVectorCache::load(QStringLiteral("b.svg"), reader)), nullptr);
    answer = kSmall;
    EXPECT_NE(test::await(SvgVectorCache::load(QStringLiteral("b.svg"), reader)), nullptr);
    // Four loads made four reads, so none of the three failures, whether missing, refused or
    // without a viewBox, was remembered for the path.
    EXPECT_EQ(reads, 4);
}

TEST_F(SvgCacheTest, PrewarmLoadsThePlatformIconsAndEveryReviewedBank)
{
    QStringList asked;
    // The return type is spelled out because the two return statements have different types, from
    // which a lambda cannot deduce one.
    SvgAssetReader reader = [&](const QString& path) -> std::optional<QString> {
        asked.append(path);
        if (path.contains(QStringLiteral("alipay")))
            return std::nullopt; // one failing load does not fail the warm-up
        return SvgVectorCache::readResourceAsset(path);
    };
    test::await(SvgVectorCache::prewarmCommonIcons(reader));
    const QStringList expected = SvgVectorCache::commonIconPaths();
    // Four platform icons come first and 19 banks follow, so index 4 is the first bank. The ASSERT
    // also guards the element access below.
    ASSERT_EQ(expected.size(), 4 + 19);
    EXPECT_EQ(expected.first(), QStringLiteral("assets/icons/wechat.svg"));
    EXPECT_EQ(expected[4], QStringLiteral("assets/icons/banks/boc.svg"));
    // Equal lists mean that each path was asked for once and in this order, also those after the
    // failing one.
    EXPECT_EQ(asked, expected);
    // 23 paths were asked for and the one without a text is not stored, which leaves 22.
    EXPECT_EQ(SvgVectorCache::size(), expected.size() - 1);
    EXPECT_EQ(SvgVectorCache::peek(QStringLiteral("assets/icons/alipay.svg")), nullptr);
}

} // namespace
} // namespace zm::icons
