/*
 * Checks that values survive encoding and decoding, and that method calls travel between the two
 * sides of a named channel. The codec tests call encodeValue and decodeValue directly, while the
 * tests that make calls create a Messenger and pair a host-side channel with an application-side
 * one of the same name. An answer comes through the event loop and never inside invokeMethod, so a
 * test has to wait for it, mostly by way of call(). Handlers write into the test's local variables
 * by reference, which is how a test sees what the other side received.
 */
#include "embedding/channels.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace zm::test {
using namespace zm::embedding;

namespace {

// The answer of one call, waited for on the event loop.
MethodResult call(const MethodChannel& channel, const QString& method, const EncodableValue& arguments = {})
{
    // Empty until the callback runs, so the same variable shows both that nothing was answered
    // inside invokeMethod and that the wait can end.
    std::optional<MethodResult> result;
    channel.invokeMethod(method, arguments, [&](MethodResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "answered inside the call";
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    // When the wait runs out, the test has already failed above; the TIMEOUT error keeps the
    // caller from reading an empty optional.
    return result.value_or(MethodResult::error(QStringLiteral("TIMEOUT")));
}

// The keys are in neither rising nor falling order, so a codec that sorted them either way would
// be noticed.
EncodableMap orderedMap()
{
    return {{EncodableValue("z"), EncodableValue(1)},
            {EncodableValue("a"), EncodableValue(2)},
            {EncodableValue("m"), EncodableValue(3)}};
}

} // namespace

TEST(MethodCodec, ValuesRoundTripWithTheirTypes)
{
    // The length must be given: the first byte is zero, and without a length the array would end
    // there and be empty.
    const QByteArray bytes("\x00\x01\xff", 3);
    const EncodableList listOfMaps{EncodableValue(EncodableMap{{EncodableValue("k"), EncodableValue("v")}}),
                                   EncodableValue(EncodableMap{{EncodableValue("n"), EncodableValue(12.5)}})};
    struct Case {
        const char* name;
        EncodableValue value;
        EncodableValue::Type type;
    };
    // Neighbouring cases differ in type and not only in value: 12 must come back as int32 and 12.0
    // as float64. 2^40 does not fit in 32 bits, and its 1 is widened first because shifting a
    // plain int by 40 is undefined. The text of 70000 characters is longer than the 65535 that a
    // 16-bit size can express.
    const Case cases[] = {
        {"null", EncodableValue(), EncodableValue::Type::null},
        {"true", EncodableValue(true), EncodableValue::Type::boolean},
        {"false", EncodableValue(false), EncodableValue::Type::boolean},
        {"small integer", EncodableValue(7), EncodableValue::Type::int32},
        {"2^40", EncodableValue(qint64(1) << 40), EncodableValue::Type::int64},
        {"int64 min", EncodableValue(std::numeric_limits<qint64>::min()), EncodableValue::Type::int64},
        {"double", EncodableValue(12.9), EncodableValue::Type::float64},
        {"integral double", EncodableValue(12.0), EncodableValue::Type::float64},
        {"integer 12", EncodableValue(12), EncodableValue::Type::int32},
        {"chinese text", EncodableValue(QStringLiteral("中文")), EncodableValue::Type::text},
        {"long text", EncodableValue(QString(70000, QLatin1Char('x'))), EncodableValue::Type::text},
        {"bytes", EncodableValue(bytes), EncodableValue::Type::bytes},
        {"list of maps", EncodableValue(listOfMaps), EncodableValue::Type::list},
        {"ordered map", EncodableValue(orderedMap()), EncodableValue::Type::map},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodableValue back = decodeValue(encodeValue(c.value));
        // The type is compared with one written out by hand, so the check does not rest on
        // equality alone.
        EXPECT_EQ(back.type(), c.type);
        EXPECT_EQ(back, c.value);
    }
    // 12 and 12.0 stay apart, and a map keeps its entry order.
    EXPECT_FALSE(decodeValue(encodeValue(EncodableValue(12))) == EncodableValue(12.0));
    const EncodableMap map = decodeValue(encodeValue(EncodableValue(orderedMap()))).toMap();
    // Stops the test here if entries were lost, since the lines below index the map directly.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].first.toText(), QStringLiteral("z"));
    EXPECT_EQ(map[1].first.toText(), QStringLiteral("a"));
    EXPECT_EQ(map[2].first.toText(), QStringLiteral("m"));
}

TEST(MethodCodec, MalformedBytesFailToDecode)
{
    // Lengths are explicit because some messages hold zero bytes. The text case is split into two
    // literals because a hex escape takes in every hex digit after it, so "ab" would otherwise
    // become part of the escape.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x03\x01", 2), // a truncated integer
        QByteArray("\x07\x05"
                   "ab",
                   4), // a text shorter than its size
        QByteArray("\x63", 1), // an unknown type
        QByteArray("\x00\x00", 2), // bytes left over
        QByteArray("\x0c\xff\xff\xff\xff\x7f", 6), // a list larger than the message
    };
    // A decoder must throw CodecError for each message rather than return a partial value. The
    // bytes are shown in hex because they are not printable.
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(decodeValue(bytes), CodecError) << bytes.toHex().constData();
}

TEST(MethodChannels, NamesFollowTheIdentifier)
{
    const QString id = QString::fromLatin1(kAppIdentifier);
    EXPECT_EQ(filesChannelName(), id + QStringLiteral("/files"));
    EXPECT_EQ(automationChannelName(), id + QStringLiteral("/automation"));
    EXPECT_EQ(remindersChannelName(), id + QStringLiteral("/reminders"));
    EXPECT_EQ(speechChannelName(), id + QStringLiteral("/speech"));
}

TEST(MethodChannels, CallsReachTheHandlerAndCarryResultsAndErrors)
{
    // Both channels share this messenger and this name; only the side tells them apart.
    Messenger messenger;
    const MethodChannel host(&messenger, automationChannelName(), ChannelSide::host);
    const MethodChannel app(&messenger, automationChannelName());
    // True only while invokeMethod is on the stack. The handler expects it to be false, which
    // proves that a call is delivered after the caller has returned.
    bool insideCaller = false;
    EncodableValue received;
    host.setMethodCallHandler([&](const MethodCall& c, MethodReply reply) {
        EXPECT_FALSE(insideCaller);
        received = c.arguments;
        if (c.method == QLatin1String("echo"))
            reply(MethodResult::success(c.arguments));
        else if (c.method == QLatin1String("fail"))
            reply(MethodResult::error(QStringLiteral("IO_ERROR"), QStringLiteral("读取失败"),
                                      EncodableValue(EncodableMap{{EncodableValue("path"), EncodableValue("/a")}})));
        else if (c.method == QLatin1String("throw"))
            throw std::runtime_error("boom");
        else
            reply(MethodResult::notImplemented());
    });

    const EncodableValue argument(EncodableMap{{EncodableValue("list"), EncodableValue(EncodableList{1, "two"})},
                                               {EncodableValue("bytes"), EncodableValue(QByteArray("xyz"))}});
    // Done by hand instead of through call(), because the flag must cover invokeMethod but be
    // lowered before the wait, during which the handler runs.
    std::optional<MethodResult> echo;
    insideCaller = true;
    app.invokeMethod(QStringLiteral("echo"), argument, [&](MethodResult r) { echo = std::move(r); });
    insideCaller = false;
    ASSERT_TRUE(waitUntil([&] { return echo.has_value(); }));
    ASSERT_TRUE(echo->isSuccess());
    EXPECT_EQ(echo->value(), argument);
    EXPECT_EQ(received, argument);

    const MethodResult error = call(app, QStringLiteral("fail"));
    ASSERT_TRUE(error.isError());
    EXPECT_EQ(error.errorCode(), QStringLiteral("IO_ERROR"));
    EXPECT_EQ(error.errorMessage(), QStringLiteral("读取失败"));
    EXPECT_EQ(error.errorDetails().value(QStringLiteral("path")).toText(), QStringLiteral("/a"));

    const MethodResult thrown = call(app, QStringLiteral("throw"));
    ASSERT_TRUE(thrown.isError());
    EXPECT_EQ(thrown.errorCode(), QStringLiteral("ERROR"));

    // Three ways to get the same answer: a handler that declines the method, a channel name
    // without a handler, and a channel without a messenger. As call() also checks, none of them
    // answers before invokeMethod returns.
    EXPECT_TRUE(call(app, QStringLiteral("unknownMethod")).isNotImplemented());
    EXPECT_TRUE(call(MethodChannel(&messenger, remindersChannelName()), QStringLiteral("echo")).isNotImplemented());
    EXPECT_TRUE(call(MethodChannel(nullptr, automationChannelName()), QStringLiteral("echo")).isNotImplemented());

    // The application's own handler does not answer the application's calls.
    MethodChannel(&messenger, automationChannelName()).setMethodCallHandler([](const MethodCall&, MethodReply reply) {
        reply(MethodResult::success(EncodableValue("app")));
    });
    // The handler was set through a temporary channel object and still answers here, so it does
    // not depend on that object's lifetime.
    EXPECT_TRUE(call(host, QStringLiteral("fromHost")).value() == EncodableValue("app"));
    // A removed handler answers not implemented again.
    host.setMethodCallHandler({});
    // The application's handler is still set under this name, so this also shows that it does not
    // step in for the missing host handler.
    EXPECT_TRUE(call(app, QStringLiteral("echo")).isNotImplemented());
}

TEST(MethodChannels, ValuesAreCopiedAcrossTheChannel)
{
    Messenger messenger;
    const MethodChannel host(&messenger, filesChannelName(), ChannelSide::host);
    EncodableValue stored;
    host.setMethodCallHandler([&](const MethodCall& c, MethodReply reply) {
        stored = c.arguments;
        reply(MethodResult::success(EncodableValue(QByteArray("answer"))));
    });
    EncodableValue sent(EncodableList{EncodableValue(QByteArray("payload"))});
    const MethodResult result = call(MethodChannel(&messenger, filesChannelName()), QStringLiteral("m"), sent);
    // Replaces the sender's value after the call; what the handler stored must still hold the
    // payload.
    sent = EncodableValue(false);
    EXPECT_EQ(stored.toList().at(0).toBytes(), QByteArray("payload"));
    EXPECT_EQ(result.value().toBytes(), QByteArray("answer"));
}

TEST(MethodChannels, AHandlerAnsweringLaterIsAnsweredOnce)
{
    Messenger messenger;
    const MethodChannel host(&messenger, speechChannelName(), ChannelSide::host);
    // Holds the reply after the handler has returned without answering. It starts empty, so its
    // truth value tells when the handler has run.
    MethodReply pending;
    host.setMethodCallHandler([&](const MethodCall&, MethodReply reply) { pending = std::move(reply); });
    int answers = 0;
    MethodChannel(&messenger, speechChannelName()).invokeMethod(QStringLiteral("m"), {}, [&](MethodResult r) {
        ++answers;
        EXPECT_EQ(r.value().toInt(), 5);
    });
    ASSERT_TRUE(waitUntil([&] { return bool(pending); }));
    // The handler has run by now, so a count of zero shows that returning from it does not answer
    // the call.
    EXPECT_EQ(answers, 0);
    pending(MethodResult::success(EncodableValue(5)));
    // Must have no effect: the first reply settled the call, and the callback accepts only the
    // value 5.
    pending(MethodResult::success(EncodableValue(6)));
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    // Gives a second answer that might still be queued the chance to arrive; without this the
    // count could be 1 merely because it was read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
}

} // namespace zm::test
