// RecordEditorNotifier: the view model of the record editor, the one screen
// through which a user creates, edits and copies expenses, income, transfers,
// reimbursable expenses and advances. The QML screen only lays it out: it
// binds to the groups of editor_state.h (each with its own signal, emitted
// when a value of the group changed) and to the few fields it writes, and
// calls the invokables. `changed()` announces every state change at once
// (one per change) for C++ observers. The save turns the form into a draft
// with draftOf (record_form.h).
//
// Lifecycle: set the parameters (`params`, or `start()` from C++), the model
// loads (`loading` until the first load ended, failures in `errorMessage`),
// then keeps the form valid while categories, books, accounts, tags,
// settings, rates and the edited record change underneath. `save()` and
// `saveAndAgain()` run the checks and write through
// `LedgerService::createRecord`/`updateRecord` under an idempotent command id.
//
// Account ids of -1 mean "no account"; a category of -1 means none.
//
// The save's command id is made of [saved count, record id, draft payload]:
// a refused save retried unchanged keeps its id, a successful one moves the
// count on. A missing exchange rate leaves the converted amount empty; a
// converted amount the user did not fix is recomputed at save from the rates
// read with the save; a save that finds a new record's accounts changed
// applies the change and stops with a message instead of saving onto
// accounts the user never saw.
#pragma once

#include "core/money.h"
#include "data/db/database.h"
#include "data/ledger/form_catalog.h"
#include "data/ledger/ledger_queries.h"
#include "data/attachment/bill_attachment_service.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/settings/app_settings.h"
#include "domain/entry/entry_preferences.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_lock.h"
#include "domain/entry/smart_quick_prefill.h"
#include "domain/entry/template_rules.h"
#include "features/framework/command_ids.h"
#include "features/framework/provider_container.h"
#include "features/quick_entry/quick_entry_public.h"
#include "features/framework/async_action.h"
#include "features/record_editor/editor_rules.h"
#include "features/record_editor/editor_state.h"
#include "features/record_editor/record_form.h"

#include <QDateTime>
#include <QObject>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm::editor {

// The opening parameters (the route "/record/new" query keys in brackets).
struct RecordEditorParams {
    std::optional<QString> recordId; // edit mode ("/record/:id/edit")
    std::optional<QString> copyFromRecordId; // ("copyFrom")
    std::optional<int> initialType; // ("type")
    std::optional<qint64> initialCategoryId; // ("cat", "category")
    std::optional<qint64> templateId; // ("templateId")
    std::optional<qint64> initialAssetId; // ("asset", "assetId")
    std::optional<qint64> initialFromAssetId; // ("from")
    std::optional<qint64> initialToAssetId; // ("to")
    std::optional<QString> initialAmount; // ("amount", "money")
    std::optional<QString> initialToAmount; // ("toAmount")
    std::optional<QString> initialDiscount; // ("discount")
    std::optional<QString> initialSourceCurrency; // ("sc")
    std::optional<QString> initialFee; // ("fee")
    bool initialFeeFromTarget = false; // ("feefromtarget" = "1")
    QStringList initialTagIds; // ("tags", comma list)
    bool initialExcludeBudget = false; // ("exbudget" = "1")
    bool initialExcludeExIn = false; // ("exstat" = "1")
    std::optional<QString> initialRemark; // ("remark", "note")
    std::optional<qint64> initialTimeMs; // ("time")

    // From route arguments (path parameter "id" or "recordId" plus the query
    // keys above). Integers that do not parse count as absent.
    static RecordEditorParams fromRouteArgs(const QVariantMap& args);
};

// The editor's catalog from one form catalog read: the accounts as the
// editor's rules see them, the bindings by account, the rest as read.
EditorCatalog editorCatalogOf(ledger::FormCatalogRead read);

// An extra push of the desktop-widget snapshot after a record was saved; its
// failures are ignored by the editor. The application sets none: its widget
// follows the writes by itself (features/framework/desktop_widget_follower.h).
using WidgetSnapshotSync = std::function<QCoro::Task<>()>;

// The editable text fields, for focus cycling.
enum class EditorField { none = 0, amount = 1, fee = 2, remark = 3 };

