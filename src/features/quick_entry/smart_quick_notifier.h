// The smart quick-entry panel (QML `SmartQuickNotifier`, shown by
// SmartQuickContent.qml): a typed sentence, a pasted or shared text, a
// shared or picked image or the voice sheet's result becomes one bill in
// the single review form (smart_quick_review.h) or a list of candidates
// booked together (smart_candidate_batch.h); in prefill mode the reviewed
// bill is handed back to the host instead of booked.
//
// The hosts set the panel's parameters once, before it completes: the
// smart-bill page (initial text, clipboard flag and source app of its
// route, the shared payloads, completes itself), the record editor's
// prefill dialog (prefill mode, embedded) and the automatic bookkeeping
// screen's smart tab (none of these, no completion: the panel resets after
// a booking).
//
// The parse pipeline (parseInputText): a multi-line bill list, the bill
// reader under the smart entry's policy (domain/auto_bill/bill_reader.h: the
// noise gate; the AI reader as configured, but never for an image's text or
// a parse the page started on its own from the clipboard, see `allowAi`),
// then the bill-text rules. Images go through the current
// OCR engine; shared image files are read only when they are regular files
// of at most 32 MiB (readSharedImageFile).
//
// Everything runs on the UI loop through the one AsyncAction; every wait
// ends quietly when the panel went meanwhile. Parses have no re-entry
// guard (the later one wins); paste, pick and voice are refused while a
// parse or a booking runs, and one press of a confirm button is one
// booking under a new command id.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "domain/entry/smart_quick_prefill.h"
#include "domain/recognition/engine_settings.h"
#include "features/quick_entry/smart_candidate_batch.h"
#include "features/quick_entry/smart_candidate_model.h"
#include "features/quick_entry/smart_quick_review.h"
#include "features/framework/async_action.h"
#include "features/quick_entry/edited_candidate.h"
#include "features/framework/screen_inputs.h"
#include "features/framework/settledness.h"
#include "features/quick_entry/quick_entry_public.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zm::quick_entry {

// How long a parse runs before the page shows it running ("识别中…").
inline constexpr int kSmartQuickParsingShownAfterMs = 150;

// Whether the panel shows its "语音输入" button: a custom engine only when
// configured and then as its availability says (unknown: off the desktop
// only); the system recogniser over the host's channel never on the
// desktop; otherwise as the availability says (unknown: off the desktop
// only).
bool smartQuickVoiceAvailable(recognition::SpeechEngineMode mode, bool customConfigured,
                              std::optional<bool> availability, bool desktop, bool hostChannelBridge);

// What the panel shows above and around the review form.
struct SmartQuickPanelView {
    Q_GADGET
    QML_VALUE_TYPE(smartQuickPanelView)
    Q_PROPERTY(QString inputText MEMBER inputText CONSTANT)
    Q_PROPERTY(bool parsing MEMBER parsing CONSTANT)
    Q_PROPERTY(bool submitting MEMBER submitting CONSTANT)
    Q_PROPERTY(QString errorText MEMBER errorText CONSTANT)
    Q_PROPERTY(QString infoText MEMBER infoText CONSTANT)
    Q_PROPERTY(bool hasSingleDraft MEMBER hasSingleDraft CONSTANT)
    Q_PROPERTY(bool voiceAvailable MEMBER voiceAvailable CONSTANT)
    // The trimmed input is not empty: the parse button is the emphasised one.
    Q_PROPERTY(bool hasInput MEMBER hasInput CONSTANT)

public:
    QString inputText;
    bool parsing = false;
    bool submitting = false;
    QString errorText;
    QString infoText;
    bool hasSingleDraft = false;
    bool voiceAvailable = false;
    bool hasInput = false;

    bool operator==(const SmartQuickPanelView&) const = default;
};

class SmartQuickNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The host's parameters, fixed once the panel completed.
    Q_PROPERTY(bool prefillMode READ prefillMode WRITE setPrefillMode NOTIFY parametersChanged)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY parametersChanged)
    Q_PROPERTY(QString initialText READ initialText WRITE setInitialText NOTIFY parametersChanged)
    Q_PROPERTY(bool autoPasteClipboard READ autoPasteClipboard WRITE setAutoPasteClipboard NOTIFY parametersChanged)
    // A route's "clipboard" query: turns autoPasteClipboard on when
    // smartQuickClipboardFlag accepts it.
    Q_PROPERTY(QString clipboardQuery READ clipboardQuery WRITE setClipboardQuery NOTIFY parametersChanged)
    Q_PROPERTY(QString sourceApp READ sourceApp WRITE setSourceApp NOTIFY parametersChanged)
    Q_PROPERTY(bool consumePendingSharedPayload READ consumePendingSharedPayload WRITE setConsumePendingSharedPayload
                   NOTIFY parametersChanged)
    // The host completes itself after a booking (`completed`); without it
    // the panel resets for the next bill.
    Q_PROPERTY(bool completesHost READ completesHost WRITE setCompletesHost NOTIFY parametersChanged)
    // The panel's state as one value, changed at every step of a parse
    // (its start, its result, its end): the hosts and tests read it. The
    // page reads the parts below instead, each with a signal of its own, so
    // that a change re-evaluates only the bindings of the part that changed.
    Q_PROPERTY(zm::quick_entry::SmartQuickPanelView panel READ panel NOTIFY panelChanged)
    // The parts of the panel as the page shows them. A parse holds the
    // running state, the banners and the review's visibility as they were
    // for its first moments (kSmartQuickParsingShownAfterMs): a parse that
    // ends sooner goes from the former state to its outcome in one update,
    // with no frame of the state in between; a longer one shows "识别中…"
    // and cleared banners when the moment passes. The input, its emptiness,
    // the voice button and the booking state are shown at once.
    Q_PROPERTY(QString inputText READ shownInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool hasInput READ shownHasInput NOTIFY hasInputChanged)
    Q_PROPERTY(bool voiceAvailable READ shownVoiceAvailable NOTIFY voiceAvailableChanged)
    Q_PROPERTY(bool submitting READ shownSubmitting NOTIFY submittingChanged)
    Q_PROPERTY(bool parsingShown READ parsingShown NOTIFY parsingShownChanged)
    Q_PROPERTY(QString errorText READ shownErrorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString infoText READ shownInfoText NOTIFY infoTextChanged)
    Q_PROPERTY(bool hasSingleDraft READ shownHasSingleDraft NOTIFY hasSingleDraftChanged)
    Q_PROPERTY(zm::quick_entry::QuickReviewView review READ review NOTIFY reviewChanged)
    // The review's exact time (epoch ms), for the time picker; apart from
    // the review so that a new time within the same minute changes nothing
    // the card shows.
    Q_PROPERTY(qint64 recordTimeMs READ recordTimeMs NOTIFY recordTimeChanged)
    // The candidate list (its cards, header and batch booking).
    Q_PROPERTY(zm::quick_entry::SmartCandidateListModel* candidates READ candidateModel CONSTANT)
    // The candidate accounts for every account field, and the toolbar's
    // default account the pickers mark (-1: none).
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries READ accountEntries NOTIFY accountsChanged)
    Q_PROPERTY(qint64 defaultAccountId READ defaultAccountId NOTIFY accountsChanged)

public:
    explicit SmartQuickNotifier(QObject* parent = nullptr);
    ~SmartQuickNotifier() override;

    bool prefillMode() const { return m_prefillMode; }
    void setPrefillMode(bool on);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool on);
    QString initialText() const { return m_initialText; }
    void setInitialText(const QString& text);
    bool autoPasteClipboard() const { return m_autoPaste; }
    void setAutoPasteClipboard(bool on);
    QString clipboardQuery() const { return m_clipboardQuery; }
    void setClipboardQuery(const QString& query);
    QString sourceApp() const { return m_sourceApp; }
    void setSourceApp(const QString& app);
    bool consumePendingSharedPayload() const { return m_consumeShared; }
    void setConsumePendingSharedPayload(bool on);
    bool completesHost() const { return m_completesHost; }
    void setCompletesHost(bool on);

    SmartQuickPanelView panel() const { return m_panelView; }
    QString shownInputText() const { return m_shown.inputText; }
    bool shownHasInput() const { return m_shown.hasInput; }
    bool shownVoiceAvailable() const { return m_shown.voiceAvailable; }
    bool shownSubmitting() const { return m_shown.submitting; }
    bool parsingShown() const { return m_shown.parsing; }
    QString shownErrorText() const { return m_shown.errorText; }
    QString shownInfoText() const { return m_shown.infoText; }
    bool shownHasSingleDraft() const { return m_shown.hasSingleDraft; }
    QuickReviewView review() const { return m_reviewView; }
    qint64 recordTimeMs() const { return m_shownRecordTime; }
    SmartCandidateListModel* candidateModel() const { return m_candidates; }
    QList<ui::AccountPickerEntry> accountEntries() const { return m_accountEntries; }
    qint64 defaultAccountId() const;

    // ---- the input area ----
    Q_INVOKABLE void setInputText(const QString& text);
    Q_INVOKABLE void clearInput() { setInputText(QString()); }
    // "智能识别" and the input's keyboard action: the whole pipeline with
    // the panel's source app.
    Q_INVOKABLE void parse();
    // "粘贴识别".
    Q_INVOKABLE void paste();
    // "选图识账".
    Q_INVOKABLE void pickImage();
    // "语音输入".
    Q_INVOKABLE void openVoice();

    // ---- the single review form ----
    Q_INVOKABLE void chooseType(int type);
    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setDiscountText(const QString& text);
    Q_INVOKABLE void setRemarkText(const QString& text);
    // -1: none.
    Q_INVOKABLE void chooseCategory(qint64 id);
    Q_INVOKABLE void chooseAccount(qint64 id);
    Q_INVOKABLE void chooseToAccount(qint64 id);
    Q_INVOKABLE void setLearnRule(bool on);
    // The time picker's answer (epoch ms).
    Q_INVOKABLE void setRecordTime(qint64 ms);
    // "确认入账" or "填入记账单".
    Q_INVOKABLE void confirm();

    // ---- the candidate list ----
    // "批量入账 (n)".
    Q_INVOKABLE void confirmBatch();

    // ---- the steps, awaitable (tests) ----
    QCoro::Task<> bootstrapInitialInput();
    QCoro::Task<> pasteFromClipboardAndParse(bool allowAi = true);
    QCoro::Task<> parseInputText(std::optional<QString> source, bool fromOcrFallback = false, bool allowAi = true);
    QCoro::Task<> processSharedPayload(auto_bill::AutoBillSharedPayload payload);
    QCoro::Task<> recognizeSharedImageFiles(QStringList paths);
    QCoro::Task<> runImageBytesOcr(QList<SharedImageFile> images);
    QCoro::Task<> pickAndRecognizeImage();
    QCoro::Task<> openVoiceInput();
    QCoro::Task<> confirmSingle();
    QCoro::Task<> confirmCandidates();
    void applySingleDraft(const SmartQuickDraft& draft, std::optional<QString> info);

    // What the panel holds (tests).
    QString inputText() const { return m_inputText; }
    const SmartQuickSingleReview& single() const { return m_review; }
    const SmartCandidateList& candidates() const { return m_candidates->candidates(); }
    bool parsing() const { return m_parsingCount > 0; }
    bool submitting() const { return m_review.submitting; }
    // The clipboard's plain text; the application's clipboard unless a test
    // sets a reader.
    void setClipboardReader(std::function<QString()> reader) { m_clipboard = std::move(reader); }
    // The panel went (its host closed): nothing changes after a wait.
    Q_INVOKABLE void dispose();
    bool shown() const { return !m_disposed; }

