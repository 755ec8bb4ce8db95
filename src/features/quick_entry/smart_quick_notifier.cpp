/*
 * Drives the quick entry panel: it turns text, the clipboard, images or a shared payload into
 * bills, shows one bill as a single review or several as a candidate list, and books what the user
 * confirms. Inputs funnel into parseInputText() or runImageBytesOcr(), which end in
 * applySingleDraft(), showCandidates() or an error. The review, the input text and the candidate
 * model hold the state, and the rebuild methods derive the page's views from it, so a state change
 * needs a rebuild to become visible. Asynchronous work starts through launch() and checks shown()
 * after its waits, since the panel can go meanwhile.
 */
#include "features/quick_entry/smart_quick_notifier.h"

#include "core/failure.h"
#include "data/auto_bill/auto_bill_queries.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/files/file_access.h"
#include "data/recognition/speech_bridge.h"
#include "data/auto_bill/bill_reading_service.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "domain/automation/url_scheme.h"
#include "domain/ledger/rate_table.h"
#include "features/quick_entry/smart_quick_enrichment.h"
#include "features/quick_entry/voice_opener.h"
#include "features/framework/account_picker_entry.h"
#include "features/framework/app_providers.h"
#include "features/framework/app_scope.h"
#include "features/capture/capture_public.h"
#include "features/quick_entry/pending_shared_payloads.h"
#include "features/framework/shell_messages.h"
#include "ui/kit/display_format.h"
#include "ui/kit/kit_rules.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace zm::quick_entry {

using automation::AssetBookLink;
using automation::FundingAssetRef;
using automation::filterVisibleCategories;

using recognition::OcrBillCandidate;

namespace {

const QString kSmartPanelOtherError = QStringLiteral("操作未完成，请重试。");
const QString kSmartPanelCategories = QStringLiteral("smartQuickCategories");

catalog::CategoryRef smartPanelRefOf(const db::RecordCategory& c)
{
    return catalog::CategoryRef{c.id, c.name, c.type, c.parentCatId, c.isHide};
}

// The application's clipboard as plain text; "" without a GUI application.
QString smartPanelClipboardText()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// Ends the step quietly once the panel went.
void smartPanelStillShown(const SmartQuickNotifier* panel)
{
    if (!panel->shown())
        throw fw::OwnerGone{};
}

// The count goes between two UTF-8 pieces: "已识别出 ", 3 and " 笔待核对账单" give "已识别出 3 笔待核对账单".
QString smartPanelCount(const char* before, qsizetype count, const char* after)
{
    return QString::fromUtf8(before) + QString::number(count) + QString::fromUtf8(after);
}

} // namespace

// An unset availability means the check has not answered yet, and the platform decides: off on a
// desktop, on elsewhere. Two cases are refused before availability is looked at: a custom engine
// that is not configured, and the native offline engine on a desktop whose bridge is the host
// channel one.
bool smartQuickVoiceAvailable(recognition::SpeechEngineMode mode, bool customConfigured,
                              std::optional<bool> availability, bool desktop, bool hostChannelBridge)
{
    if (mode == recognition::SpeechEngineMode::customHttp) {
        if (!customConfigured)
            return false;
        return availability ? *availability : !desktop;
    }
    if (mode == recognition::SpeechEngineMode::nativeOffline && desktop && hostChannelBridge)
        return false;
    return availability ? *availability : !desktop;
}

SmartQuickNotifier::SmartQuickNotifier(QObject* parent)
    : fw::ScreenViewModel(parent), m_candidates(new SmartCandidateListModel(this)),
      m_commandIds(std::make_shared<fw::CommandIds>()), m_parsingShownTimer(new QTimer(this)),
      m_action([this] { rebuildPanel(); })
{
    m_parsingShownTimer->setSingleShot(true);
    m_parsingShownTimer->setInterval(kSmartQuickParsingShownAfterMs);
    // Runs only while a parse does, so the busy flag already holds the
    // application unsettled until it fired or stopped.
    connect(m_parsingShownTimer, &QTimer::timeout, this, [this] {
        // The parse may have ended or the panel gone by the time this runs. Otherwise the hold is
        // lifted and the page catches up from m_panelView, which rebuildPanel() kept current
        // behind the hold.
        if (!parsing() || !shown())
            return;
        m_holdShown = false;
        showPanel(m_panelView);
    });
    connect(m_candidates, &SmartCandidateListModel::fillRequested, this,
            [this](const quick_entry::SmartQuickPrefillValue& value) { emit prefilled(value); });
    // The review's time starts as the panel's own (whole milliseconds).
    m_review.form.recordTime = QDateTime::currentMSecsSinceEpoch();
    coalesceInputChanges();
    rebuildReview();
    rebuildPanel();
}

// Called in the destructor's body, so it runs while the members that running steps and their
// callbacks refer to still exist.
SmartQuickNotifier::~SmartQuickNotifier() { m_action.ownerGone(); }

// ---- parameters ----

void SmartQuickNotifier::setPrefillMode(bool on)
{
    // The parameters are fixed once m_completed is set; a later change is ignored, here and in the
    // setters below. This matters because followInputs() and the opening read them a single time.
    if (m_completed || on == m_prefillMode)
        return;
    m_prefillMode = on;
    m_candidates->setPrefillMode(on);
    // The confirm button's text depends on the mode, so the review is derived again.
    rebuildReview();
    emit parametersChanged();
}

void SmartQuickNotifier::setEmbedded(bool on)
{
    if (m_completed || on == m_embedded)
        return;
    m_embedded = on;
    emit parametersChanged();
}

void SmartQuickNotifier::setInitialText(const QString& text)
{
    if (m_completed || text == m_initialText)
        return;
    m_initialText = text;
    emit parametersChanged();
}

void SmartQuickNotifier::setAutoPasteClipboard(bool on)
{
    if (m_completed || on == m_autoPaste)
        return;
    m_autoPaste = on;
    emit parametersChanged();
}

void SmartQuickNotifier::setClipboardQuery(const QString& query)
{
    if (m_completed || query == m_clipboardQuery)
        return;
    m_clipboardQuery = query;
    // The query can switch pasting on but does not switch it off: a query without the flag leaves
    // an earlier setAutoPasteClipboard(true) in force.
    if (smartQuickClipboardFlag(query))
        m_autoPaste = true;
    emit parametersChanged();
}

