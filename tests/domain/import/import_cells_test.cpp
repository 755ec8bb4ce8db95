/*
 * Feeds spreadsheet cell texts to the import cell readers and checks the value or the refusal each
 * one gives: dates, amounts, currency codes, flags, tags, image names and pictures, and text cut
 * to a length. Most tests walk a table of inputs beside expected results, where an empty optional
 * stands for a cell that cannot be read. The date parser is the one reader here that carries state
 * from call to call, since its first successful read locks a pattern. Its tests therefore depend
 * on call order and build a new parser wherever a fresh start matters. Date tests also fix the
 * time zone first, because the expected milliseconds are local time.
 */
#include "domain/import/import_cells.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

// Each block uses its own parser, because the lock lasts as long as the parser and would carry
// over into the next block.
TEST(ImportCellsTest, TheFirstDateLocksItsPattern)
{
    ScopedTimeZone zone("Asia/Shanghai");
    SheetDateParser minutes;
    // Surrounding blanks and one-digit months, days and hours are accepted, and this first
    // successful read is what sets the lock.
    EXPECT_EQ(minutes.parseMs(QStringLiteral(" 2026-3-5 9:07 ")), localMs(2026, 3, 5, 9, 7));
    EXPECT_EQ(minutes.lockedPattern(), ImportDatePattern::dashDateTimeMin);
    // Under a lock without seconds, the :30 is accepted but does not reach the result, which is
    // 10:00:00.
    EXPECT_EQ(minutes.parseMs(QStringLiteral("2026-03-06 10:00:30")), localMs(2026, 3, 6, 10, 0, 0));
    // Dropped seconds must still be in range: 60 refuses the whole cell, and the refusal leaves
    // the lock as it was.
    EXPECT_EQ(minutes.parseMs(QStringLiteral("2026-03-06 10:00:60")), std::nullopt);
    EXPECT_EQ(minutes.lockedPattern(), ImportDatePattern::dashDateTimeMin);

    SheetDateParser us;
    // A month-first date is recognised by its four-digit year at the end; 15 can only be the day
    // here.
    EXPECT_EQ(us.parseMs(QStringLiteral("03-15-2026")), localMs(2026, 3, 15));
    EXPECT_EQ(us.lockedPattern(), ImportDatePattern::usDashDate);

    SheetDateParser strict; // seconds-less patterns take no seconds before a lock
    // With no lock yet, the text gets the form that has seconds, so the 5 seconds survive, unlike
    // the :30 read under the minute lock above.
    EXPECT_EQ(strict.parseMs(QStringLiteral("2026.1.2 3:04:05")), localMs(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(strict.lockedPattern(), ImportDatePattern::dotDateTimeSec);
}

// After the first date has locked its form, a date of another form still
// reads, as an unlocked parser reads it, and the lock stays: no two forms
// read one text differently, so the lock only widens the locked form.
TEST(ImportCellsTest, DatesOfAnotherFormReadAfterTheLock)
{
    // Must stand before the table: its localMs values are computed while the array is built and
    // have to use the same zone as the parser.
    ScopedTimeZone zone("Asia/Shanghai");
    const struct {
        const char16_t* first;
        ImportDatePattern locks;
        const char16_t* later;
        // An empty optional means the later text is refused even though the parser already holds a
        // lock.
        std::optional<qint64> reads;
    } cases[] = {
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026/12/02", localMs(2026, 12, 2)},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026/12/02 09:10:11",
         localMs(2026, 12, 2, 9, 10, 11)},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026.12.3 7:05", localMs(2026, 12, 3, 7, 5)},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"12-04-2026", localMs(2026, 12, 4)},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026-12-05", localMs(2026, 12, 5)},
        // the locked form's leniency: seconds checked, then dropped
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026-12-06 10:00:30", localMs(2026, 12, 6, 10)},
        {u"2026-03-15", ImportDatePattern::dashDate, u"2026-03-16 08:00", localMs(2026, 3, 16, 8)},
        {u"2026-03-15", ImportDatePattern::dashDate, u"2026-03-16 08:00:09", localMs(2026, 3, 16, 8, 0, 9)},
        {u"2026/3/15", ImportDatePattern::slashDate, u"2026-03-16 08:00", localMs(2026, 3, 16, 8)},
        {u"03-15-2026", ImportDatePattern::usDashDate, u"2026-03-16", localMs(2026, 3, 16)},
        {u"2026.1.2 3:04:05", ImportDatePattern::dotDateTimeSec, u"2026/1/3 4:05", localMs(2026, 1, 3, 4, 5)},
        // what no form reads stays refused
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026-12-06 10:00:60", std::nullopt},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026/02/30", std::nullopt},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"2026-12-01T08:30", std::nullopt},
        {u"2026-12-01 08:30", ImportDatePattern::dashDateTimeMin, u"abc", std::nullopt},
        {u"2026-03-15", ImportDatePattern::dashDate, u"15-03-26", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new parser for each row, so that the row's own first date sets the lock.
        SheetDateParser p;
        const QString later = QString::fromUtf16(c.later);
        // Tests that the optional holds a value, not that the value is non-zero; without this read
        // there would be no lock to test against.
        EXPECT_TRUE(p.parseMs(QString::fromUtf16(c.first)));
        EXPECT_EQ(p.parseMs(later), c.reads) << later.toStdString();
        // Checked after refused texts as well, so neither a successful nor a failed later read may
        // move the lock.
        EXPECT_EQ(p.lockedPattern(), c.locks) << later.toStdString();
    }
}

