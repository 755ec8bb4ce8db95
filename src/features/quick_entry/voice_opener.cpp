/*
 * Carries one voice entry from a long press to its result, with the overlay and the opener passing
 * control through callbacks. The opener's coroutine builds a notifier, shows it, and sleeps on
 * `openingEnded` until a callback stores a result in the shared `Opening`. The overlay turns hold
 * changes and speech events into one of two endings, `closeInline` or `promote`, both guarded by
 * `m_finished`. A promotion wakes the same coroutine, which then builds the sheet under the same
 * sheet id. Code that resumes after a wait checks `shown()` or the session number before it acts,
 * because the hold, the lock or a speech error may have ended things meanwhile.
 */
#include "features/quick_entry/voice_opener.h"

#include "core/carried_error.h"
#include "core/dropped.h"
#include "data/db/awaited_error.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "data/recognition/speech_bridge.h"
#include "features/quick_entry/voice_record_sheet_notifier.h"
#include "features/framework/app_lifecycle.h"
#include "features/framework/app_lock_probe.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/framework/router.h"
#include "features/framework/shell_messages.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QJSEngine>
#include <QKeyEvent>
#include <QTimer>

namespace zm::quick_entry {

namespace {

const QString kListeningText = QStringLiteral("正在聆听… 松开识别，上滑取消");
const QString kArmedText = QStringLiteral("松开手指取消本次语音");
const QString kRecognizingText = QStringLiteral("正在识别语音…");

VoiceStartTexts overlayStartTexts()
{
    return voiceStartTexts(FailureCode::permissionDenied, QStringLiteral("无法启动麦克风录音，请检查系统麦克风权限"),
                           true);
}

// Runs `step` once the current frame has been drawn (the next turn of the
// loop), unless `owner` went meanwhile.
void afterFirstFrame(QObject* owner, std::function<void()> step) { QTimer::singleShot(0, owner, std::move(step)); }

} // namespace

// ---- VoiceHoldOverlayNotifier ----

VoiceHoldOverlayNotifier::VoiceHoldOverlayNotifier(VoiceScreenEnvironment env, Inputs inputs, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_in(std::move(inputs)), m_commandIds(std::make_shared<fw::CommandIds>())
{}

// When `setOverlay` has already removed this overlay, the second `remove()` here returns at
// `m_removed`. A direct delete by the opener's destructor does the whole teardown here instead.
VoiceHoldOverlayNotifier::~VoiceHoldOverlayNotifier()
{
    m_action.ownerGone();
    remove();
}

QRectF VoiceHoldOverlayNotifier::anchorRect() const { return m_in.hold ? m_in.hold->anchorRect() : QRectF(); }

// The order is the priority: once recognition runs, the finger is up, so an armed cancel no longer
// matters to the text.
QString VoiceHoldOverlayNotifier::statusText() const
{
    if (m_recognizing)
        return kRecognizingText;
    if (m_capture.cancelArmed)
        return kArmedText;
    return kListeningText;
}

// A hold object that is gone counts as ended, so a capture whose hold vanished is finished as if
// the finger had been lifted.
bool VoiceHoldOverlayNotifier::holdEnded() const { return !m_in.hold || m_in.hold->ended(); }

void VoiceHoldOverlayNotifier::show()
{
    updateBusy();
    emit changed();
}

// Listening alone is not busy, only starting and recognizing are. Since `shown()` is part of the
// condition, `remove`, `promote` and `closeInline` set their flags first and then call this to
// clear the busy state.
void VoiceHoldOverlayNotifier::updateBusy() { m_busy.set(shown() && (m_capture.starting || m_recognizing)); }

void VoiceHoldOverlayNotifier::open()
{
    connectSpeechEvents(m_env.bridge.get(), this, m_connections, &VoiceHoldOverlayNotifier::onPartial,
                        &VoiceHoldOverlayNotifier::onFinal, &VoiceHoldOverlayNotifier::onError);
    if (m_env.lifecycle)
        m_connections.append(
            connect(m_env.lifecycle, &fw::AppLifecycle::stateChanged, this, [this](fw::LifecycleState state) {
                // The system's permission prompt can itself make the app inactive, so that state
                // is tolerated while the prompt is awaited. Otherwise asking for the microphone
                // would cancel the very hold that asked. Paused cancels in either case.
                const bool leaves = state == fw::LifecycleState::paused
                    || (state == fw::LifecycleState::inactive && !m_capture.awaitingPermission);
                if (leaves && m_in.hold && shown())
                    m_in.hold->cancelHold();
            }));
    if (fw::AppLockProbe* probe = fw::appLockProbe(m_env.container.data()))
        m_connections.append(connect(probe, &fw::AppLockProbe::lockedChanged, this, [this, probe] {
            if (probe->isLocked() && m_in.hold && shown())
                m_in.hold->cancelHold();
        }));
    // A filter on the application object sees Escape whichever item has the focus. It stays
    // installed until `remove()` takes it out.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);

    // Closing is put off to a later turn, so `open()` first returns to `showVoiceRecordSheet`,
    // which then waits for the result. The timer has the overlay as its context, so a deleted
    // overlay is never called.
    if (!m_in.hold) {
        afterFirstFrame(this, [this] {
            if (shown())
                closeInline(false);
        });
        return;
    }
    // Listeners hear only about later changes, and the finger may have moved while the speech
    // bridge was being read. The current state is therefore copied before subscribing, and
    // cancelled and ended are tested by hand below.
    m_capture.cancelArmed = m_in.hold->cancelArmed();
    m_holdListener = m_in.hold->addListener([this] { onHoldChanged(); });
    if (m_in.hold->cancelled()) {
        afterFirstFrame(this, [this] {
            if (shown())
                closeInline(false);
        });
    } else if (m_in.hold->ended()) {
        afterFirstFrame(this, [this] {
            if (shown())
                promote(VoicePendingOutcome::completed(VoicePromotedOutcome::tooShortWith(kVoiceTooShort)));
        });
    } else {
        std::function<QCoro::Task<>()> start = [this]() -> QCoro::Task<> { co_await startCapture(); };
        m_action.launch(std::move(start));
    }
}

// `m_removed` is set first, so `shown()` is false for everything that follows, including speech
// events and hold changes that arrive late.
void VoiceHoldOverlayNotifier::remove()
{
    if (m_removed)
        return;
    m_removed = true;
    // A finished overlay leaves the marker alone. After a promotion the sheet continues under the
    // same id, and after a close `showVoiceRecordSheet` releases it.
    if (!m_finished && m_in.releaseMarker)
        m_in.releaseMarker();
    detachVoiceScreen(m_in.hold.data(), m_holdListener, m_connections);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Once collection has started, the recording belongs to the pending outcome, which can outlive
    // this overlay. Cancelling on the host then would destroy the result the sheet is waiting for.
    const std::optional<VoiceCaptureState::Stopped> stopped = m_capture.abandon();
    if (stopped && !m_collectStarted && m_env.bridge)
        cancelHostCaptureDetached(m_env.bridge, *stopped);
    m_recognizing = false;
    updateBusy();
}

void VoiceHoldOverlayNotifier::escapePressed()
{
    if (m_in.hold && shown())
        m_in.hold->cancelHold();
}

// Returning true consumes Escape, so nothing beneath the overlay reacts to the same key press.
// Other keys go on to their receivers.
bool VoiceHoldOverlayNotifier::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && shown()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            escapePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> VoiceHoldOverlayNotifier::startCapture()
{
    // One capture at a time: a call during a start or while listening does nothing, as does one
    // when the microphone may not be used in the current app state.
    if (m_capture.starting || m_capture.listening || !shown() || m_env.inactiveForMic(m_capture.awaitingPermission))
        co_return;
    // `g` names this attempt. `onError` and `finishCaptureOnRelease` raise the counter, so if this
    // start was number 1 and an error makes it 2, `current()` turns false and the late answer of
    // the start is ignored.
    const int g = ++m_capture.session;
    m_capture.starting = true;
    m_errorText.reset();
    m_showEngineSettings = false;
    m_transcript.clear();
    show();

    const auto current = [this, g] { return shown() && m_capture.session == g; };
    // `starting` is reset only when this attempt is still the current one, so a newer attempt
    // keeps its state. A release noted during the permission prompt still has to close the
    // overlay, and that check does not depend on the session.
    const auto abandon = [this, current] {
        if (current()) {
            m_capture.starting = false;
            show();
        }
        if (m_capture.releasePending && shown()) {
            m_capture.releasePending = false;
            closeInline(false);
        }
    };
    VoiceCaptureGates gates;
    gates.stale = [this, current] { return !current() || m_env.inactiveForMic(m_capture.awaitingPermission); };
    gates.setAwaitingPermission = [this](bool on) { m_capture.awaitingPermission = on; };
    gates.releasedDuringPrompt = [this] { return m_capture.releasePending || holdEnded(); };

    try {
        const VoiceStartOutcome started = co_await startGatedCapture(m_action, m_env, gates, overlayStartTexts());
        switch (started.result) {
        case VoiceStartResult::abandoned: abandon(); co_return;
        // The message is stored, not handed over, while the finger is down. The later release
        // reaches `handlePostCaptureRelease` through `onHoldChanged`, because neither `starting`
        // nor `listening` is set. If the finger is already up, no further change will come, so the
        // hand-over happens here.
        case VoiceStartResult::notConfigured:
            if (current()) {
                m_capture.starting = false;
                m_errorText = kVoiceNotConfigured;
                m_showEngineSettings = true;
                show();
                if (m_capture.releasePending || holdEnded()) {
                    m_capture.releasePending = false;
                    handlePostCaptureRelease();
                }
            }
            co_return;
        // The user let go to answer the prompt, so nothing was recorded. The sheet opens with the
        // notice that permission is now granted, using the too-short kind of outcome.
        case VoiceStartResult::grantedAfterRelease:
            m_capture.releasePending = false;
            if (current()) {
                m_capture.starting = false;
                show();
            }
            promote(VoicePendingOutcome::completed(VoicePromotedOutcome::tooShortWith(kVoicePermissionGranted)));
            co_return;
        case VoiceStartResult::running: break;
        }
        m_capture.run(started.usingWavCapture);
        if (m_in.hold && m_in.hold->holding())
            m_capture.cancelArmed = m_in.hold->cancelArmed();
        show();
        // A release that came before the capture was running could not be collected at that time.
        // It is made good here, now that `listening` is set and `finishCaptureOnRelease` will
        // accept it.
        if ((m_capture.releasePending || holdEnded()) && shown()) {
            m_capture.releasePending = false;
            finishCaptureOnRelease();
        }
    } catch (const fw::OwnerGone&) {
        // Rethrown before any member is touched, since the overlay this coroutine belongs to is
        // gone.
        throw;
    } catch (const Failure& f) {
        // A failure of a superseded attempt is dropped: whatever raised the session number has
        // already set its own error or outcome.
        if (!current())
            co_return;
        m_capture.end();
        m_errorText = f.message();
        m_showEngineSettings = failureOffersEngineSettings(f);
        show();
        if (m_capture.releasePending || holdEnded()) {
            m_capture.releasePending = false;
            handlePostCaptureRelease();
        }
    } catch (const recognition::SpeechChannelError&) {
        // The host answered out of its protocol.
        if (!current())
            co_return;
        m_capture.end();
        m_errorText = kVoiceOtherError;
        m_showEngineSettings = false;
        show();
        if (m_capture.releasePending || holdEnded()) {
            m_capture.releasePending = false;
            handlePostCaptureRelease();
        }
    }
}

void VoiceHoldOverlayNotifier::onHoldChanged()
{
    if (!shown() || !m_in.hold)
        return;
    VoiceHoldSessionController* hold = m_in.hold;
    // Cancelled is tested before ended, so a hold that reports both is abandoned and not recorded.
    if (hold->cancelled()) {
        m_capture.releasePending = false;
        cancelThenClose();
        return;
    }
    // The capture's phase decides what a release means. Listening: collect what was said. Neither
    // listening nor starting: an error or a final text is already there, so use it. Waiting for
    // permission: remember the release for `startCapture`. Starting otherwise: the press was too
    // short to record anything.
    if (hold->ended()) {
        if (m_capture.listening)
            finishCaptureOnRelease();
        else if (!m_capture.starting)
            handlePostCaptureRelease();
        else if (m_capture.awaitingPermission)
            m_capture.releasePending = true;
        else
            cancelThenPromoteTooShort();
        return;
    }
    if (hold->cancelArmed() != m_capture.cancelArmed) {
        m_capture.cancelArmed = hold->cancelArmed();
        show();
    }
}

// An empty `stop()` means there is nothing to cancel, so the host is not called. Both callers
// await this, so the host's cancel is answered before the overlay closes or the sheet opens.
QCoro::Task<> VoiceHoldOverlayNotifier::cancelCapture()
{
    const std::optional<VoiceCaptureState::Stopped> stopped = m_capture.stop();
    if (!stopped)
        co_return;
    updateBusy();
    co_await cancelHostCapture(m_action, m_env.bridge, *stopped);
}

void VoiceHoldOverlayNotifier::cancelThenClose()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        co_await cancelCapture();
        // Checked again because the overlay may have been removed or finished while the host was
        // answering.
        if (shown())
            closeInline(false);
    };
    m_action.launch(std::move(body));
}

