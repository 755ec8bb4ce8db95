// Start-up and links: the open rules, the channels made once per messenger,
// the reply rule of "onDeepLink", the automation methods and the
// single-instance hand-over socket; a link past the longest the application
// reads goes on cut, at a cold start and through the hand-over, so that the
// application tells it.
#include "host/hand_over.h"
#include "host/host_channels.h"
#include "host_test_support.h"

#include <QLocalSocket>
#include <QTest>

#include <sys/stat.h>

#include <thread>

namespace zm::test {
namespace {

using embedding::ChannelSide;
using embedding::EncodableValue;
using embedding::MethodChannel;
using embedding::MethodResult;

// The longest smartbill link the grammar reads: 5000 Chinese characters,
// each written as its three escaped UTF-8 bytes, within the limit.
QString longestSmartBillLink()
{
    // Nine ASCII characters stand for one Chinese one, so the text alone is 5000 * 9 = 45000
    // bytes.
    QString text;
    for (int i = 0; i < int(automation::kUrlSmartBillTextLimit); ++i)
        text += QStringLiteral("%E4%B8%AD");
    return QStringLiteral("zorvelmoor://smartbill?mode=draft&app=") + QString(100, QLatin1Char('a'))
        + QStringLiteral("&text=") + text;
}

// The first URL with the scheme decides alone: if it is refused, a later good one is not tried,
// while URLs of other schemes are skipped. An over-long link is not refused but cut just past the
// limit, so its length still shows that it was too long.
TEST(DeepLinkOpenRules, TakeTheFirstZorvelmoorLinkWithinLimits)
{
    const qsizetype limit = host::kMaxDeepLinkBytes;
    const QString atLimit = QStringLiteral("zorvelmoor://s/") + QString(limit - 15, QLatin1Char('a'));
    const QString pastLimit = atLimit + QStringLiteral("bc");
    // U+4E2D takes three bytes and the division leaves at most two unused, so one more such
    // character passes the limit.
    const QString wide = QStringLiteral("zorvelmoor://s/") + QString((limit - 15) / 3, QChar(0x4E2D));
    // Three-byte characters past the limit: cut after the first one that
    // passes it, whole.
    const QString widePast = wide + QString(10, QChar(0x6587));
    const QString longest = longestSmartBillLink();
    const struct {
        const char* what;
        QStringList urls;
        std::optional<QString> taken;
    } cases[] = {
        {"https then zorvelmoor: the second", {"https://x", "zorvelmoor://a"}, QStringLiteral("zorvelmoor://a")},
        {"two zorvelmoor links: the first", {"zorvelmoor://a", "zorvelmoor://b"}, QStringLiteral("zorvelmoor://a")},
        {"the first refused: the second is not looked at", {"zorvelmoor://a\tb", "zorvelmoor://b"}, std::nullopt},
        {"the scheme in any case, the text as written", {"ZorvelMoor://Stat"}, QStringLiteral("ZorvelMoor://Stat")},
        {"white space around is trimmed", {"  zorvelmoor://stat \n"}, QStringLiteral("zorvelmoor://stat")},
        {"the limit's UTF-8 bytes", {atLimit}, atLimit},
        {"past the limit: cut a character past it", {pastLimit}, atLimit + QLatin1Char('b')},
        {"mostly three-byte characters within the limit", {wide}, wide},
        {"three-byte characters past the limit", {widePast}, wide + QChar(0x6587)},
        {"the longest link the grammar reads", {longest}, longest},
        {"a tab inside", {"zorvelmoor://a\tb"}, std::nullopt},
        {"a zero-width space inside",
         {QStringLiteral("zorvelmoor://a") + QChar(0x200B) + QStringLiteral("b")},
         std::nullopt},
        {"no zorvelmoor link", {"https://x", "mailto:a@b.cn", "zorvelmoorx://a"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::acceptedDeepLink(c.urls), c.taken) << c.what;
    // Ties the grammar's text limit to the host's byte limit: raising the first alone could make a
    // valid link arrive cut.
    EXPECT_LE(longest.toUtf8().size(), limit);
    EXPECT_GT(longest.toUtf8().size(), 45000);
    EXPECT_EQ((wide + QChar(0x6587)).toUtf8().size(), (limit - 15) / 3 * 3 + 15 + 3);
    EXPECT_GT((wide + QChar(0x6587)).toUtf8().size(), limit);
}

// The application's end of the automation channel: answers "onDeepLink"
// with a scripted value and records the links it was sent.
class DeepLinkTest : public ::testing::Test {
public:
    // Both ends of the channels meet on this one messenger. Declared before `channels`, it is
    // destroyed after it.
    embedding::Messenger messenger;
    host::HostChannels channels{nullptr, nullptr, nullptr};
    QStringList sent;
    // The default reply is false, so a delivered link stays pending unless a test scripts another
    // answer.
    std::function<MethodResult(const QString&)> answer = [](const QString&) { return MethodResult::success(false); };
    int raised = 0;

    // Sets up the application's end; the host's end waits for attachChannelsIfNeeded, so a test
    // can open links before or after it.
    void SetUp() override
    {
        channels.setWindowRaiser([this] { ++raised; });
        MethodChannel(&messenger, embedding::automationChannelName(), ChannelSide::application)
            .setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
                if (call.method != QLatin1String("onDeepLink")) {
                    reply(MethodResult::notImplemented());
                    return;
                }
                // Recorded before the answer runs, because an answer may itself open another link
                // and `sent` has to keep the order of arrival.
                sent << call.arguments.toText();
                reply(answer(call.arguments.toText()));
            });
    }
    MethodResult automation(const char* method)
    {
        return callHost(messenger, embedding::automationChannelName(), QLatin1String(method));
    }
};

// A link opened before there is a channel raises the window at once but is held, then goes out on
// the first attach. A second attach to the same messenger adds nothing.
TEST_F(DeepLinkTest, AttachingTwiceMakesEachChannelOnceAndSendsAPendingLinkOnce)
{
    channels.openUrls({QStringLiteral("zorvelmoor://stat")});
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(sent.isEmpty()) << "no channel yet";
    channels.attachChannelsIfNeeded(&messenger);
    channels.attachChannelsIfNeeded(&messenger);
    EXPECT_EQ(channels.attachCount(), 1);
    // A fixed wait instead of waitUntil: it leaves time for an unwanted second send to show up.
    QTest::qWait(50);
    EXPECT_EQ(sent, QStringList{QStringLiteral("zorvelmoor://stat")});
    EXPECT_TRUE(messenger.hasMessageHandler(ChannelSide::host, embedding::filesChannelName()));
    EXPECT_TRUE(messenger.hasMessageHandler(ChannelSide::host, embedding::automationChannelName()));
    EXPECT_TRUE(automation("openSomething").isNotImplemented());
}

// Peeking leaves the link in place, so two peeks agree; consuming returns and clears it, after
// which both methods give null.
TEST_F(DeepLinkTest, AFalseReplyKeepsTheLinkForPeekAndConsumeOnce)
{
    channels.attachChannelsIfNeeded(&messenger);
    channels.openUrls({QStringLiteral("zorvelmoor://record/new")});
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    // `sent` fills when the call arrives, before its reply is back; the wait lets the false reply
    // reach the host.
    QTest::qWait(20);
    EXPECT_EQ(automation("peekPendingDeepLink").value(), EncodableValue("zorvelmoor://record/new"));
    EXPECT_EQ(automation("peekPendingDeepLink").value(), EncodableValue("zorvelmoor://record/new"));
    EXPECT_EQ(automation("consumePendingDeepLink").value(), EncodableValue("zorvelmoor://record/new"));
    EXPECT_TRUE(automation("consumePendingDeepLink").value().isNull());
    EXPECT_TRUE(automation("peekPendingDeepLink").value().isNull());
}

// When the true reply for a lands, b is already pending, so the host has to match the reply to its
// link; clearing blindly would lose b. The reply for b is false, which keeps it.
TEST_F(DeepLinkTest, ATrueReplyClearsOnlyTheLinkItWasFor)
{
    channels.attachChannelsIfNeeded(&messenger);
    answer = [this](const QString& link) {
        // While this link's reply travels, a newer one arrives.
        if (link == QLatin1String("zorvelmoor://a"))
            channels.openUrls({QStringLiteral("zorvelmoor://b")});
        return MethodResult::success(link == QLatin1String("zorvelmoor://a"));
    };
    channels.openUrls({QStringLiteral("zorvelmoor://a")});
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(channels.pendingDeepLink(), QStringLiteral("zorvelmoor://b"));
}

// One URL has another scheme, the other the right scheme with a control character inside. Neither
// may raise the window, be sent or be left pending.
TEST_F(DeepLinkTest, ARefusedLinkChangesNothing)
{
    channels.attachChannelsIfNeeded(&messenger);
    channels.openUrls({QStringLiteral("https://example.com")});
    channels.openUrls({QStringLiteral("zorvelmoor://a b\x01")});
    QTest::qWait(50);
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(channels.pendingDeepLink().has_value());
}

// A host listening in a private runtime directory.
class HandOverTest : public ::testing::Test {
public:
    TempDir dir;
    QString path = dir.file(QStringLiteral("handover"));
    QStringList links;
    // Declared last and so destroyed first, while the `links` its callback appends to still exist.
    host::HandOverServer server{[this](const QString& link) { links << link; }};

