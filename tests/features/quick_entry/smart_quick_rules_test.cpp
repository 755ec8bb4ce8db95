// The smart quick entry's input rules: the clipboard flag and the AI gate as
// tables, the image engines' labels, candidate lists of several images and
// of the AI reader, the shared files that are read (regular files only,
// within the size limit), the candidate card's currency against the
// booking's rule, and the list kept or trimmed after a batch booking.
#include "features/quick_entry/smart_quick_rules.h"

#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zm::test {
using namespace zm::quick_entry;
using recognition::OcrBillCandidate;

namespace {

// Decodes UTF-8 literals, so the tables below can hold plain const char* and still compare with
// QString results in Chinese.
QString sq(const char* text) { return QString::fromUtf8(text); }

// Amounts are minor units, so 2550 is 25.50. Remark and title get the same text, and every field
// not set here, such as currency and account, keeps the struct's default; the currency table
// relies on that for its rows that name none.
OcrBillCandidate candidate(int index, qint64 units, const char* remark, bool selected = true)
{
    OcrBillCandidate c;
    c.index = index;
    c.money = Money::minor(units);
    c.remark = sq(remark);
    c.title = sq(remark);
    c.selected = selected;
    return c;
}

} // namespace

TEST(SmartQuickRules, ClipboardFlagTable)
{
    // Case and surrounding spaces do not matter, so " YES " counts as true. Anything else, "2"
    // included, is false, and so is an absent query.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {sq("1"), true},   {sq(" YES "), true}, {sq("True"), true},    {sq("2"), false},
        {sq("no"), false}, {sq(""), false},     {std::nullopt, false},
    };
    // The failing query is printed as the row's name; an absent one has nothing to dereference and
    // prints as "none".
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(smartQuickClipboardFlag(query), expected) << (query ? query->toStdString() : "none");
}

TEST(SmartQuickRules, ImageEngineLabels)
{
    EXPECT_EQ(imageEngineLabels(sq("ai_vision")).source, sq("AI 识图"));
    EXPECT_EQ(imageEngineLabels(sq("configurable_http")).verb, sq("接口识别"));
    EXPECT_EQ(imageEngineLabels(sq("configurable_http")).source, sq("HTTP 识图"));
    EXPECT_EQ(imageEngineLabels(sq("native_offline")).source, sq("离线识图"));
    // A null engine id falls back to the offline wording, so the labels are not left blank.
    EXPECT_EQ(imageEngineLabels(QString()).verb, sq("离线识别"));
}

TEST(SmartQuickRules, CandidatesOfSeveralImagesAndOfTheAiReader)
{
    // Both images number their own candidate 0 and the middle image found nothing. Joining
    // renumbers across the images in order, so the indices become 0 and 1 and the empty image
    // leaves no gap.
    const QList<OcrBillCandidate> joined =
        joinImageCandidates({{candidate(0, 2550, "午饭")}, {}, {candidate(0, 800000, "工资")}});
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(joined[0].index, 0);
    EXPECT_EQ(joined[1].index, 1);
    EXPECT_EQ(joined[1].money.units(), 800000);

    SmartQuickDraft lunch;
    lunch.amount = Money::minor(3500);
    lunch.ruleKeyword = sq("午饭");
    lunch.categoryId = 10;
    // The other two drafts are copies of the lunch, so they differ from it just in the fields set
    // below.
    SmartQuickDraft pay = lunch;
    pay.type = 1;
    // Without a keyword the candidate has no text of its own to show, which is why its title is
    // expected to be the reader's label.
    pay.ruleKeyword.clear();
    SmartQuickDraft move = lunch;
    move.type = 2;
    move.toAssetId = 7;
    move.assetId = 3;
    move.explicitCurrency = sq("USD");
    const QList<OcrBillCandidate> ai = candidatesOfAiDrafts({lunch, pay, move});
    ASSERT_EQ(ai.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ai[i].index, i);
        EXPECT_TRUE(ai[i].selected);
    }
    EXPECT_EQ(ai[1].type, 1);
    EXPECT_EQ(ai[1].title, sq("AI 识账"));
    EXPECT_EQ(ai[2].type, 0); // the transfer as an expense, its receiving account dropped
    EXPECT_EQ(ai[2].assetId, 3);
    EXPECT_EQ(ai[2].currency, sq("USD"));

    // The title carries spaces that the remark lacks, so the two calls below can tell a trimmed
    // keyword from an untouched one.
    OcrBillCandidate one = candidate(4, 1200, "咖啡");
    one.title = sq("  咖啡 ");
    one.discount = Money::zero();
    // With true the keyword comes out without the title's spaces; with false, as in the last
    // check, the same title is passed on with them.
    const SmartQuickDraft d = draftOfCandidate(one, sq("HTTP 识图"), true);
    EXPECT_EQ(d.ruleKeyword, sq("咖啡"));
    EXPECT_EQ(d.engineLabel, sq("HTTP 识图"));
    EXPECT_FALSE(d.toAssetId);
    EXPECT_EQ(draftOfCandidate(one, kSmartQuickBillTextLabel, false).ruleKeyword, sq("  咖啡 "));
}