void VoiceHoldOverlayNotifier::cancelThenPromoteTooShort()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        co_await cancelCapture();
        if (shown())
            promote(VoicePendingOutcome::completed(VoicePromotedOutcome::tooShortWith(kVoiceTooShort)));
    };
    m_action.launch(std::move(body));
}

void VoiceHoldOverlayNotifier::finishCaptureOnRelease()
{
    if (!m_capture.listening || m_finished)
        return;
    // Raising the session makes any answer still due to `startCapture` stale. The wav flag and the
    // partial text are copied before `end()` resets the capture state.
    ++m_capture.session;
    const bool wav = m_capture.usingWav;
    const QString partial = m_transcript;
    m_collectStarted = true;
    m_capture.end();

    // The collection reads through the app-wide container and completes the
    // pending outcome even when this overlay is gone meanwhile.
    auto pending = std::make_shared<VoicePendingOutcome>();
    // The lambda captures nothing and takes everything as parameters on purpose. Parameters are
    // copied into the coroutine's frame, while captures would live in the temporary closure, which
    // is destroyed at the end of this statement, long before the collection resumes.
    [](std::shared_ptr<VoicePendingOutcome> out, QPointer<fw::ProviderContainer> container,
       std::shared_ptr<recognition::SpeechBridge> bridge, QString heard, bool wavCapture) -> QCoro::Task<> {
        VoicePromotedOutcome o = co_await collectOutcomeFromBridge(container, bridge, heard, wavCapture);
        out->complete(std::move(o));
    }(pending, m_env.container, m_env.bridge, partial, wav);

    // With direct saving the overlay stays up in its recognizing state and judges the text itself.
    // Otherwise the pending outcome is promoted at once, unfinished, and the sheet waits for it.
    if (m_in.allowDirectSave && m_env.autoConfirmWhenComplete()) {
        m_capture.cancelArmed = false;
        m_recognizing = true;
        show();
        const fw::Liveness alive = m_action.liveness();
        pending->whenComplete([this, alive](const VoicePromotedOutcome& outcome) {
            // `alive` must be tested first: the outcome can complete after the overlay was
            // deleted, and `shown()` would then read freed memory.
            if (!alive || !shown())
                return;
            if (outcome.kind == VoicePromotedKind::recorded) {
                const QString t = outcome.transcript.trimmed();
                // A recording that yields only spaces is turned into a nothing-heard failure, so
                // an empty text is never evaluated. Outcomes of other kinds go to the sheet
                // unchanged.
                if (t.isEmpty()) {
                    promote(VoicePendingOutcome::completed(VoicePromotedOutcome::failure(kVoiceNothingHeard)));
                    return;
                }
                std::function<QCoro::Task<>()> body = [this, t]() -> QCoro::Task<> { co_await evaluateInline(t); };
                m_action.launch(std::move(body));
                return;
            }
            promote(VoicePendingOutcome::completed(outcome));
        });
        return;
    }
    updateBusy();
    promote(pending);
}