class RecordEditorNotifier : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // ---- opening parameters (set before the component completes) ----
    Q_PROPERTY(QVariantMap params READ paramsMap WRITE setParamsMap NOTIFY paramsChanged)

    // ---- the groups the screen shows (editor_state.h) ----
    Q_PROPERTY(zm::editor::EditorProgress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(zm::editor::EditorAmounts amounts READ amounts NOTIFY amountsChanged)
    Q_PROPERTY(zm::editor::EditorEntry entry READ entry NOTIFY entryChanged)
    Q_PROPERTY(zm::editor::EditorLists lists READ lists NOTIFY listsChanged)

    // ---- fields the screen writes (each announced with its group) ----
    // The desktop layout: hardware keys map to keypad tokens, Tab and Enter act.
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY panelsChanged)
    // The editor sits in a centred modal popup (Escape closes it elsewhere too).
    Q_PROPERTY(bool centeredModal READ centeredModal WRITE setCenteredModal NOTIFY panelsChanged)
    Q_PROPERTY(int bottomPanelMode READ bottomPanelModeInt WRITE setBottomPanelModeInt NOTIFY panelsChanged)
    Q_PROPERTY(
        bool desktopKeypadPanelOpen READ desktopKeypadPanelOpen WRITE setDesktopKeypadPanelOpen NOTIFY panelsChanged)
    Q_PROPERTY(
        bool desktopRemarksPanelOpen READ desktopRemarksPanelOpen WRITE setDesktopRemarksPanelOpen NOTIFY panelsChanged)
    Q_PROPERTY(bool showAllRemarks READ showAllRemarks WRITE setShowAllRemarks NOTIFY panelsChanged)
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY entryChanged)
    Q_PROPERTY(QDateTime recordTime READ recordTime WRITE setRecordTime NOTIFY entryChanged)
    Q_PROPERTY(bool excludeBudget READ excludeBudget WRITE setExcludeBudget NOTIFY entryChanged)
    Q_PROPERTY(bool excludeExIn READ excludeExIn WRITE setExcludeExIn NOTIFY entryChanged)
    Q_PROPERTY(bool showImages READ showImages WRITE setShowImages NOTIFY entryChanged)
    Q_PROPERTY(zm::editor::EditorLocation location READ location NOTIFY entryChanged)

    // ---- single values of the groups, read by name where one is enough ----
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString sourceCurrency READ sourceCurrencyCode NOTIFY amountsChanged)
    Q_PROPERTY(QString targetCurrency READ targetCurrencyCode NOTIFY amountsChanged)
    Q_PROPERTY(QString billCurrency READ billCurrencyCode NOTIFY amountsChanged)
    Q_PROPERTY(QList<zm::editor::EditorCategory> categories READ categoryList NOTIFY listsChanged)
    Q_PROPERTY(QList<zm::editor::EditorCurrency> currencies READ currencyList NOTIFY listsChanged)

