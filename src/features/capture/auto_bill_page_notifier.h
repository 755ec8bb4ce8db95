// The auto-bill page ("/automation/auto-bill", "/automation/ocr"; QML
// `AutoBillPageNotifier`): the tab it opens on and the one move to the
// drafts when the first list arrives, the tab labels, the drafts inbox (the
// draft and recent cards as list models updated in place) and the inbox's
// five writes, each with a command id from the page's CommandIds over a
// payload that ends in the page's running counter, each reporting the write
// alone in a message (the desktop-widget follower pushes after the write).
#pragma once

#include "features/capture/auto_bill_capture_host.h"
#include "features/capture/auto_bill_cards.h"
#include "features/capture/auto_bill_page_rules.h"
#include "features/capture/auto_bill_platform_cards.h"
#include "features/capture/rule_editor_notifier.h"
#include "features/framework/async_action.h"
#include "features/capture/capture_public.h"
#include "features/framework/command_ids.h"
#include "features/framework/router.h"
#include "features/framework/screen_inputs.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>

namespace zm::capture {

// The inbox's draft cards, keyed by draft id.
class AutoBillDraftsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AutoBillPageNotifier")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        DraftIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        AmountRole,
        IconRole,
        ParentIconRole,
        ColorRole,
        LabelRole,
        BillTypeRole
    };
    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(const QList<DraftCard>& rows);
    const QList<DraftCard>& rows() const { return m_rows; }
signals:
    void countChanged();

private:
    QList<DraftCard> m_rows;
};

// The recently auto-confirmed bills, keyed by record id.
class RecentAutoBillsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AutoBillPageNotifier")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RecordIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, AmountRole };
    using QAbstractListModel::QAbstractListModel;
    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(const QList<RecentCard>& rows);
signals:
    void countChanged();

private:
    QList<RecentCard> m_rows;
};

class AutoBillPageNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The route's arguments, set by the page before it completes.
    Q_PROPERTY(QString tabArg READ tabArg WRITE setTabArg NOTIFY argsChanged)
    Q_PROPERTY(QString draftIdArg READ draftIdArg WRITE setDraftIdArg NOTIFY argsChanged)
    Q_PROPERTY(QString captureIdArg READ captureIdArg WRITE setCaptureIdArg NOTIFY argsChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY tabChanged)
    Q_PROPERTY(QString draftsTabLabel READ draftsTabLabelText NOTIFY draftsChanged)
    Q_PROPERTY(bool draftsLoading READ draftsLoading NOTIFY draftsChanged)
    Q_PROPERTY(QString draftsError READ draftsError NOTIFY draftsChanged)
    Q_PROPERTY(QString draftsTitle READ draftsTitle NOTIFY draftsChanged)
    Q_PROPERTY(zm::capture::AutoBillDraftsModel* drafts READ drafts CONSTANT)
    Q_PROPERTY(zm::capture::RecentAutoBillsModel* recent READ recent CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The draft of the confirm dialog this page has open; 0 for none.
    Q_PROPERTY(qint64 openDraftId READ openDraftId NOTIFY dialogChanged)
    // The page's item (whether the shell's marker is above it) and the
    // application's lifecycle; set by the page.
    Q_PROPERTY(QQuickItem* hostItem READ hostItem WRITE setHostItem NOTIFY hostChanged)
    Q_PROPERTY(zm::fw::AppLifecycle* lifecycle READ lifecycle WRITE setLifecycle NOTIFY hostChanged)
    // The router whose location in front says whether the page is the host
    // of draft-open requests; set by the page.
    Q_PROPERTY(zm::fw::Router* router READ router WRITE setRouter NOTIFY hostChanged)
    // The platform as the page's layout sees it (Adaptive); set by the page.
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY platformChanged)
    Q_PROPERTY(bool ohos READ ohos WRITE setOhos NOTIFY platformChanged)
    Q_PROPERTY(QString platformName READ platformName WRITE setPlatformName NOTIFY platformChanged)
    // The capture header of the drafts tab and the flags worked out with it
    // (auto_bill_platform_cards.h), from the three permission statuses, the
    // bridge's capability text and the stored prompt mode.
    Q_PROPERTY(zm::capture::platformcodes::AutoBillHeaderKind headerKind READ headerKind NOTIFY platformChanged)
    Q_PROPERTY(bool androidOptions READ androidOptions NOTIFY platformChanged)
    Q_PROPERTY(bool overlayWarning READ overlayWarning NOTIFY platformChanged)
    Q_PROPERTY(bool accessibilityHint READ accessibilityHint NOTIFY platformChanged)
    Q_PROPERTY(QString notificationLabel READ notificationLabel NOTIFY platformChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY platformChanged)
    // The smart tab's recognition status card.
    Q_PROPERTY(zm::capture::OcrStatusCardView ocrCard READ ocrCard NOTIFY ocrCardChanged)
    // Settings saves queued or running.
    Q_PROPERTY(int pendingSettingsSaves READ pendingSettingsSaves NOTIFY settingsSavesChanged)
    // A confirm dialog of this page is open; bound by the page.
    Q_PROPERTY(bool confirmDialogOpen READ confirmDialogOpen WRITE setConfirmDialogOpen NOTIFY hostChanged)

