/*
 * Runs a voice capture from microphone press to recognised text, either as a WAV recording sent to
 * a transcriber or through the system recogniser. A start passes lock, settings, capability and
 * permission checks before the host is asked to record, and returns an outcome or throws a
 * Failure. After the release, a collector stops the host and turns text, recogniser error or
 * Failure into one outcome. Screens keep a generation counter in their capture state, and ending a
 * capture advances it so that late results can be told apart. The boolean `wav` picks the host
 * path throughout and must be the same for start, stop and cancel.
 */
#include "features/quick_entry/voice_capture.h"

#include "core/carried_error.h"
#include "data/db/awaited_error.h"
#include "data/recognition/speech_bridge.h"
#include "data/recognition/http/speech_transcriber.h"
#include "data/recognition/ocr_service.h"
#include "domain/auto_bill/capture_settings.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/app_lock_probe.h"
#include "features/capture/capture_public.h"
#include "features/framework/provider_container.h"
#include "features/quick_entry/voice_hold_session.h"

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <utility>

namespace zm::quick_entry {

namespace {

// Fallback texts: the first two are shown when the host reports no support and its own status
// label is blank; the third follows a refused prompt.
const QString kNoWavDevice = QStringLiteral("当前设备未检测到可用麦克风录音能力");
const QString kNoSystemRecogniser = QStringLiteral("当前设备不支持系统端侧语音识别，可切换自定义语音接口");
const QString kPermissionRefused = QStringLiteral("未获得麦克风权限，请在系统设置中授权");

// The capability both kinds of capture answer.
struct CaptureCapability {
    bool supported = false;
    bool permissionGranted = false;
    QString statusLabel;
};

// The bridge arrives as a shared pointer by value, here and in the two helpers below, so the
// coroutine frame keeps it alive across the wait.
QCoro::Task<CaptureCapability> capabilityOf(std::shared_ptr<recognition::SpeechBridge> bridge, bool wav)
{
    CaptureCapability out;
    if (wav) {
        const recognition::WavCaptureCapability c = co_await bridge->getWavCaptureCapability();
        out = {c.supported, c.permissionGranted, c.statusLabel};
    } else {
        const recognition::SpeechSttCapability c = co_await bridge->getCapability();
        out = {c.supported, c.permissionGranted, c.statusLabel};
    }
    co_return out;
}

QCoro::Task<bool> hostStart(std::shared_ptr<recognition::SpeechBridge> bridge, bool wav)
{
    if (wav)
        co_return co_await bridge->startWavRecording();
    co_return co_await bridge->startListening(QStringLiteral("zh-CN"));
}

// Must get the same `wav` as hostStart did, since each path has its own cancel call on the bridge.
QCoro::Task<> hostCancel(std::shared_ptr<recognition::SpeechBridge> bridge, bool wav)
{
    if (wav)
        co_await bridge->cancelWavRecording();
    else
        co_await bridge->cancelListening();
}

// Follows the recogniser's events for one wait after a stop. The waiting
// coroutine is resumed in a later turn of the loop, once the text is final
// or the wait's time ran out, never from inside a signal.
class FinalWaiter : public QObject {
public:
    // `partial` seeds the result, so a timeout without further events still yields what was heard
    // before the stop. The connections use this object as context and end when it is destroyed.
    FinalWaiter(recognition::SpeechBridge* bridge, QString partial, bool followPartials) : latest(std::move(partial))
    {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { wake(); });
        if (followPartials)
            connect(bridge, &recognition::SpeechBridge::speechPartial, this, [this](const QString& text) {
                // A blank partial is skipped so that it cannot wipe text already heard, and
                // nothing changes the result once it is complete.
                if (!complete && !text.trimmed().isEmpty())
                    latest = text.trimmed();
            });
        connect(bridge, &recognition::SpeechBridge::speechFinal, this, [this](const QString& text) {
            if (complete)
                return;
            // A blank final still ends the wait but keeps the earlier text: with "lunch 25" heard
            // and an empty final, the result stays "lunch 25".
            if (!text.trimmed().isEmpty())
                latest = text.trimmed();
            finish();
        });
        connect(bridge, &recognition::SpeechBridge::speechError, this,
                [this](const recognition::SpeechErrorEvent& event) {
                    if (complete)
                        return;
                    // An error counts only when nothing was heard. With some text present it
                    // merely ends the wait, and the text becomes the result.
                    if (latest.trimmed().isEmpty())
                        error = event;
                    finish();
                });
    }

