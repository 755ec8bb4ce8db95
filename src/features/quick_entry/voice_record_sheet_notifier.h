// The voice sheet ("语音记账", QML `VoiceRecordSheetNotifier`), made by
// VoiceEntryOpener for one opening: idle, following the add button's hold,
// awaiting the overlay's promoted outcome, or reviewing a restored draft.
//
// The sheet checks the speech engine and the device (the preflight, again
// whenever the speech settings change, clearing only an error that offered
// the engine settings), captures as a WAV recording for the transcriber or
// through the system recogniser with live partial texts, hands the
// transcript to the shared evaluation (which may book at once; the sheet
// then closes with true) and shows a draft in the review form, confirmed by
// confirmVoiceReview (voice_review_form.h). In prefill mode nothing is
// booked: the confirmation hands the bill back.
//
// Every capture takes a new generation (`m_capture.session`); a start, stop
// or wait that resumes under an older one, after the sheet closed, in the
// background or under the lock drops its result. The lifecycle leaving the
// foreground and the lock cancel a starting or running capture; a parse
// under way then ends in the review form, never in a booking.
#pragma once

#include "domain/entry/smart_quick_prefill.h"
#include "features/quick_entry/voice_capture.h"
#include "features/quick_entry/voice_evaluation.h"
#include "features/quick_entry/voice_hold_session.h"
#include "features/quick_entry/voice_review_form.h"
#include "features/framework/async_action.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zm {
class ShellMessages;
}

