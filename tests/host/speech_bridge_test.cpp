// The speech channel: the WAV check as a table, the fixed answers, a desktop
// without a sound server, and captures from a private PulseAudio playing a
// tone (run_with_pulse.sh sets ZM_PULSE_TONE; the plain run skips those).
#include "host/speech_bridge.h"

#include "features/framework/app_lifecycle.h"
#include "host/host_channels.h"

#include "host_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace zm::test {
namespace {

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

// WAV stores its sizes least significant byte first, so the value is converted explicitly instead
// of copying the host's own byte order: 3200 becomes 80 0C 00 00 in hex.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

// The size field normally matches the payload. Passing `declared` makes the header lie while the
// bytes stay as given, which is how the table builds truncated files.
QByteArray chunk(const char* id, const QByteArray& data, std::optional<quint32> declared = std::nullopt)
{
    QByteArray c = QByteArray(id) + le32(declared.value_or(quint32(data.size()))) + data;
    // RIFF chunks start on even offsets, so an odd payload gets a padding byte that its size does
    // not count: 7 bytes of LIST take 8 + 7 + 1 = 16 in the file. A lying chunk gets no padding,
    // which would add to the bytes present.
    if (data.size() % 2 && !declared)
        c.append('\0');
    return c;
}

// The RIFF size leaves out its own 8-byte header but counts the four letters of "WAVE", hence the
// 4.
QByteArray wav(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

// The 16 bytes are filler, not a real sample format, so a check that began validating format
// fields would turn the true rows of the table false. With this chunk in front, samples start at
// byte 12 + 24 + 8 = 44.
const QByteArray kFmt = chunk("fmt ", QByteArray(16, '\1'));

TEST(MeaningfulWav, NeedsATenthOfASecondOfSamples)
{
    // 3200 bytes are a tenth of a second at 16000 samples of 2 bytes. The 43-byte row is one short
    // of a 44-byte header. The last two rows swap one four-letter tag for another of equal length,
    // so the tag alone decides them.
    const struct {
        const char* what;
        QByteArray bytes;
        bool meaningful;
    } cases[] = {
        {"43 bytes", QByteArray(43, 'R'), false},
        {"data of 3199 bytes", wav(kFmt + chunk("data", QByteArray(3199, 's'))), false},
        {"data of 3200 bytes", wav(kFmt + chunk("data", QByteArray(3200, 's'))), true},
        {"an odd-sized LIST chunk before data is walked",
         wav(kFmt + chunk("LIST", QByteArray(7, 'l')) + chunk("data", QByteArray(3200, 's'))), true},
        {"a declared size past the end counts the bytes present",
         wav(kFmt + chunk("data", QByteArray(3199, 's'), 1000000)), false},
        {"a declared size past the end with enough bytes present",
         wav(kFmt + chunk("data", QByteArray(3300, 's'), 1000000)), true},
        {"no data chunk", wav(kFmt + chunk("LIST", QByteArray(4000, 'l'))), false},
        {"a chunk whose size runs past the end", wav(chunk("LIST", QByteArray(10, 'l'), 900000) + QByteArray(40, 'x')),
         false},
        {"not RIFF", "RIFX" + wav(kFmt + chunk("data", QByteArray(3200, 's'))).mid(4), false},
        {"not WAVE", wav(kFmt + chunk("data", QByteArray(3200, 's'))).replace(8, 4, "AVI "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::hasMeaningfulWavPcmData(c.bytes), c.meaningful) << c.what;
}

class SpeechBridgeTest : public ::testing::Test {
public:
    // Declared before the bridge, so it is destroyed after it and the bridge never outlives the
    // messenger it was attached to.
    embedding::Messenger messenger;
    host::SpeechBridge bridge;
    void SetUp() override { bridge.attach(&messenger); }
    // Goes through the messenger by channel name, so it depends on the attach in SetUp and also
    // covers the bridge's registration there.
    MethodResult call(const char* method)
    {
        return callHost(messenger, embedding::speechChannelName(), QLatin1String(method));
    }
};

TEST_F(SpeechBridgeTest, RecognitionIsUnsupportedAndNoSoundServerMeansNoDevice)
{
    EXPECT_EQ(call("getCapability").value(),
              EncodableValue(EncodableMap{{"supported", false},
                                          {"permissionGranted", false},
                                          {"offlineAvailable", false},
                                          {"statusLabel", "当前平台支持配置自定义语音接口"}}));
    EXPECT_EQ(call("startListening").errorCode(), QStringLiteral("UNSUPPORTED"));
    EXPECT_TRUE(call("stopListening").value().isNull());
    EXPECT_TRUE(call("cancelListening").value().isNull());
    EXPECT_TRUE(call("transcribe").isNotImplemented());
    // With a sound server the capability answer is the opposite one, which the capture tests below
    // check.
    if (qEnvironmentVariableIsSet("ZM_PULSE_TONE"))
        return;
    // The plain run has no sound server (PULSE_SERVER names nothing).
    EXPECT_EQ(call("getWavCaptureCapability").value(),
              EncodableValue(EncodableMap{
                  {"supported", false}, {"permissionGranted", false}, {"statusLabel", "未检测到麦克风输入设备"}}));
    EXPECT_EQ(
        errorOf(call("startWavRecording")),
        std::make_pair(QStringLiteral("NO_DEVICE"), QStringLiteral("未检测到麦克风输入设备，请连接麦克风后重试")));
    EXPECT_EQ(errorOf(call("stopWavRecording")),
              std::make_pair(QStringLiteral("NOT_RECORDING"), QStringLiteral("当前没有进行中的录音")));
    // Cancelling with nothing recording succeeds with null, whereas stopping in the same state is
    // an error.
    EXPECT_TRUE(call("cancelWavRecording").value().isNull());
}

// Captures from the private PulseAudio's tone.
class SpeechCaptureTest : public SpeechBridgeTest {
public:
    void SetUp() override
    {
        // The skip returns from SetUp before the bridge is attached, and GoogleTest then leaves
        // out the test body too.
        if (!qEnvironmentVariableIsSet("ZM_PULSE_TONE"))
            GTEST_SKIP() << "needs the private PulseAudio of run_with_pulse.sh";
        SpeechBridgeTest::SetUp();
    }
    // Direct calls, answered in call order (a start on a later turn).
    QList<MethodResult> answers;
    // Calls the bridge without the messenger and does not wait, so a test can queue several calls
    // before the event loop turns. Answers are appended as they arrive: a stop or cancel that
    // follows a waiting start lands at index 0, the start at index 1.
    void direct(const char* method)
    {
        bridge.handleMethodCall({QLatin1String(method), {}}, [this](const MethodResult& r) { answers << r; });
    }
    // Looks through the whole temporary directory, so the counts below hold when no other capture
    // has left a file there.
    static QStringList capturesOnDisk()
    {
        return QDir::temp().entryList({QStringLiteral("zorvelmoor_macos_speech_*.wav")}, QDir::Files);
    }
};

TEST_F(SpeechCaptureTest, ASecondOfToneIsASixteenKilohertzMonoWavFileOwnedByTheUser)
{
    EXPECT_EQ(call("getWavCaptureCapability").value(),
              EncodableValue(
                  EncodableMap{{"supported", true}, {"permissionGranted", true}, {"statusLabel", "麦克风录音就绪"}}));
    ASSERT_EQ(call("startWavRecording").value(), EncodableValue(true));
    // The path has to be taken while recording, since the file is checked on disk now and expected
    // to be gone after the stop.
    const std::optional<QString> path = bridge.currentWavPath();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(QFileInfo(*path).fileName().contains(
        QRegularExpression(QStringLiteral("^zorvelmoor_macos_speech_[0-9A-F-]{36}\\.wav$"))));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &info), 0);
    // Read and write for the owner and nothing for group or others, checked while the recording is
    // still on disk.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QTest::qWait(1000);
    const MethodResult stopped = call("stopWavRecording");
    ASSERT_TRUE(stopped.isSuccess()) << qPrintable(stopped.errorMessage());
    EXPECT_FALSE(QFile::exists(*path)) << "gone after stop";

    TempDir dir;
    QFile out(dir.file(QStringLiteral("c.wav")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The recording comes back as bytes in the answer, so they are written out again for Python's
    // `wave` module, a reader independent of the bridge. Closing flushes them before Python opens
    // the file.
    out.write(stopped.value().toBytes());
    out.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, wave\nw = wave.open(sys.argv[1])\n"
                                 "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes() * 2)"),
                  out.fileName()});
    ASSERT_TRUE(python.waitForFinished(10000));
    const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
    // If Python fails its output is empty and splits into a single field, so this stops the test
    // before `fields[3]` is read.
    ASSERT_EQ(fields.size(), 4) << python.readAllStandardError().constData();
    EXPECT_EQ(fields.mid(0, 3), (QStringList{"1", "2", "16000"}));
    // A full second is 32000 bytes. The bound of 28000, or 0.875 s, leaves room for the source to
    // start delivering.
    EXPECT_GE(fields[3].trimmed().toInt(), 28000);

    EXPECT_EQ(errorOf(call("stopWavRecording")),
              std::make_pair(QStringLiteral("NOT_RECORDING"), QStringLiteral("当前没有进行中的录音")));
}

TEST_F(SpeechCaptureTest, OnlyTheLatestStartCapturesAndAStopOrCancelEndsAWaitingStart)
{
    // Two starts in one turn: false, then true.
    direct("startWavRecording");
    direct("startWavRecording");
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].value(), EncodableValue(false));
    EXPECT_EQ(answers[1].value(), EncodableValue(true));
    EXPECT_EQ(capturesOnDisk().size(), 1);
    direct("cancelWavRecording");
    // No event loop runs between the cancel and this check, so the file must be deleted within the
    // call itself.
    EXPECT_TRUE(capturesOnDisk().isEmpty()) << "cancel deletes the file";

    // A cancel while a start waits: the start answers false, nothing records.
    answers.clear();
    direct("startWavRecording");
    direct("cancelWavRecording");
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].value(), EncodableValue(false));
    EXPECT_FALSE(bridge.isCapturing());

    // A stop while a start waits: "NOT_RECORDING", and the start answers
    // false instead of leaving the microphone on.
    answers.clear();
    direct("startWavRecording");
    direct("stopWavRecording");
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].errorCode(), QStringLiteral("NOT_RECORDING"));
    EXPECT_EQ(answers[1].value(), EncodableValue(false));
    // Gives a start that was wrongly left pending time to open the microphone before the checks.
    QTest::qWait(100);
    EXPECT_FALSE(bridge.isCapturing());
    EXPECT_TRUE(capturesOnDisk().isEmpty());
}