void SmartQuickNotifier::setSourceApp(const QString& app)
{
    if (m_completed || app == m_sourceApp)
        return;
    m_sourceApp = app;
    emit parametersChanged();
}

void SmartQuickNotifier::setConsumePendingSharedPayload(bool on)
{
    if (m_completed || on == m_consumeShared)
        return;
    m_consumeShared = on;
    emit parametersChanged();
}

void SmartQuickNotifier::setCompletesHost(bool on)
{
    if (m_completed || on == m_completesHost)
        return;
    m_completesHost = on;
    emit parametersChanged();
}

void SmartQuickNotifier::componentComplete()
{
    // Set before the base class completes, so the parameters are already closed to whatever the
    // base call sets off.
    m_completed = true;
    fw::ScreenViewModel::componentComplete();
}

void SmartQuickNotifier::dispose()
{
    // A second call does nothing. The first one drops the counts and flags that running work would
    // otherwise hold, so the busy flag is released at once instead of when the last awaited step
    // returns.
    if (m_disposed)
        return;
    m_disposed = true;
    m_parsingCount = 0;
    m_review.submitting = false;
    m_parsingShownTimer->stop();
    m_holdShown = false;
    m_busy.set(false);
}

// ---- inputs ----

void SmartQuickNotifier::followInputs()
{
    // Also set here, because the inputs chosen below depend on m_consumeShared: changing that
    // parameter afterwards would leave the shared payload provider unfollowed.
    m_completed = true;
    inputs().follow(currentBookIdProvider);
    inputs().follow(assetsProvider);
    inputs().follow(assetBooksProvider);
    inputs().follow(diyToolbarConfigProvider);
    inputs().follow(capture::speechEngineConfigProvider);
    inputs().follow(capture::speechBridgeProvider);
    inputs().follow(capture::speechInputAvailableProvider);
    if (m_consumeShared)
        inputs().follow(quick_entry::pendingSharedPayloadProvider);
}

void SmartQuickNotifier::followBookCategories()
{
    // The category provider is one per book, so a change of book needs another member followed.
    // Remembering the book keeps the other input changes from following the same member again.
    const qint64 book = bookId();
    if (m_followedBook == book)
        return;
    m_followedBook = book;
    inputs().followMember(kSmartPanelCategories, categoriesProvider(book));
}

void SmartQuickNotifier::inputsChanged()
{
    if (!container())
        return;
    // The categories must be followed before the rebuild, which reads them for the current book.
    followBookCategories();
    rebuild();
    // The first change returns early and leaves a waiting shared payload to
    // bootstrapInitialInput(), which ranks it before the initial text and the clipboard. Later
    // changes go straight to takePendingSharedPayload().
    if (!m_bootstrapped) {
        // The first input once the panel is on screen (after this turn).
        m_bootstrapped = true;
        QTimer::singleShot(0, this, [this] {
            if (shown())
                launch([this]() -> QCoro::Task<> { co_await bootstrapInitialInput(); });
        });
        return;
    }
    takePendingSharedPayload();
}

qint64 SmartQuickNotifier::bookId() const
{
    // A book id that is not loaded yet, or is zero or negative, becomes book 1: unset gives 1, 0
    // gives 1, 7 stays 7. Callers therefore get a positive id at all times.
    const std::optional<qint64> id = container() ? inputs().valueOf(currentBookIdProvider) : std::nullopt;
    return id && *id > 0 ? *id : 1;
}

QList<catalog::CategoryRef> SmartQuickNotifier::bookCategories() const
{
    QList<catalog::CategoryRef> out;
    if (!container())
        return out;
    // Hidden categories stay in the list with their flag, for the rules that take it to filter.
    // While the provider is loading the list is empty.
    for (const db::RecordCategory& c :
         inputs().valueOf(categoriesProvider(bookId())).value_or(std::vector<db::RecordCategory>()))
        out.append(smartPanelRefOf(c));
    return out;
}

std::vector<db::Asset> SmartQuickNotifier::candidateRows() const
{
    std::vector<db::Asset> out;
    if (!container())
        return out;
    const std::vector<db::Asset> all = inputs().valueOf(assetsProvider).value_or(std::vector<db::Asset>());
    QList<FundingAssetRef> refs;
    for (const db::Asset& a : all)
        refs.append(FundingAssetRef{a.id, a.name, a.type, a.status});
    QList<AssetBookLink> links;
    for (const db::AssetBook& l : inputs().valueOf(assetBooksProvider).value_or(std::vector<db::AssetBook>()))
        links.append(AssetBookLink{l.assetId, l.bookId});
    const QList<FundingAssetRef> candidates = auto_bill::quickEntryCandidateAccounts(refs, links, bookId());
    // The rule answers light references, and the loop below finds their full rows by walking both
    // lists once. That relies on the candidates keeping the order of `all`: with rows 4, 7, 9 and
    // candidates 4, 9 it takes 4, passes 7 and takes 9. Candidates in another order would be lost.
    qsizetype next = 0;
    for (const db::Asset& a : all)
        if (next < candidates.size() && candidates[next].id == a.id) {
            out.push_back(a);
            ++next;
        }
    return out;
}

QList<CandidateAccount> SmartQuickNotifier::candidateAccounts() const { return candidateAccountsOf(candidateRows()); }

qint64 SmartQuickNotifier::defaultAccountId() const
{
    const entry::DiyToolbarConfig toolbar = container()
        ? inputs().valueOf(diyToolbarConfigProvider).value_or(entry::DiyToolbarConfig::defaults())
        : entry::DiyToolbarConfig::defaults();
    // -1 stands for no marked default, the answer while the toolbar does not select an account by
    // itself.
    return toolbar.autoSelectDefaultAccount() ? toolbar.defaultAccount().accountId : -1;
}

// ---- the view ----

void SmartQuickNotifier::rebuild()
{
    // The full pass, for changed inputs and after a booking. A parse's result leaves accounts and
    // categories alone and gets by with rebuildOutcome().
    rebuildAccounts();
    rebuildReview();
    rebuildCandidateOptions();
    rebuildPanel();
}