// One parser reads a sheet's dates in order: the days it has seen before
// and the days whose clock jumps (a skipped hour, a repeated hour, a
// midnight that does not exist) give what QDateTime gives for each time.
TEST(ImportCellsTest, DatesAcrossClockChangesReadAsLocalTime)
{
    const struct {
        const char* zone;
        int year, month, day;
    } days[] = {
        {"America/New_York", 2026, 3, 8}, // 02:00 to 03:00
        {"America/New_York", 2026, 11, 1}, // 01:00 to 02:00 twice
        {"America/Havana", 2026, 3, 8}, // midnight to 01:00
        {"Asia/Shanghai", 1988, 4, 10}, // the last years of daylight saving there
        {"Asia/Shanghai", 2026, 6, 1},
    };
    for (const auto& d : days) {
        // Declared ahead of both parsers and in force for the whole iteration, so parsed and
        // expected values are worked out in the same zone.
        ScopedTimeZone zone(d.zone);
        SheetDateParser parser;
        // In the first pass, times of one day follow each other directly, so whatever the parser
        // remembers about that day is put to use.
        for (int pass = 0; pass < 2; ++pass) {
            // Steps of 17 minutes land inside the changed hours: minute 136 gives 02:16:18, which
            // New York skips on 8 March, and minute 68 gives 01:08:09, which occurs twice there on
            // 1 November. Taking the minute modulo 59 varies the seconds.
            for (int minute = 0; minute < 24 * 60; minute += 17) {
                const QDate date(d.year, d.month, d.day);
                const QTime time(minute / 60, minute % 60, minute % 59);
                const QString text =
                    date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
                // The expected value comes from QDateTime itself, so the parser must settle
                // skipped and repeated times the way Qt does.
                EXPECT_EQ(parser.parseMs(text), QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch())
                    << d.zone << " " << text.toStdString();
                // On the second pass the next day comes in between, so the
                // day's midnight is read again for every time.
                if (pass == 1)
                    EXPECT_TRUE(parser.parseMs(date.addDays(1).toString(QStringLiteral("yyyy-MM-dd 12:00:00"))));
            }
        }
        // Newest first, day by day backwards over the change, as an export
        // writes its rows: each day is known from the one after it.
        SheetDateParser backwards;
        // Five days around the change, for 8 March from the 10th down to the 6th, all read by one
        // parser so that its state crosses the change.
        for (int offset = 2; offset >= -2; --offset) {
            const QDate date = QDate(d.year, d.month, d.day).addDays(offset);
            // Runs from 23:59:08 down to 00:13:13, so times fall within each day as well.
            for (int minute = 24 * 60 - 1; minute >= 0; minute -= 23) {
                const QTime time(minute / 60, minute % 60, minute % 53);
                const QString text =
                    date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
                EXPECT_EQ(backwards.parseMs(text), QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch())
                    << d.zone << " " << text.toStdString();
            }
        }
    }
}

// Covers leap years (2000 has a 29 February, 2100 does not), the earliest accepted date of
// 1900-01-01, and ISO spellings with T or Z, which are refused. Two blanks between date and time
// are accepted.
TEST(ImportCellsTest, DatesThatDoNotExistGiveNothingAndLockNothing)
{
    ScopedTimeZone zone("Asia/Shanghai");
    const struct {
        const char16_t* text;
        bool reads;
    } cases[] = {
        {u"2028-2-29", true},
        {u"2100-2-29", false},
        {u"2000-2-29", true},
        {u"1899-12-31", false},
        {u"1900-01-01", true},
        {u"2026-13-01", false},
        {u"2026-04-31", false},
        {u"2026-01-01T10:00", false},
        {u"26-01-01", false},
        {u"2026-01-01 24:00", false},
        {u"2026-01-01 10:00:00Z", false},
        {u"2026x01x01", false},
        {u"", false},
        {u"2026-1-1  7:5", true},
    };
    for (const auto& c : cases) {
        SheetDateParser p;
        EXPECT_EQ(p.parseMs(QString::fromUtf16(c.text)).has_value(), c.reads)
            << QString::fromUtf16(c.text).toStdString();
        // A refused text must leave the parser unlocked, so that a bad first cell does not decide
        // the form for the rest.
        if (!c.reads)
            EXPECT_FALSE(p.lockedPattern());
    }
}

