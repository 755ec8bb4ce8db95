// The capture strategy sheet (QML `AutoBillStrategyNotifier`): what its root
// page and sub-pages show of the stored capture settings (the defaults while
// loading), the permission statuses, speech availability and the custom
// rules' count, and its changes. A change is never written here: each goes
// to the auto-bill page's settings queue (AutoBillPageNotifier::saveSettings)
// as a function of the settings the previous save stored, so two quick
// changes both arrive. The pages show the stream's value, so a failed save
// leaves the stored value in sight. An excluded keyword is reported as added
// (`keywordSaved`) only once its save succeeded.
#pragma once

#include "features/capture/auto_bill_page_notifier.h"
#include "features/capture/auto_bill_strategy_rules.h"
#include "features/framework/screen_inputs.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::capture {

// One chip of the monitored-apps page.
class AppOptionView {
    Q_GADGET
    QML_VALUE_TYPE(appOptionView)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
public:
    QString id;
    QString label;
    bool selected = false;
    bool operator==(const AppOptionView&) const = default;
};

// One category block of the monitored-apps page.
class AppCategoryView {
    Q_GADGET
    QML_VALUE_TYPE(appCategoryView)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString badgeText MEMBER badgeText CONSTANT)
    Q_PROPERTY(bool active MEMBER active CONSTANT)
    Q_PROPERTY(QList<zm::capture::AppOptionView> options MEMBER options CONSTANT)
public:
    QString id;
    QString title;
    QString subtitle;
    // "E/T": options enabled of options.
    QString badgeText;
    // Any package of the category monitored: the switch is on, the badge
    // primary.
    bool active = false;
    QList<AppOptionView> options;
    bool operator==(const AppCategoryView&) const = default;
};

class AutoBillStrategyNotifier : public fw::ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The page whose save queue takes the changes; set by the sheet.
    Q_PROPERTY(zm::capture::AutoBillPageNotifier* page READ page WRITE setPage NOTIFY changed)
    // The page's Android options flag and whether the window is desktop
    // sized; set by the sheet.
    Q_PROPERTY(bool androidOptions READ androidOptions WRITE setAndroidOptions NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showVoice READ showVoice NOTIFY changed)
    Q_PROPERTY(bool overlayWarning READ overlayWarning NOTIFY changed)
    Q_PROPERTY(zm::capture::PermissionRowView notificationRow READ notificationRow NOTIFY changed)
    Q_PROPERTY(zm::capture::PermissionRowView accessibilityRow READ accessibilityRow NOTIFY changed)
    Q_PROPERTY(QString promptModeValue READ promptModeValue NOTIFY changed)
    Q_PROPERTY(QString promptModeChoice READ promptModeChoice NOTIFY changed)
    Q_PROPERTY(QString strictnessValue READ strictnessValue NOTIFY changed)
    Q_PROPERTY(QString strictnessChoice READ strictnessChoice NOTIFY changed)
    Q_PROPERTY(QString voiceValue READ voiceValue NOTIFY changed)
    Q_PROPERTY(QString voiceChoice READ voiceChoice NOTIFY changed)
    Q_PROPERTY(QList<zm::capture::StrategyChoice> promptModeChoices READ promptModeChoices CONSTANT)
    Q_PROPERTY(QList<zm::capture::StrategyChoice> strictnessChoices READ strictnessChoices CONSTANT)
    Q_PROPERTY(QList<zm::capture::StrategyChoice> voiceChoices READ voiceChoices CONSTANT)
    Q_PROPERTY(QString monitoredAppsValue READ monitoredAppsValue NOTIFY changed)
    Q_PROPERTY(int enabledApps READ enabledApps NOTIFY changed)
    Q_PROPERTY(QString keywordsValue READ keywordsValue NOTIFY changed)
    Q_PROPERTY(QString customRegexValue READ customRegexValue NOTIFY changed)
    Q_PROPERTY(QString customRegexTone READ customRegexTone NOTIFY changed)
    Q_PROPERTY(bool autoConfirm READ autoConfirm NOTIFY changed)
    Q_PROPERTY(bool homeBanner READ homeBanner NOTIFY changed)
    Q_PROPERTY(bool voiceAutoConfirm READ voiceAutoConfirm NOTIFY changed)
    Q_PROPERTY(bool voiceRawRemark READ voiceRawRemark NOTIFY changed)
    Q_PROPERTY(QList<zm::capture::AppCategoryView> categories READ categories NOTIFY changed)
    // "恢复默认" is offered: the stored settings hold a list of their own.
    Q_PROPERTY(bool hasMonitoredList READ hasMonitoredList NOTIFY changed)
    // The normalised excluded keywords.
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY changed)

