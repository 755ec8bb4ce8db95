// The speech bridge against a host stand-in on the in-process messenger: the
// outcome of every call by the host's answer, the three events, and nothing
// after dispose.
#include "data/recognition/speech_bridge.h"

#include "support/failure_expect.h"
#include "support/encodable_map.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace zm::test {
using namespace zm::recognition;
using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

// Puts both ends of the speech channel on one messenger: host plays the platform side and the
// bridge under test the application side. The messenger is declared first because both are built
// with its address and must be gone before it.
class SpeechBridgeTest : public ::testing::Test {
public:
    embedding::Messenger messenger;
    embedding::MethodChannel host{&messenger, embedding::speechChannelName(), embedding::ChannelSide::host};
    // The host's answer per method; a method without one is not implemented.
    std::map<QString, MethodResult> answers;
    // Filled in the order of the calls, also for those answered with notImplemented, so a test
    // reads the last entry.
    QList<EncodableValue> startArguments;
    std::shared_ptr<SpeechBridge> bridge = createSpeechBridge(&messenger);

    SpeechBridgeTest()
    {
        // The table is read at the time of each call, so a test can change an answer between two
        // calls. An entry stays in force until it is overwritten.
        host.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodReply reply) {
            if (call.method == QLatin1String("startListening"))
                startArguments.append(call.arguments);
            const auto it = answers.find(call.method);
            reply(it == answers.end() ? MethodResult::notImplemented() : it->second);
        });
    }
    // The host calls the application; returns its answer.
    MethodResult hostCalls(const char* method, EncodableValue arguments)
    {
        std::optional<MethodResult> answer;
        host.invokeMethod(QString::fromUtf8(method), arguments, [&](MethodResult r) { answer = std::move(r); });
        // The answer may come after invokeMethod has returned, so the helper waits for it. If none
        // comes, the NO_ANSWER error below makes the caller's check fail instead of reading an
        // empty optional.
        waitUntil([&] { return answer.has_value(); });
        return answer.value_or(MethodResult::error(QStringLiteral("NO_ANSWER")));
    }
};

} // namespace