    // Runs the blocking client on a thread while the loop serves.
    bool handOver(const QString& link)
    {
        bool taken = false;
        bool done = false;
        std::thread client([&] {
            taken = host::handOverToRunningInstance(link, path, 2000);
            done = true;
        });
        waitUntil([&] { return done; }, 5000);
        // The thread refers to this function's locals, so it must have ended before they go;
        // destroying a joinable std::thread would also terminate the process.
        client.join();
        return taken;
    }
};

TEST_F(HandOverTest, ARunningHostTakesALinkOnAnOwnerOnlySocket)
{
    ASSERT_TRUE(server.listen(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Octal 077 covers the group and other bits: mode 0600 leaves 0, while 0660 would leave 060.
    EXPECT_EQ(info.st_mode & 077, 0u) << "group and others have no access";

    EXPECT_TRUE(handOver(QStringLiteral("zorvelmoor://stat")));
    ASSERT_TRUE(waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links.front(), QStringLiteral("zorvelmoor://stat"));

    // A second host does not listen over the first.
    host::HandOverServer second{[](const QString&) {}};
    EXPECT_FALSE(second.listen(path));
}

TEST_F(HandOverTest, ALinkPastTheLimitIsHandedOnCutAndTheLongestWhole)
{
    ASSERT_TRUE(server.listen(path));
    const QString longest = longestSmartBillLink();
    EXPECT_TRUE(handOver(longest));
    ASSERT_TRUE(waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links.back(), longest);

    const QString exact = QStringLiteral("zorvelmoor://") + QString(host::kMaxDeepLinkBytes - 13, QLatin1Char('a'));
    EXPECT_TRUE(handOver(exact + QString(100000, QLatin1Char('z'))));
    ASSERT_TRUE(waitUntil([&] { return links.size() == 2; }));
    EXPECT_EQ(links.back(), exact + QLatin1Char('z'));

    // A peer that writes more than the limit itself: read no further than
    // a character past it.
    QLocalSocket raw;
    // Writing by hand bypasses the client function, so the cut seen here is the server's own. The
    // socket stays open meanwhile: the link has to be handed on without waiting for the peer to
    // close.
    raw.connectToServer(path);
    ASSERT_TRUE(raw.waitForConnected(2000));
    raw.write((exact + QString(200000, QLatin1Char('y'))).toUtf8());
    ASSERT_TRUE(waitUntil([&] { return links.size() == 3; }));
    EXPECT_EQ(links.back(), exact + QLatin1Char('y'));
}

// The list is like a command line, and "--flag" is passed over. The link is already cut while
// pending, so the same text goes out after attaching.
TEST_F(DeepLinkTest, AColdStartLinkPastTheLimitIsSentCutForTheApplicationToRefuse)
{
    const QString exact = QStringLiteral("zorvelmoor://") + QString(host::kMaxDeepLinkBytes - 13, QLatin1Char('a'));
    channels.openUrls({QStringLiteral("--flag"), exact + QString(50000, QLatin1Char('z'))});
    ASSERT_TRUE(channels.pendingDeepLink().has_value());
    EXPECT_EQ(*channels.pendingDeepLink(), exact + QLatin1Char('z'));
    EXPECT_EQ(raised, 1);
    channels.attachChannelsIfNeeded(&messenger);
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(sent.front(), exact + QLatin1Char('z'));
}

// With nothing at the path the hand-over gives false. A leftover file with no listener behind it
// must not block listen(), unlike the live server that turns a second host away.
TEST_F(HandOverTest, AStaleSocketFileIsReplacedAndNoHostMeansNoHandOver)
{
    EXPECT_FALSE(host::handOverToRunningInstance(QStringLiteral("zorvelmoor://stat"), path, 200));
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(server.listen(path));
    // The candidate gets the same trimming and any-case scheme match as an opened link, and keeps
    // its letters as written.
    EXPECT_EQ(host::handOverCandidate({QStringLiteral("--x"), QStringLiteral(" ZORVELMOOR://a ")}),
              QStringLiteral("ZORVELMOOR://a"));
    EXPECT_FALSE(host::handOverCandidate({QStringLiteral("https://x")}).has_value());
}

} // namespace
} // namespace zm::test