void SmartQuickNotifier::rebuildOutcome()
{
    rebuildReview();
    rebuildPanel();
}

void SmartQuickNotifier::rebuildAccounts()
{
    QList<ui::AccountPickerEntry> entries;
    for (const db::Asset& a : candidateRows())
        entries.append(accountPickerEntry(a));
    // An equal list is not announced, so a picker bound to it is not refreshed by unrelated input
    // changes.
    if (entries == m_accountEntries)
        return;
    m_accountEntries = entries;
    emit accountsChanged();
}

void SmartQuickNotifier::rebuildPanel()
{
    SmartQuickPanelView v;
    v.inputText = m_inputText;
    v.parsing = parsing();
    v.submitting = m_review.submitting;
    v.errorText = m_review.error.value_or(QString());
    v.infoText = m_review.info.value_or(QString());
    v.hasSingleDraft = m_review.hasDraft;
    // Blanks alone do not count as input, in line with parseInputText(), which trims before it
    // looks.
    v.hasInput = !m_inputText.trimmed().isEmpty();
    if (container()) {
        const recognition::SpeechEngineConfig speech =
            inputs().valueOf(capture::speechEngineConfigProvider).value_or(recognition::SpeechEngineConfig());
        const capture::SpeechBridgePtr bridge = inputs().valueOf(capture::speechBridgeProvider).value_or(nullptr);
        // A bridge that is not loaded is null; the cast then answers null too, and the host
        // channel case is taken as absent.
        const bool hostBridge = dynamic_cast<const recognition::MethodChannelSpeechBridge*>(bridge.get()) != nullptr;
        // The desktop argument is fixed to true here, so voice stays off until the availability
        // provider has answered.
        v.voiceAvailable =
            smartQuickVoiceAvailable(speech.mode, speech.isCustomHttpConfigured(),
                                     inputs().valueOf(capture::speechInputAvailableProvider), true, hostBridge);
    }
    // Work still counted on a panel that is no longer shown does not hold the flag.
    m_busy.set((parsing() || m_review.submitting) && shown());
    // The page first, then the value's readers: whoever hears panelChanged
    // finds the page already showing it.
    showPanel(v);
    // This comparison comes after showPanel() because the page's copy may lag behind m_panelView
    // during a hold; it spares just the readers of the whole value.
    if (v == m_panelView)
        return;
    m_panelView = v;
    emit panelChanged();
}

void SmartQuickNotifier::showPanel(const SmartQuickPanelView& view)
{
    // Starts from what the page shows now, so the fields held back below keep their old values.
    // The input text, the voice button and the submitting state pass through even during a hold.
    SmartQuickPanelView next = m_shown;
    next.inputText = view.inputText;
    next.hasInput = view.hasInput;
    next.voiceAvailable = view.voiceAvailable;
    next.submitting = view.submitting;
    // During the first moments of a parse these four stay as they were. A parse that ends before
    // the timer fires then goes from the old banner straight to its result, without the parsing
    // state flashing up or the old banner vanishing in between.
    if (!m_holdShown) {
        next.parsing = view.parsing;
        next.errorText = view.errorText;
        next.infoText = view.infoText;
        next.hasSingleDraft = view.hasSingleDraft;
    }
    if (next == m_shown)
        return;
    // The new view is stored before the first signal, so a handler that reads another property
    // already gets its new value.
    const SmartQuickPanelView before = std::exchange(m_shown, next);
    if (before.inputText != next.inputText)
        emit inputTextChanged();
    if (before.hasInput != next.hasInput)
        emit hasInputChanged();
    if (before.voiceAvailable != next.voiceAvailable)
        emit voiceAvailableChanged();
    if (before.submitting != next.submitting)
        emit submittingChanged();
    if (before.parsing != next.parsing)
        emit parsingShownChanged();
    if (before.errorText != next.errorText)
        emit errorTextChanged();
    if (before.infoText != next.infoText)
        emit infoTextChanged();
    if (before.hasSingleDraft != next.hasSingleDraft)
        emit hasSingleDraftChanged();
}

void SmartQuickNotifier::rebuildReview()
{
    const QuickReviewForm& f = m_review.form;
    const QList<catalog::CategoryRef> categories = bookCategories();
    const QList<CandidateAccount> accounts = candidateAccounts();
    QuickReviewView v = quickReviewViewOf(f, categories, accounts, kSmartQuickCategoryRule);
    // Type 1 selects the income categories and 0 the expense ones; a transfer also gets 0.
    v.categoryOptions = reviewCategoryOptions(ledger::recordTypeOf(f.type) == ledger::RecordType::income ? 1 : 0);
    v.confirmText = m_review.submitting ? QStringLiteral("提交中…")
        : m_prefillMode                 ? QStringLiteral("填入记账单")
                                        : QStringLiteral("确认入账");
    // The record time has its own signal and is compared separately, ahead of the early return: a
    // changed time is announced even when the derived view is equal.
    if (m_shownRecordTime != f.recordTime) {
        m_shownRecordTime = f.recordTime;
        emit recordTimeChanged();
    }
    if (v == m_reviewView)
        return;
    m_reviewView = v;
    emit reviewChanged();
}

QList<ui::OptionValue> SmartQuickNotifier::reviewCategoryOptions(int type)
{
    std::vector<db::RecordCategory> categories = container()
        ? inputs().valueOf(categoriesProvider(bookId())).value_or(std::vector<db::RecordCategory>())
        : std::vector<db::RecordCategory>();
    // Typing in the review rebuilds it on each change, so the options are kept and made again just
    // when the type or the category rows differ.
    if (m_reviewOptionsType == type && m_reviewOptionRows == categories)
        return m_reviewOptions;
    QList<ui::OptionValue> options =
        quick_entry::reviewCategoryOptions(categories, type, QStringLiteral("smart_quick_category_"));
    // The rows are moved away here, which has to stay after the call above that still reads them.
    m_reviewOptionRows = std::move(categories);
    m_reviewOptionsType = type;
    m_reviewOptions = options;
    return options;
}