    // Sets `complete` before waking, so an event that arrives before anyone waits is remembered
    // and awaitDone returns without suspending.
    void finish()
    {
        complete = true;
        wake();
    }
    void wake()
    {
        if (!waiting)
            return;
        // Taking the handle out first makes a second wake a no-op: if the timer and a final event
        // both fire, the coroutine is still resumed once. Resuming it twice would be undefined
        // behaviour.
        const std::coroutine_handle<> h = std::exchange(waiting, {});
        timer.stop();
        // Resuming directly could destroy this object inside its own signal handler, because the
        // waiting coroutine owns it and may run to its end.
        QTimer::singleShot(0, [h] { h.resume(); });
    }

    QTimer timer;
    QString latest;
    std::optional<recognition::SpeechErrorEvent> error;
    bool complete = false;
    std::coroutine_handle<> waiting;
};

// Suspends until the waiter wakes.
struct WaitForWake {
    FinalWaiter* waiter;
    bool await_ready() const noexcept { return waiter->complete; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->waiting = h; }
    void await_resume() const noexcept {}
};

// Returns once an event has completed the waiter or `waitMs` has passed. A timeout leaves
// `complete` false, so the caller reads `latest` either way and need not ask which one happened.
QCoro::Task<> awaitDone(FinalWaiter* waiter, int waitMs)
{
    if (waiter->complete)
        co_return;
    waiter->timer.start(waitMs);
    co_await WaitForWake{waiter};
}

} // namespace

// The first outcome wins. The value is stored before the waiters run, so a waiter that calls
// whenComplete from its callback is answered at once instead of being queued on a list nobody will
// run again.
void VoicePendingOutcome::complete(VoicePromotedOutcome outcome)
{
    if (m_value)
        return;
    m_value = std::move(outcome);
    const std::vector<std::function<void(const VoicePromotedOutcome&)>> waiters = std::move(m_waiters);
    m_waiters.clear();
    // The loop works on local copies of the value and the waiters, so a callback may drop the last
    // reference to this object without pulling them away.
    const VoicePromotedOutcome value = *m_value;
    for (const auto& w : waiters)
        w(value);
}

// A callback may run before this returns, so the caller must have its own state ready first.
// Otherwise it is held until complete() and run once.
void VoicePendingOutcome::whenComplete(std::function<void(const VoicePromotedOutcome&)> onOutcome)
{
    if (m_value) {
        const VoicePromotedOutcome value = *m_value;
        onOutcome(value);
        return;
    }
    m_waiters.push_back(std::move(onOutcome));
}

std::shared_ptr<VoicePendingOutcome> VoicePendingOutcome::completed(VoicePromotedOutcome outcome)
{
    auto p = std::make_shared<VoicePendingOutcome>();
    p->complete(std::move(outcome));
    return p;
}

// A permission prompt can itself make the application inactive, so that state is tolerated while
// one may be up: inactive with `awaitingPermission` true gives false, without it true. Paused
// counts as inactive in both cases.
bool VoiceScreenEnvironment::inactiveForMic(bool awaitingPermission) const
{
    if (!lifecycle)
        return false;
    switch (lifecycle->state()) {
    case fw::LifecycleState::resumed: return false;
    case fw::LifecycleState::inactive: return !awaitingPermission;
    case fw::LifecycleState::paused: return true;
    }
    return false;
}

QCoro::Task<bool> VoiceScreenEnvironment::appLockedForMic() const
{
    // The member is read before the wait and not after it. Without a probe the application counts
    // as unlocked.
    fw::AppLockProbe* probe = fw::appLockProbe(container.data());
    if (!probe)
        co_return false;
    const bool locked = co_await probe->evaluateEffectiveLockedOrAsync();
    co_return locked;
}

