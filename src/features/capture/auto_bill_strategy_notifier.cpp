/*
 * Backs the capture strategy sheet: getters compute each shown value afresh from the followed
 * providers, and setters hand a change function to the page's save queue. No setting is cached
 * here; the only state is the page pointer and two flags set from outside. A change thus travels
 * through save() to the page and becomes visible when the settings provider delivers the new
 * value, which inputsChanged answers with changed(). Where a provider has no value yet, the
 * getters fall back to default settings, an unsupported status, an empty rule list or no speech
 * input.
 */
#include "features/capture/auto_bill_strategy_notifier.h"

#include "domain/auto_bill/monitored_app_table.h"
#include "features/capture/capture_public.h"

#include <QSet>

namespace zm::capture {

using auto_bill::AutoBillSettings;
using auto_bill::AutoBillSettingsChanges;

AutoBillStrategyNotifier::AutoBillStrategyNotifier(QObject* parent) : fw::ScreenViewModel(parent) {}

void AutoBillStrategyNotifier::setPage(AutoBillPageNotifier* page)
{
    if (page == m_page)
        return;
    // Held in a QPointer, which turns null when the page is destroyed; that is why save() and the
    // three openers test it before each use.
    m_page = page;
    emit changed();
}

void AutoBillStrategyNotifier::setAndroidOptions(bool on)
{
    if (on == m_androidOptions)
        return;
    m_androidOptions = on;
    emit changed();
}

void AutoBillStrategyNotifier::setDesktop(bool on)
{
    if (on == m_desktop)
        return;
    m_desktop = on;
    emit changed();
}

void AutoBillStrategyNotifier::followInputs()
{
    // These are the providers the getters below read through valueOf, so a getter that reads a
    // further one needs it added here.
    inputs().follow(capture::autoBillSettingsProvider);
    inputs().follow(capture::notificationListenerStatusProvider);
    inputs().follow(capture::accessibilityStatusProvider);
    inputs().follow(capture::overlayPermissionStatusProvider);
    inputs().follow(capture::speechInputAvailableProvider);
    inputs().follow(capture::customRegexRulesProvider);
}

AutoBillSettings AutoBillStrategyNotifier::settings() const
{
    return inputs().valueOf(capture::autoBillSettingsProvider).value_or(AutoBillSettings());
}

int AutoBillStrategyNotifier::customRuleCount() const
{
    return int(inputs()
                   .valueOf(capture::customRegexRulesProvider)
                   .value_or(QList<auto_bill::CustomRegexExtractRule>())
                   .size());
}

QString AutoBillStrategyNotifier::title() const
{
    return m_androidOptions ? QStringLiteral("策略与权限设置") : QStringLiteral("自动记账策略设置");
}

QString AutoBillStrategyNotifier::monitoredAppsValue() const
{
    return monitoredAppsRowValue(enabledApps(),
                                 inputs()
                                     .valueOf(capture::notificationListenerStatusProvider)
                                     .value_or(auto_bill::AutoBillPermissionStatus::unsupported()));
}

bool AutoBillStrategyNotifier::showVoice() const
{
    // Off desktop the answer is true without asking about speech; on desktop a value not yet read
    // counts as unavailable.
    return !m_desktop || inputs().valueOf(capture::speechInputAvailableProvider).value_or(false);
}

bool AutoBillStrategyNotifier::overlayWarning() const
{
    const auto overlay = inputs()
                             .valueOf(capture::overlayPermissionStatusProvider)
                             .value_or(auto_bill::AutoBillPermissionStatus::unsupported());
    // The same test as in autoBillPlatformFlagsOf, made on this sheet's own androidOptions. A
    // status not yet read counts as not enabled, so the warning can show until the real one
    // arrives.
    return m_androidOptions && settings().promptMode() == auto_bill::AutoBillPromptMode::overlay && !overlay.enabled;
}

PermissionRowView AutoBillStrategyNotifier::notificationRow() const
{
    return permissionRowOf(inputs()
                               .valueOf(capture::notificationListenerStatusProvider)
                               .value_or(auto_bill::AutoBillPermissionStatus::unsupported()));
}

PermissionRowView AutoBillStrategyNotifier::accessibilityRow() const
{
    return permissionRowOf(inputs()
                               .valueOf(capture::accessibilityStatusProvider)
                               .value_or(auto_bill::AutoBillPermissionStatus::unsupported()));
}

int AutoBillStrategyNotifier::enabledApps() const
{
    return auto_bill::countEnabledApps(settings().effectiveMonitoredPackages());
}

QList<AppCategoryView> AutoBillStrategyNotifier::categories() const
{
    // Kept in a local because the set needs begin and end of one list; two calls would give
    // iterators into two different temporaries.
    const QStringList effective = settings().effectiveMonitoredPackages();
    const QSet<QString> monitored(effective.begin(), effective.end());
    QList<AppCategoryView> out;
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories()) {
        AppCategoryView v;
        v.id = c.id;
        v.title = c.title;
        v.subtitle = c.subtitle;
        // Counts options, while `active` looks at packages: two enabled options of five read
        // "2/5".
        v.badgeText = QStringLiteral("%1/%2").arg(c.enabledOptionCount(monitored)).arg(c.options.size());
        v.active = c.anyMonitored(monitored);
        for (const auto_bill::AutoBillAppOption& o : c.options)
            v.options.append({o.id, o.label, auto_bill::isAppOptionEnabled(o, monitored)});
        out.append(v);
    }
    return out;
}