void SmartQuickNotifier::rebuildCandidateOptions()
{
    // This runs on each full rebuild, also with unchanged rows; the model is the one that leaves
    // its cards alone then.
    m_candidates->setCategories(
        container() ? inputs().valueOf(categoriesProvider(bookId())).value_or(std::vector<db::RecordCategory>())
                    : std::vector<db::RecordCategory>());
    m_candidates->setAccounts(candidateRows());
    m_candidates->setMarkedDefaultAssetId(defaultAccountId());
}

// ---- running work ----

void SmartQuickNotifier::launch(std::function<QCoro::Task<>()> body)
{
    // The action and the body are passed as parameters, not captured: a coroutine keeps its
    // parameters in its frame, while the captures of this temporary lambda would be gone after the
    // statement, before a suspended body resumes. The error handler is empty, so a body has to put
    // its own errors into the review.
    [](fw::AsyncAction* action, std::function<QCoro::Task<>()> b) -> QCoro::Task<> {
        co_await action->launch(std::move(b), [](std::exception_ptr) {});
    }(&m_action, std::move(body));
}

void SmartQuickNotifier::beginParsing()
{
    // Parses can nest: an image whose text goes on to parseInputText() counts 1, 2, 1, 0. Only the
    // outermost one starts the hold and its timer, so the inner start does not hide a parsing
    // state already on screen.
    if (++m_parsingCount == 1 && shown()) {
        m_holdShown = true;
        m_parsingShownTimer->start();
    }
    // The old messages are cleared in the state at once, but the page keeps showing them until the
    // hold ends.
    m_review.error.reset();
    m_review.info.reset();
    rebuildPanel();
}

void SmartQuickNotifier::endParsing()
{
    // dispose() may have zeroed the count while a parse was still on its way out, and it must not
    // fall below zero.
    if (m_parsingCount > 0)
        --m_parsingCount;
    // The hold ends before the rebuild, otherwise the result set by the parse would stay hidden
    // behind it.
    if (m_parsingCount == 0) {
        m_parsingShownTimer->stop();
        m_holdShown = false;
    }
    rebuildPanel();
}

void SmartQuickNotifier::setError(std::optional<QString> error)
{
    m_review.error = std::move(error);
    rebuildPanel();
}

void SmartQuickNotifier::showFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        setError(f.message());
    } catch (const std::exception&) {
        setError(kSmartPanelOtherError);
    }
}

void SmartQuickNotifier::showCandidates(QList<OcrBillCandidate> candidates, QString info)
{
    if (!shown())
        return;
    // A draft and a filled list exclude each other: this drops the draft, and applySingleDraft()
    // empties the list.
    m_review.hasDraft = false;
    m_candidates->replaceCandidates(std::move(candidates));
    m_review.info = std::move(info);
    rebuildOutcome();
}

void SmartQuickNotifier::applySingleDraft(const SmartQuickDraft& draft, std::optional<QString> info)
{
    if (!shown())
        return;
    // An empty list stays as it is: emptying it again would reset the
    // page's list view for nothing.
    if (!m_candidates->candidates().items.isEmpty())
        m_candidates->replaceCandidates({});
    m_review.apply(draft, std::move(info));
    rebuildOutcome();
}

void SmartQuickNotifier::handOver(const entry::SmartQuickPrefillResult& result)
{
    emit prefilled(quick_entry::SmartQuickPrefillValue::of(result));
}

// ---- the opening and the shared payloads ----

QCoro::Task<> SmartQuickNotifier::bootstrapInitialInput()
{
    // The first source that has something wins: a shared payload, then the initial text, then the
    // clipboard. consume() takes the payload out of the queue, so it is not processed a second
    // time by takePendingSharedPayload().
    if (m_consumeShared && container()) {
        if (quick_entry::PendingSharedPayloadNotifier* pending = quick_entry::pendingSharedPayloads(container())) {
            if (const std::optional<auto_bill::AutoBillSharedPayload> payload = pending->consume()) {
                co_await processSharedPayload(*payload);
                co_return;
            }
        }
    }
    const QString initial = m_initialText.trimmed();
    if (!initial.isEmpty()) {
        // The text is stored first because parseInputText() reads m_inputText and not an argument.
        m_inputText = initial;
        rebuildPanel();
        co_await parseInputText(std::nullopt);
        co_return;
    }
    // A page opened on the clipboard by a link parses what it finds
    // without the AI reader: nothing leaves the machine before the user
    // asks ("智能识别" runs the whole pipeline).
    if (m_autoPaste)
        co_await pasteFromClipboardAndParse(false);
}

void SmartQuickNotifier::takePendingSharedPayload()
{
    if (!m_consumeShared || !shown() || !container())
        return;
    // Two levels of empty: the outer one while the provider has no value, the inner one when no
    // payload waits.
    const auto head = inputs().valueOf(quick_entry::pendingSharedPayloadProvider);
    if (!head || !*head)
        return;
    quick_entry::PendingSharedPayloadNotifier* pending = quick_entry::pendingSharedPayloads(container());
    if (!pending)
        return;
    // Taken in a later turn: the queue publishes its new head from inside
    // consume().
    QTimer::singleShot(0, this, [this] {
        // Everything is looked up again in the later turn: the panel may have gone, and the
        // payload seen before may have been consumed by then, in which case the queue answers
        // none.
        if (!shown() || !container())
            return;
        quick_entry::PendingSharedPayloadNotifier* queue = quick_entry::pendingSharedPayloads(container());
        const std::optional<auto_bill::AutoBillSharedPayload> payload = queue ? queue->consume() : std::nullopt;
        if (!payload)
            return;
        const auto_bill::AutoBillSharedPayload taken = *payload;
        launch([this, taken]() -> QCoro::Task<> { co_await processSharedPayload(taken); });
    });
}

QCoro::Task<> SmartQuickNotifier::processSharedPayload(auto_bill::AutoBillSharedPayload payload)
{
    switch (payload.kind) {
    case auto_bill::AutoBillSharedPayloadKind::text: {
        const QString text = payload.text.value_or(QString()).trimmed();
        if (text.isEmpty())
            co_return;
        m_inputText = text;
        rebuildPanel();
        // A source is passed even when the payload names none, so parseInputText() does not fall
        // back to m_sourceApp, which describes the panel's own opening.
        co_await parseInputText(payload.source.value_or(QString()));
        co_return;
    }
    case auto_bill::AutoBillSharedPayloadKind::image:
        if (!payload.imagePaths.isEmpty())
            co_await recognizeSharedImageFiles(payload.imagePaths);
        co_return;
    case auto_bill::AutoBillSharedPayloadKind::shortcut: co_return;
    }
}