namespace zm::quick_entry {

class VoiceRecordSheetNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by VoiceEntryOpener")
    Q_PROPERTY(bool starting READ starting NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(bool parsing READ parsing NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY changed)
    Q_PROPERTY(bool reviewing READ reviewing NOTIFY changed)
    Q_PROPERTY(QString transcript READ transcript NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoTextOrEmpty NOTIFY changed)
    Q_PROPERTY(bool showEngineSettingsAction READ showEngineSettingsAction NOTIFY changed)
    // The add button is still held: the sheet's own cancel and finish hide.
    Q_PROPERTY(bool externalHoldActive READ externalHoldActive NOTIFY changed)
    // The status line under the microphone button.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    // "自定义接口" or "系统端侧".
    Q_PROPERTY(QString engineChipLabel READ engineChipLabel NOTIFY reviewChanged)
    Q_PROPERTY(bool prefillMode READ prefillMode CONSTANT)
    Q_PROPERTY(zm::quick_entry::QuickReviewView review READ review NOTIFY reviewChanged)

public:
    struct Inputs {
        int sheetId = 0;
        QPointer<ShellMessages> messenger;
        std::function<void(std::optional<bool>)> onClose;
        std::function<void(entry::SmartQuickPrefillResult)> onPrefill;
        std::optional<VoiceRestoredDraft> restoredDraft;
        std::shared_ptr<VoicePendingOutcome> promotedOutcome;
        QPointer<VoiceHoldSessionController> holdController;
        std::function<void(VoiceRestoredDraft)> onReopenDraft;
        // Clears the app-wide marker when it still holds `sheetId`.
        std::function<void()> releaseMarker;
    };

    VoiceRecordSheetNotifier(VoiceScreenEnvironment env, Inputs inputs, QObject* parent = nullptr);
    ~VoiceRecordSheetNotifier() override;

    bool starting() const { return m_capture.starting; }
    bool listening() const { return m_capture.listening; }
    bool parsing() const { return m_parsing; }
    bool saving() const { return m_saving; }
    bool cancelArmed() const { return m_capture.cancelArmed; }
    bool reviewing() const { return m_reviewing; }
    QString transcript() const { return m_transcript; }
    std::optional<QString> errorText() const { return m_errorText; }
    std::optional<QString> infoText() const { return m_infoText; }
    QString errorTextOrEmpty() const { return m_errorText.value_or(QString()); }
    QString infoTextOrEmpty() const { return m_infoText.value_or(QString()); }
    bool showEngineSettingsAction() const { return m_showEngineSettings; }
    bool externalHoldActive() const;
    QString statusLine() const;
    QString engineChipLabel() const;
    bool prefillMode() const { return static_cast<bool>(m_in.onPrefill); }
    QuickReviewView review() const { return m_view; }
    const QuickReviewForm& form() const { return m_form; }
    bool shown() const { return !m_closed; }
    int sheetId() const { return m_in.sheetId; }

    // The opening: a restored draft, the bridge's events, then the promoted
    // outcome, the hold or the preflight.
    void open();
    // The sheet goes (closing): the marker, the hold and the events
    // released, a capture cancelled on the host (not awaited). Idempotent.
    void remove();

    // The microphone button.
    Q_INVOKABLE void tapMicrophone();
    Q_INVOKABLE void pressMicrophone();
    Q_INVOKABLE void moveMicrophonePress(double dy);
    Q_INVOKABLE void releaseMicrophone();
    Q_INVOKABLE void abandonMicrophonePress();
    // "取消" and "说完了".
    Q_INVOKABLE void cancelCaptureByButton();
    Q_INVOKABLE void finishCapture();
    // The review form.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void chooseType(int type);
    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setDiscountText(const QString& text);
    Q_INVOKABLE void setRemarkText(const QString& text);
    // -1: none.
    Q_INVOKABLE void chooseCategory(qint64 id);
    Q_INVOKABLE void chooseAccount(qint64 id);
    Q_INVOKABLE void chooseToAccount(qint64 id);
    Q_INVOKABLE void setRememberRule(bool on);
    Q_INVOKABLE void setRecordTime(qint64 ms);
    // The dialog's close button or a dismissal: closes without a result.
    Q_INVOKABLE void dismiss();

    // Starts a capture as the hold or the button does (tests).
    void startCaptureNow();

signals:
    void changed();
    void reviewChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    void show();
    void updateBusy();
    void close(std::optional<bool> result);
    void applyRestored(const VoiceRestoredDraft& draft);
    void applyDraft(const VoicePreParsedDraft& draft);
    void applyOutcome(const VoicePromotedOutcome& outcome);
    void consumePromoted(std::shared_ptr<VoicePendingOutcome> pending);
    QCoro::Task<> preflight(bool clearStaleError);
    QCoro::Task<> startCapture();
    QCoro::Task<> finishCaptureAndParse();
    QCoro::Task<> parseAndApply(QString text);
    QCoro::Task<> cancelCapture(bool bySlideUp, std::optional<QString> customInfo);
    QCoro::Task<> confirmAsync();
    void launch(std::function<QCoro::Task<>()> body);
    void onHoldChanged();
    void onLifecycleChanged();
    void onLockChanged();
    void onPartial(const QString& text);
    void onFinal(const QString& text);
    void onError(const recognition::SpeechErrorEvent& event);
    void showFailure(std::exception_ptr error);
    void followBookCategories();
    void rebuildView();
    QList<catalog::CategoryRef> bookCategories() const;
    std::vector<db::Asset> accountRows() const;
    qint64 bookId() const;

    VoiceScreenEnvironment m_env;
    Inputs m_in;
    std::shared_ptr<fw::CommandIds> m_commandIds;
    qint64 m_commandSeq = 0;
    int m_holdListener = 0;
    VoiceCaptureState m_capture;
    bool m_parsing = false;
    bool m_saving = false;
    bool m_reviewing = false;
    bool m_closed = false;
    bool m_waitingFinal = false;
    QString m_transcript;
    std::optional<QString> m_errorText;
    std::optional<QString> m_infoText;
    bool m_showEngineSettings = false;
    QuickReviewForm m_form;
    QString m_engineLabel;
    QuickReviewView m_view;
    std::optional<qint64> m_followedBook;
    std::optional<recognition::SpeechEngineConfig> m_lastSpeechConfig;
    QList<QMetaObject::Connection> m_connections;
    fw::BusyFlag m_busy;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::quick_entry