public:
    explicit AutoBillPageNotifier(QObject* parent = nullptr);
    ~AutoBillPageNotifier() override;

    QString tabArg() const { return m_args.tab.value_or(QString()); }
    void setTabArg(const QString& tab);
    QString draftIdArg() const { return m_args.draftId ? QString::number(*m_args.draftId) : QString(); }
    void setDraftIdArg(const QString& id);
    QString captureIdArg() const { return m_args.captureId.value_or(QString()); }
    void setCaptureIdArg(const QString& id);
    const AutoBillPageArgs& args() const { return m_args; }

    int currentTab() const { return m_tab; }
    QString draftsTabLabelText() const;
    bool draftsLoading() const;
    QString draftsError() const;
    // "待确认账单（n）".
    QString draftsTitle() const;
    AutoBillDraftsModel* drafts() const { return m_drafts; }
    RecentAutoBillsModel* recent() const { return m_recent; }
    bool busy() const { return m_action.busy(); }

    // The user chose a tab (a tap or a drag): the first list no longer moves
    // the page.
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void noteUserInteracted() { m_userInteracted = true; }
    // The inbox's writes; each reports in `message`.
    Q_INVOKABLE void quickConfirmDraft(qint64 draftId);
    Q_INVOKABLE void deleteDraft(qint64 draftId);
    Q_INVOKABLE void confirmAllDrafts();
    // After the page's "清空待确认账单" confirmation.
    Q_INVOKABLE void clearAllDrafts();
    Q_INVOKABLE void undoAutoConfirmedBill(const QString& recordId);
    // Deletes a keyword rule (after the page's "删除映射规则" question), then
    // starts syncNativeConfig without waiting; a failure is a message.
    Q_INVOKABLE void deleteRule(qint64 ruleId);
    // The drafts again after a failure.
    Q_INVOKABLE void retry();
    // What the rule editor shows while its own lists load: the current
    // book's categories and the accounts as this page holds them (empty
    // while the page's own are loading).
    Q_INVOKABLE zm::capture::RuleEditorStandIns ruleEditorStandIns() const;
    // The confirm panel booked `draftId`: its card leaves at once, and stays
    // away while a list read before the booking still holds the draft.
    Q_INVOKABLE void noteDraftBooked(qint64 draftId);

    // The confirm dialog's bookkeeping: opening one for `draftId` answers
    // its generation; a dialog that closes forgets the open draft only
    // while its generation is the newest; a dismissal of everything stacked
    // above the page starts a new generation and forgets it.
    qint64 openDraftId() const { return m_openDraftId; }
    Q_INVOKABLE int beginDialog(qint64 draftId);
    Q_INVOKABLE void dialogClosed(int generation);
    Q_INVOKABLE void forgetDialog();
    // ---- capture hosting (auto_bill_capture_host.h) ----
    QQuickItem* hostItem() const { return m_hostItem; }
    void setHostItem(QQuickItem* item);
    fw::AppLifecycle* lifecycle() const { return m_lifecycle; }
    fw::Router* router() const { return m_router; }
    void setRouter(fw::Router* router);
    bool confirmDialogOpen() const { return m_confirmDialogOpen; }
    void setConfirmDialogOpen(bool open);
    // What the page's item, its route layer, its confirm dialog and the
    // router say of its place now; the defaults of AutoBillHostFacts where
    // no item or router is set.
    AutoBillHostFacts hostFacts() const;
    // Whether the page is the foreground host of draft-open requests now
    // (isForegroundActiveAutoBillHost over hostFacts()).
    bool isForegroundHost(bool allow) const;
    void setLifecycle(fw::AppLifecycle* lifecycle);
    // After the page's first frame: managed (the shell's marker above the
    // page item, or `managed` given) or self-hosting. Once.
    Q_INVOKABLE void startHosting();
    void startHosting(bool managed);
    // "刷新状态与待确认账单": the pull, on managed pages too.
    Q_INVOKABLE void refreshStatus();
    // The lifecycle moved (the page's lifecycle signal; tests call it).
    void lifecycleChanged(fw::LifecycleState state);
    // Tests: what is known of the lifecycle state when no lifecycle is set.
    void setLifecycleStateForTests(std::optional<fw::LifecycleState> state) { m_testLifecycle = state; }
    AutoBillCaptureHost* captureHost();

    // ---- the platform cards and the strategy sheet's operations ----
    bool desktop() const { return m_platformFacts.desktop; }
    void setDesktop(bool on);
    bool ohos() const { return m_platformFacts.ohos; }
    void setOhos(bool on);
    QString platformName() const { return m_platformFacts.platform; }
    void setPlatformName(const QString& name);
    AutoBillHeaderKind headerKind() const { return m_platformFlags.header; }
    bool androidOptions() const { return m_platformFlags.androidOptions; }
    bool overlayWarning() const { return m_platformFlags.overlayWarning; }
    bool accessibilityHint() const { return m_platformFlags.accessibilityHint; }
    QString notificationLabel() const { return m_platformFacts.notification.statusLabel; }
    QString accessibilityLabel() const { return m_platformFacts.accessibility.statusLabel; }
    OcrStatusCardView ocrCard() const { return m_ocrCard; }
    // The theme roles of a status badge (badgeColorsForLabel).
    Q_INVOKABLE zm::capture::BadgeColors badgeColors(const QString& label) const { return badgeColorsForLabel(label); }
    // Opens "/automation/ocr-settings" on `router` as a dialog with the
    // current image engine settings and AI reader settings (defaults while
    // loading) as start values (the route's args "ocrStartConfig" and
    // "aiStartConfig").
    Q_INVOKABLE void openOcrSettings(zm::fw::Router* router);
    // Ask the host to open a system settings page; "当前平台不支持打开系统…"
    // (4 s) when it answers false, a failure's message otherwise. The overlay
    // status is read again after the overlay page.
    Q_INVOKABLE void openSystemOverlaySettings();
    Q_INVOKABLE void openSystemAccessibilitySettings();
    Q_INVOKABLE void openSystemNotificationSettings();

    // The settings the strategy sheet shows: the stream's value, the
    // defaults while loading.
    auto_bill::AutoBillSettings shownSettings() const;
    // One change of the strategy sheet, applied to the settings it is given.
    using SettingsChange = std::function<auto_bill::AutoBillSettings(const auto_bill::AutoBillSettings&)>;
    // Saves one after another: each waits for the one before and applies
    // its change to what that one stored (to the stream's value when none is
    // pending), under the command id of ["save-auto-settings", n, encoded
    // settings]. A save with the overlay prompt mode reads the overlay status
    // again. A failure shows its message and keeps the stored settings;
    // `done` learns whether the save succeeded (never after the page went).
    void saveSettings(SettingsChange change, std::function<void(bool)> done = {});
    int pendingSettingsSaves() const { return int(m_settingsQueue.size()) + (m_settingsSaving ? 1 : 0); }

    // How many pick-list pushes to the host the page started (tests).
    int pickListSyncs() const { return m_pickListSyncs; }
    // The running counter's next value (payload nonces).
    int takeCounter() { return m_counter++; }