// ---- the input buttons ----

void SmartQuickNotifier::setInputText(const QString& text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    rebuildPanel();
}

void SmartQuickNotifier::parse()
{
    if (parsing())
        return;
    launch([this]() -> QCoro::Task<> { co_await parseInputText(std::nullopt); });
}

void SmartQuickNotifier::paste()
{
    launch([this]() -> QCoro::Task<> { co_await pasteFromClipboardAndParse(); });
}

void SmartQuickNotifier::pickImage()
{
    launch([this]() -> QCoro::Task<> { co_await pickAndRecognizeImage(); });
}

void SmartQuickNotifier::openVoice()
{
    launch([this]() -> QCoro::Task<> { co_await openVoiceInput(); });
}

QCoro::Task<> SmartQuickNotifier::pasteFromClipboardAndParse(bool allowAi)
{
    // Pasting replaces the input text, so it is refused while a parse or a booking is running.
    if (parsing() || m_review.submitting)
        co_return;
    // The earlier messages go before the clipboard is read, so an empty clipboard leaves its own
    // error alone on the page.
    m_review.error.reset();
    m_review.info.reset();
    const QString text = (m_clipboard ? m_clipboard() : smartPanelClipboardText()).trimmed();
    if (!shown())
        co_return;
    if (text.isEmpty()) {
        setError(kSmartQuickEmptyClipboard);
        co_return;
    }
    m_inputText = text;
    rebuildPanel();
    co_await parseInputText(std::nullopt, false, allowAi);
}

QCoro::Task<> SmartQuickNotifier::parseInputText(std::optional<QString> source, bool fromOcrFallback, bool allowAi)
{
    // The text is copied here and handed on by value: typing during the parse changes the field
    // but not what is being read.
    const QString text = m_inputText.trimmed();
    // An empty input is answered before beginParsing(), so the error appears at once and no hold
    // delays it.
    if (text.isEmpty()) {
        m_review.info.reset();
        setError(kSmartQuickEmptyInput);
        co_return;
    }
    beginParsing();
    try {
        // Errors are written to the review directly and not through setError(), because
        // endParsing() below rebuilds the panel once for the error and the end of the parse. Both
        // handlers fall through to it, which keeps the count balanced.
        co_await parseTrimmed(text, source.value_or(m_sourceApp), fromOcrFallback, allowAi);
    } catch (const Failure& f) {
        if (shown())
            m_review.error = f.message();
    } catch (const std::exception&) {
        if (shown())
            m_review.error = kSmartPanelOtherError;
    }
    endParsing();
}

QCoro::Task<> SmartQuickNotifier::parseTrimmed(QString text, QString source, bool fromOcrFallback, bool allowAi)
{
    fw::ProviderContainer* c = container();
    if (!c)
        throw Failure(FailureCode::storageUnavailable, kSmartPanelOtherError);
    // The AI reader needs the caller's permission, and text that came out of an image does not get
    // it even then. The flag governs both candidate readings and the bill reader's policy.
    const bool candidatesMayAskAi = allowAi && !fromOcrFallback;

    const DatabasePtr database = co_await m_action.step(c->read(databaseProvider));
    // Each wait can outlast the panel. Checking after it keeps the next step from touching the
    // review or the container of a panel that went.
    smartPanelStillShown(this);
    const capture::OcrServicePtr ocr = co_await m_action.step(c->read(capture::ocrServiceProvider));
    smartPanelStillShown(this);
    const capture::AutoBillServicePtr service = co_await m_action.step(c->read(capture::autoBillServiceProvider));
    smartPanelStillShown(this);
    // The book is taken once, so the list reading, the accounts and the rules below belong to the
    // same book even if the current one changes during a wait.
    const qint64 book = bookId();

    // A list of bills, one per line, is shown as candidates at once.
    if (!fromOcrFallback && text.contains(QLatin1Char('\n'))) {
        const QList<OcrBillCandidate> listed =
            co_await m_action.step(ocr->parseTextToCandidates(text, book, candidatesMayAskAi));
        smartPanelStillShown(this);
        // One bill or none out of several lines is not a list: the whole text then goes on to the
        // single reading below.
        if (listed.size() > 1) {
            showCandidates(listed, smartPanelCount("已识别出 ", listed.size(), " 笔待核对账单"));
            co_return;
        }
    }

    const auto_bill::QuickEntryReads reads = co_await m_action.step(auto_bill::readQuickEntryInputs(database, book));
    smartPanelStillShown(this);
    const QList<auto_bill::CustomRegexExtractRule> customRules =
        co_await m_action.step(service->configuration().getCustomRegexRules());
    smartPanelStillShown(this);
    const auto_bill::AutoBillSettings settings = co_await m_action.step(service->configuration().getSettings());
    smartPanelStillShown(this);

    SmartQuickEnrichInputs in;
    in.bookId = book;
    in.categories = reads.categories;
    // The same rule as in candidateRows(), so the draft's accounts are chosen from the accounts
    // the review offers.
    in.candidates = auto_bill::quickEntryCandidateAccounts(reads.accounts.refs, reads.accounts.links, book);
    in.links = reads.accounts.links;
    in.bankCards = reads.accounts.cards;
    in.rules = reads.rules;
    in.inputText = text;

    const auto_bill::BillReadInputs inputs = auto_bill::BillReadInputs::of(settings, customRules, reads.nowMs, source);
    const auto_bill::BillReadPolicy policy = auto_bill::BillReadPolicy::smartEntry(candidatesMayAskAi);
    // The reader also gets the names of the book's categories and candidate accounts, which is why
    // the enrichment inputs are filled before it runs.
    const auto_bill::BillReading reading = co_await m_action.step(service->billReader()->read(
        text, inputs, policy, auto_bill::quickEntryBillNames(in.categories, in.candidates)));
    smartPanelStillShown(this);
    // Excluded text and noise end with an error, a payment text ends with its draft, and several
    // AI bills end as a list. The remaining cases, a single AI bill among them, leave the switch
    // and are handled through reading.bill.
    switch (reading.source) {
    case auto_bill::BillReadSource::excluded: m_review.error = kSmartQuickExcluded; co_return;
    case auto_bill::BillReadSource::noise: m_review.error = kSmartQuickNoise; co_return;
    case auto_bill::BillReadSource::payment: {
        const auto_bill::ParsedPaymentNotification& payment = *reading.payment;
        // The app named in the payment text wins over the caller's source; a blank one does not
        // count.
        const QString from = payment.sourceApp.trimmed().isEmpty() ? source : payment.sourceApp;
        const SmartQuickDraft draft = enrichParsedSingle(auto_bill::QuickParsedBill::fromPayment(payment), from, in);
        applySingleDraft(draft, QStringLiteral("已识别支付文本（") + draft.engineLabel + QStringLiteral("）"));
        co_return;
    }
    case auto_bill::BillReadSource::ai:
        // With three bills each is enriched on its own and becomes one row of the list. The banner
        // counts the rows, not the drafts.
        if (reading.aiBills.size() >= 2) {
            QList<SmartQuickDraft> drafts;
            for (const auto_bill::SmartBillParseResult& bill : reading.aiBills)
                drafts.append(enrichParsedSingle(auto_bill::QuickParsedBill::fromSmart(bill), kSmartQuickAiLabel, in));
            const QList<OcrBillCandidate> listed = candidatesOfAiDrafts(drafts);
            showCandidates(listed, smartPanelCount("AI 已识别出 ", listed.size(), " 笔待核对账单"));
            co_return;
        }
        break;
    case auto_bill::BillReadSource::colloquial:
    case auto_bill::BillReadSource::none: break;
    }
    const std::optional<auto_bill::SmartBillParseResult>& result = reading.bill;

    // No single bill was read, so the candidate reader gets the text as a last attempt, this time
    // without needing line breaks. No row gives the missing amount error, one row becomes a draft,
    // and two or more become the list.
    if (!result) {
        const QList<OcrBillCandidate> listed =
            co_await m_action.step(ocr->parseTextToCandidates(text, book, candidatesMayAskAi));
        smartPanelStillShown(this);
        if (listed.isEmpty())
            m_review.error = kSmartQuickNoAmount;
        else if (listed.size() == 1)
            applySingleDraft(draftOfCandidate(listed.front(), kSmartQuickBillTextLabel, false), std::nullopt);
        else
            showCandidates(listed, smartPanelCount("已识别出 ", listed.size(), " 笔待核对账单"));
        co_return;
    }

    // The label becomes the draft's source in enrichParsedSingle(), and from there the engine name
    // in the banner.
    const QString label = result->source == QLatin1String("ai") ? kSmartQuickAiLabel : kSmartQuickOfflineLabel;
    const SmartQuickDraft draft = enrichParsedSingle(auto_bill::QuickParsedBill::fromSmart(*result), label, in);
    applySingleDraft(draft, QStringLiteral("已识别（") + draft.engineLabel + QStringLiteral("），请核对后确认"));
}