TEST_F(SpeechBridgeTest, AnswersByTheHostsReply)
{
    // Nothing implemented: the desktop's neutral answers.
    EXPECT_TRUE(await(bridge->requestMicrophonePermission()));
    const SpeechSttCapability stt = await(bridge->getCapability());
    EXPECT_FALSE(stt.supported);
    EXPECT_EQ(stt.statusLabel, QStringLiteral("当前平台支持配置自定义语音接口"));
    EXPECT_EQ(await(bridge->getWavCaptureCapability()),
              (WavCaptureCapability{true, false, QStringLiteral("支持麦克风录音")}));
    // Starting and stopping both fail without a host implementation, each with its own text,
    // whereas the stop and cancel calls below pass quietly.
    expectFailure([&] { await(bridge->startWavRecording()); }, FailureCode::unsupportedCapability,
                  QStringLiteral("当前环境不支持麦克风录音，请改用文本输入"));
    expectFailure([&] { await(bridge->stopWavRecording()); }, FailureCode::unsupportedCapability,
                  QStringLiteral("当前环境不支持麦克风录音"));
    expectFailure([&] { await(bridge->startListening(QStringLiteral("zh-CN"))); }, FailureCode::unsupportedCapability,
                  QStringLiteral("当前平台未接入端侧语音识别，请在识别设置中配置自定义语音接口"));
    EXPECT_NO_THROW(await(bridge->stopListening()));
    EXPECT_NO_THROW(await(bridge->cancelListening()));
    EXPECT_NO_THROW(await(bridge->cancelWavRecording()));

    struct StartCase {
        MethodResult answer;
        // Without a code the row expects success, and message then holds the expected result as
        // "true" or "false".
        std::optional<FailureCode> code;
        const char* message;
    };
    // The code from the host picks the failure and its text is passed on trimmed. A blank text
    // gives way to the bridge's own, and a success without a value means that recording did not
    // start.
    const StartCase starts[] = {
        {MethodResult::error(QStringLiteral("NO_DEVICE"), QStringLiteral("未检测到麦克风输入设备，请连接麦克风后重试")),
         FailureCode::unsupportedCapability, "未检测到麦克风输入设备，请连接麦克风后重试"},
        {MethodResult::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral(" 未获得麦克风权限 ")),
         FailureCode::permissionDenied, "未获得麦克风权限"},
        {MethodResult::error(QStringLiteral("RECORD_START_FAILED"), QStringLiteral("  ")),
         FailureCode::unsupportedCapability, "无法启动麦克风录音，请检查系统录音权限或音频设备"},
        {MethodResult::success(EncodableValue(true)), std::nullopt, "true"},
        {MethodResult::success(), std::nullopt, "false"},
    };
    for (const StartCase& c : starts) {
        answers["startWavRecording"] = c.answer;
        if (c.code)
            expectFailure([&] { await(bridge->startWavRecording()); }, *c.code, QString::fromUtf8(c.message));
        else
            EXPECT_EQ(await(bridge->startWavRecording()), QByteArray(c.message) == "true");
    }

    struct StopCase {
        MethodResult answer;
        const char* message; // none: succeeds with the bytes "RI"
    };
    // Every failure to stop is a validation failure. Audio may come as a byte array or as a list
    // of numbers: 82 and 73 make "RI", but 300 does not fit a byte and spoils the whole list. The
    // text "RI" is refused although it has the same characters.
    const StopCase stops[] = {
        {MethodResult::error(QStringLiteral("NOT_RECORDING"), QStringLiteral("当前没有进行中的录音")),
         "当前没有进行中的录音"},
        {MethodResult::error(QStringLiteral("EMPTY_AUDIO")), "结束录音未完成，请重试"},
        {MethodResult::success(), "未采集到有效录音数据，请按住说话稍长一些"},
        {MethodResult::success(EncodableValue(QStringLiteral("RI"))), "未采集到有效录音数据，请按住说话稍长一些"},
        {MethodResult::success(EncodableValue(EncodableList{EncodableValue(82), EncodableValue(300)})),
         "未采集到有效录音数据，请按住说话稍长一些"},
        {MethodResult::success(EncodableValue(EncodableList{EncodableValue(82), EncodableValue(73)})), nullptr},
        {MethodResult::success(EncodableValue(QByteArray("RI"))), nullptr},
    };
    for (const StopCase& c : stops) {
        answers["stopWavRecording"] = c.answer;
        if (c.message)
            expectFailure([&] { await(bridge->stopWavRecording()); }, FailureCode::validation,
                          QString::fromUtf8(c.message));
        else
            EXPECT_EQ(await(bridge->stopWavRecording()), QByteArray("RI"));
    }

    // A success without a value reads like a call that is not implemented, but an error means that
    // no recorder is available.
    answers["getWavCaptureCapability"] = MethodResult::success();
    EXPECT_EQ(await(bridge->getWavCaptureCapability()).statusLabel, QStringLiteral("支持麦克风录音"));
    answers["getWavCaptureCapability"] = MethodResult::error(QStringLiteral("X"));
    EXPECT_EQ(await(bridge->getWavCaptureCapability()),
              (WavCaptureCapability{false, false, QStringLiteral("当前环境未检测到可用录音工具")}));
    // The permission flag missing from the map is read as false, so the label asks for the
    // permission.
    answers["getWavCaptureCapability"] = MethodResult::success(encodableMap({{"supported", true}}));
    EXPECT_EQ(await(bridge->getWavCaptureCapability()),
              (WavCaptureCapability{true, false, QStringLiteral("需要授予麦克风权限")}));
    // A value that is not a map breaks the channel's contract and throws, with no fallback to a
    // default.
    answers["getWavCaptureCapability"] = MethodResult::success(EncodableValue(3));
    EXPECT_THROW(await(bridge->getWavCaptureCapability()), SpeechChannelError);

    // The map holds a single key, so the false and the true after it are the bridge's defaults for
    // absent keys.
    answers["getCapability"] = MethodResult::success(encodableMap({{"supported", true}}));
    EXPECT_EQ(await(bridge->getCapability()),
              (SpeechSttCapability{true, false, true, QStringLiteral("需要授予麦克风与语音权限")}));
    answers["getCapability"] = MethodResult::error(QStringLiteral("X"));
    EXPECT_EQ(await(bridge->getCapability()), SpeechSttCapability::desktopDefault());

    answers["requestPermission"] = MethodResult::error(QStringLiteral("X"));
    EXPECT_FALSE(await(bridge->requestMicrophonePermission()));
    answers["requestPermission"] = MethodResult::success(EncodableValue(false));
    EXPECT_FALSE(await(bridge->requestMicrophonePermission()));

    // The host's own text reaches the user in place of the general one seen when the call is not
    // implemented.
    answers["startListening"] = MethodResult::error(
        QStringLiteral("UNSUPPORTED"), QStringLiteral("macOS 请在智能识别引擎设置中配置自定义语音接口后使用语音记账"));
    expectFailure([&] { await(bridge->startListening(QStringLiteral("zh-CN"))); }, FailureCode::unsupportedCapability,
                  QStringLiteral("macOS 请在智能识别引擎设置中配置自定义语音接口后使用语音记账"));
    // Stops the test here if no call was recorded, since last() on an empty list is not allowed.
    ASSERT_FALSE(startArguments.isEmpty());
    EXPECT_EQ(startArguments.last().value(QStringLiteral("locale")).toText(), QStringLiteral("zh-CN"));

    // Stop and cancel never fail, whatever the host answers.
    for (const char* method : {"stopListening", "cancelListening", "cancelWavRecording"})
        answers[QString::fromUtf8(method)] = MethodResult::error(QStringLiteral("BOOM"));
    EXPECT_NO_THROW(await(bridge->stopListening()));
    EXPECT_NO_THROW(await(bridge->cancelListening()));
    EXPECT_NO_THROW(await(bridge->cancelWavRecording()));
}