public:
    explicit RecordEditorNotifier(QObject* parent = nullptr);
    ~RecordEditorNotifier() override;

    // C++ opening: the database and the parameters; the load starts at once.
    void start(std::shared_ptr<db::AppDatabase> database, RecordEditorParams params);
    // Zero-amount prompt for C++ callers: answers whether to save a record of
    // 0.00, and the save waits for it. Without one the save ends at the
    // question (nothing waits for an answer): `confirmationRequested` is
    // emitted and `answerConfirmation(true)` saves again without asking.
    void setConfirmHandler(std::function<QCoro::Task<bool>(QString title, QString message)> handler);

    // QQmlParserStatus
    void classBegin() override {}
    void componentComplete() override;

    // ---- keypad and keys ----
    // One keypad key value ("0"…"9", ".", "00", operators, "BACKSPACE"/"⌫",
    // "CLEAR"); "=" evaluates in place.
    Q_INVOKABLE void pressKey(const QString& key);
    // The desktop keypad token path (also "=").
    Q_INVOKABLE void applyDesktopToken(const QString& token);
    Q_INVOKABLE void evaluateInPlace();
    // The amount field's cursor or selection as the screen sees it.
    Q_INVOKABLE void setAmountSelection(int start, int end);
    // An edit that reached the amount field directly (paste): filtered, and
    // refused (false) when it holds characters outside the expression.
    Q_INVOKABLE bool editAmountText(const QString& text, int cursor);
    // A hardware key event: `field` is the EditorField with the focus,
    // `phase` 0 down, 1 repeat, 2 up, `composing` an input method composes in
    // that field, `topmost` the editor is the top route. Answers whether the
    // editor handled it (else it goes on to the field).
    Q_INVOKABLE bool handleKeyEvent(int key, int modifiers, const QString& text, int phase, int field, bool composing,
                                    bool topmost = true);
    // The next field of the Tab ring (amount, fee for a transfer, remark).
    Q_INVOKABLE int nextFocusField(int current, bool backwards) const;

    // ---- form edits ----
    Q_INVOKABLE void switchType(int type);
    Q_INVOKABLE void selectCategory(qint64 categoryId);
    Q_INVOKABLE void selectAccount(qint64 accountId);
    Q_INVOKABLE void selectFromAccount(qint64 accountId);
    Q_INVOKABLE void selectToAccount(qint64 accountId);
    Q_INVOKABLE void swapTransferAccounts();
    // The entry currency of a record that is no transfer ("" = the account's).
    Q_INVOKABLE void selectSourceCurrency(const QString& code);
    // The conversion dialog's result (edited = typed by the user).
    Q_INVOKABLE void applyConversionResult(bool edited, const QString& text);
    // The discount dialog's checks: "" when `text` may be taken, else the
    // message ("优惠金额不能为负数", "优惠金额不能大于原金额", parse messages).
    Q_INVOKABLE QString checkDiscount(const QString& text) const;
    // The discount dialog's result ("" = no discount).
    Q_INVOKABLE void applyDiscount(const QString& text);
    Q_INVOKABLE void toggleTag(const QString& tagId);
    // The remark replaced from the remark panel or the clear button: the
    // text and a hidden saved-again banner in one state change.
    Q_INVOKABLE void replaceRemark(const QString& text);
    // Hides the saved-again banner (its close button, a new record time).
    Q_INVOKABLE void dismissSavedBanner();
    Q_INVOKABLE void setRecordTimeMs(qint64 ms);
    // Re-reads accounts and bindings and reconciles a new record's accounts
    // (after the account manager was opened from the picker).
    Q_INVOKABLE void refreshAccounts();
    // Stores a new account order (the picker's drag and drop) through its own
    // command-id holder, so it never disturbs the id of a save being retried.
    Q_INVOKABLE void reorderAccounts(const QList<qint64>& orderedIds);
    Q_INVOKABLE QString symbolForCurrency(const QString& code) const;

    // ---- images ----
    // Adds a stored attachment file name (no-op when already listed).
    Q_INVOKABLE void addImage(const QString& name);
    Q_INVOKABLE void removeImage(const QString& name);
    // The attachments directory (tests; default: the service's default).
    void setAttachmentDirectory(const QString& directory);
    // Image deletions started in the background and not ended yet.
    int pendingImageWork() const { return *m_imageWork; }

    // ---- record templates ----
    // The template bar's choice: fills the form from the template as stored
    // now (ignored while loading or saving); a missing template sets
    // "账单模板不存在或已删除" as the error message.
    Q_INVOKABLE void applyTemplate(qint64 templateId);
    QCoro::Task<> applyTemplateTask(qint64 templateId);

    // ---- smart quick prefill ----
    // Fills the form with a quick-entry screen's confirmed bill; ignored
    // while a save runs or when editing. A QML value whose amounts do not
    // parse (quick_entry::SmartQuickPrefillValue::result) sets the error message.
    Q_INVOKABLE void applySmartQuickPrefill(const zm::quick_entry::SmartQuickPrefillValue& value);
    void applySmartQuickPrefill(const entry::SmartQuickPrefillResult& result);

    // ---- desktop widgets ----
    void setWidgetSnapshotSync(WidgetSnapshotSync sync) { m_widgetSync = std::move(sync); }

    // ---- submit and close ----
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveAndAgain();
    // Enter: evaluates a pending operator in place, else saves and closes.
    Q_INVOKABLE void triggerEnter();
    // Primary+Enter: save and stay for the next record.
    Q_INVOKABLE void triggerSaveAndAgain();
    // Escape and the close controls: closes without a result unless a save
    // runs; a form the user changed is not dropped silently: then
    // `discardConfirmationRequested()` asks, and discardAndClose() closes.
    Q_INVOKABLE void requestClose();
    // Closes without saving whatever the form holds (unless a save runs).
    Q_INVOKABLE void discardAndClose();
    // Whether the form differs from the one the editor opened with (or was
    // reset to after a save-and-again).
    Q_INVOKABLE bool formChangedSinceOpened() const;
    // The answer to the last `confirmationRequested`: true saves the record
    // of 0.00 (the save that asked, again or not), false leaves the editor
    // as it is. Ignored when no question is open or a save runs.
    Q_INVOKABLE void answerConfirmation(bool accepted);

    // ---- C++ access (tests, the benchmark) ----
    QCoro::Task<> loaded();
    const RecordEditorParams& parameters() const { return m_params; }
    // How many times the live catalog has been delivered after the load.
    int liveRuns() const { return m_liveRuns; }

    // Property readers.
    QVariantMap paramsMap() const { return m_paramsMap; }
    void setParamsMap(const QVariantMap& map);
    bool desktop() const { return m_desktop; }
    void setDesktop(bool on);
    bool centeredModal() const { return m_centeredModal; }
    void setCenteredModal(bool on);
    bool editing() const { return m_params.recordId.has_value(); }
    bool copying() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_action.busy(); }
    bool canSubmitNow() const;
    QString errorMessage() const { return m_action.errorMessage(); }
    bool savedAgainBanner() const { return m_savedAgainBanner; }
    BottomPanelMode bottomPanelMode() const { return m_bottomPanelMode; }
    int bottomPanelModeInt() const { return int(m_bottomPanelMode); }
    void setBottomPanelModeInt(int mode);
    bool desktopKeypadPanelOpen() const { return m_desktopKeypadPanelOpen; }
    void setDesktopKeypadPanelOpen(bool open);
    bool desktopRemarksPanelOpen() const { return m_desktopRemarksPanelOpen; }
    void setDesktopRemarksPanelOpen(bool open);
    int type() const { return m_type; }
    QString amountText() const { return m_amount.text; }
    int amountCursor() const { return m_amount.selectionEnd < 0 ? int(m_amount.text.size()) : m_amount.selectionEnd; }
    QString amountPreview() const;
    bool hasPendingOperatorNow() const;
    QString targetAmountText() const { return m_targetAmountText; }
    bool targetAmountManual() const { return m_targetAmountManual; }
    QString convertedPreview() const;
    bool rateMissing() const;
    QString discountText() const { return m_discountText; }
    QString feeText() const { return m_feeText; }
    void setFeeText(const QString& text);
    bool feeFromTarget() const { return m_feeFromTarget; }
    void setFeeFromTarget(bool on);
    QString remark() const { return m_remark; }
    void setRemark(const QString& text);
    QDateTime recordTime() const { return m_recordTime; }
    void setRecordTime(const QDateTime& time);
    std::optional<qint64> bookId() const { return m_bookId; }
    qint64 bookIdOrZero() const { return m_bookId.value_or(0); }
    std::optional<qint64> categoryId() const { return m_categoryId; }
    qint64 categoryIdOrNone() const { return m_categoryId.value_or(-1); }
    qint64 parentCategoryIdOrNone() const { return m_parentCategoryId.value_or(-1); }
    bool categoryChosen() const { return m_categoryChosen; }
    qint64 assetId() const { return m_accounts.assetId; }
    qint64 fromAssetId() const { return m_accounts.fromAssetId; }
    qint64 toAssetId() const { return m_accounts.toAssetId; }
    bool accountsGiven() const { return m_accountsGiven; }
    QString sourceCurrencyCode() const { return currencies().first; }
    QString targetCurrencyCode() const { return currencies().second; }
    QString sourceSymbol() const { return symbolForCurrency(currencies().first); }
    QString targetSymbol() const { return symbolForCurrency(currencies().second); }
    std::optional<QString> entryCurrency() const { return m_sourceCurrency; }
    QString billCurrencyCode() const { return m_sourceCurrency.value_or(QString()); }
    QStringList tagIdList() const;
    void setTagIds(const QStringList& ids);
    bool excludeBudget() const { return m_excludeBudget; }
    void setExcludeBudget(bool on);
    bool excludeExIn() const { return m_excludeExIn; }
    void setExcludeExIn(bool on);
    QStringList images() const { return m_images; }
    // The attachment strip's new list: new names are staged and pinned,
    // staged names dropped again are unpinned and deleted when nothing
    // refers to them; the stored record's names stay until a save.
    Q_INVOKABLE void setImages(const QStringList& names);
    QStringList stagedImages() const;
    bool smartPrefillAvailable() const { return !saving() && !m_params.recordId; }
    bool showImages() const { return m_showImages; }
    void setShowImages(bool on);
    EditorLocation location() const;
    // The place form's result: the names, with the coordinates the place
    // has now (a form keeps them unchanged). Both names blank and no
    // coordinates clear the place; names over the limits keep the old one.
    Q_INVOKABLE void setPlaceNames(const QString& name, const QString& simpleName);
    // "清除地点".
    Q_INVOKABLE void clearPlace();
    // A place with its coordinates (C++ callers).
    void setPlace(const QString& name, const QString& simpleName, std::optional<double> lat, std::optional<double> lng);
    bool showAllRemarks() const { return m_showAllRemarks; }
    void setShowAllRemarks(bool on);
    QString discountSummary() const;
    bool discountSummaryError() const;
    QList<EditorCategory> categoryList() const;
    QList<ui::AccountPickerEntry> accountList() const;
    QList<EditorTag> tagList() const;
    QList<EditorCurrency> currencyList() const;
    qint64 defaultAccountId() const;
    bool frequentRemarksEnabled() const;
    // The number of records saved by this editor (first element of the save
    // payload, so that an identical next record gets a new command id).
    int formGeneration() const { return m_formGeneration; }
    // The command id of the last save attempt ("" before the first).
    QString lastSaveCommandId() const { return m_lastSaveCommandId; }
    // The currency snapshot ("curr" of the side data) that the last save to
    // reach it settled for its draft with the ledger's own rule
    // (settleSnapshot): what the record is saved with. None when the record
    // carries no snapshot.
    const std::optional<Json>& snapshotPreview() const { return m_snapshotPreview; }
    const std::optional<db::LedgerRecord>& existing() const { return m_existing; }
    // The (source, target) currency pair of the form.
    std::pair<QString, QString> currencies() const;

    // The groups as the screen reads them.
    EditorProgress progress() const;
    EditorAmounts amounts() const;
    EditorEntry entry() const;
    EditorLists lists() const;

