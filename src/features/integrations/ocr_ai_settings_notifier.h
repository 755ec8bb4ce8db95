// OcrAiSettingsNotifier: the recognition engine settings page "智能识别引擎设置"
// (QML `OcrAiSettingsNotifier`, page OcrAiSettingsPage.qml at
// "/automation/ocr-settings"). It holds an EngineSettingsSession (the form,
// the bases, the touched and saving flags; engine_settings_form.h) and
// reaches the three documents only through their services' save and clear
// commands: the image and speech settings through OcrService, the AI
// reader's through AutoBillService.
//
// Opening: an opener may hand the current image and AI configurations as
// start values (`startOcr`, `startAi`: a QVariant holding an
// OcrEndpointConfig or an AiBillParserConfig; the page takes them from its
// route's args "ocrStartConfig" and "aiStartConfig"). A start value is shown
// at once and that configuration is then neither followed nor loaded. The
// others (speech always) follow their providers (ocrConfigProvider,
// aiBillParserConfigProvider, speechEngineConfigProvider) and are read once
// from the services; each value that arrives replaces its section only while
// nothing was edited and no save or reset runs. Load errors are dropped: the
// page keeps what it shows.
//
// Save writes image, then speech, then AI, each awaited; the first failure
// ends the sequence (what was written stays written) and its message stands
// in the page banner, the values stay. When an engine in use would send a
// key or header over plain http to a remote host, the save asks first
// (`insecureSaveRequested`); declining writes nothing. Reset clears the two
// recognition documents and saves the default AI document, with one time in
// the three payloads. After either, a page that can close asks to close
// (`closeRequested`, result true); otherwise the bases settle, the touched
// flag clears and a snack-bar text follows. While a save or reset runs
// (`saving`) every control is disabled and the page refuses to close.
//
// The three connection tests run beside each other and beside a save; each
// shows its outcome in its own section's banner (never the page banner).
// The texts of an engine's reply reach QML only as plain text in those
// banners.
#pragma once

#include "domain/recognition/speech_events.h"
#include "features/integrations/engine_settings_form.h"
#include "features/framework/async_action.h"
#include "features/framework/command_ids.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::integrations {

// The outcome of one section's connection test.
class EngineProbeResult {
    Q_GADGET
    QML_VALUE_TYPE(engineProbeResult)
    Q_PROPERTY(bool running MEMBER running CONSTANT)
    // A result exists (the banner shows).
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool succeeded MEMBER succeeded CONSTANT)

public:
    bool running = false;
    bool shown = false;
    QString message;
    bool succeeded = false;
    bool operator==(const EngineProbeResult&) const = default;
};