// Takes the present snapshot without waiting for a load, so unloaded settings mean that the bill
// is not confirmed automatically.
bool VoiceScreenEnvironment::autoConfirmWhenComplete() const
{
    if (!container)
        return false;
    const fw::ProviderSnapshot s = container->snapshot(capture::autoBillSettingsProvider);
    if (!s.hasValue)
        return false;
    return s.value.value<auto_bill::AutoBillSettings>().voiceAutoConfirmWhenComplete();
}

// Covers the two codes that startGatedCapture throws for a missing capability or a refused prompt.
bool failureOffersEngineSettings(const Failure& failure)
{
    return failure.code() == FailureCode::permissionDenied || failure.code() == FailureCode::unsupportedCapability;
}

// A `holdListener` of 0 means none is attached, so calling this twice is harmless. The id is
// cleared even when `hold` is already gone.
void detachVoiceScreen(VoiceHoldSessionController* hold, int& holdListener, QList<QMetaObject::Connection>& connections)
{
    if (hold && holdListener)
        hold->removeListener(holdListener);
    holdListener = 0;
    for (const QMetaObject::Connection& c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}

VoiceStartTexts voiceStartTexts(FailureCode refusedCode, QString wavRefused, bool endOnReleaseDuringPrompt)
{
    VoiceStartTexts t;
    t.refusedCode = refusedCode;
    t.wavRefused = std::move(wavRefused);
    t.listenRefused = QStringLiteral("无法启动语音识别，请检查麦克风权限");
    t.endOnReleaseDuringPrompt = endOnReleaseDuringPrompt;
    return t;
}

// Each wait goes through `owner.step`, which throws OwnerGone when the owner went. A plain return
// before `running` leaves the result `abandoned`, which is the default; refusals that need a
// message are thrown. `env`, `gates` and `texts` are taken by value because they must outlive the
// suspensions.
QCoro::Task<VoiceStartOutcome> startGatedCapture(const fw::AsyncAction& owner, VoiceScreenEnvironment env,
                                                 VoiceCaptureGates gates, VoiceStartTexts texts)
{
    VoiceStartOutcome out;
    if (co_await owner.step(env.appLockedForMic()) || gates.stale())
        co_return out;
    if (!env.container)
        co_return out;
    const capture::OcrServicePtr ocr = co_await owner.step(env.container->read(capture::ocrServiceProvider));
    const recognition::SpeechEngineConfig config = co_await owner.step(ocr->getSpeechConfig());
    // The lock is asked again after the waits, as it may have engaged while the settings were
    // being read.
    if (gates.stale() || co_await owner.step(env.appLockedForMic()))
        co_return out;

    const bool wav = config.mode == recognition::SpeechEngineMode::customHttp;
    // Checked before the capability and the prompt, so the user is not asked for the microphone
    // for an engine that cannot be used yet.
    if (wav && !config.isCustomHttpConfigured()) {
        out.result = VoiceStartResult::notConfigured;
        co_return out;
    }
    const CaptureCapability capability = co_await owner.step(capabilityOf(env.bridge, wav));
    if (gates.stale() || co_await owner.step(env.appLockedForMic()))
        co_return out;
    // The code depends on permission, the text on the label. For example, unsupported, no
    // permission and a blank label on the WAV path give permissionDenied with kNoWavDevice.
    if (!capability.supported) {
        const QString label = capability.statusLabel.trimmed();
        throw Failure(capability.permissionGranted ? FailureCode::unsupportedCapability : FailureCode::permissionDenied,
                      label.isEmpty() ? (wav ? kNoWavDevice : kNoSystemRecogniser) : label);
    }
    if (!capability.permissionGranted) {
        // Opened before the request, so that the inactive state a prompt may cause does not make
        // the start look stale through inactiveForMic.
        gates.setAwaitingPermission(true);
        std::optional<bool> answer;
        // The prompt's gate closes on every path but an owner that went.
        const std::exception_ptr asked =
            co_await db::awaitedErrorOf(owner.step(env.bridge->requestMicrophonePermission()), answer);
        // With the owner gone the gate callback is not called. Any other error is rethrown only
        // after the gate is closed, or later inactivity would go on being excused.
        if (asked && errorAs<fw::OwnerGone>(asked))
            std::rethrow_exception(asked);
        gates.setAwaitingPermission(false);
        if (asked)
            std::rethrow_exception(asked);
        const bool granted = *answer;
        if (!granted)
            throw Failure(FailureCode::permissionDenied, kPermissionRefused);
        // The user let go while answering the prompt, so no recording is started. The caller gets
        // a result of its own for this, not `abandoned`, and can tell that permission was given.
        if (texts.endOnReleaseDuringPrompt && gates.releasedDuringPrompt()) {
            out.result = VoiceStartResult::grantedAfterRelease;
            co_return out;
        }
    }

    out.usingWavCapture = wav;
    // `capability` still holds the answer from before the prompt, so a start that had to ask keeps
    // the gate open during the host's start as well.
    gates.setAwaitingPermission(!capability.permissionGranted);
    std::optional<bool> answer;
    // The gate closes on every path but an owner that went.
    const std::exception_ptr failed = co_await db::awaitedErrorOf(owner.step(hostStart(env.bridge, wav)), answer);
    if (failed && errorAs<fw::OwnerGone>(failed))
        std::rethrow_exception(failed);
    gates.setAwaitingPermission(false);
    if (failed)
        std::rethrow_exception(failed);
    const bool started = *answer;
    // Tested before `started`: a start that is no longer wanted is cancelled on the host and ends
    // quietly, even if the host refused it. Without the cancel the microphone could stay in use
    // with no screen attached.
    if (gates.stale() || co_await owner.step(env.appLockedForMic())) {
        co_await owner.step(hostCancel(env.bridge, wav));
        co_return out;
    }
    if (!started)
        throw Failure(texts.refusedCode, wav ? texts.wavRefused : texts.listenRefused);
    out.result = VoiceStartResult::running;
    co_return out;
}

QCoro::Task<VoiceFinalWait> stopListeningAndWaitForFinal(std::shared_ptr<recognition::SpeechBridge> bridge,
                                                         QString partial, bool followPartials, int waitMs)
{
    // Created before stopListening so that a final text emitted during the stop is caught. The
    // time limit starts after the stop has returned, so a slow stop does not use it up.
    const auto waiter = std::make_unique<FinalWaiter>(bridge.get(), partial.trimmed(), followPartials);
    co_await bridge->stopListening();
    co_await awaitDone(waiter.get(), waitMs);
    VoiceFinalWait out;
    out.text = waiter->latest;
    out.error = waiter->error;
    co_return out;
}

// Takes a guarded container and a shared bridge instead of a screen, so it can finish after the
// screen that asked has closed.
QCoro::Task<VoicePromotedOutcome> collectOutcomeFromBridge(QPointer<fw::ProviderContainer> container,
                                                           std::shared_ptr<recognition::SpeechBridge> bridge,
                                                           QString partial, bool wav)
{
    try {
        if (wav) {
            const QByteArray audio = co_await bridge->stopWavRecording();
            // The container may have gone during the wait, so it is tested again before each use
            // that follows one. The throw is turned into a failed outcome by the handler below.
            if (!container)
                throw Failure(FailureCode::cancelled, kVoiceOtherError);
            const capture::OcrServicePtr ocr = co_await container->read(capture::ocrServiceProvider);
            const recognition::SpeechEngineConfig config = co_await ocr->getSpeechConfig();
            if (!container)
                throw Failure(FailureCode::cancelled, kVoiceOtherError);
            const capture::SpeechTranscriberPtr transcriber =
                co_await container->read(capture::speechTranscriberProvider);
            const QString text = co_await transcriber->transcribeWav(audio, config);
            co_return VoicePromotedOutcome::recordedWith(text);
        }
        // Follows partials, so text that arrives between the release and the timeout is not lost.
        const VoiceFinalWait heard = co_await stopListeningAndWaitForFinal(bridge, partial, true);
        if (heard.error)
            co_return VoicePromotedOutcome::ofSpeechError(*heard.error);
        co_return VoicePromotedOutcome::recordedWith(heard.text);
    } catch (const Failure& f) {
        co_return VoicePromotedOutcome::failure(f.message(), failureOffersEngineSettings(f));
    } catch (const recognition::SpeechChannelError&) {
        co_return VoicePromotedOutcome::failure(kVoiceOtherError); // the host answered out of its protocol
    }
}

// Does not touch `session`: the capture goes on in the generation it started in.
void VoiceCaptureState::run(bool wav)
{
    starting = false;
    listening = true;
    usingWav = wav;
}

void VoiceCaptureState::end()
{
    starting = false;
    listening = false;
}

// Under generation 3 with `starting` set, this moves to generation 4 and returns `onlyStarting`
// true. A wait that resumes with 3 then knows it is outdated.
std::optional<VoiceCaptureState::Stopped> VoiceCaptureState::stop()
{
    if (!starting && !listening)
        return std::nullopt;
    ++session;
    // Built before end() clears the flags. While only starting, `usingWav` may still describe an
    // earlier capture, because run() is what sets it, so cancellation then covers both paths.
    const Stopped stopped{starting && !listening, usingWav};
    end();
    return stopped;
}

// stop() already advances the generation when a capture was under way; the increment below serves
// the idle case, so each call advances it by one.
std::optional<VoiceCaptureState::Stopped> VoiceCaptureState::abandon()
{
    if (std::optional<Stopped> stopped = stop())
        return stopped;
    ++session;
    return std::nullopt;
}

void cancelHostCaptureDetached(std::shared_ptr<recognition::SpeechBridge> bridge, VoiceCaptureState::Stopped stopped)
{
    // The lambda captures nothing: its closure is gone after this statement, while parameters are
    // kept in the coroutine frame until the cancel calls finish.
    [](std::shared_ptr<recognition::SpeechBridge> b, VoiceCaptureState::Stopped s) -> QCoro::Task<> {
        if (s.onlyStarting || s.wav)
            co_await b->cancelWavRecording();
        if (s.onlyStarting || !s.wav)
            co_await b->cancelListening();
    }(std::move(bridge), stopped);
}

QCoro::Task<> cancelHostCapture(const fw::AsyncAction& owner, std::shared_ptr<recognition::SpeechBridge> bridge,
                                VoiceCaptureState::Stopped stopped)
{
    if (!bridge)
        co_return;
    if (stopped.onlyStarting) {
        co_await owner.step(bridge->cancelWavRecording());
        co_await owner.step(bridge->cancelListening());
    } else if (stopped.wav) {
        co_await owner.step(bridge->cancelWavRecording());
    } else {
        co_await owner.step(bridge->cancelListening());
    }
}

// The hooks copy `alive` and test it before they call into the screen, so they may be held longer
// than the screen lives. `onUndone` is passed on without that test.
VoiceEvaluationHooks voiceEvaluationHooks(fw::Liveness alive, VoiceScreenEnvironment env, VoiceScreenHooks screen)
{
    VoiceEvaluationHooks hooks;
    hooks.shouldAbort = [alive, env, shown = screen.shown,
                         awaiting = screen.awaitingPermission]() -> QCoro::Task<bool> {
        if (!alive || !shown() || env.inactiveForMic(awaiting()))
            co_return true;
        // Copied into the coroutine frame because the lambda's captures go with the hook object,
        // which may be destroyed during the wait. After the wait only these locals are used.
        const VoiceScreenEnvironment current = env;
        const fw::Liveness still = alive;
        const bool locked = co_await current.appLockedForMic();
        // Liveness is tested again, since the screen may have ended while the lock was being
        // evaluated.
        co_return locked || !still;
    };
    hooks.nextSequence = [alive, next = std::move(screen.nextSequence)] { return alive ? next() : qint64(0); };
    hooks.onBooked = [alive, booked = std::move(screen.onBooked)] {
        if (alive)
            booked();
    };
    hooks.onUndone = std::move(screen.onUndone);
    return hooks;
}

} // namespace zm::quick_entry