// Results are hundredths, rounded half away from zero: 1.005 is 100.5 hundredths and gives 101,
// and -1.005 gives -101. Commas and inner blanks are grouping and never a decimal mark, so "1
// 234,5" reads as 12345 and gives 1234500. A result beyond 64 bits is refused:
// 92233720368547758.07 is exactly the largest value, and .08 is one too many.
TEST(ImportCellsTest, AmountsReadAsMinorUnits)
{
    const struct {
        const char16_t* text;
        std::optional<qint64> minor;
    } cases[] = {
        {u"1,234.56", 123456},
        {u"¥ 35", 3500},
        {u"-12.5", -1250},
        {u"+8,000.00元", 800000},
        {u"1.005", 101},
        {u"-1.005", -101},
        {u"1.5e3", 150000},
        {u"1e-2", 1},
        {u" 12 ", 1200},
        {u"1 234,5", 1234500},
        {u"0", 0},
        {u"0.004", 0},
        {u"US$12", 1200},
        {u"92233720368547758.07", std::numeric_limits<qint64>::max()},
        // Either side of the widest result kept in 64 bits without big numbers.
        {u"9999999999999999.99", 999999999999999999},
        {u"1e16", 1000000000000000000},
        {u"10000000000000000.5", 1000000000000000050},
        {u"-9999999999999999.99", -999999999999999999},
        {u"0.5e1", 500},
        {u"000.07", 7},
        // Plain cells, read without the full reading: either side of its
        // 15 integer digits and 2 places.
        {u"123456789012345.67", 12345678901234567},
        {u"-1234567890123456.7", -123456789012345670},
        {u"35.1", 3510},
        {u"-0.00", 0},
        {u"7.125", 713},
        {u"12.", std::nullopt},
        {u".5", std::nullopt},
        {u"--5", std::nullopt},
        {u"-", std::nullopt},
        {u"12元整", std::nullopt},
        {u"(3.00)", std::nullopt},
        {u"1e21", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"92233720368547758.08", std::nullopt},
        {u"1e20", std::nullopt}, // past 64 bits once in minor units
        {u"S$5", std::nullopt},
        {u"3-", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"", std::nullopt},
        {u"元", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parseImportAmountMinor(QString::fromUtf16(c.text));
        const std::string what = QString::fromUtf16(c.text).toStdString();
        // An assertion that ends the test, because the comparison below dereferences the expected
        // value whenever the parser returned one.
        ASSERT_EQ(got.has_value(), c.minor.has_value()) << what;
        if (got)
            EXPECT_EQ(*got, BigInt(*c.minor)) << what;
    }
    // A long fraction is rounded without building a huge number.
    EXPECT_EQ(parseImportAmountMinor(QStringLiteral("0.") + QString(100000, QLatin1Char('9'))), BigInt(100));
}

// Case and surrounding blanks do not matter, for aliases such as "s$" as well as for codes. An
// unknown code such as ABC1 is passed through rather than refused; blank text is what gives no
// value.
TEST(ImportCellsTest, CurrencyCodesComeFromAliasesCodesAndTheCatalogue)
{
    const struct {
        const char16_t* text;
        std::optional<QString> code;
    } cases[] = {
        {u"RMB", QStringLiteral("CNY")},
        {u"¥", QStringLiteral("CNY")},
        {u"rmb", QStringLiteral("CNY")},
        {u"澳门元", QStringLiteral("MOP")},
        {u"usd", QStringLiteral("USD")},
        {u"s$", QStringLiteral("SGD")},
        {u"ntd", QStringLiteral("TWD")},
        {u"cnh", QStringLiteral("CNY")},
        {u"ABC1", QStringLiteral("ABC1")},
        {u"USD", QStringLiteral("USD")},
        {u"Rp", QStringLiteral("IDR")},
        {u"rm", QStringLiteral("MYR")},
        {u"Brl", QStringLiteral("BRL")},
        {u" eur ", QStringLiteral("EUR")},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeImportCurrencyCode(QString::fromUtf16(c.text)), c.code)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(ImportCellsTest, FlagsTagsAndImageNames)
{
    // The whole trimmed text has to match, in any letter case.
    for (const char* yes : {"1", " 是 ", "TRUE", "Yes", "y"})
        EXPECT_TRUE(parseImportBool(QString::fromUtf8(yes))) << yes;
    // Anything unrecognised is simply false, with no error: a prefix ("t"), extra characters
    // ("yes!") and the full-width letter all count as no.
    for (const char* no : {"", "0", "否", "no", "t", "yes!", "truE1", "ｙ", "是的"})
        EXPECT_FALSE(parseImportBool(QString::fromUtf8(no))) << no;

    // The leading # and blanks go before duplicates are compared, so the second entry equals the
    // first. The empty piece and the bare # leave nothing and are dropped.
    EXPECT_EQ(parseImportTags(QStringLiteral("#日常, #日常 ,午餐,,# ")), (QStringList{"日常", "午餐"}));
    // At most eight tags are kept, in order; the ninth, "i", is dropped without an error.
    EXPECT_EQ(parseImportTags(QStringLiteral("a,b,c,d,e,f,g,h,i")),
              (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // A tag that is too long is cut to 20 characters, not discarded.
    const QString long25 = QString(25, QChar(u'标'));
    EXPECT_EQ(parseImportTags(long25), QStringList{QString(20, QChar(u'标'))});

    // Here a semicolon is part of the name, since this function splits at commas;
    // resolveImportCellImages below splits the same text into two names.
    EXPECT_EQ(parseImportImages(QStringLiteral("a.png;b.png")), QStringList{"a.png;b.png"});
    // The blank entry is skipped and takes none of the three places, so c.png is kept and d.png is
    // dropped.
    EXPECT_EQ(parseImportImages(QStringLiteral(" a.png , ,b.png,c.png,d.png")),
              (QStringList{"a.png", "b.png", "c.png"}));
}

TEST(ImportCellsTest, CellImagesArePicturesOrNamesNeverBoth)
{
    const QByteArray red("red"), blue("blue");
    // Captures the two byte arrays by reference, so they must outlive the resolver. An empty
    // optional tells the caller that the name is unknown.
    const ImportImageResolver bundle = [&](const QString& name) -> std::optional<QByteArray> {
        if (name == QLatin1String("a.png"))
            return red;
        if (name == QLatin1String("b.png"))
            return blue;
        return std::nullopt;
    };
    ImportCellImages got = resolveImportCellImages(bundle, {}, QStringLiteral("a.png;b.png"));
    EXPECT_EQ(got.images, (QList<QByteArray>{red, blue}));
    EXPECT_TRUE(got.fileNames.isEmpty());

    // A picture held in the cell wins over the cell's text: a.png is not reported as a name. The
    // empty picture is skipped, and a null resolver is allowed.
    got = resolveImportCellImages(nullptr, {blue, QByteArray()}, QStringLiteral("a.png"));
    EXPECT_EQ(got.images, QList<QByteArray>{blue});
    EXPECT_TRUE(got.fileNames.isEmpty());

    // Nothing resolves: the names, without web addresses, bad or repeated ones.
    got = resolveImportCellImages(bundle, {}, QStringLiteral("x.png;\nHTTPS://e.com/y.png;../z.png;x.png,w.jpg"));
    EXPECT_TRUE(got.images.isEmpty());
    // Semicolons and commas both separate names. The web address is recognised despite its
    // capitals and the line break before it, the name with a parent path is dropped, and the
    // second x.png is a repeat.
    EXPECT_EQ(got.fileNames, (QStringList{"x.png", "w.jpg"}));

    // Twelve equal pictures give nine: the count is capped, and pictures, unlike names, are not
    // merged when they repeat.
    QList<QByteArray> many(12, red);
    EXPECT_EQ(resolveImportCellImages(nullptr, many, QString()).images.size(), 9);
}

// The limit counts code points, not UTF-16 units. The sample has 5 code points in 7 units, so a
// limit of 2 returns three units: the letter and both halves of the emoji.
TEST(ImportCellsTest, TruncateRunesKeepsSurrogatePairsWhole)
{
    const QString emoji = QString::fromUtf16(u"a😀b😀c");
    EXPECT_EQ(truncateRunes(emoji, 2), QString::fromUtf16(u"a😀"));
    // The limit is below the string's size of 7 units, yet nothing may be cut, because all 5 code
    // points fit.
    EXPECT_EQ(truncateRunes(emoji, 5), emoji);
    EXPECT_EQ(truncateRunes(emoji, 7), emoji);
    // QString compares null and empty as equal, so this requires an empty result without saying
    // which of the two it is.
    EXPECT_EQ(truncateRunes(emoji, 0), QString());
    EXPECT_EQ(truncateRunes(QStringLiteral("abc"), 2), QStringLiteral("ab"));
}

} // namespace zm::test