// ---- images ----

QCoro::Task<> SmartQuickNotifier::runImagesGuarded(std::function<QCoro::Task<>()> body)
{
    beginParsing();
    try {
        // `body` is a parameter of this coroutine and so lives until the wait is over; the
        // lambda's captures stay valid across its own suspensions.
        co_await body();
    } catch (const Failure& f) {
        // A cancelled step, such as a closed file dialog, ends without an error on the page.
        if (shown() && f.code() != FailureCode::cancelled)
            m_review.error = f.message();
    } catch (const std::exception&) {
        if (shown())
            m_review.error = kSmartPanelOtherError;
    }
    endParsing();
}

QCoro::Task<> SmartQuickNotifier::pickAndRecognizeImage()
{
    if (parsing() || m_review.submitting)
        co_return;
    std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        fw::ProviderContainer* c = container();
        if (!c)
            throw Failure(FailureCode::storageUnavailable, kSmartPanelOtherError);
        const capture::OcrServicePtr ocr = co_await m_action.step(c->read(capture::ocrServiceProvider));
        smartPanelStillShown(this);
        const recognition::OcrProviderPtr engine = co_await m_action.step(ocr->getProvider());
        smartPanelStillShown(this);
        // An engine that is not configured fails with its own message
        // before any file dialog opens.
        if (!engine->isConfigured())
            co_await m_action.step(engine->recognizeImage(QByteArray(), QString()));
        const std::shared_ptr<files::FileAccess> access =
            co_await m_action.step(c->read(capture::ocrFileAccessProvider));
        smartPanelStillShown(this);
        const QStringList extensions{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                     QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif")};
        const files::PickLimit limit{kSharedImageMaxBytes, kSmartQuickImageTooLarge};
        // A file over the limit fails with the limit's own message, which runImagesGuarded() then
        // shows.
        const files::SelectedBytes picked = co_await m_action.step(access->pickBytes(extensions, limit));
        smartPanelStillShown(this);
        QList<SharedImageFile> images{SharedImageFile{picked.fileName, picked.bytes}};
        // From here a picked image takes the same path as shared ones.
        co_await runImageBytesOcr(std::move(images));
    };
    co_await runImagesGuarded(std::move(body));
}

QCoro::Task<> SmartQuickNotifier::recognizeSharedImageFiles(QStringList paths)
{
    if (paths.isEmpty())
        co_return;
    // The paths are captured by value, so the body has its own copy while it runs.
    std::function<QCoro::Task<>()> body = [this, paths]() -> QCoro::Task<> {
        QList<SharedImageFile> images;
        // An unreadable file is skipped and the others still count: of three paths with one
        // unreadable, two images are recognised. An error is raised just when none is left.
        for (const QString& path : paths)
            if (std::optional<SharedImageFile> file = readSharedImageFile(path))
                images.append(std::move(*file));
        if (images.isEmpty())
            throw Failure(FailureCode::validation, kSmartQuickNoSharedImage);
        co_await runImageBytesOcr(std::move(images));
    };
    co_await runImagesGuarded(std::move(body));
}