TEST(SmartQuickRules, OnlyRegularSharedFilesWithinTheLimitAreRead)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("bill.png"));
    {
        // The inner block destroys the QFile, which flushes and closes it before anything reads
        // the path.
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n");
    }
    const QString link = dir.file(QStringLiteral("link-to-bill"));
    // A link is judged by its target: this one leads to a regular file, so it must read like the
    // file itself.
    ASSERT_EQ(::symlink(QFile::encodeName(png).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = dir.file(QStringLiteral("pipe"));
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // reader that did not look at the file type first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.file(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString empty = dir.file(QStringLiteral("empty.png"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString large = dir.file(QStringLiteral("large.png"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(40LL * 1024 * 1024)); // sparse: nothing is written
    }

    const auto read = readSharedImageFile(png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileName, sq("bill.png"));
    EXPECT_EQ(read->bytes.size(), 8);
    const auto viaLink = readSharedImageFile(link);
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->bytes, read->bytes);

    // Each of these answers no value instead of a failure: an endless device, a pipe, a directory,
    // an empty file, a path that does not exist and a null path.
    for (const QString& never :
         {QStringLiteral("/dev/zero"), fifo, folder, empty, dir.file(QStringLiteral("gone")), QString()})
        EXPECT_FALSE(readSharedImageFile(never)) << never.toStdString();
    // Too large is the one refusal here that throws, and its message is the constant compared
    // below, so the caller has something to show.
    const Failure f = failureOf([&] { (void)readSharedImageFile(large); });
    EXPECT_EQ(f.code(), FailureCode::validation);
    EXPECT_EQ(f.message(), kSmartQuickImageTooLarge);
}

TEST(SmartQuickRules, TheCardShowsTheCurrencyTheBookingTakes)
{
    // The second account stores its code in lower case; HKD is expected below, so the lookup has
    // to normalise it.
    const QList<CandidateAccount> accounts{{1, sq("微信"), sq("CNY")}, {2, sq("港币卡"), sq("hkd")}};
    struct Case {
        const char* what;
        std::optional<const char*> currency;
        const char* remark;
        std::optional<qint64> asset;
        std::optional<qint64> batchDefault;
        const char* code;
        const char* symbol;
    };
    // The rows walk down the precedence: the candidate's own code, one named in the remark, its
    // account's, the batch default's, then CNY. In the first row "usd" wins although account 2
    // holds HKD. In the last, a code without a known symbol is shown as the code and a space.
    const Case cases[] = {
        {"its own", "usd", "午餐", 2, std::nullopt, "USD", "$"},
        {"the remark names one", std::nullopt, "美元午餐", 1, std::nullopt, "USD", "$"},
        {"its account's", std::nullopt, "午餐", 2, std::nullopt, "HKD", "HK$"},
        {"the batch default's", std::nullopt, "午餐", std::nullopt, 2, "HKD", "HK$"},
        {"an unlisted account counts as none", std::nullopt, "午餐", 9, std::nullopt, "CNY", "¥"},
        {"a code outside the table", "XYZ", "午餐", 1, std::nullopt, "XYZ", "XYZ "},
    };
    for (const Case& c : cases) {
        OcrBillCandidate cand = candidate(0, 1200, c.remark);
        // Rows without a code leave the candidate's field at its default, so the lower steps of
        // the precedence are reached.
        if (c.currency)
            cand.currency = sq(*c.currency);
        cand.assetId = c.asset;
        const QString code = candidateDisplayCurrency(cand, accounts, c.batchDefault);
        EXPECT_EQ(code, sq(c.code)) << c.what;
        // The symbol is taken from the resolved code, not from the expected one, so a wrong code
        // fails both checks.
        EXPECT_EQ(candidateCurrencySymbol(code), sq(c.symbol)) << c.what;
    }
}

TEST(SmartQuickRules, ABookingTrimsOnlyTheListItSubmitted)
{
    SmartCandidateList list;
    // Of the two candidates just the first is ticked, which gives the 1 in the button text and the
    // 1 / 2 in the header.
    list.replace({candidate(0, 100, "a"), candidate(1, 200, "b", false)});
    EXPECT_EQ(list.tickedCount(), 1);
    EXPECT_EQ(batchButtonText(false, list.tickedCount()), sq("批量入账 (1)"));
    EXPECT_EQ(batchButtonText(true, 1), sq("入账中…"));
    EXPECT_EQ(batchHeaderText(1, 2), sq("多笔账单核对（已选 1 / 2 笔）"));

    // An edit updates in place: the booking still owns the list.
    quint64 submitted = list.generation;
    // A copy of the items as they were submitted. The edit that follows changes the list but not
    // this copy, just as a running booking would see it.
    QList<OcrBillCandidate> sent = list.items;
    OcrBillCandidate edited = list.items[1];
    edited.remark = sq("b2");
    list.update(1, edited);
    // The update kept the generation, so the list still counts as the submitted one and the booked
    // "a" is removed. The answer is false because a candidate remains and the input must stay.
    EXPECT_FALSE(removeBookedCandidates(list, submitted, sent));
    ASSERT_EQ(list.items.size(), 1);
    EXPECT_EQ(list.items[0].remark, sq("b2")); // unticked, kept

    // All ticked and booked: the list is empty, the input goes.
    list.replace({candidate(0, 100, "a")});
    EXPECT_TRUE(removeBookedCandidates(list, list.generation, list.items));
    EXPECT_TRUE(list.items.isEmpty());

    // A parse replaced the list meanwhile: its candidates, all ticked, stay.
    list.replace({candidate(0, 100, "a"), candidate(1, 200, "b")});
    submitted = list.generation;
    sent = list.items;
    // Replacing gives the list a new generation. The new items reuse the indices 0 and 1, so
    // matching by index alone would delete candidates that were never booked.
    list.replace({candidate(0, 900, "new"), candidate(1, 800, "new2")});
    EXPECT_FALSE(removeBookedCandidates(list, submitted, sent));
    EXPECT_EQ(list.items.size(), 2);
    EXPECT_EQ(list.items[0].money.units(), 900);
}

} // namespace zm::test