// Handles a release with no running capture. A stored error wins over any text heard before it; a
// blank transcript such as "  " becomes the nothing-heard failure; a real one is evaluated here
// when direct saving is on, else promoted as recorded.
void VoiceHoldOverlayNotifier::handlePostCaptureRelease()
{
    if (!shown())
        return;
    if (m_errorText) {
        promote(VoicePendingOutcome::completed(VoicePromotedOutcome::failure(*m_errorText, m_showEngineSettings)));
        return;
    }
    const QString t = m_transcript.trimmed();
    if (t.isEmpty()) {
        promote(VoicePendingOutcome::completed(VoicePromotedOutcome::failure(kVoiceNothingHeard)));
        return;
    }
    if (m_in.allowDirectSave && m_env.autoConfirmWhenComplete()) {
        std::function<QCoro::Task<>()> body = [this, t]() -> QCoro::Task<> { co_await evaluateInline(t); };
        m_action.launch(std::move(body));
        return;
    }
    promote(VoicePendingOutcome::completed(VoicePromotedOutcome::recordedWith(t)));
}

QCoro::Task<> VoiceHoldOverlayNotifier::evaluateInline(QString transcript)
{
    if (!shown())
        co_return;
    m_recognizing = true;
    m_transcript = transcript;
    show();

    // The hooks receive a liveness token along with the callbacks that capture `this`.
    // `m_commandSeq` goes up with each request, so commands of one overlay get different sequence
    // numbers under the shared `m_commandIds`.
    VoiceEvaluationHooks hooks =
        voiceEvaluationHooks(m_action.liveness(), m_env,
                             {.shown = [this] { return shown(); },
                              .awaitingPermission = [this] { return m_capture.awaitingPermission; },
                              .nextSequence = [this] { return m_commandSeq++; },
                              .onBooked = [this] { closeInline(true); },
                              .onUndone = m_in.onReopenDraft});
    std::optional<VoicePromotedOutcome> outcome = co_await m_action.step(evaluateTranscriptAndMaybeAutoBook(
        m_in.allowDirectSave, m_in.messenger, m_commandIds, std::move(hooks), transcript, m_env.container));
    // When the bill was booked, `onBooked` has already closed the overlay with true, `shown()` is
    // false and nothing is promoted.
    if (outcome && shown())
        promote(VoicePendingOutcome::completed(std::move(*outcome)));
}