signals:
    void parametersChanged();
    void panelChanged();
    void inputTextChanged();
    void hasInputChanged();
    void voiceAvailableChanged();
    void submittingChanged();
    void parsingShownChanged();
    void errorTextChanged();
    void infoTextChanged();
    void hasSingleDraftChanged();
    void reviewChanged();
    void recordTimeChanged();
    void accountsChanged();
    // After a booking when the host completes itself.
    void completed();
    // A bill handed back in prefill mode.
    void prefilled(const zm::quick_entry::SmartQuickPrefillValue& value);

protected:
    void componentComplete() override;
    void followInputs() override;
    void inputsChanged() override;

private:
    struct ParseReads;
    QCoro::Task<> parseTrimmed(QString text, QString source, bool fromOcrFallback, bool allowAi);
    QCoro::Task<> runImagesGuarded(std::function<QCoro::Task<>()> body);
    void launch(std::function<QCoro::Task<>()> body);
    void beginParsing();
    void endParsing();
    void showCandidates(QList<recognition::OcrBillCandidate> candidates, QString info);
    void setError(std::optional<QString> error);
    void showFailure(std::exception_ptr error);
    void handOver(const entry::SmartQuickPrefillResult& result);
    void takePendingSharedPayload();
    void rebuild();
    // The review and the panel after a parse's outcome: the accounts and
    // the candidate cards' options follow the inputs alone and were built
    // when they last changed.
    void rebuildOutcome();
    void rebuildPanel();
    // Copies `view` into the shown parts and signals each part that
    // changed; while a parse holds the page (m_holdShown), its running
    // state, banners and review visibility stay as they were.
    void showPanel(const SmartQuickPanelView& view);
    void rebuildReview();
    void rebuildCandidateOptions();
    // The review's category picker for `type` (1 income, else expense): the
    // book's visible categories of that type as a tree; worked out again
    // only when the book's categories or the type changed.
    QList<ui::OptionValue> reviewCategoryOptions(int type);
    void rebuildAccounts();
    void followBookCategories();
    qint64 bookId() const;
    QList<catalog::CategoryRef> bookCategories() const;
    std::vector<db::Asset> candidateRows() const;
    QList<CandidateAccount> candidateAccounts() const;

    bool m_prefillMode = false;
    bool m_embedded = false;
    QString m_initialText;
    bool m_autoPaste = false;
    QString m_clipboardQuery;
    QString m_sourceApp;
    bool m_consumeShared = false;
    bool m_completesHost = false;
    bool m_completed = false; // componentComplete ran
    bool m_bootstrapped = false;
    bool m_disposed = false;

    QString m_inputText;
    SmartQuickSingleReview m_review;
    SmartCandidateListModel* m_candidates; // a child
    int m_parsingCount = 0;
    std::shared_ptr<fw::CommandIds> m_commandIds;
    qint64 m_submitSeq = 0;
    std::function<QString()> m_clipboard;
    std::optional<entry::SmartQuickPrefillResult> m_voiceHandOver;
    std::optional<qint64> m_followedBook;

    SmartQuickPanelView m_panelView;
    SmartQuickPanelView m_shown;
    bool m_holdShown = false;
    QTimer* m_parsingShownTimer; // a child
    qint64 m_shownRecordTime = 0;
    QuickReviewView m_reviewView;
    std::vector<db::RecordCategory> m_reviewOptionRows;
    int m_reviewOptionsType = -1;
    QList<ui::OptionValue> m_reviewOptions;
    QList<ui::AccountPickerEntry> m_accountEntries;
    fw::BusyFlag m_busy;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::quick_entry
