/*
 * Records microphone audio into a temporary WAV file and answers the calls of the speech channel.
 * handleMethodCall passes the recording calls to the start, stop and cancel methods. A start
 * builds a WavFileSink and an audio source, whose stream then feeds the sink through readyRead. A
 * stop drains that stream, lets the sink write its final header, checks the bytes with
 * hasMeaningfulWavPcmData and replies with them or with an error. The session generation ties a
 * waiting start to the calls that follow it, and m_source and m_sink are set and taken together.
 */
#include "host/speech_bridge.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

namespace zm::host {

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodReply;
using embedding::MethodResult;

namespace {

constexpr qsizetype kWavHeaderBytes = 44;
constexpr qint64 kMeaningfulBytes = 3200;
const QString kNoDeviceLabel = QStringLiteral("未检测到麦克风输入设备");

// Does no range check: the caller makes sure that four bytes exist from `at` on.
quint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

// The 44-byte header of a PCM WAV file holding `dataBytes` of audio.
QByteArray wavHeader(quint32 dataBytes)
{
    QByteArray h(kWavHeaderBytes, '\0');
    auto put32 = [&h](qsizetype at, quint32 v) {
        qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(h.data() + at));
    };
    auto put16 = [&h](qsizetype at, quint16 v) {
        qToLittleEndian<quint16>(v, reinterpret_cast<uchar*>(h.data() + at));
    };
    h.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file, so 44 - 8 = 36 header bytes count
    // along with the audio: 3200 bytes of audio give 3236 here, in a file of 3244 bytes.
    put32(4, 36 + dataBytes);
    h.replace(8, 4, "WAVE");
    h.replace(12, 4, "fmt ");
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 1); // mono
    put32(24, SpeechBridge::kSampleRate);
    put32(28, SpeechBridge::kBytesPerSecond);
    put16(32, 2); // block align
    put16(34, 16); // bits per sample
    h.replace(36, 4, "data");
    put32(40, dataBytes);
    return h;
}

MethodResult speechError(const char* code, const QString& message)
{
    return MethodResult::error(QLatin1String(code), message);
}

} // namespace

// Walks the chunks from byte 12, just past "WAVE". The first "data" chunk decides the answer; the
// overall size at byte 4 is not consulted.
bool hasMeaningfulWavPcmData(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    if (size < kWavHeaderBytes)
        return false;
    if (!bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    qsizetype offset = 12;
    // A chunk's id and size take 8 bytes; requiring them here keeps readLe32 inside the buffer.
    while (offset + 8 <= size) {
        const QByteArray id = bytes.mid(offset, 4);
        const quint32 chunkSize = readLe32(bytes, offset + 4);
        const qsizetype dataStart = offset + 8;
        if (id == "data") {
            // The declared size may exceed what follows it: with 5000 declared and 3000 present,
            // 3000 counts and the answer is false.
            const qint64 usable = std::min<qint64>(chunkSize, size - dataStart);
            return usable >= kMeaningfulBytes;
        }
        // A chunk at offset 36 with 27 bytes of content has its data at 44 and the next chunk at
        // 44 + 27 + 1 = 72. The sum is 64-bit because a declared size can come close to 4 GiB.
        const qint64 next = qint64(dataStart) + chunkSize + (chunkSize % 2);
        if (next > size || size - next < 8)
            return false;
        offset = qsizetype(next);
    }
    return false;
}

// The file a capture writes: the header first (its sizes set when the
// capture is finished), then the samples, no more than the cap.
class WavFileSink : public QObject {
public:
    WavFileSink(QString path, qint64 maxAudioBytes) : m_path(std::move(path)), m_maxAudioBytes(maxAudioBytes) {}
    ~WavFileSink() override { removeFile(); }

    // Creates the file exclusively, readable and writable by its owner only.
    bool create()
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_file.setFileName(m_path);
            return false;
        }
        // AutoCloseHandle gives the descriptor to m_file, which closes it from then on; when this
        // open fails, the descriptor is still ours to close.
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        // Set once the file is ours, so that removeFile never deletes a file that already stood at
        // this path.
        m_created = true;
        // The header with size 0 holds the first 44 bytes free, so samples can be appended before
        // their total is known.
        return m_file.write(wavHeader(0)) == kWavHeaderBytes;
    }

    // Sets the header's sizes and closes the file; the bytes of the file.
    std::optional<QByteArray> finish()
    {
        if (!m_file.isOpen())
            return std::nullopt;
        // The header has a fixed length, so writing it again at 0 replaces the placeholder and
        // leaves the samples behind it untouched.
        m_file.seek(0);
        m_file.write(wavHeader(quint32(m_audioBytes)));
        m_file.close();
        // m_file was opened for writing only; the bytes are read back through a second handle
        // after the close has flushed them.
        QFile in(m_path);
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        return in.readAll();
    }

    // May be called repeatedly: the destructor calls it again after stop and cancel, and then
    // finds nothing left to do.
    void removeFile()
    {
        if (m_file.isOpen())
            m_file.close();
        if (m_created)
            QFile::remove(m_path);
        m_created = false;
    }

    const QString& path() const { return m_path; }
    bool isFull() const { return m_audioBytes >= m_maxAudioBytes; }
    // The source's samples while the capture runs.
    QString errorString() const { return m_file.errorString(); }
    void setSamples(QIODevice* samples) { m_samples = samples; }
    QIODevice* samples() const { return m_samples; }
    // Called (on a later turn) when the cap is reached.
    std::function<void()> onFull;

    // Appends samples up to the cap (whole samples only).
    void append(const QByteArray& samples)
    {
        const qint64 room = std::max<qint64>(m_maxAudioBytes - m_audioBytes, 0);
        // With 1000 bytes of room, a block of 3200 is cut to 1000. Clearing the lowest bit drops
        // half a sample, so 1001 would also give 1000.
        const qint64 taken = std::min<qint64>(samples.size(), room) & ~qint64(1);
        // The count ends up in the header, so a block is added to it only when it was written
        // whole.
        if (taken > 0 && m_file.write(samples.constData(), taken) == taken)
            m_audioBytes += taken;
        if (isFull() && onFull)
            QTimer::singleShot(0, this, [this] {
                if (onFull)
                    onFull();
            });
    }

