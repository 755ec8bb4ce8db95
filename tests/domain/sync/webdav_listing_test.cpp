/*
 * Feeds hand-built PROPFIND answers to the listing parsers and compares what they extract. Small
 * helpers wrap properties into response blocks and blocks into a multistatus document, so a case
 * spells out only what is special about it. One parser returns a set of file names, another
 * ordered entries with times, and a third backup entries with sizes. Matching an href to the
 * listed directory is common ground, while temporary names and order are treated differently by
 * each. The last tests cover the time, escape and file name rules on their own.
 */
#include "domain/sync/webdav_listing.h"

#include "support/failure_expect.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zm::sync {
namespace {

// One response block in Apache's own form.
QString apacheEntry(const QString& href, const QString& props,
                    const QString& status = QStringLiteral("HTTP/1.1 200 OK"))
{
    // The arg overload with three texts replaces all markers in one pass, so percent escapes
    // inside href are not mistaken for markers. The block declares the lp1 prefix itself; D comes
    // from the enclosing multistatus.
    return QStringLiteral("<D:response xmlns:lp1=\"DAV:\"><D:href>%1</D:href><D:propstat><D:prop>%2</D:prop>"
                          "<D:status>%3</D:status></D:propstat></D:response>")
        .arg(href, props, status);
}

QString multistatus(const QString& blocks)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">") + blocks
        + QStringLiteral("</D:multistatus>");
}

// A collection element inside resourcetype marks a directory; the empty resourcetype in the next
// constant marks a plain file.
const QString kDirProps = QStringLiteral("<lp1:resourcetype><D:collection/></lp1:resourcetype>");
const QString kFileProps = QStringLiteral("<lp1:resourcetype/><lp1:getcontentlength>3</lp1:getcontentlength>");

