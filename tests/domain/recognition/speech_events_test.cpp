/*
 * Builds host values by hand and checks how they turn into capabilities, recognised text and error
 * events. A host value is a map with separate text and flag tables, some other value with plain
 * text, or a default one with neither. The cases pin the fallbacks used when an entry is absent or
 * blank.
 */
#include "domain/recognition/speech_events.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::recognition;

namespace {

// A flag is stored twice, as a bool and as the text "true" or "false"; an entry given as text
// never reaches the flag table. Tests rely on that difference.
HostValue mapOf(std::initializer_list<std::pair<const char*, const char*>> texts,
                std::initializer_list<std::pair<const char*, bool>> flags = {})
{
    HostValue v;
    v.kind = HostValue::Kind::map;
    for (const auto& [k, t] : texts)
        v.texts.insert(QString::fromUtf8(k), QString::fromUtf8(t));
    for (const auto& [k, f] : flags) {
        v.flags.insert(QString::fromUtf8(k), f);
        v.texts.insert(QString::fromUtf8(k), f ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return v;
}

HostValue other(const char* text)
{
    HostValue v;
    v.kind = HostValue::Kind::other;
    v.text = QString::fromUtf8(text);
    return v;
}

} // namespace

TEST(SpeechEventsTest, Capabilities)
{
    // With only supported set, the third value comes out true; an explicit offlineAvailable of
    // false is kept, as checked below.
    EXPECT_EQ(SpeechSttCapability::fromMap(mapOf({}, {{"supported", true}})),
              (SpeechSttCapability{true, false, true, QStringLiteral("需要授予麦克风与语音权限")}));
    EXPECT_EQ(SpeechSttCapability::fromMap(mapOf({}, {{"supported", true}, {"permissionGranted", true}})),
              (SpeechSttCapability{true, true, true, QStringLiteral("系统语音识别就绪")}));
    EXPECT_EQ(
        SpeechSttCapability::fromMap(mapOf({}, {{"supported", true}, {"offlineAvailable", false}})).offlineAvailable,
        false);
    // The text "true" is not a flag, so supported stays false. The label is trimmed and replaces
    // the built-in one.
    EXPECT_EQ(SpeechSttCapability::fromMap(mapOf({{"supported", "true"}, {"statusLabel", " 自定义 "}})),
              (SpeechSttCapability{false, false, false, QStringLiteral("自定义")}));
    EXPECT_EQ(SpeechSttCapability::fromMap(HostValue()), SpeechSttCapability::desktopDefault());
    EXPECT_EQ(SpeechSttCapability::desktopDefault().statusLabel, QStringLiteral("当前平台支持配置自定义语音接口"));

    EXPECT_EQ(WavCaptureCapability::fromMap(mapOf({}, {{"supported", true}})),
              (WavCaptureCapability{true, false, QStringLiteral("需要授予麦克风权限")}));
    EXPECT_EQ(WavCaptureCapability::fromMap(mapOf({}, {{"supported", true}, {"permissionGranted", true}})).statusLabel,
              QStringLiteral("麦克风录音就绪"));
    // A label sent by the host wins even when recording is unsupported; an empty map gets the
    // default text.
    EXPECT_EQ(WavCaptureCapability::fromMap(mapOf({{"statusLabel", "未检测到麦克风输入设备"}}, {{"supported", false}})),
              (WavCaptureCapability{false, false, QStringLiteral("未检测到麦克风输入设备")}));
    EXPECT_EQ(WavCaptureCapability::fromMap(mapOf({})).statusLabel, QStringLiteral("当前环境未检测到可用录音工具"));
}

TEST(SpeechEventsTest, EventTextsAndErrors)
{
    // Text is trimmed from either kind of value, and absence gives an empty string, not a failure.
    EXPECT_EQ(extractSpeechText(mapOf({{"text", "  三十五  "}})), QStringLiteral("三十五"));
    EXPECT_EQ(extractSpeechText(mapOf({})), QString());
    EXPECT_EQ(extractSpeechText(HostValue()), QString());
    EXPECT_EQ(extractSpeechText(other(" 42 ")), QStringLiteral("42"));

    // An empty code counts as missing, so both code and message fall back.
    EXPECT_EQ(SpeechErrorEvent::fromPayload(mapOf({{"code", ""}})),
              (SpeechErrorEvent{QStringLiteral("SPEECH_ERROR"), QStringLiteral("语音识别未完成，请重试")}));
    EXPECT_EQ(SpeechErrorEvent::fromPayload(mapOf({{"code", " E1 "}, {"message", " m "}})),
              (SpeechErrorEvent{QStringLiteral("E1"), QStringLiteral("m")}));
    // A value that is not a map becomes the message, under the default code.
    EXPECT_EQ(SpeechErrorEvent::fromPayload(other("boom")),
              (SpeechErrorEvent{QStringLiteral("SPEECH_ERROR"), QStringLiteral("boom")}));
    EXPECT_EQ(SpeechErrorEvent::fromPayload(HostValue()).message, QStringLiteral("语音识别未完成，请重试"));
}