private:
    QString m_path;
    QFile m_file;
    // The stream comes from the audio source, not from the sink; the QPointer reads as null once
    // the stream is destroyed.
    QPointer<QIODevice> m_samples;
    qint64 m_maxAudioBytes;
    qint64 m_audioBytes = 0;
    bool m_created = false;
};

// Without a provider the system's default input is looked up anew at each call, so a microphone
// plugged in later is found.
SpeechBridge::SpeechBridge(DeviceProvider device, QObject* parent)
    : QObject(parent),
      m_device(device ? std::move(device) : DeviceProvider([] { return QMediaDevices::defaultAudioInput(); }))
{}

// Defined here because the header only forward-declares QAudioSource and WavFileSink, and deleting
// them through unique_ptr needs the complete types.
SpeechBridge::~SpeechBridge()
{
    detach();
    cancelWavRecording(true);
}

void SpeechBridge::attach(embedding::Messenger* messenger)
{
    if (m_channel && m_channel->messenger() != messenger)
        m_channel->setMethodCallHandler({});
    MethodChannel channel(messenger, embedding::speechChannelName(), embedding::ChannelSide::host);
    // The handler can outlive the bridge; the QPointer makes a late call do nothing instead of
    // reaching a destroyed object.
    QPointer<SpeechBridge> self(this);
    channel.setMethodCallHandler([self](const MethodCall& call, MethodReply reply) {
        if (self)
            self->handleMethodCall(call, reply);
    });
    m_channel = channel;
}

void SpeechBridge::detach()
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
    m_channel.reset();
}

std::optional<QString> SpeechBridge::currentWavPath() const
{
    // The sink marks a capture in progress, so one that ended by itself at the cap still has its
    // path here.
    return m_sink ? std::optional<QString>(m_sink->path()) : std::nullopt;
}

void SpeechBridge::handleMethodCall(const MethodCall& call, const MethodReply& reply)
{
    const QString& method = call.method;
    if (method == QLatin1String("getCapability")) {
        reply(MethodResult::success(EncodableMap{{"supported", false},
                                                 {"permissionGranted", false},
                                                 {"offlineAvailable", false},
                                                 {"statusLabel", "当前平台支持配置自定义语音接口"}}));
    } else if (method == QLatin1String("startListening")) {
        reply(
            speechError("UNSUPPORTED", QStringLiteral("macOS 请在智能识别引擎设置中配置自定义语音接口后使用语音记账")));
    } else if (method == QLatin1String("stopListening") || method == QLatin1String("cancelListening")) {
        // No recogniser was started, so there is nothing to end, and the application's clean-up
        // calls simply succeed.
        reply(MethodResult::success());
    } else if (method == QLatin1String("getWavCaptureCapability")) {
        const bool present = !m_device().isNull();
        reply(MethodResult::success(
            EncodableMap{{"supported", present},
                         {"permissionGranted", present},
                         {"statusLabel", present ? QStringLiteral("麦克风录音就绪") : kNoDeviceLabel}}));
    } else if (method == QLatin1String("startWavRecording")) {
        startWavRecording(reply);
    } else if (method == QLatin1String("stopWavRecording")) {
        stopWavRecording(reply);
    } else if (method == QLatin1String("cancelWavRecording")) {
        cancelWavRecording(true);
        reply(MethodResult::success());
    } else {
        reply(MethodResult::notImplemented());
    }
}