signals:
    void argsChanged();
    void tabChanged();
    // The page moves to `tab` with the opening animation.
    void animateToTab(int tab);
    void draftsChanged();
    void busyChanged();
    void message(const QString& text, int durationMs);
    void dialogChanged();
    void hostChanged();
    // The page opens the confirm dialog of `draftId` (a route's draft id or
    // the pending request, once the lists have loaded).
    void openDraftRequested(qint64 draftId);
    void platformChanged();
    void ocrCardChanged();
    void settingsSavesChanged();

protected:
    void followInputs() override;
    void inputsChanged() override;

private:
    QCoro::Task<> runWrite(nlohmann::ordered_json payload, std::function<QCoro::Task<QString>(QString)> write);
    void decideInitialTab();
    // Opens the draft a live request names once the lists have loaded.
    void evaluateOpenRequest();
    void openRequestedDraft(const QList<auto_bill::AutoBillDraft>& drafts);
    std::optional<DraftOpenTarget> liveOpenTarget() const;
    void openTargetDraft(qint64 draftId, const DraftOpenTarget& target);
    void resolveCaptureDraft(DraftOpenTarget target, QString signature);
    // New route ids: the route's request is live again.
    void routeRequestChanged();
    void syncPickListsOnChange();
    void updatePlatform();
    void updateOcrCard();
    QCoro::Task<> drainSettingsSaves();
    void runOpener(std::function<QCoro::Task<bool>(capture::AutoBillServicePtr)> open, QString refusal,
                   bool rereadOverlay);
    // The draft cards of `drafts` (the booked ones left out), each card kept
    // while its draft and the lookups stay.
    void showDraftCards(const std::optional<QList<auto_bill::AutoBillDraft>>& drafts, bool lookupsChanged);

    AutoBillPageArgs m_args;
    int m_tab = 0;
    bool m_tabFinal = false;
    bool m_userInteracted = false;
    bool m_decided = false;
    int m_counter = 0;
    qint64 m_openDraftId = 0;
    int m_generation = 0;
    // The route's draft was opened.
    bool m_argDraftHandled = false;
    // The serial of the last pending request this page consumed.
    qint64 m_handledSeq = 0;
    // The capture-id look-up running now and the last one that found
    // nothing (its signature).
    std::optional<QString> m_inFlightSignature;
    std::optional<QString> m_failedSignature;
    std::optional<std::vector<db::RecordCategory>> m_lastCategories;
    std::optional<std::vector<db::Asset>> m_lastAccounts;
    int m_pickListSyncs = 0;
    // What the cards were last built from.
    bool m_cardsBuilt = false;
    std::optional<std::vector<db::RecordCategory>> m_cardCategories;
    std::optional<std::vector<db::Asset>> m_cardAccounts;
    QString m_cardLookups;
    std::optional<QList<auto_bill::AutoBillDraft>> m_cardDrafts;
    std::optional<QList<auto_bill::RecentAutoConfirmedBill>> m_cardRecent;
    // The card of each draft with the draft it shows.
    QHash<qint64, std::pair<auto_bill::AutoBillDraft, DraftCard>> m_cardCache;
    QSet<qint64> m_bookedDrafts;
    fw::CommandIds m_commandIds;
    QPointer<QQuickItem> m_hostItem;
    QPointer<fw::AppLifecycle> m_lifecycle;
    QPointer<fw::Router> m_router;
    QList<QMetaObject::Connection> m_routerConnections;
    QMetaObject::Connection m_hostItemConnection;
    bool m_confirmDialogOpen = false;
    QMetaObject::Connection m_lifecycleConnection;
    std::optional<fw::LifecycleState> m_testLifecycle;
    AutoBillCaptureHost* m_captureHost = nullptr;
    bool m_lockFollowed = false;
    AutoBillPlatformFacts m_platformFacts;
    AutoBillPlatformFlags m_platformFlags;
    bool m_platformKnown = false;
    OcrStatusCardView m_ocrCard;
    bool m_ocrCardKnown = false;
    struct QueuedSettingsSave {
        SettingsChange change;
        std::function<void(bool)> done;
    };
    std::deque<QueuedSettingsSave> m_settingsQueue;
    bool m_settingsSaving = false;
    // What the last save of the queue stored, while the stream has not
    // delivered anything since.
    std::optional<auto_bill::AutoBillSettings> m_lastStoredSettings;
    std::optional<auto_bill::AutoBillSettings> m_streamSettings;
    AutoBillDraftsModel* m_drafts;
    RecentAutoBillsModel* m_recent;
    // Last member: destroyed first.
    fw::AsyncAction m_action;
};

} // namespace zm::capture