// A QSet has no fixed iteration order, so names are sorted before they are compared.
QStringList sorted(const QSet<QString>& names)
{
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

TEST(WebDavListingTest, RecordedAnswersListTheDirectChildFiles)
{
    // The directory passed to the parser ends in a slash, while servers may return it without one
    // or as a full URL.
    const QString dir = QStringLiteral("/dav/Zorvelmoor/sync/");
    struct Case {
        const char* what;
        QString xml;
        QStringList names;
    };
    // Only direct children count, so sub/deep.json is left out. Where a proxy changes the path,
    // the directory's last segment locates it: /remote.php/files/sync/p.json gives p.json, but the
    // path through other does not match. In the mixed block the collection mark sits in the 404
    // part and is ignored, so the entry stays a file. Inside CDATA the text &amp; is literal;
    // outside it becomes an ampersand. The escape %zz is not hexadecimal and stays as written.
    const std::vector<Case> cases{
        {"Apache D: and lp1:",
         multistatus(apacheEntry(dir, kDirProps) + apacheEntry(dir + "a.json", kFileProps)
                     + apacheEntry(dir + "sub/", kDirProps) + apacheEntry(dir + "sub/deep.json", kFileProps)),
         {"a.json"}},
        {"d: with a capital R and other property prefixes",
         QStringLiteral("<d:multistatus xmlns:d=\"DAV:\"><d:Response><d:href>%1b.json</d:href><d:propstat><d:prop>"
                        "<x:getlastmodified>x</x:getlastmodified></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                        "</d:propstat></d:Response></d:multistatus>")
             .arg(dir),
         {"b.json"}},
        {"no prefix, no propstat, href as full URL",
         QStringLiteral("<multistatus><response><href>https://host:8443%1</href></response>"
                        "<response><href>HTTPS://host%1c.json</href></response></multistatus>")
             .arg(dir),
         {"c.json"}},
        {"the directory's own entry in every spelling",
         multistatus(apacheEntry(QStringLiteral("/dav/Zorvelmoor/sync"), kFileProps)
                     + apacheEntry(QStringLiteral("http://h/dav/Zorvelmoor/sync/"), kFileProps)),
         {}},
        {"a proxy prefix resolved by the last segment",
         multistatus(apacheEntry(QStringLiteral("/remote.php/files/sync/"), kDirProps)
                     + apacheEntry(QStringLiteral("/remote.php/files/sync/p.json"), kFileProps)
                     + apacheEntry(QStringLiteral("/remote.php/other/q.json"), kFileProps)
                     + apacheEntry(QStringLiteral("relative.json"), kFileProps)),
         {"p.json", "relative.json"}},
        {"escapes decoded, a bad escape kept, query and fragment cut",
         multistatus(apacheEntry(dir + "%E6%94%B6.json", kFileProps) + apacheEntry(dir + "a%zz", kFileProps)
                     + apacheEntry(dir + "q.json?x=1", kFileProps) + apacheEntry(dir + "f.json#top", kFileProps)),
         {"a%zz", "f.json", "q.json", "收.json"}},
        {"404 propstat skipped, mixed propstats, a propstat without status",
         multistatus(apacheEntry(dir + "gone.json", kFileProps, QStringLiteral("HTTP/1.1 404 Not Found"))
                     + QStringLiteral("<D:response><D:href>%1mixed.json</D:href><D:propstat><D:prop>"
                                      "<D:getcontentlength>1</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK"
                                      "</D:status></D:propstat><D:propstat><D:prop><D:resourcetype><D:collection/>"
                                      "</D:resourcetype></D:prop><D:status>HTTP/1.1 404 Not Found</D:status>"
                                      "</D:propstat></D:response>")
                           .arg(dir)
                     + QStringLiteral("<D:response><D:href>%1nostatus.json</D:href><D:propstat><D:prop/>"
                                      "</D:propstat></D:response>")
                           .arg(dir)),
         {"mixed.json", "nostatus.json"}},
        {"CDATA raw, references decoded",
         multistatus(apacheEntry(QStringLiteral("<![CDATA[%1x&amp;y.json]]>").arg(dir), kFileProps)
                     + apacheEntry(dir + "a&amp;b.json", kFileProps) + apacheEntry(dir + "&#x4E2D;.json", kFileProps)),
         {"a&b.json", "x&amp;y.json", "中.json"}},
        {"temporary names and repeats",
         multistatus(apacheEntry(dir + "x.TMP", kFileProps) + apacheEntry(dir + "r", kFileProps)
                     + apacheEntry(dir + "r", kFileProps)),
         {"r"}},
        {"no blocks", QStringLiteral("<html>not a listing</html>"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set also removes repeats, which is why the entry r, listed twice, is expected once.
        EXPECT_EQ(sorted(parsePropfindFileNames(c.xml, dir)), c.names);
    }
}

TEST(WebDavListingTest, MetadataListingKeepsOrderTemporaryNamesAndTimes)
{
    const QString dir = QStringLiteral("/d/");
    // The same moment is given in HTTP and in ISO form, a third time is unreadable, and b.json
    // returns at the end without any time.
    const QString xml = multistatus(
        apacheEntry(dir + "b.json",
                    QStringLiteral("<lp1:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</lp1:getlastmodified>"))
        + apacheEntry(dir + "x.TMP", QStringLiteral("<D:getlastmodified>1994-11-06T08:49:37Z</D:getlastmodified>"))
        + apacheEntry(dir + "a.json", QStringLiteral("<D:getlastmodified>whenever</D:getlastmodified>"))
        + apacheEntry(dir + "b.json", QString()));
    // Document order is kept and x.TMP stays in. An unreadable time leaves its entry listed
    // without one, and the first b.json wins, so its time is not lost to the later repeat.
    const std::vector<RemoteEntryMetadata> want{{QStringLiteral("b.json"), 784111777000},
                                                {QStringLiteral("x.TMP"), 784111777000},
                                                {QStringLiteral("a.json"), std::nullopt}};
    EXPECT_EQ(parsePropfindEntriesWithMetadata(xml, dir), want);
    // The names parser drops x.TMP from the very same answer.
    EXPECT_EQ(sorted(parsePropfindFileNames(xml, dir)), (QStringList{"a.json", "b.json"}));
    // The root as the listed directory.
    EXPECT_EQ(sorted(parsePropfindFileNames(
                  multistatus(apacheEntry("/", kDirProps) + apacheEntry("/r.json", kFileProps)), QStringLiteral("/"))),
              QStringList{"r.json"});
}

TEST(WebDavListingTest, TimesInEveryHttpFormAndIso)
{
    struct Case {
        QString text;
        std::optional<qint64> want;
    };
    // The first three are the HTTP date forms: the two-digit year 94 means 1994, and the form
    // without a zone is read as UTC. Half a second adds 500 milliseconds. One second before 1970
    // gives -1000, so a negative result is a valid time and failure is reported as nullopt.
    const std::vector<Case> cases{
        {QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777000},
        {QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777000},
        {QStringLiteral("Sun Nov  6 08:49:37 1994"), 784111777000},
        {QStringLiteral("1994-11-06T08:49:37.5Z"), 784111777500},
        {QStringLiteral("1969-12-31T23:59:59Z"), -1000},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("later"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHttpOrIsoTimestamp(c.text), c.want) << c.text.toStdString();
}

TEST(WebDavListingTest, UnescapingLeavesWhatItDoesNotKnow)
{
    // 20013 is the decimal code of the Chinese character expected here. The last reference lies
    // beyond 16 bits, so it must become a surrogate pair in the QString.
    EXPECT_EQ(unescapeWebDavXml(QStringLiteral("&lt;&gt;&quot;&apos;&amp;&#20013;&#x1F600;")),
              QStringLiteral("<>\"'&中") + QString::fromUcs4(U"\U0001F600", 1));
    // 0x110000 is one past the highest Unicode code point, and the long decimal does not fit in 64
    // bits. XML does not predefine nbsp, and its entity names are case sensitive. All four are
    // left exactly as they came.
    EXPECT_EQ(unescapeWebDavXml(QStringLiteral("&#x110000;&#99999999999999999999;&nbsp;&AMP;")),
              QStringLiteral("&#x110000;&#99999999999999999999;&nbsp;&AMP;"));
}

TEST(WebDavListingTest, BackupListingFiltersSizesTimesAndOrder)
{
    const QString dir = QStringLiteral("/dav/Zorvelmoor/");
    auto entry = [&](const QString& name, const QString& props) { return apacheEntry(dir + name, props); };
    // Seven entries go in and three come out. The temporary file, the collection y.zorvel and the
    // text file are filtered out, and the second backup_20240131_235959.zorvel repeats a name
    // already taken.
    const QString xml = multistatus(
        entry(QStringLiteral("x.zorvel.tmp"), kFileProps) + entry(QStringLiteral("y.zorvel"), kDirProps)
        + entry(QStringLiteral("notes.txt"), kFileProps)
        + entry(QStringLiteral("backup_20240131_235959.zorvel"),
                QStringLiteral("<lp1:getcontentlength>-5</lp1:getcontentlength>"))
        + entry(QStringLiteral("plain.zorvelzip"), QStringLiteral("<lp1:getcontentlength>abc</lp1:getcontentlength>"))
        + entry(QStringLiteral("conflict_a.zorvel"),
                QStringLiteral("<lp1:getcontentlength>42</lp1:getcontentlength><lp1:getlastmodified>Sun, 06 Nov 1994 "
                               "08:49:37 GMT</lp1:getlastmodified>"))
        + entry(QStringLiteral("backup_20240131_235959.zorvel"),
                QStringLiteral("<lp1:getcontentlength>9</lp1:getcontentlength>")));
    const std::vector<RemoteBackupEntry> list = parsePropfindBackups(xml, dir);
    ASSERT_EQ(list.size(), 3u);
    // Newest comes first, although conflict_a.zorvel follows plain.zorvelzip in the answer.
    EXPECT_EQ(list[0].fileName, QStringLiteral("backup_20240131_235959.zorvel"));
    // No modification time was sent, so it is taken from the digits in the name. The expected
    // value is 15:59:59 UTC, which means 23:59:59 is read as a clock eight hours ahead of UTC.
    EXPECT_EQ(list[0].modifiedAtMs, 1706716799000);
    // The negative length becomes 0. The value 9 would show that the repeated entry had replaced
    // the first one.
    EXPECT_EQ(list[0].sizeBytes, 0);
    EXPECT_EQ(list[1].fileName, QStringLiteral("conflict_a.zorvel"));
    EXPECT_EQ(list[1].sizeBytes, 42);
    // Here the server did send a time, and it is the one used.
    EXPECT_EQ(list[1].modifiedAtMs, 784111777000);
    EXPECT_EQ(list[2].fileName, QStringLiteral("plain.zorvelzip"));
    // With no time from the server and no digits in the name, the entry gets 0 and so sorts last.
    // Its length "abc" also falls back to 0.
    EXPECT_EQ(list[2].modifiedAtMs, 0);
    EXPECT_EQ(list[2].sizeBytes, 0);
}

TEST(WebDavListingTest, FileNameRules)
{
    EXPECT_EQ(parseTimestampFromFileName(QStringLiteral("backup_20240131_235959.zorvel")), 1706716799000);
    // Hour 24 and minute 60 are not rejected: they add up to 25 hours after the start of 31
    // January, which is 01:00 on 1 February. The digits may also sit in the middle of a name.
    EXPECT_EQ(parseTimestampFromFileName(QStringLiteral("x_20240131_246000_y")), 1706720400000); // carries over
    EXPECT_EQ(parseTimestampFromFileName(QStringLiteral("no time.zorvel")), std::nullopt);
    // Outer blanks are trimmed and the cleaned name is returned, so callers should go on with the
    // result and not with their input.
    EXPECT_EQ(validateSafeRemoteFileName(QStringLiteral(" a.zorvel ")), QStringLiteral("a.zorvel"));
    // Both kinds of slash are refused, as are the parent directory and a name that is blank after
    // trimming. The message repeats the name as it was given, blanks included.
    for (const QString& bad :
         {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("  ")})
        test::expectFailure([&] { validateSafeRemoteFileName(bad); }, FailureCode::validation,
                            QStringLiteral("非法的远端备份文件名：") + bad);
}

} // namespace
} // namespace zm::sync