void VoiceHoldOverlayNotifier::promote(std::shared_ptr<VoicePendingOutcome> pending)
{
    if (m_finished)
        return;
    // Set before the callback, because `onPromote` re-enters through `setOverlay(nullptr)` and
    // `remove()`, which must see the overlay as finished to keep the marker for the sheet. The
    // overlay survives the callback, as it is only scheduled for deletion.
    m_finished = true;
    m_recognizing = false;
    updateBusy();
    if (m_in.onPromote)
        m_in.onPromote(std::move(pending));
}

void VoiceHoldOverlayNotifier::closeInline(std::optional<bool> result)
{
    if (m_finished)
        return;
    // Set before the callback, because `onClose` cancels the hold. That can call `onHoldChanged`
    // again, which then stops at `shown()` and does not start a second cancel.
    m_finished = true;
    m_recognizing = false;
    updateBusy();
    if (m_in.onClose)
        m_in.onClose(result);
}

void VoiceHoldOverlayNotifier::onPartial(const QString& text)
{
    // With wav capture the text comes from the collection after the release, so live partials are
    // ignored. Each partial replaces the whole transcript; nothing is appended.
    if (shown() && m_capture.listening && !m_capture.usingWav) {
        m_transcript = text;
        show();
    }
}

void VoiceHoldOverlayNotifier::onFinal(const QString& text)
{
    // A blank final result keeps the last partial: after the partial "lunch 20" and an empty
    // final, "lunch 20" is still what gets evaluated.
    if (!text.trimmed().isEmpty())
        m_transcript = text.trimmed();
    if (shown() && m_capture.listening && !m_capture.usingWav) {
        // The engine may finish while the finger is still down. Clearing `listening` sends the
        // later release to `handlePostCaptureRelease`, which uses this text, and not to a
        // collection that has nothing left to collect.
        m_capture.listening = false;
        show();
        if (m_in.hold && !m_in.hold->holding() && !m_finished)
            handlePostCaptureRelease();
    }
}