signals:
    // Any state change (once per change), then the signals of the groups it touched.
    void changed();
    void paramsChanged();
    void progressChanged();
    void amountsChanged();
    void entryChanged();
    void listsChanged();
    void panelsChanged();
    // The editor should close; `result` is the saved record id or null.
    void closeRequested(const QVariant& result);
    // A close of a changed form: ask before discarding it.
    void discardConfirmationRequested();
    // After save-and-again of an edited record: open a new-record editor of
    // this type in place of this one.
    void newRecordRequested(int type);
    // A calculator message for 2 seconds.
    void calcError(const QString& message);
    // Floating messages on screen should go (a key was pressed).
    void floatingMessagesDismissed();
    // The amount field should take the focus.
    void focusAmountRequested();
    // A field should take the focus with the caret at its end (EditorField).
    void focusFieldRequested(int field);
    // The zero-amount prompt ("取消" / "确定"): answer with
    // answerConfirmation(); closing it in any other way answers false.
    void confirmationRequested(const QString& title, const QString& message);
    // The first load has ended (successfully or not).
    void loadFinished();
    // A save has ended: the record id, or empty after a failure.
    void saveFinished(const QString& recordId);
    // An account reorder has ended ("" or the failure's message).
    void accountsReordered(const QString& errorMessage);
    // A refusal or failure of an image change, shown as a short message.
    void imageMessage(const QString& message);

