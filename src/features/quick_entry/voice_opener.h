// The single entry to voice bookkeeping (QML singleton `VoiceEntryOpener`,
// one per AppScope) and the inline overlay of a live hold on the add button
// (`VoiceHoldOverlayNotifier`).
//
// `showVoiceRecordSheet` makes sure that at most one overlay or voice sheet
// is on screen (the one marker `m_activeSheetId`, the counter numbering the
// openings) and chooses the presentation: a hold that is still down and no
// draft to restore gets the overlay, which records while the finger stays on
// the button and on release books a complete bill at once or hands its
// outcome, possibly still being produced, to the sheet (promotion);
// everything else gets the sheet. The shell shows `overlay` and `sheet` in
// loaders over the route layers (VoiceHoldInlineOverlay.qml,
// VoiceRecordSheet.qml) and reports a dismissed sheet through its notifier.
//
// The overlay follows its hold (cancel, release, the armed cancel), the
// lifecycle, the lock and Escape (all three cancel the hold), starts the
// capture through the shared gates (voice_capture.h) and numbers its
// captures so that a late answer changes nothing; the first of a close and a
// promotion wins, and after it nothing further happens.
#pragma once

#include "domain/auto_bill/capture_settings.h"
#include "domain/entry/smart_quick_prefill.h"
#include "features/quick_entry/voice_capture.h"
#include "features/quick_entry/voice_evaluation.h"
#include "features/quick_entry/voice_hold_session.h"
#include "features/quick_entry/voice_record_sheet_notifier.h"
#include "features/framework/async_action.h"
#include "features/framework/settledness.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace zm {
class ShellMessages;
}

namespace zm::fw {
class AppScope;
}

namespace zm::quick_entry {

class VoiceHoldOverlayNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by VoiceEntryOpener")
    Q_PROPERTY(QRectF anchorRect READ anchorRect CONSTANT)
    Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY changed)
    Q_PROPERTY(bool recognizing READ recognizing NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    // "正在识别语音…", "松开手指取消本次语音" or "正在聆听… 松开识别，上滑取消".
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    struct Inputs {
        int sheetId = 0;
        QPointer<VoiceHoldSessionController> hold;
        QPointer<ShellMessages> messenger;
        bool allowDirectSave = true;
        std::function<void(VoiceRestoredDraft)> onReopenDraft;
        std::function<void(std::shared_ptr<VoicePendingOutcome>)> onPromote;
        std::function<void(std::optional<bool>)> onClose;
        // Clears the app-wide marker when it still holds `sheetId`.
        std::function<void()> releaseMarker;
    };

    VoiceHoldOverlayNotifier(VoiceScreenEnvironment env, Inputs inputs, QObject* parent = nullptr);
    ~VoiceHoldOverlayNotifier() override;

    QRectF anchorRect() const;
    bool cancelArmed() const { return m_capture.cancelArmed; }
    bool recognizing() const { return m_recognizing; }
    bool listening() const { return m_capture.listening; }
    bool starting() const { return m_capture.starting; }
    QString transcript() const { return m_transcript; }
    QString statusText() const;
    bool finished() const { return m_finished; }
    std::optional<QString> errorText() const { return m_errorText; }

    // Subscribes, follows the hold and starts the capture (or, for a hold
    // that already ended, hands over after the first frame).
    void open();
    // The overlay goes: the marker released unless it finished, the hold and
    // the events no longer followed, a capture not yet collected cancelled on
    // the host (not awaited). Idempotent.
    void remove();
    // Escape while the overlay shows: cancels the hold.
    Q_INVOKABLE void escapePressed();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown() const { return !m_removed && !m_finished; }
    bool holdEnded() const;
    void show();
    void updateBusy();
    QCoro::Task<> startCapture();
    void onHoldChanged();
    QCoro::Task<> cancelCapture();
    void cancelThenClose();
    void cancelThenPromoteTooShort();
    void finishCaptureOnRelease();
    void handlePostCaptureRelease();
    QCoro::Task<> evaluateInline(QString transcript);
    void promote(std::shared_ptr<VoicePendingOutcome> pending);
    void closeInline(std::optional<bool> result);
    void onPartial(const QString& text);
    void onFinal(const QString& text);
    void onError(const recognition::SpeechErrorEvent& event);

    VoiceScreenEnvironment m_env;
    Inputs m_in;
    std::shared_ptr<fw::CommandIds> m_commandIds;
    qint64 m_commandSeq = 0;
    int m_holdListener = 0;
    VoiceCaptureState m_capture;
    bool m_recognizing = false;
    bool m_collectStarted = false;
    bool m_finished = false;
    bool m_removed = false;
    QString m_transcript;
    std::optional<QString> m_errorText;
    bool m_showEngineSettings = false;
    QList<QMetaObject::Connection> m_connections;
    fw::BusyFlag m_busy;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

class VoiceEntryOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zm::quick_entry::VoiceHoldOverlayNotifier* overlay READ overlay NOTIFY presentationChanged)
    Q_PROPERTY(zm::quick_entry::VoiceRecordSheetNotifier* sheet READ sheet NOTIFY presentationChanged)
    // Whether an overlay or a sheet is on screen.
    Q_PROPERTY(bool active READ active NOTIFY presentationChanged)
    // What the shell's add buttons follow: speech input works with the
    // configured engine, the long press is switched on, its mode, the lock.
    Q_PROPERTY(bool speechInputAvailable READ speechInputAvailable NOTIFY shellStateChanged)
    Q_PROPERTY(bool longPressQuickRecord READ longPressQuickRecord NOTIFY shellStateChanged)
    // The long-press mode is openSheetFirst (else holdToTalk).
    Q_PROPERTY(bool longPressOpensSheetFirst READ longPressOpensSheetFirst NOTIFY shellStateChanged)
    Q_PROPERTY(bool appLocked READ appLocked NOTIFY shellStateChanged)