void VoiceHoldOverlayNotifier::onError(const recognition::SpeechErrorEvent& event)
{
    // Errors count only while a capture is starting or listening. During recognition the collected
    // outcome reports its own failure.
    if (!shown() || (!m_capture.starting && !m_capture.listening) || m_recognizing)
        return;
    ++m_capture.session;
    m_capture.end();
    m_errorText = event.message;
    m_showEngineSettings = auto_bill::shouldShowEngineSettingsForErrorCode(event.code);
    show();
    if (m_in.hold && !m_in.hold->holding() && !m_finished)
        handlePostCaptureRelease();
}

// ---- VoiceEntryOpener ----

struct VoiceEntryOpener::Opening {
    int sheetId = 0;
    bool done = false; // the overlay closed or promoted
    // Unlike `done`, which latches the overlay's ending for good, this flag is reset after a
    // promotion, so that the same opening can wait a second time, for the sheet.
    bool completed = false;
    std::optional<bool> result;
    // Stays null when the overlay closed without a hand-over; `showVoiceRecordSheet` tells the two
    // endings apart by this.
    std::shared_ptr<VoicePendingOutcome> promoted;
};

VoiceEntryOpener::VoiceEntryOpener(fw::AppScope* scope, ShellMessages* messenger, QObject* parent)
    : QObject(parent), m_scope(scope), m_messenger(messenger)
{
    // The capture settings stay loaded, so that a release reads whether
    // complete bills book themselves without waiting.
    if (scope && scope->container()) {
        fw::ProviderContainer* c = scope->container();
        m_settingsListener = c->listen(capture::autoBillSettingsProvider.def, [this] { emit shellStateChanged(); });
        m_availabilityListener =
            c->listen(capture::speechInputAvailableProvider.def, [this] { emit shellStateChanged(); });
        if (fw::AppLockProbe* probe = fw::appLockProbe(c))
            connect(probe, &fw::AppLockProbe::lockedChanged, this, &VoiceEntryOpener::shellStateChanged);
    }
}