private:
    QCoro::Task<> load();
    // `zeroConfirmed`: the zero-amount question was answered yes.
    QCoro::Task<> runSave(bool again, bool zeroConfirmed = false);
    // The save's steps: the catalog as stored now, the draft (asking about a
    // zero amount), the write, what follows it.
    QCoro::Task<> saveSteps(bool again, bool zeroConfirmed);
    QCoro::Task<EditorCatalog> readSaveCatalog();
    QCoro::Task<std::optional<DraftOutcome>> draftAsking(EditorCatalog fresh, bool again, bool zeroConfirmed);
    QCoro::Task<QString> writeDraft(const ledger::RecordDraft& draft);
    void finishSaved(const QString& savedId, bool again, const EditorCatalog& fresh);
    // The form as a plain value, and what a draft's outcome changes in it.
    RecordForm formNow() const;
    void applyFormFixes(const DraftOutcome& outcome, const EditorCatalog& fresh);
    void applyOpeningSteps();
    void afterCatalog(EditorCatalog catalog, bool initial);
    void openNewRecord();
    void takeOpeningTargetAmount();
    void startWatching();
    void applyLiveCatalog(EditorCatalog catalog);
    // The steps of a live run (each a part of its state change).
    void followCurrentBook();
    void followEditedRecord();
    void takeMovedRecordCategory(const db::LedgerRecord& stored);
    void keepCategoryValid(const EditorCatalog& prev);
    void chooseFirstCategory();
    void dropInvalidTags();
    void takeLateDefaultType(const EditorCatalog& prev);

    // Form helpers (each a part of one state change; callers emit changed()).
    void setAmountValue(const KeypadValue& value);
    void setAmountTextAtEnd(const QString& text);
    void releaseLoadedConversion();
    void autoConvert();
    qint64 currentDiscountMinor() const;
    BigInt netSourceMinorFromGross(const BigInt& gross) const;
    QString currencyOf(qint64 accountId) const;
    std::optional<ledger::RateTable> rateTable() const;
    entry::DiyToolbarConfig entryConfig() const;
    std::optional<int> storedDefaultType() const;
    const db::RecordCategory* findCategory(qint64 id) const;
    std::optional<qint64> firstTopCategoryForType(int type) const;
    void syncExcludeBudgetForCategory();
    bool selectable(qint64 accountId, std::optional<qint64> bookId) const;
    std::optional<qint64> reconcileBook() const;
    void reconcileAccounts(std::optional<qint64> previousDefault);
    void clearCategorySelection();
    void loadFromRecord(const db::LedgerRecord& record, const QStringList& tagIds, bool copy);
    void loadForEdit(const db::LedgerRecord& record, const QStringList& tagIds);
    void loadCopy(const db::LedgerRecord& record, const QStringList& tagIds);
    void takeStoredAmounts(const db::LedgerRecord& record);
    void copyCategory(const db::LedgerRecord& record);
    void copyAccounts(const db::LedgerRecord& record, qint64 book);
    void copyConversion(const db::LedgerRecord& record);
    void applyTemplatePrefill(const entry::TemplatePrefill& prefill);
    // The smart prefill's accounts when usable in `book`, else the default;
    // and whether they count as given.
    std::pair<FormAccounts, bool> smartPrefillAccounts(const entry::SmartQuickPrefillResult& result,
                                                       std::optional<qint64> book,
                                                       const entry::DiyToolbarConfig& config) const;
    std::optional<entry::TemplatePrefill> m_loadedTemplate;
    std::optional<qint64> saveBook() const;
    void resetForNextRecord(std::optional<qint64> firstCategory, const EditorCatalog& catalog);
    void resetAccountsForNextRecord(const EditorCatalog& catalog);
    // Escape, Tab and the two Enter shortcuts, wherever the focus is.
    bool handleSharedShortcut(int key, int modifiers, int field, bool composing);
    attachment::BillAttachmentService& attachments();
    QStringList storedImages() const;
    void deleteInBackground(QStringList names);
    void cleanupSessionStagedImages();
    // The form as it stood when it opened (after loading) or after a
    // save-and-again; none while loading.
    std::optional<RecordForm> m_openedForm;
    QCoro::Task<> afterSaved(std::shared_ptr<db::AppDatabase> database, QString savedId, int generation,
                             entry::DiyToolbarConfig config, QStringList droppedImages);
    // Announces a state change: changed(), then the signal of every group
    // whose values differ from what was last announced.
    void notify();
    EditorPanels panels() const;

    // Dependencies and parameters.
    std::shared_ptr<db::AppDatabase> m_db;
    RecordEditorParams m_params;
    QVariantMap m_paramsMap;
    std::function<QCoro::Task<bool>(QString, QString)> m_confirm;
    // The zero-amount question is open; whether its save was save-and-again.
    std::optional<bool> m_zeroQuestionFor;
    bool m_desktop = true;
    bool m_centeredModal = false;
    bool m_macOS = false;
    bool m_started = false;

    // Live catalog.
    EditorCatalog m_catalog;
    bool m_haveCatalog = false;
    std::unique_ptr<db::Subscription> m_watch;
    std::optional<qint64> m_watchedBook;
    std::optional<qint64> m_lastCurrentBookId;
    int m_liveRuns = 0;

    // The form.
    int m_type = ledger::recordTypeCode(ledger::RecordType::expense);
    KeypadValue m_amount;
    QString m_targetAmountText;
    QString m_discountText;
    QString m_feeText;
    QString m_remark;
    QDateTime m_recordTime;
    std::optional<qint64> m_bookId;
    std::optional<qint64> m_copySourceBookId;
    bool m_followCurrentBook = false;
    std::optional<qint64> m_categoryId;
    std::optional<qint64> m_parentCategoryId;
    bool m_categoryChosen = false;
    bool m_typeFixed = false;
    FormAccounts m_accounts;
    bool m_accountsGiven = false;
    std::optional<QString> m_sourceCurrency;
    bool m_targetAmountManual = false;
    bool m_targetAmountLoaded = false;
    bool m_feeFromTarget = false;
    bool m_excludeBudget = false;
    bool m_excludeExIn = false;
    bool m_excludeBudgetExplicit = false;
    QSet<QString> m_tagIds;
    QStringList m_images;
    bool m_showImages = false;
    std::optional<ledger::BillLocationInfo> m_location;
    std::optional<db::LedgerRecord> m_existing;
    fw::CommandIds m_saveCommandIds;
    fw::CommandIds m_remarkUsageCommandIds;
    QSet<QString> m_sessionStagedImages;
    std::unique_ptr<attachment::BillAttachmentService> m_attachments;
    QString m_attachmentDirectory;
    std::shared_ptr<int> m_imageWork = std::make_shared<int>(0);
    WidgetSnapshotSync m_widgetSync;
    fw::CommandIds m_accountOrderCommandIds;
    int m_accountOrderSaves = 0;
    QString m_lastSaveCommandId;
    std::optional<Json> m_snapshotPreview;
    int m_formGeneration = 0;
    bool m_loading = true;
    bool m_savedAgainBanner = false;
    BottomPanelMode m_bottomPanelMode = BottomPanelMode::customKeypad;
    bool m_desktopKeypadPanelOpen = false;
    bool m_desktopRemarksPanelOpen = false;
    bool m_showAllRemarks = false;

    // The groups as last announced; none while nobody listens to a group's
    // signal (then it is announced unconditionally once someone does).
    std::optional<EditorProgress> m_shownProgress;
    std::optional<EditorAmounts> m_shownAmounts;
    std::optional<EditorEntry> m_shownEntry;
    std::optional<EditorLists> m_shownLists;
    std::optional<EditorPanels> m_shownPanels;

    // The save (busy = saving), the error message and the liveness of the
    // work this model starts. The last member: destroyed first.
    fw::AsyncAction m_action{[this] { notify(); }};
};

} // namespace zm::editor