QStringList AutoBillStrategyNotifier::keywords() const
{
    return auto_bill::normalizeAutoBillExcludedKeywords(settings().excludedKeywords());
}

// The change receives the settings to build on when the queue runs it, so it must work from that
// argument and not from settings(), which may be older by then. Without a page nothing is saved
// and `done` is not called.
void AutoBillStrategyNotifier::save(AutoBillPageNotifier::SettingsChange change, std::function<void(bool)> done)
{
    if (m_page)
        m_page->saveSettings(std::move(change), std::move(done));
}

void AutoBillStrategyNotifier::choosePromptMode(const QString& key)
{
    // The key is captured by value, since the function can outlive this call and the reference it
    // was given.
    save([key](const AutoBillSettings& s) { return withPromptModeChoice(s, key); });
}

void AutoBillStrategyNotifier::chooseStrictness(const QString& key)
{
    save([key](const AutoBillSettings& s) { return withStrictnessChoice(s, key); });
}

void AutoBillStrategyNotifier::chooseVoice(const QString& key)
{
    save([key](const AutoBillSettings& s) { return withVoiceChoice(s, key); });
}

void AutoBillStrategyNotifier::setAutoConfirm(bool on)
{
    save([on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        c.autoConfirmMatchedRules = on;
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::setHomeBanner(bool on)
{
    save([on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        c.showHomeDraftBanner = on;
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::setVoiceAutoConfirm(bool on)
{
    save([on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        c.voiceAutoConfirmWhenComplete = on;
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::setVoiceRawRemark(bool on)
{
    save([on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        c.voiceKeepRawTranscriptRemark = on;
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::toggleCategory(const QString& categoryId, bool on)
{
    save([categoryId, on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        // Starts from the effective list, so the first toggle made while the defaults apply stores
        // a full list of its own. From then on hasMonitoredList() is true and the reset is
        // offered.
        c.monitoredPackages = auto_bill::withAppCategory(s.effectiveMonitoredPackages(), categoryId, on);
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::toggleOption(const QString& optionId, bool on)
{
    save([optionId, on](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        c.monitoredPackages = auto_bill::withAppOption(s.effectiveMonitoredPackages(), optionId, on);
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::resetMonitoredApps()
{
    save([](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        // Clearing needs a flag of its own: the other setters leave monitoredPackages unset
        // without meaning to clear it, so an empty optional cannot stand for a reset.
        c.resetMonitoredPackages = true;
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::addKeyword(const QString& input)
{
    // This trial run on the shown settings only decides the immediate answer, so blank input or a
    // full list never reaches the queue. Its keyword list is not saved.
    const KeywordAddition shown = addExcludedKeyword(settings().excludedKeywords(), input);
    if (shown.kind == KeywordAddition::Kind::nothing)
        return;
    if (shown.kind == KeywordAddition::Kind::refused) {
        emit message(QStringLiteral("排除关键词最多可添加 50 个"), 4000);
        return;
    }
    // The save may finish after the sheet is gone; the QPointer is null by then, where a captured
    // `this` would dangle.
    QPointer<AutoBillStrategyNotifier> self(this);
    save(
        [input](const AutoBillSettings& s) {
            AutoBillSettingsChanges c;
            // Added again to the settings the queue hands over, because a save still under way may
            // have changed the keywords since the trial run. Storing the trial's list would undo
            // that change.
            c.excludedKeywords = addExcludedKeyword(s.excludedKeywords(), input).keywords;
            return s.copyWith(c);
        },
        [self, input](bool ok) {
            // A failed save sends no signal from here. The input goes out as it was typed, so a
            // receiver can compare it with its own text.
            if (ok && self)
                emit self->keywordSaved(input);
        });
}

void AutoBillStrategyNotifier::removeKeyword(const QString& keyword)
{
    save([keyword](const AutoBillSettings& s) {
        AutoBillSettingsChanges c;
        // Removes from the list in `s`, so a keyword added by a save just before this one is kept.
        c.excludedKeywords = removeExcludedKeyword(s.excludedKeywords(), keyword);
        return s.copyWith(c);
    });
}

void AutoBillStrategyNotifier::openNotificationSettings()
{
    // With the page gone the link does nothing; the same holds for the two openers below.
    if (m_page)
        m_page->openSystemNotificationSettings();
}

void AutoBillStrategyNotifier::openAccessibilitySettings()
{
    if (m_page)
        m_page->openSystemAccessibilitySettings();
}

void AutoBillStrategyNotifier::openOverlaySettings()
{
    if (m_page)
        m_page->openSystemOverlaySettings();
}

} // namespace zm::capture