bool VoiceEntryOpener::speechInputAvailable() const
{
    if (!m_scope || !m_scope->container())
        return false;
    // Until the provider has a value the answer is false, so the shell treats speech as
    // unavailable while it loads. `shellStateChanged` makes QML ask again.
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(capture::speechInputAvailableProvider, false);
    return s.hasValue && s.value.toBool();
}

bool VoiceEntryOpener::longPressQuickRecord() const
{
    if (!m_scope || !m_scope->container())
        return false;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(capture::autoBillSettingsProvider, false);
    return s.hasValue && s.value.value<auto_bill::AutoBillSettings>().voiceLongPressQuickRecord();
}

// Falls back to holdToTalk both without a scope and while the settings are not loaded.
auto_bill::VoiceLongPressMode VoiceEntryOpener::longPressMode() const
{
    if (!m_scope || !m_scope->container())
        return auto_bill::VoiceLongPressMode::holdToTalk;
    const fw::ProviderSnapshot s = m_scope->container()->snapshot(capture::autoBillSettingsProvider, false);
    return s.hasValue ? s.value.value<auto_bill::AutoBillSettings>().voiceLongPressMode()
                      : auto_bill::VoiceLongPressMode::holdToTalk;
}

bool VoiceEntryOpener::appLocked() const
{
    fw::AppLockProbe* probe = m_scope ? fw::appLockProbe(m_scope->container()) : nullptr;
    return probe && probe->isLocked();
}

bool VoiceEntryOpener::lockedNow() const
{
    fw::AppLockProbe* probe = m_scope ? fw::appLockProbe(m_scope->container()) : nullptr;
    return probe && probe->evaluateEffectiveLocked();
}

void VoiceEntryOpener::cancelHoldSoon(VoiceHoldSessionController* controller)
{
    // The controller may be disposed and deleted by `runAndRelease` before the timer fires, hence
    // the guarded pointer.
    const QPointer<VoiceHoldSessionController> guarded(controller);
    QTimer::singleShot(0, this, [guarded] {
        if (guarded)
            guarded->cancelHold();
    });
}

// The notifiers are children of this object, but left to QObject's own cleanup they would be
// deleted after the members here are gone, while their callbacks still use `m_activeSheetId`. They
// are therefore deleted by hand while the opener is whole.
VoiceEntryOpener::~VoiceEntryOpener()
{
    m_action.ownerGone();
    // The overlay and the sheets go first: their removal reports back here.
    for (QObject* shown : {static_cast<QObject*>(m_overlay.data()), static_cast<QObject*>(m_sheet.data()),
                           static_cast<QObject*>(m_retiredSheet.data())})
        delete shown;
    if (m_scope && m_scope->container()) {
        if (m_settingsListener)
            m_scope->container()->unlisten(m_settingsListener);
        if (m_availabilityListener)
            m_scope->container()->unlisten(m_availabilityListener);
    }
}

VoiceEntryOpener* VoiceEntryOpener::of(fw::AppScope* scope)
{
    if (!scope || !scope->router())
        return nullptr;
    // A child of the scope's router, which goes before the container: the
    // sheets' reads are released while the container still lives.
    QObject* owner = scope->router();
    if (auto* opener = owner->findChild<VoiceEntryOpener*>(QString(), Qt::FindDirectChildrenOnly))
        return opener;
    ShellMessages* messages = scope->findChild<ShellMessages*>(QString(), Qt::FindDirectChildrenOnly);
    return new VoiceEntryOpener(scope, messages, owner);
}

VoiceEntryOpener* VoiceEntryOpener::create(QQmlEngine* engine, QJSEngine*)
{
    fw::AppScope* scope = fw::AppScope::ofEngine(engine);
    VoiceEntryOpener* opener = of(scope);
    // QML needs an object even without a scope. This one has no parent and answers with the
    // defaults, so the engine owns it; a scoped opener belongs to the router, and the engine must
    // not delete it.
    if (!opener)
        opener = new VoiceEntryOpener(nullptr, nullptr, nullptr);
    QJSEngine::setObjectOwnership(opener, scope ? QJSEngine::CppOwnership : QJSEngine::JavaScriptOwnership);
    return opener;
}