void SpeechBridge::startWavRecording(MethodReply reply)
{
    const QAudioDevice device = m_device();
    // Returns before a new generation is taken, so a start without a device leaves a running
    // capture and an earlier waiting start alone.
    if (device.isNull()) {
        reply(speechError("NO_DEVICE", QStringLiteral("未检测到麦克风输入设备，请连接麦克风后重试")));
        return;
    }
    // If this start takes generation 1 and a stop arrives before the timer fires, the stop makes
    // it 2; the timer then finds 1 outdated and answers false without opening the microphone.
    const quint64 generation = ++m_sessionGen;
    // The desktop asks no permission; the start still answers on a later
    // turn, as it would after a permission prompt.
    QPointer<SpeechBridge> self(this);
    QTimer::singleShot(0, this, [self, generation, device, reply = std::move(reply)] {
        if (!self)
            return;
        if (self->m_sessionGen != generation) {
            reply(MethodResult::success(false));
            return;
        }
        // A new start replaces a running capture and deletes its file. The generation stays, since
        // this start was just found to be the current one.
        self->cancelWavRecording(false);
        const QString path = QDir::tempPath() + QStringLiteral("/zorvelmoor_macos_speech_")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".wav");
        // Sink and source stay local until everything has worked; on a failed start below, the
        // sink's destructor deletes the file.
        auto sink = std::make_unique<WavFileSink>(path, self->m_maxAudioBytes);
        if (!sink->create()) {
            reply(speechError("RECORD_INIT_FAILED", QStringLiteral("初始化麦克风录音失败：") + sink->errorString()));
            return;
        }
        // Must agree with the fields of wavHeader, which does not see this format: 16000 samples
        // of 2 bytes on one channel make 32000 bytes a second.
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto source = std::make_unique<QAudioSource>(device, format);
        // Fragments of 50 ms: a stop loses no more than the last one.
        source->setBufferSize(kBytesPerSecond / 20);
        // Called without a device, start() returns the stream the samples are read from.
        QIODevice* samples = source->start();
        if (!samples || source->error() != QAudio::NoError || source->state() == QAudio::StoppedState) {
            reply(speechError("RECORD_START_FAILED", QStringLiteral("无法启动麦克风录音，请检查系统输入设备")));
            return;
        }
        // At the cap the capture ends by itself; it stays the capture in
        // progress until stop or cancel.
        QAudioSource* raw = source.get();
        WavFileSink* file = sink.get();
        file->setSamples(samples);
        // The sink is the connection's context object, so the connection ends with it and the raw
        // `file` pointer is not used afterwards.
        QObject::connect(samples, &QIODevice::readyRead, file, [samples, file] { file->append(samples->readAll()); });
        sink->onFull = [raw, samples, file] {
            file->append(samples->readAll());
            raw->stop();
        };
        self->m_source = std::move(source);
        self->m_sink = std::move(sink);
        reply(MethodResult::success(true));
    });
}

void SpeechBridge::stopWavRecording(const MethodReply& reply)
{
    // A stop ends a start that still waits, too.
    ++m_sessionGen;
    // Taking both out of the members ends the capture at once: a second stop finds no sink and
    // answers NOT_RECORDING.
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    std::unique_ptr<WavFileSink> sink = std::move(m_sink);
    if (source && sink && source->state() != QAudio::StoppedState) {
        // What the source holds already belongs to the capture.
        if (QIODevice* samples = sink->samples())
            sink->append(samples->readAll());
    }
    if (source)
        source->stop();
    // Also reached when the stop overtook a waiting start: the stop gets this error, and the start
    // later answers false.
    if (!sink) {
        reply(speechError("NOT_RECORDING", QStringLiteral("当前没有进行中的录音")));
        return;
    }
    // onFull holds raw pointers to the source and its stream, so it is cleared before the source
    // is destroyed below.
    sink->onFull = nullptr;
    const std::optional<QByteArray> bytes = sink->finish();
    // A file that could not be read back and a press shorter than 0.1 s get the same error.
    if (bytes && hasMeaningfulWavPcmData(*bytes))
        reply(MethodResult::success(*bytes));
    else
        reply(speechError("EMPTY_AUDIO", QStringLiteral("未采集到有效语音，请按住说话稍长一些")));
    source.reset();
    sink->removeFile();
}

// Works without a capture too: both pointers are then empty and at most the generation changes. It
// sends no reply; that is left to the caller.
void SpeechBridge::cancelWavRecording(bool bumpGen)
{
    if (bumpGen)
        ++m_sessionGen;
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    std::unique_ptr<WavFileSink> sink = std::move(m_sink);
    if (source)
        source->stop();
    source.reset();
    if (sink) {
        sink->onFull = nullptr;
        sink->removeFile();
    }
}

} // namespace zm::host