TEST_F(SpeechCaptureTest, TooLittleAudioIsEmptyAndTheCapEndsTheCapture)
{
    // Fewer than 3200 bytes of samples (a press under 0.1 s): held to 3198
    // by the cap, whatever the source has buffered.
    bridge.setMaxAudioBytes(3198);
    // 3198 bytes are 1599 samples, one short of the 3200-byte minimum. The 300 ms wait is long
    // enough for about 9600 bytes, so the cap, not the timing, decides the outcome.
    ASSERT_EQ(call("startWavRecording").value(), EncodableValue(true));
    const QString path = bridge.currentWavPath().value_or(QString());
    QTest::qWait(300);
    EXPECT_EQ(errorOf(call("stopWavRecording")),
              std::make_pair(QStringLiteral("EMPTY_AUDIO"), QStringLiteral("未采集到有效语音，请按住说话稍长一些")));
    EXPECT_FALSE(QFile::exists(path)) << "deleted";

    // A cap of 0.25 s: after a second the capture holds exactly that.
    bridge.setMaxAudioBytes(host::SpeechBridge::kBytesPerSecond / 4);
    ASSERT_EQ(call("startWavRecording").value(), EncodableValue(true));
    QTest::qWait(1000);
    // Reaching the cap ends the collecting of samples but not the capture, which still waits for a
    // stop to hand over its audio.
    EXPECT_TRUE(bridge.isCapturing()) << "still the capture in progress";
    const MethodResult capped = call("stopWavRecording");
    ASSERT_TRUE(capped.isSuccess()) << qPrintable(capped.errorMessage());
    // A quarter of 32000 is 8000 bytes of samples, so the answer is 8044 bytes with the 44-byte
    // header.
    EXPECT_EQ(capped.value().toBytes().size(), 44 + host::SpeechBridge::kBytesPerSecond / 4);
}