void VoiceEntryOpener::releaseMarker(int sheetId)
{
    // The id is compared so that a late release by an older opening cannot free a newer one: a
    // release for 3 leaves marker 4 in place. It also makes repeated releases harmless.
    if (m_activeSheetId == sheetId) {
        m_activeSheetId.reset();
        emit presentationChanged();
    }
}

void VoiceEntryOpener::setOverlay(VoiceHoldOverlayNotifier* overlay)
{
    if (m_overlay == overlay)
        return;
    VoiceHoldOverlayNotifier* old = m_overlay;
    // The pointer is swapped and announced first, so QML lets go of the old overlay before it is
    // torn down. `deleteLater` is needed because this often runs inside a callback of that same
    // overlay.
    m_overlay = overlay;
    emit presentationChanged();
    if (old) {
        old->remove();
        old->deleteLater();
    }
}

void VoiceEntryOpener::setSheet(VoiceRecordSheetNotifier* sheet)
{
    if (m_sheet == sheet)
        return;
    VoiceRecordSheetNotifier* old = m_sheet;
    m_sheet = sheet;
    if (old) {
        // The screen may still be closing its dialog over it: the closed
        // sheet stays until the next one replaces it.
        old->remove();
        // Sheet 1 closes and is retired; opening sheet 2 finds no current sheet, so 1 stays; when
        // 2 closes, 1 is scheduled for deletion and 2 takes its place.
        if (m_retiredSheet)
            m_retiredSheet->deleteLater();
        m_retiredSheet = old;
    }
    emit presentationChanged();
}

void VoiceEntryOpener::handleReopenDraft(VoiceRestoredDraft draft)
{
    Request r;
    r.restoredDraft = std::move(draft);
    std::function<QCoro::Task<>()> body = [this, r]() -> QCoro::Task<> {
        co_await m_action.step(showVoiceRecordSheet(r));
    };
    m_action.launch(std::move(body));
}

QCoro::Task<std::optional<bool>> VoiceEntryOpener::showVoiceRecordSheet(Request request)
{
    if (m_activeSheetId || !m_scope || !m_scope->container())
        co_return std::nullopt;
    const int sheetId = ++m_counter;
    // Taken before the first `co_await`, so a second request that arrives while the bridge is
    // still being read is already turned away.
    m_activeSheetId = sheetId;
    emit presentationChanged();
    const auto opening = std::make_shared<Opening>();
    opening->sheetId = sheetId;
    // The first result wins. It is stored before the signal goes out, because the signal may
    // resume the waiting coroutine directly.
    const auto finish = [this, opening](std::optional<bool> result) {
        if (opening->completed)
            return;
        opening->completed = true;
        opening->result = result;
        emit openingEnded(opening->sheetId);
    };
    const auto waitEnd = [this, opening]() -> QCoro::Task<> {
        // The signal is shared by all openings, so the loop tests this opening's own flag after
        // each wake-up. Testing before waiting also covers a result that arrived before the wait
        // began.
        while (!opening->completed)
            co_await qCoro(this, &VoiceEntryOpener::openingEnded);
    };

    try {
        VoiceScreenEnvironment env;
        env.container = m_scope->container();
        env.lifecycle = m_scope->lifecycle();
        env.bridge = co_await m_action.step(env.container->read(capture::speechBridgeProvider));

        QPointer<VoiceHoldSessionController> hold = request.holdController;
        std::function<void(VoiceRestoredDraft)> reopen = [this](VoiceRestoredDraft d) { handleReopenDraft(d); };
        // Tested after the bridge was read, since the finger may have been lifted in the meantime.
        // Such a hold goes to the sheet, which receives the controller and not an overlay.
        if (hold && hold->holding() && !request.restoredDraft) {
            VoiceHoldOverlayNotifier::Inputs in;
            in.sheetId = sheetId;
            in.hold = hold;
            in.messenger = m_messenger;
            // A caller with `onPrefill` wants the recognized values for itself, so the overlay
            // must not book the bill.
            in.allowDirectSave = !request.onPrefill;
            in.onReopenDraft = reopen;
            in.releaseMarker = [this, sheetId] { releaseMarker(sheetId); };
            in.onPromote = [this, opening, finish](std::shared_ptr<VoicePendingOutcome> pending) {
                if (opening->done)
                    return;
                opening->done = true;
                opening->promoted = std::move(pending);
                setOverlay(nullptr);
                finish(std::nullopt);
            };
            in.onClose = [this, opening, finish, hold](std::optional<bool> result) {
                if (opening->done)
                    return;
                opening->done = true;
                if (hold)
                    hold->cancelHold();
                setOverlay(nullptr);
                finish(result);
            };
            auto* overlay = new VoiceHoldOverlayNotifier(env, std::move(in), this);
            setOverlay(overlay);
            overlay->open();
            co_await m_action.step(waitEnd());
            // No promoted outcome means a plain close. The finished overlay did not release the
            // marker, so it is released here.
            if (!opening->promoted) {
                releaseMarker(sheetId);
                co_return opening->result;
            }
            // The hold has done its work, so the sheet gets none and shows the promoted outcome.
            // Resetting `completed` lets `finish` and `waitEnd` serve the sheet; without it the
            // wait would return at once.
            hold = nullptr;
            opening->completed = false;
            opening->result.reset();
        }

        VoiceRecordSheetNotifier::Inputs in;
        in.sheetId = sheetId;
        in.messenger = m_messenger;
        in.onPrefill = request.onPrefill;
        in.restoredDraft = request.restoredDraft;
        in.promotedOutcome = opening->promoted;
        in.holdController = hold;
        in.onReopenDraft = reopen;
        in.releaseMarker = [this, sheetId] { releaseMarker(sheetId); };
        in.onClose = [this, finish](std::optional<bool> result) {
            setSheet(nullptr);
            finish(result);
        };
        auto* sheet = new VoiceRecordSheetNotifier(env, std::move(in), this);
        setSheet(sheet);
        sheet->open();
        co_await m_action.step(waitEnd());
        releaseMarker(sheetId);
        co_return opening->result;
    } catch (const fw::OwnerGone&) {
        // The marker is not released here: it is a member of the opener, which is gone at this
        // point.
        throw;
    } catch (const Failure&) {
        releaseMarker(sheetId);
        throw;
    } catch (const recognition::SpeechChannelError&) {
        releaseMarker(sheetId);
        throw;
    }
}