TEST_F(SpeechBridgeTest, EventsReachListenersDuringTheHostsCall)
{
    QStringList partials;
    QStringList finals;
    QList<SpeechErrorEvent> errors;
    // A connection to a plain lambda is direct, so the lists are filled within the emission and
    // can be compared as soon as hostCalls returns.
    QObject::connect(bridge.get(), &SpeechBridge::speechPartial, [&](const QString& t) { partials << t; });
    QObject::connect(bridge.get(), &SpeechBridge::speechFinal, [&](const QString& t) { finals << t; });
    QObject::connect(bridge.get(), &SpeechBridge::speechError, [&](const SpeechErrorEvent& e) { errors << e; });

    // A blank partial is acknowledged with true but not passed on to the listeners.
    EXPECT_EQ(hostCalls("onSpeechPartial", encodableMap({{"text", EncodableValue(QStringLiteral("   "))}})).value(),
              EncodableValue(true));
    EXPECT_TRUE(partials.isEmpty());
    hostCalls("onSpeechPartial", encodableMap({{"text", EncodableValue(QStringLiteral(" 三十 "))}}));
    EXPECT_EQ(partials, QStringList{QStringLiteral("三十")});
    // A final result without text is still passed on, as an empty string, unlike a blank partial.
    EXPECT_EQ(hostCalls("onSpeechFinal", encodableMap({})).value(), EncodableValue(true));
    EXPECT_EQ(finals, QStringList{QString()});
    // An empty code and a null message are both replaced by defaults, and in the next call a bare
    // string serves as the message.
    hostCalls("onSpeechError", encodableMap({{"code", EncodableValue(QString())}, {"message", EncodableValue()}}));
    hostCalls("onSpeechError", EncodableValue(QStringLiteral("boom")));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], (SpeechErrorEvent{QStringLiteral("SPEECH_ERROR"), QStringLiteral("语音识别未完成，请重试")}));
    EXPECT_EQ(errors[1].message, QStringLiteral("boom"));
    // An unknown method is answered with success and no value. While the bridge is alive this
    // differs from notImplemented, which is what the check after dispose relies on.
    const MethodResult other = hostCalls("somethingElse", EncodableValue());
    EXPECT_TRUE(other.isSuccess());
    EXPECT_TRUE(other.value().isNull());

    await(bridge->dispose());
    EXPECT_FALSE(messenger.hasMessageHandler(embedding::ChannelSide::application, embedding::speechChannelName()));
    // With the handler removed the host gets notImplemented, and finals keeps just the empty entry
    // from before, so the late text has reached nobody.
    EXPECT_TRUE(hostCalls("onSpeechFinal", encodableMap({{"text", EncodableValue(QStringLiteral("late"))}}))
                    .isNotImplemented());
    EXPECT_EQ(finals.size(), 1);
}

} // namespace zm::test