// The host quitting while a capture runs, by the lifecycle's exit after
// Ctrl+Q or a closed window, and by SIGTERM: once the loop returns the
// capture has ended and its file is gone.
TEST_F(SpeechCaptureTest, AQuitOrSigtermWhileRecordingCancelsTheCaptureAndDeletesItsFile)
{
    host::HostChannels channels(nullptr, nullptr, &bridge);
    channels.terminateWhenQuitting(QCoreApplication::instance());
    fw::AppLifecycle closing(nullptr);
    fw::AppLifecycle signalled(nullptr);
    // Without installed handlers the default action of SIGTERM would kill the test process instead
    // of ending its event loop.
    signalled.installSignalHandlers();
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"the lifecycle's exit", [&closing] { closing.requestExit(); }},
        {"SIGTERM", [] { ::kill(::getpid(), SIGTERM); }},
    };
    // Both cases share one bridge and one application, so the second also shows that a capture can
    // start again after an earlier quit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bridge.attach(&messenger);
        ASSERT_EQ(call("startWavRecording").value(), EncodableValue(true));
        const std::optional<QString> path = bridge.currentWavPath();
        ASSERT_TRUE(path && QFile::exists(*path));
        // The delay lets the end arrive inside the `exec()` below, as an exit requested before the
        // loop runs has no effect on it.
        QTimer::singleShot(200, c.end);
        // Without the exit the loop ends after 20 s with status 1.
        QTimer stuck;
        stuck.setSingleShot(true);
        stuck.callOnTimeout([] { QCoreApplication::exit(1); });
        stuck.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        stuck.stop();
        // Nothing processes events after `exec()` returns, so cleanup that was merely queued for a
        // later turn would fail these checks.
        EXPECT_FALSE(bridge.isCapturing());
        EXPECT_FALSE(QFile::exists(*path));
        EXPECT_TRUE(capturesOnDisk().isEmpty());
    }
}

} // namespace
} // namespace zm::test