VoiceHoldSessionController* VoiceEntryOpener::beginHold(QRectF anchor)
{
    // The controller goes back to QML but stays owned by C++, because `runAndRelease` disposes and
    // deletes it when the opening ends. If another overlay or sheet is showing, that happens
    // without any capture.
    auto* controller = new VoiceHoldSessionController(anchor, this);
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    const QPointer<VoiceHoldSessionController> guarded(controller);
    std::function<QCoro::Task<>()> body = [this, guarded]() -> QCoro::Task<> { co_await runAndRelease(guarded); };
    m_action.launch(std::move(body));
    return controller;
}

QCoro::Task<> VoiceEntryOpener::runAndRelease(QPointer<VoiceHoldSessionController> controller)
{
    Request r;
    r.holdController = controller;
    try {
        co_await m_action.step(showVoiceRecordSheet(r));
    } catch (const fw::OwnerGone&) {
        // The controller is a child of the opener and goes with it, so the release steps below are
        // skipped.
        throw;
    } catch (const Failure&) {
        // The add button does not show the opener's errors.
        countDropped(DropReason::outsideRefusal);
    } catch (const recognition::SpeechChannelError&) {
        // Nor a host answer out of its protocol.
        countDropped(DropReason::outsideRefusal);
    }
    if (controller) {
        // Announced before `dispose()`, so receivers still get a working controller. Deletion
        // waits for a later turn, which lets them finish with the pointer.
        emit holdReleased(controller);
        controller->dispose();
        controller->deleteLater();
    }
}

void VoiceEntryOpener::explainVoiceUnavailable()
{
    if (!m_messenger)
        return;
    // The notice's action may be tapped much later, so the scope is held by a guarded pointer and
    // checked again at that time.
    QPointer<fw::AppScope> scope = m_scope;
    m_messenger->showShort(kVoiceNeedsEngineNotice, QStringLiteral("voice-needs-engine-notice"),
                           QStringLiteral("去配置"), [scope] {
                               if (scope && scope->router())
                                   scope->router()->push(QStringLiteral("/automation/ocr-settings"));
                           });
}

void VoiceEntryOpener::openIdleSheet()
{
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        // An empty request has neither a hold nor a draft, so it passes by the overlay and opens
        // the sheet directly.
        co_await m_action.step(showVoiceRecordSheet(Request()));
    };
    m_action.launch(std::move(body));
}

} // namespace zm::quick_entry