public:
    // What one opening is given besides the app-wide state.
    struct Request {
        QPointer<VoiceHoldSessionController> holdController;
        std::function<void(entry::SmartQuickPrefillResult)> onPrefill;
        std::optional<VoiceRestoredDraft> restoredDraft;
    };

    // One per scope: its container, lifecycle and message host.
    VoiceEntryOpener(fw::AppScope* scope, ShellMessages* messenger, QObject* parent = nullptr);
    ~VoiceEntryOpener() override;
    // The opener of the engine's AppScope.
    static VoiceEntryOpener* create(QQmlEngine* engine, QJSEngine*);
    // The scope's opener, made on first use.
    static VoiceEntryOpener* of(fw::AppScope* scope);

    VoiceHoldOverlayNotifier* overlay() const { return m_overlay; }
    VoiceRecordSheetNotifier* sheet() const { return m_sheet; }
    bool active() const { return m_activeSheetId.has_value(); }
    int openings() const { return m_counter; }

    // The single entry: none at once while an overlay or sheet shows;
    // otherwise what the overlay or sheet closed with (true after a booking
    // or a hand-over in prefill mode, false after a cancelled hold, none
    // when the sheet was dismissed). The marker is released on every way
    // out, failures included.
    QCoro::Task<std::optional<bool>> showVoiceRecordSheet(Request request);

    // The add button's long press in hold-to-talk mode: a new controller
    // anchored at `anchor` (global coordinates), handed to
    // showVoiceRecordSheet and disposed when that ends. Returns it.
    Q_INVOKABLE zm::quick_entry::VoiceHoldSessionController* beginHold(QRectF anchor);
    // The add button's long press in open-sheet-first mode: the idle sheet.
    Q_INVOKABLE void openIdleSheet();
    // The add button's long press while speech input cannot be used: a
    // short notice (kVoiceNeedsEngineNotice) whose action "去配置" opens the
    // recognition engine settings.
    Q_INVOKABLE void explainVoiceUnavailable();
    // The lock as the session decides it now (the long press does nothing
    // while it answers true).
    Q_INVOKABLE bool lockedNow() const;
    // Cancels `controller`'s hold in a later turn (the region went or
    // stopped handling the long press).
    Q_INVOKABLE void cancelHoldSoon(zm::quick_entry::VoiceHoldSessionController* controller);

    bool speechInputAvailable() const;
    bool longPressQuickRecord() const;
    auto_bill::VoiceLongPressMode longPressMode() const;
    bool longPressOpensSheetFirst() const { return longPressMode() == auto_bill::VoiceLongPressMode::openSheetFirst; }
    bool appLocked() const;

signals:
    void presentationChanged();
    void shellStateChanged();
    // A hold made by beginHold was disposed (its opening ended).
    void holdReleased(zm::quick_entry::VoiceHoldSessionController* controller);
    // An opening's overlay or sheet closed (internal).
    void openingEnded(int sheetId);

private:
    struct Opening;
    void handleReopenDraft(VoiceRestoredDraft draft);
    QCoro::Task<> runAndRelease(QPointer<VoiceHoldSessionController> controller);
    void releaseMarker(int sheetId);
    void setOverlay(VoiceHoldOverlayNotifier* overlay);
    void setSheet(VoiceRecordSheetNotifier* sheet);

    QPointer<fw::AppScope> m_scope;
    QPointer<ShellMessages> m_messenger;
    std::optional<int> m_activeSheetId;
    int m_counter = 0;
    QPointer<VoiceHoldOverlayNotifier> m_overlay;
    QPointer<VoiceRecordSheetNotifier> m_sheet;
    QPointer<VoiceRecordSheetNotifier> m_retiredSheet;
    quint64 m_settingsListener = 0;
    quint64 m_availabilityListener = 0;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::quick_entry
