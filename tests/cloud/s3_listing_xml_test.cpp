// Reading ListObjectsV2 pages with the client's patterns: entities, CDATA,
// namespace prefixes, odd values.
#include "data/sync/s3/s3_client.h"

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

TEST(S3ListingXmlTest, PageWithEntitiesCdataAndPrefixes)
{
    // The tag names vary on purpose: a prefix, lower case and an attribute must all still match.
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<s3:ListBucketResult xmlns:s3="http://s3.amazonaws.com/doc/2006-03-01/">
  <s3:IsTruncated> TRUE </s3:IsTruncated>
  <NextContinuationToken>1/abc==</NextContinuationToken>
  <Contents><Key>Zorvelmoor/a&amp;b &#x6536;&#25454;.zorvel</Key><Size>12</Size>
    <LastModified>2024-01-02T03:04:05.000Z</LastModified><ETag>&quot;abc&quot;</ETag></Contents>
  <contents id="2"><key><![CDATA[Zorvelmoor/<raw> &amp; kept]]></key><size>-5</size>
    <LastModified>not a date</LastModified><ETag>""</ETag></contents>
  <Contents><Key>Zorvelmoor/x<![CDATA[&y]]>&lt;z&gt; &unknown; &#x110000;</Key><Size>big</Size></Contents>
  <Contents><Size>1</Size></Contents>
  <Contents><Key></Key></Contents>
  <CommonPrefixes><Prefix>Zorvelmoor/sync/</Prefix></CommonPrefixes>
</s3:ListBucketResult>)");
    const S3ListObjectsPage page = parseS3ListObjectsV2Xml(xml);
    EXPECT_TRUE(page.isTruncated);
    EXPECT_EQ(page.nextContinuationToken, QStringLiteral("1/abc=="));
    // Five Contents blocks give three objects: the one with no Key and the one with an empty Key
    // are dropped. ASSERT stops the test here, since the lines below index the vector.
    ASSERT_EQ(page.objects.size(), 3u);
    // 收 is hexadecimal 6536 and 据 is decimal 25454, so both reference forms are covered.
    // 1704164645000 is 2024-01-02T03:04:05Z in milliseconds.
    EXPECT_EQ(page.objects[0],
              (S3ListedObject{QStringLiteral("Zorvelmoor/a&b 收据.zorvel"), 12, 1704164645000, QStringLiteral("abc")}));
    // Entities inside CDATA are not decoded, so &amp; stays. The negative size and the unreadable
    // date become 0, and an ETag of bare quotes counts as none.
    EXPECT_EQ(page.objects[1], (S3ListedObject{QStringLiteral("Zorvelmoor/<raw> &amp; kept"), 0, 0, std::nullopt}));
    // Hexadecimal 110000 is one past the last Unicode code point, so that reference stays as
    // written, like the unknown entity.
    EXPECT_EQ(page.objects[2].key, QStringLiteral("Zorvelmoor/x&y<z> &unknown; &#x110000;"));
    EXPECT_EQ(page.objects[2].size, 0);
}

TEST(S3ListingXmlTest, TagRules)
{
    EXPECT_EQ(extractS3XmlTag(u"<a:Key attr=\"1\">  v  </a:KEY >", u"key"), QStringLiteral("v"));
    EXPECT_EQ(extractS3XmlTag(u"<Keys>no</Keys><Key>yes</Key>", u"Key"), QStringLiteral("yes"));
    // A self-closing element has no content and is passed over rather than read as an empty value.
    EXPECT_EQ(extractS3XmlTag(u"<Key/><Key>second</Key>", u"Key"), QStringLiteral("second"));
    EXPECT_EQ(extractS3XmlTag(u"<Key>open", u"Key"), std::nullopt);
    EXPECT_EQ(extractS3XmlTag(u"", u"Key"), std::nullopt);
    const S3ListObjectsPage plain =
        parseS3ListObjectsV2Xml(u"<ListBucketResult><IsTruncated>false</IsTruncated>"
                                u"<NextContinuationToken></NextContinuationToken></ListBucketResult>");
    EXPECT_FALSE(plain.isTruncated);
    // An empty token element counts as no token.
    EXPECT_EQ(plain.nextContinuationToken, std::nullopt);
    EXPECT_TRUE(plain.objects.empty());
}

} // namespace
} // namespace zm::sync