QCoro::Task<> SmartQuickNotifier::runImageBytesOcr(QList<SharedImageFile> images)
{
    // Expects to run inside runImagesGuarded(), which counts the parse and turns what is thrown
    // here into a message.
    fw::ProviderContainer* c = container();
    if (!c)
        throw Failure(FailureCode::storageUnavailable, kSmartPanelOtherError);
    const capture::OcrServicePtr ocr = co_await m_action.step(c->read(capture::ocrServiceProvider));
    smartPanelStillShown(this);
    const recognition::OcrProviderPtr engine = co_await m_action.step(ocr->getProvider());
    smartPanelStillShown(this);
    const ImageEngineLabels labels = imageEngineLabels(engine->id());
    const std::optional<qint64> book = inputs().currentBookId();

    QStringList texts;
    QList<QList<OcrBillCandidate>> perImage;
    // The images are read one after another, so texts and candidates keep their order. A blank
    // text is left out of the joined input, while the candidates get one entry per image, even an
    // empty one. A failure on one image ends the whole run.
    for (const SharedImageFile& image : images) {
        const std::pair<QString, QList<OcrBillCandidate>> read =
            co_await m_action.step(ocr->recognizeImageToCandidates(image.bytes, book, image.fileName));
        smartPanelStillShown(this);
        if (!read.first.trimmed().isEmpty())
            texts.append(read.first.trimmed());
        perImage.append(read.second);
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    const QList<OcrBillCandidate> all = joinImageCandidates(perImage);
    // The recognised text replaces the input even when it is empty. It has to be stored before the
    // fallback below, since parseInputText() reads it from there.
    m_inputText = joined;
    rebuildPanel();
    // The total over all images decides: two images with one bill each make a list of two, while
    // one bill among three images becomes a single draft.
    if (all.size() >= 2) {
        showCandidates(all,
                       QStringLiteral("已") + labels.verb + smartPanelCount("图片，共提取 ", all.size(), " 笔账单"));
    } else if (all.size() == 1) {
        applySingleDraft(draftOfCandidate(all.front(), labels.source, true),
                         QStringLiteral("已从图片") + labels.verb + QStringLiteral("出 1 笔账单，请核对后确认"));
    } else if (!joined.trimmed().isEmpty()) {
        // The recognised text without the list split and the AI reader.
        co_await parseInputText(labels.source, true, false);
    } else {
        m_review.error = kSmartQuickImageWithoutBill;
    }
}

// ---- voice ----

QCoro::Task<> SmartQuickNotifier::openVoiceInput()
{
    if (parsing() || m_review.submitting)
        co_return;
    // Without an opener in the application's scope the button does nothing and shows no error.
    VoiceEntryOpener* opener = VoiceEntryOpener::of(fw::AppScope::of(this));
    if (!opener)
        co_return;
    VoiceEntryOpener::Request request;
    if (m_prefillMode) {
        // The voice sheet's hand-over is kept until the sheet has closed;
        // the panel's host then closes with it.
        const fw::Liveness alive = m_action.liveness();
        // The sheet can call this after the panel went, so the liveness is checked before the
        // member is written.
        request.onPrefill = [this, alive](entry::SmartQuickPrefillResult result) {
            if (alive)
                m_voiceHandOver = std::move(result);
        };
    }
    // A bill left from an earlier sheet is dropped before the new one opens; otherwise closing the
    // new sheet without a result would hand over the old bill.
    m_voiceHandOver.reset();
    const std::optional<bool> result = co_await m_action.step(opener->showVoiceRecordSheet(std::move(request)));
    if (!shown())
        co_return;
    // In prefill mode the hand-over is the whole result: nothing was booked, so completed() is not
    // emitted, and a sheet closed without a bill changes nothing.
    if (m_prefillMode) {
        if (m_voiceHandOver) {
            const entry::SmartQuickPrefillResult handed = *m_voiceHandOver;
            // Cleared before the signal goes out, so a handler that comes back here does not find
            // the same bill again.
            m_voiceHandOver.reset();
            handOver(handed);
        }
        co_return;
    }
    // An unset result and false both fail this comparison, so closing the sheet without a booking
    // does not complete the host.
    if (result == true && m_completesHost)
        emit completed();
}

// ---- the single review ----

void SmartQuickNotifier::chooseType(int type)
{
    // Types outside the basic ones are ignored, as is the type already chosen.
    if (!ledger::isBasicRecordType(ledger::recordTypeOf(type)) || type == m_review.form.type)
        return;
    m_review.form.type = type;
    rebuildReview();
}

void SmartQuickNotifier::setAmountText(const QString& text)
{
    if (text == m_review.form.amountText)
        return;
    m_review.form.amountText = text;
    rebuildReview();
}

void SmartQuickNotifier::setDiscountText(const QString& text)
{
    if (text == m_review.form.discountText)
        return;
    m_review.form.discountText = text;
    rebuildReview();
}

void SmartQuickNotifier::setRemarkText(const QString& text)
{
    if (text == m_review.form.remarkText)
        return;
    m_review.form.remarkText = text;
    rebuildReview();
}

void SmartQuickNotifier::chooseCategory(qint64 id)
{
    // An id of zero or less clears the choice: -1 stores none, 12 stores 12. The two account
    // fields below follow the same rule.
    m_review.form.categoryId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildReview();
}

void SmartQuickNotifier::chooseAccount(qint64 id)
{
    m_review.form.assetId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildReview();
}

void SmartQuickNotifier::chooseToAccount(qint64 id)
{
    m_review.form.toAssetId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    rebuildReview();
}

void SmartQuickNotifier::setLearnRule(bool on)
{
    if (on == m_review.form.learnRule)
        return;
    m_review.form.learnRule = on;
    rebuildReview();
}

void SmartQuickNotifier::setRecordTime(qint64 ms)
{
    // A time that arrives after the panel went is dropped.
    if (!shown() || ms == m_review.form.recordTime)
        return;
    m_review.form.recordTime = ms;
    rebuildReview();
}

void SmartQuickNotifier::confirm()
{
    launch([this]() -> QCoro::Task<> { co_await confirmSingle(); });
}

QCoro::Task<> SmartQuickNotifier::confirmSingle()
{
    // The answer is a copy of the form, so edits made during the booking do not change what is
    // booked. With no form nothing is confirmed and the state stays as it is.
    const std::optional<QuickReviewForm> form = m_review.beginConfirm();
    if (!form)
        co_return;
    // Both views are rebuilt before the first wait, so the button reads "提交中…" and the panel shows
    // the submitting state while the services are still being read.
    rebuildReview();
    rebuildPanel();
    SmartQuickConfirmResult result;
    try {
        fw::ProviderContainer* c = container();
        if (!c)
            throw Failure(FailureCode::storageUnavailable, kSmartPanelOtherError);
        const fw::Liveness alive = m_action.liveness();
        QuickReviewContext ctx;
        ctx.database = co_await m_action.step(c->read(databaseProvider));
        ctx.ledger = co_await m_action.step(c->read(ledgerServiceProvider));
        ctx.ruleStep.queries = co_await m_action.step(c->read(capture::autoBillQueriesProvider));
        ctx.ruleStep.service = co_await m_action.step(c->read(capture::autoBillServiceProvider));
        smartPanelStillShown(this);
        ctx.ruleStep.payloadTag = QString::fromLatin1(auto_bill::kSmartQuickLearnRuleTag);
        // The rule step, the single booking and the batch booking draw from one counter, so their
        // sequence numbers do not repeat within a panel. After the panel went the counter is out
        // of reach and 0 is answered.
        ctx.ruleStep.nextSequence = [this, alive] { return alive ? m_submitSeq++ : qint64(0); };
        // The lambda shares ownership of the command ids, so they outlive the panel if the rule
        // step is still using them.
        const std::shared_ptr<fw::CommandIds> ids = m_commandIds;
        ctx.ruleStep.commandIdOf = [ids](const nlohmann::ordered_json& p) { return ids->forPayload(p); };
        ctx.commandIds = m_commandIds;
        ctx.nextSequence = [this, alive] { return alive ? m_submitSeq++ : qint64(0); };
        if (fw::AppScope* scope = fw::AppScope::of(this))
            ctx.messenger = scope->findChild<ShellMessages*>(QString(), Qt::FindDirectChildrenOnly);
        // The smart tab's panel stays and shows the notice itself.
        ctx.panelShowsNotice = !m_completesHost;
        if (m_prefillMode)
            ctx.onPrefill = [this, alive](entry::SmartQuickPrefillResult r) {
                if (alive)
                    handOver(r);
            };
        ctx.isShown = [this, alive] { return alive && shown(); };
        // The categories, accounts and book are taken now, after the services were read, and are
        // thus the current ones at the moment of booking.
        QCoro::Task<SmartQuickConfirmResult> confirming =
            confirmSmartQuickReview(*form, bookCategories(), candidateRows(), bookId(), std::move(ctx));
        result = co_await m_action.step(std::move(confirming));
    } catch (const Failure& f) {
        // A failure becomes a result like a refusal does, so finishConfirm() below handles both in
        // the same way.
        result.errorText = f.message();
    } catch (const std::exception&) {
        result.errorText = kSmartPanelOtherError;
    }
    if (!shown())
        co_return;
    // The review decides what follows from the result; the panel carries it out, clearing the
    // input and telling the host.
    const SmartQuickSingleReview::End end = m_review.finishConfirm(result, m_completesHost);
    if (end.clearInput)
        m_inputText.clear();
    // The views are brought up to date before completed() is emitted, because the host may close
    // the panel in its handler.
    rebuild();
    if (end.callCompleted)
        emit completed();
}

// ---- the candidate list ----

void SmartQuickNotifier::confirmBatch()
{
    launch([this]() -> QCoro::Task<> { co_await confirmCandidates(); });
}

QCoro::Task<> SmartQuickNotifier::confirmCandidates()
{
    // One booking at a time: a single confirm and a batch share the review's flag, and the model
    // has its own.
    if (m_review.submitting || m_candidates->submitting())
        co_return;
    // Set before the first wait. The model starts its booking later, after the service has been
    // read, so without this flag a second press in between would get through.
    m_review.submitting = true;
    m_review.error.reset();
    rebuildReview();
    rebuildPanel();
    SmartBatchOutcome outcome;
    try {
        fw::ProviderContainer* c = container();
        if (!c)
            throw Failure(FailureCode::storageUnavailable, kSmartPanelOtherError);
        const fw::Liveness alive = m_action.liveness();
        SmartBatchContext ctx;
        ctx.ocr = co_await m_action.step(c->read(capture::ocrServiceProvider));
        smartPanelStillShown(this);
        // The same command ids as for the single review, shared with the context so they stay
        // alive for the booking.
        ctx.commandIds = m_commandIds;
        ctx.nextSequence = [this, alive] { return alive ? m_submitSeq++ : qint64(0); };
        if (fw::AppScope* scope = fw::AppScope::of(this))
            ctx.messenger = scope->findChild<ShellMessages*>(QString(), Qt::FindDirectChildrenOnly);
        ctx.isShown = [this, alive] { return alive && shown(); };
        QCoro::Task<SmartBatchOutcome> booking = m_candidates->confirmBatch(bookId(), m_completesHost, ctx);
        outcome = co_await m_action.step(std::move(booking));
    } catch (const Failure& f) {
        // The rest of the outcome keeps its defaults, so after a failure the input stays and
        // completed() is not emitted.
        outcome.error = f.message();
    } catch (const std::exception&) {
        outcome.error = kSmartPanelOtherError;
    }
    if (!shown())
        co_return;
    // Cleared on success and on failure alike, otherwise the panel would refuse further bookings.
    m_review.submitting = false;
    // Messages are replaced just when the outcome brings one; an unset field leaves what the
    // review already holds.
    if (outcome.error)
        m_review.error = outcome.error;
    if (outcome.info)
        m_review.info = outcome.info;
    if (outcome.clearInput)
        m_inputText.clear();
    // As after a single confirm, the page is current before the host hears of the end.
    rebuild();
    if (outcome.callCompleted)
        emit completed();
}

} // namespace zm::quick_entry