public:
    explicit AutoBillStrategyNotifier(QObject* parent = nullptr);

    AutoBillPageNotifier* page() const { return m_page; }
    void setPage(AutoBillPageNotifier* page);
    bool androidOptions() const { return m_androidOptions; }
    void setAndroidOptions(bool on);
    bool desktop() const { return m_desktop; }
    void setDesktop(bool on);

    // "策略与权限设置" with the Android options, else "自动记账策略设置".
    QString title() const;
    // Always off desktop windows; on them only while speech input works.
    bool showVoice() const;
    bool overlayWarning() const;
    PermissionRowView notificationRow() const;
    PermissionRowView accessibilityRow() const;
    QString promptModeValue() const { return promptModeLabel(settings().promptMode()); }
    QString promptModeChoice() const { return auto_bill::wireKey(settings().promptMode()); }
    QString strictnessValue() const { return auto_bill::label(settings().captureStrictness()); }
    QString strictnessChoice() const { return auto_bill::wireKey(settings().captureStrictness()); }
    QString voiceValue() const { return voiceRowValue(settings()); }
    QString voiceChoice() const { return capture::voiceChoiceOf(settings()); }
    QList<StrategyChoice> promptModeChoices() const { return capture::promptModeChoices(); }
    QList<StrategyChoice> strictnessChoices() const { return capture::strictnessChoices(); }
    QList<StrategyChoice> voiceChoices() const { return voiceLongPressChoices(); }
    QString monitoredAppsValue() const;
    int enabledApps() const;
    QString keywordsValue() const { return excludedKeywordsRowValue(settings().excludedKeywords()); }
    QString customRegexValue() const { return customRegexRowValue(customRuleCount()); }
    QString customRegexTone() const { return customRegexRowTone(customRuleCount()); }
    bool autoConfirm() const { return settings().autoConfirmMatchedRules(); }
    bool homeBanner() const { return settings().showHomeDraftBanner(); }
    bool voiceAutoConfirm() const { return settings().voiceAutoConfirmWhenComplete(); }
    bool voiceRawRemark() const { return settings().voiceKeepRawTranscriptRemark(); }
    QList<AppCategoryView> categories() const;
    bool hasMonitoredList() const { return settings().monitoredPackages().has_value(); }
    QStringList keywords() const;

    // The changes; each is one save of the page's queue.
    Q_INVOKABLE void choosePromptMode(const QString& key);
    Q_INVOKABLE void chooseStrictness(const QString& key);
    Q_INVOKABLE void chooseVoice(const QString& key);
    Q_INVOKABLE void setAutoConfirm(bool on);
    Q_INVOKABLE void setHomeBanner(bool on);
    Q_INVOKABLE void setVoiceAutoConfirm(bool on);
    Q_INVOKABLE void setVoiceRawRemark(bool on);
    Q_INVOKABLE void toggleCategory(const QString& categoryId, bool on);
    Q_INVOKABLE void toggleOption(const QString& optionId, bool on);
    // "恢复默认": the stored list cleared (the default list applies).
    Q_INVOKABLE void resetMonitoredApps();
    // "添加": nothing for blank input; refused with "排除关键词最多可添加 50
    // 个" (4 s) when 50 are listed and the keyword is new; else saved, and
    // `keywordSaved(input)` once the save succeeded.
    Q_INVOKABLE void addKeyword(const QString& input);
    Q_INVOKABLE void removeKeyword(const QString& keyword);
    // The three permission links of the root page (the page's openers).
    Q_INVOKABLE void openNotificationSettings();
    Q_INVOKABLE void openAccessibilitySettings();
    Q_INVOKABLE void openOverlaySettings();

signals:
    void changed();
    void message(const QString& text, int durationMs);
    void keywordSaved(const QString& input);

protected:
    void followInputs() override;
    void inputsChanged() override { emit changed(); }

private:
    auto_bill::AutoBillSettings settings() const;
    int customRuleCount() const;
    void save(AutoBillPageNotifier::SettingsChange change, std::function<void(bool)> done = {});

    QPointer<AutoBillPageNotifier> m_page;
    bool m_androidOptions = false;
    bool m_desktop = true;
};

} // namespace zm::capture