// What the three sections show: the controls' values and what follows
// from them.
class EngineFormState {
    Q_GADGET
    QML_VALUE_TYPE(engineFormState)
    Q_PROPERTY(zm::recognition::recognitioncodes::OcrModePreference ocrMode MEMBER ocrMode CONSTANT)
    Q_PROPERTY(
        zm::recognition::recognitioncodes::OcrHttpPayloadFormat ocrPayloadFormat MEMBER ocrPayloadFormat CONSTANT)
    Q_PROPERTY(QString ocrUrl MEMBER ocrUrl CONSTANT)
    Q_PROPERTY(QString ocrApiKey MEMBER ocrApiKey CONSTANT)
    Q_PROPERTY(QString ocrFileField MEMBER ocrFileField CONSTANT)
    Q_PROPERTY(QString ocrResponsePath MEMBER ocrResponsePath CONSTANT)
    Q_PROPERTY(QString ocrHeaders MEMBER ocrHeaders CONSTANT)
    Q_PROPERTY(QString ocrModeDescription MEMBER ocrModeDescription CONSTANT)
    Q_PROPERTY(bool showsOcrHttpFields MEMBER showsOcrHttpFields CONSTANT)
    Q_PROPERTY(zm::recognition::recognitioncodes::SpeechEngineMode speechMode MEMBER speechMode CONSTANT)
    Q_PROPERTY(QString speechUrl MEMBER speechUrl CONSTANT)
    Q_PROPERTY(QString speechModel MEMBER speechModel CONSTANT)
    Q_PROPERTY(QString speechApiKey MEMBER speechApiKey CONSTANT)
    Q_PROPERTY(QString speechPrompt MEMBER speechPrompt CONSTANT)
    Q_PROPERTY(QString speechHeaders MEMBER speechHeaders CONSTANT)
    Q_PROPERTY(QString speechModeDescription MEMBER speechModeDescription CONSTANT)
    Q_PROPERTY(bool showsSpeechCustomFields MEMBER showsSpeechCustomFields CONSTANT)
    // The matching speech preset's label; empty when none matches.
    Q_PROPERTY(QString speechPresetLabel MEMBER speechPresetLabel CONSTANT)
    Q_PROPERTY(QString speechPresetId MEMBER speechPresetId CONSTANT)
    // The AI form card shows (AI on, or the image mode AI 识图).
    Q_PROPERTY(bool aiSectionOn MEMBER aiSectionOn CONSTANT)
    Q_PROPERTY(bool aiEnableSwitchOn MEMBER aiEnableSwitchOn CONSTANT)
    Q_PROPERTY(bool aiVisionSwitchOn MEMBER aiVisionSwitchOn CONSTANT)
    Q_PROPERTY(bool aiSwitchesLocked MEMBER aiSwitchesLocked CONSTANT)
    Q_PROPERTY(bool aiFallbackOnly MEMBER aiFallbackOnly CONSTANT)
    Q_PROPERTY(zm::auto_bill::aicodes::AiApiProtocol aiProtocol MEMBER aiProtocol CONSTANT)
    Q_PROPERTY(QString aiProtocolLabel MEMBER aiProtocolLabel CONSTANT)
    Q_PROPERTY(QString aiBaseUrl MEMBER aiBaseUrl CONSTANT)
    Q_PROPERTY(QString aiModel MEMBER aiModel CONSTANT)
    Q_PROPERTY(QString aiApiKey MEMBER aiApiKey CONSTANT)
    Q_PROPERTY(QString aiCustomPrompt MEMBER aiCustomPrompt CONSTANT)
    Q_PROPERTY(QString aiHeaders MEMBER aiHeaders CONSTANT)
    Q_PROPERTY(QString aiPresetLabel MEMBER aiPresetLabel CONSTANT)
    Q_PROPERTY(QString aiPresetId MEMBER aiPresetId CONSTANT)

public:
    OcrModePreference ocrMode = OcrModePreference::nativeOffline;
    OcrHttpPayloadFormat ocrPayloadFormat = OcrHttpPayloadFormat::base64Json;
    QString ocrUrl, ocrApiKey, ocrFileField, ocrResponsePath, ocrHeaders, ocrModeDescription;
    bool showsOcrHttpFields = false;
    SpeechEngineMode speechMode = SpeechEngineMode::nativeOffline;
    QString speechUrl, speechModel, speechApiKey, speechPrompt, speechHeaders, speechModeDescription;
    bool showsSpeechCustomFields = false;
    QString speechPresetLabel, speechPresetId;
    bool aiSectionOn = false;
    bool aiEnableSwitchOn = false;
    bool aiVisionSwitchOn = false;
    bool aiSwitchesLocked = false;
    bool aiFallbackOnly = true;
    AiApiProtocol aiProtocol = AiApiProtocol::openaiCompatible;
    QString aiProtocolLabel, aiBaseUrl, aiModel, aiApiKey, aiCustomPrompt, aiHeaders, aiPresetLabel, aiPresetId;

    // The form's state; the mode texts of the on-device engines say what
    // the host answers: `hostSpeech` is the host's recogniser (none until
    // asked), and the desktop has no on-device image recognition.
    static EngineFormState of(const EngineSettingsForm& form,
                              const std::optional<recognition::SpeechSttCapability>& hostSpeech = std::nullopt);
    bool operator==(const EngineFormState&) const = default;
};

class OcrAiSettingsNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zm::integrations::EngineFormState form READ form NOTIFY formChanged)
    Q_PROPERTY(zm::integrations::EngineProbeResult ocrTest READ ocrTest NOTIFY testsChanged)
    Q_PROPERTY(zm::integrations::EngineProbeResult speechTest READ speechTest NOTIFY testsChanged)
    Q_PROPERTY(zm::integrations::EngineProbeResult aiTest READ aiTest NOTIFY testsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The page banner; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
    // "恢复默认" is offered (judged from the bases).
    Q_PROPERTY(bool offersReset READ offersReset NOTIFY basesChanged)
    Q_PROPERTY(bool ocrHeadersHidden READ ocrHeadersHidden NOTIFY headersHiddenChanged)
    Q_PROPERTY(bool speechHeadersHidden READ speechHeadersHidden NOTIFY headersHiddenChanged)
    Q_PROPERTY(bool aiHeadersHidden READ aiHeadersHidden NOTIFY headersHiddenChanged)
    // Whether the page can be left after a save or reset (the page sets it
    // from its router); when not, it stays with the saved values.
    Q_PROPERTY(bool canClose MEMBER m_canClose NOTIFY canCloseChanged)
    // Start values (set before the page completes; see the header note).
    Q_PROPERTY(QVariant startOcr READ startOcr WRITE setStartOcr NOTIFY startValuesChanged)
    Q_PROPERTY(QVariant startAi READ startAi WRITE setStartAi NOTIFY startValuesChanged)
    // The address fields' hints: the first preset's base address.
    Q_PROPERTY(QString aiBaseUrlHint READ aiBaseUrlHint CONSTANT)
    Q_PROPERTY(QString speechUrlHint READ speechUrlHint CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> aiProtocolOptions READ aiProtocolOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> aiPresetOptions READ aiPresetOptions CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> speechPresetOptions READ speechPresetOptions CONSTANT)

public:
    explicit OcrAiSettingsNotifier(QObject* parent = nullptr);
    ~OcrAiSettingsNotifier() override;

    EngineFormState form() const { return EngineFormState::of(m_session.form, m_hostSpeech); }
    EngineProbeResult ocrTest() const { return m_ocrTest; }
    EngineProbeResult speechTest() const { return m_speechTest; }
    EngineProbeResult aiTest() const { return m_aiTest; }
    bool saving() const { return m_action.busy(); }
    QString errorText() const { return m_error; }
    bool offersReset() const { return m_session.bases.offersReset(); }
    bool ocrHeadersHidden() const { return m_headersHidden[0]; }
    bool speechHeadersHidden() const { return m_headersHidden[1]; }
    bool aiHeadersHidden() const { return m_headersHidden[2]; }
    QVariant startOcr() const;
    QVariant startAi() const;
    void setStartOcr(const QVariant& value);
    void setStartAi(const QVariant& value);
    QString aiBaseUrlHint() const { return aiProviderPresets().front().baseUrl.toString(); }
    QString speechUrlHint() const { return speechProviderPresets().front().baseUrl.toString(); }
    QList<ui::OptionValue> aiProtocolOptions() const;
    QList<ui::OptionValue> aiPresetOptions() const;
    QList<ui::OptionValue> speechPresetOptions() const;

    // The working state (tests read it).
    const EngineSettingsSession& session() const { return m_session; }
    // Whether the one read of the stored configurations has ended.
    bool storedConfigsLoaded() const { return m_loaded; }

    // ---- edits (each marks the page touched; ignored while saving) ----
    Q_INVOKABLE void chooseOcrMode(zm::recognition::recognitioncodes::OcrModePreference mode);
    Q_INVOKABLE void chooseOcrPayloadFormat(zm::recognition::recognitioncodes::OcrHttpPayloadFormat format);
    Q_INVOKABLE void editOcrUrl(const QString& text);
    Q_INVOKABLE void editOcrApiKey(const QString& text);
    Q_INVOKABLE void editOcrFileField(const QString& text);
    Q_INVOKABLE void editOcrResponsePath(const QString& text);
    Q_INVOKABLE void editOcrHeaders(const QString& text);
    Q_INVOKABLE void chooseSpeechMode(zm::recognition::recognitioncodes::SpeechEngineMode mode);
    Q_INVOKABLE void editSpeechUrl(const QString& text);
    Q_INVOKABLE void editSpeechModel(const QString& text);
    Q_INVOKABLE void editSpeechApiKey(const QString& text);
    Q_INVOKABLE void editSpeechPrompt(const QString& text);
    Q_INVOKABLE void editSpeechHeaders(const QString& text);
    // The two switches ignore a change while the image mode is AI 识图.
    Q_INVOKABLE void setAiEnabled(bool on);
    Q_INVOKABLE void setAiUseForImages(bool on);
    Q_INVOKABLE void setAiFallbackOnly(bool on);
    Q_INVOKABLE void chooseAiProtocol(zm::auto_bill::aicodes::AiApiProtocol protocol);
    Q_INVOKABLE void editAiBaseUrl(const QString& text);
    Q_INVOKABLE void editAiModel(const QString& text);
    Q_INVOKABLE void editAiApiKey(const QString& text);
    Q_INVOKABLE void editAiCustomPrompt(const QString& text);
    Q_INVOKABLE void editAiHeaders(const QString& text);
    // A picked preset (an unknown id changes nothing).
    Q_INVOKABLE void pickAiPreset(const QString& id);
    Q_INVOKABLE void pickSpeechPreset(const QString& id);
    // The eye buttons of the three header fields; ignored while saving.
    Q_INVOKABLE void toggleOcrHeadersHidden();
    Q_INVOKABLE void toggleSpeechHeadersHidden();
    Q_INVOKABLE void toggleAiHeadersHidden();

    // ---- actions ----
    // Saves the three drafts (or asks first, see the header note); ignored
    // while saving.
    Q_INVOKABLE void save();
    // Saves after the user accepted the unencrypted address.
    Q_INVOKABLE void confirmInsecureSave();
    // "恢复默认"; ignored while saving.
    Q_INVOKABLE void reset();
    // The connection tests; each ignored while it runs or while saving.
    Q_INVOKABLE void testOcrEndpoint();
    Q_INVOKABLE void testSpeechConnection();
    Q_INVOKABLE void testAiConnection();

signals:
    void formChanged();
    void testsChanged();
    void savingChanged();
    void errorChanged();
    void basesChanged();
    void headersHiddenChanged();
    void canCloseChanged();
    void startValuesChanged();
    // A snack-bar text.
    void message(const QString& text);
    // Ask before a save that sends a key or header in clear: the question's
    // title, text and confirmation label.
    void insecureSaveRequested(const QString& title, const QString& text, const QString& confirmLabel);
    // After a save or reset on a page that can close: close with true.
    void closeRequested();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    enum class Probe { ocr, speech, ai };
    // Applies an edit of the form: marks the page touched, and announces the
    // form when `redraw` (segments, switches and the fields a preset label
    // follows).
    template <typename Edit>
    void editForm(Edit edit, bool redraw);
    void startSession();
    void applyFollowed();
    QCoro::Task<> loadStoredConfigs();
    void runSave();
    void runReset();
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> body);
    // Runs one connection test: `body` answers the success text.
    void runProbe(Probe which, std::function<QCoro::Task<QString>()> body);
    EngineProbeResult& probe(Probe which);
    void setError(const QString& text);
    void announceAll();

    EngineSettingsSession m_session;
    std::optional<OcrEndpointConfig> m_startOcr;
    std::optional<AiBillParserConfig> m_startAi;
    // The last value each followed provider delivered (applied or not).
    std::optional<OcrEndpointConfig> m_seenOcr;
    std::optional<SpeechEngineConfig> m_seenSpeech;
    // The host's answer about its speech recogniser, once asked.
    std::optional<recognition::SpeechSttCapability> m_hostSpeech;
    std::optional<AiBillParserConfig> m_seenAi;
    bool m_started = false;
    bool m_loaded = false;
    bool m_canClose = false;
    bool m_closeWhenDone = false;
    bool m_headersHidden[3] = {true, true, true};
    QString m_error;
    EngineProbeResult m_ocrTest;
    EngineProbeResult m_speechTest;
    EngineProbeResult m_aiTest;
    fw::BusyFlag m_probeBusy[3];
    fw::BusyFlag m_loading;
    fw::CommandIds m_ids;
    fw::AsyncAction m_action;
};

} // namespace zm::integrations
