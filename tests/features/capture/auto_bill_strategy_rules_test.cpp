// The smart-entry and capture strategy rules as tables: the platform flags
// and the header of the drafts tab, the status badges' colours, the
// recognition status card, the monitored-app table against the known
// packages, the enabled-app count and the table order, the choices' texts,
// the root rows' values and the excluded keywords' add and remove.
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/monitored_app_table.h"
#include "features/capture/auto_bill_platform_cards.h"
#include "features/capture/auto_bill_strategy_rules.h"

#include <gtest/gtest.h>

#include <QSet>

namespace zm::test {
using namespace zm::capture;
using auto_bill::AutoBillPermissionStatus;
using auto_bill::AutoBillPromptMode;
using auto_bill::AutoBillSettings;
using auto_bill::AutoBillSettingsChanges;

namespace {

// The label is passed separately from the two flags, so a case can pair any text with any state.
// The literals are UTF-8, hence fromUtf8.
AutoBillPermissionStatus permission(bool supported, bool enabled, const char* label)
{
    return {supported, enabled, QString::fromUtf8(label)};
}

// The status of a capture channel the host does not have. Its label reads 当前平台不支持, which the
// permission row shows as it is.
const AutoBillPermissionStatus kAbsent = AutoBillPermissionStatus::unsupported();

// Drops order and duplicates, so comparing a list's size with its set's size reveals a repeated
// entry.
QSet<QString> setOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// Sets the list explicitly, even when `packages` is empty. That differs from a plain
// AutoBillSettings(), which has no list and falls back to the defaults.
AutoBillSettings withMonitored(const QStringList& packages)
{
    AutoBillSettingsChanges c;
    c.monitoredPackages = packages;
    return AutoBillSettings().copyWith(c);
}

} // namespace

TEST(AutoBillPlatformFlagsTest, HeaderAndFlagsFollowThePlatformAndTheStatuses)
{
    // The rows below fill this by position, and the last five members are all bool, so a swapped
    // pair compiles silently. Their order is options, iOS card, harmony, overlay warning,
    // accessibility hint.
    struct Case {
        const char* name;
        AutoBillPlatformFacts facts;
        AutoBillHeaderKind header;
        bool androidOptions;
        bool iosCard;
        bool harmonyLike;
        bool overlayWarning;
        bool accessibilityHint;
    };
    // Sets only the facts that most rows vary. Prompt mode, overlay permission, capability text
    // and the `ohos` flag keep their defaults unless a variant below changes them.
    auto facts = [](bool desktop, const char* platform, AutoBillPermissionStatus acc, AutoBillPermissionStatus notif) {
        AutoBillPlatformFacts f;
        f.desktop = desktop;
        f.platform = QString::fromLatin1(platform);
        f.accessibility = acc;
        f.notification = notif;
        return f;
    };
    // The next two variants are copied after the prompt mode is set, so each differs from this one
    // by a single fact: the permission granted, or the desktop flag. That shows either one alone
    // removes the warning.
    AutoBillPlatformFacts overlayAndroid = facts(false, "android", kAbsent, kAbsent);
    overlayAndroid.promptMode = AutoBillPromptMode::overlay;
    AutoBillPlatformFacts overlayGranted = overlayAndroid;
    overlayGranted.overlay = permission(true, true, "已开启");
    AutoBillPlatformFacts overlayOnDesktop = overlayAndroid;
    overlayOnDesktop.desktop = true;
    // The platform string stays "android" here; the bridge's capability text alone turns the
    // header to harmony and takes the Android options away.
    AutoBillPlatformFacts harmonyText = facts(false, "android", permission(true, true, "已开启"), kAbsent);
    harmonyText.capabilityText = QStringLiteral("HarmonyOS 自动记账桥接");
    AutoBillPlatformFacts ohos = facts(false, "ohos", kAbsent, kAbsent);
    ohos.ohos = true;
    // Desktop outranks everything, even supported capture. On iOS one supported channel,
    // accessibility or notifications, is enough to swap the shortcuts card for the Android one.
    // The accessibility hint depends on that channel being supported, not enabled: the iOS row
    // with 未开启 still expects it, the notification-only row does not.
    const Case cases[] = {
        {"desktop: no header", facts(true, "linux", kAbsent, kAbsent), AutoBillHeaderKind::none, false, false, false,
         false, false},
        {"desktop with supported capture still has no header",
         facts(true, "android", permission(true, true, "已开启"), kAbsent), AutoBillHeaderKind::none, false, false,
         false, false, false},
        {"android: the status card",
         facts(false, "android", permission(true, true, "已开启"), permission(true, false, "未开启")),
         AutoBillHeaderKind::androidStatus, true, false, false, false, true},
        {"ios without capture: the shortcuts card", facts(false, "ios", kAbsent, kAbsent),
         AutoBillHeaderKind::iosShortcuts, false, true, false, false, false},
        {"ios with accessibility: the android card", facts(false, "ios", permission(true, false, "未开启"), kAbsent),
         AutoBillHeaderKind::androidStatus, true, false, false, false, true},
        {"ios with notifications: the android card", facts(false, "ios", kAbsent, permission(true, false, "未开启")),
         AutoBillHeaderKind::androidStatus, true, false, false, false, false},
        {"HarmonyOS named by the bridge on android", harmonyText, AutoBillHeaderKind::harmony, false, false, true,
         false, true},
        {"ohos platform", ohos, AutoBillHeaderKind::harmony, false, false, true, false, false},
        {"other phone platform: android card without options", facts(false, "other", kAbsent, kAbsent),
         AutoBillHeaderKind::androidStatus, false, false, false, false, false},
        {"overlay mode without permission: the warning", overlayAndroid, AutoBillHeaderKind::androidStatus, true, false,
         false, true, false},
        {"overlay mode with permission: no warning", overlayGranted, AutoBillHeaderKind::androidStatus, true, false,
         false, false, false},
        {"overlay mode on desktop: no warning", overlayOnDesktop, AutoBillHeaderKind::none, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        // All rows share the same expectations, so the trace is what names the failing row. EXPECT
        // lets the remaining rows run after a failure.
        SCOPED_TRACE(c.name);
        const AutoBillPlatformFlags f = autoBillPlatformFlagsOf(c.facts);
        EXPECT_EQ(f.header, c.header);
        EXPECT_EQ(f.androidOptions, c.androidOptions);
        EXPECT_EQ(f.iosCard, c.iosCard);
        EXPECT_EQ(f.harmonyLike, c.harmonyLike);
        EXPECT_EQ(f.overlayWarning, c.overlayWarning);
        EXPECT_EQ(f.accessibilityHint, c.accessibilityHint);
    }
}

TEST(AutoBillPlatformFlagsTest, BadgeColoursByLabel)
{
    // The label is matched exactly. An empty text, or 已开启 with a trailing space, gets the same
    // neutral colours as an unsupported platform.
    const std::pair<const char*, BadgeColors> cases[] = {
        {"已开启", {QStringLiteral("primaryContainer"), QStringLiteral("onPrimaryContainer")}},
        {"未开启", {QStringLiteral("tertiaryContainer"), QStringLiteral("onTertiaryContainer")}},
        {"当前平台不支持", {QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurfaceVariant")}},
        {"", {QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurfaceVariant")}},
        {"已开启 ", {QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurfaceVariant")}},
    };
    for (const auto& [label, colors] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(badgeColorsForLabel(QString::fromUtf8(label)), colors);
    }
}

TEST(OcrStatusCardTest, TitleIconBadgesAndButtonOfEachEngine)
{
    // The first four members are the inputs to ocrStatusCardOf; the rest are what the card must
    // show for them.
    struct Case {
        const char* id;
        const char* status;
        bool configured;
        bool ai;
        const char* title;
        const char* icon;
        bool iconPrimary;
        const char* badgeBackground;
        bool aiBadge;
        const char* button;
    };
    // `configured` decides the badge colour and the button: false gives tertiaryContainer and
    // 配置接口. The AI badge appears when AI is on, except for `ai_vision`, whose title already says
    // so. An unknown id is shown like `unconfigured`, and the offline engine keeps its own icon.
    const Case cases[] = {
        {"ai_vision", "已配置", true, true, "AI 识图", "cloud_done", true, "primaryContainer", false, "识别设置"},
        {"configurable_http", "未配置", false, true, "HTTP 识图", "cloud_off", false, "tertiaryContainer", true,
         "配置接口"},
        {"configurable_http", "已配置", true, false, "HTTP 识图", "cloud_done", true, "primaryContainer", false,
         "识别设置"},
        {"native_offline", "本机离线引擎（免费就绪）", true, false, "识图与解析", "offline_bolt", true,
         "primaryContainer", false, "识别设置"},
        {"native_offline", "本机离线引擎（免费就绪）", true, true, "识图与解析", "offline_bolt", true,
         "primaryContainer", true, "识别设置"},
        {"unconfigured", "未配置", false, false, "识图与解析", "cloud_off", false, "tertiaryContainer", false,
         "配置接口"},
        {"something_else", "未配置", false, false, "识图与解析", "cloud_off", false, "tertiaryContainer", false,
         "配置接口"},
    };
    for (const Case& c : cases) {
        // Two engines appear twice and differ in the AI flag, so the suffix tells their rows apart
        // in a failure.
        SCOPED_TRACE(std::string(c.id) + (c.ai ? " with AI" : ""));
        const OcrStatusCardView v =
            ocrStatusCardOf(QString::fromLatin1(c.id), QString::fromUtf8(c.status), c.configured, c.ai);
        EXPECT_EQ(v.title, QString::fromUtf8(c.title));
        EXPECT_EQ(v.iconName, QString::fromLatin1(c.icon));
        EXPECT_EQ(v.iconPrimary, c.iconPrimary);
        // The status text passes through to the badge unchanged; the colour comes from
        // `configured`.
        EXPECT_EQ(v.badgeLabel, QString::fromUtf8(c.status));
        EXPECT_EQ(v.badgeBackground, QString::fromLatin1(c.badgeBackground));
        EXPECT_EQ(v.aiBadge, c.aiBadge);
        EXPECT_EQ(v.buttonLabel, QString::fromUtf8(c.button));
    }
}

TEST(MonitoredAppTableTest, CoversExactlyTheKnownPackagesAndTheDefaultsAreTheDefaultOnCategories)
{
    QStringList tablePackages;
    QStringList defaultOn;
    QSet<QString> optionIds;
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories()) {
        tablePackages << c.allPackages();
        if (c.defaultOn)
            defaultOn << c.allPackages();
        for (const auto_bill::AutoBillAppOption& o : c.options) {
            // Option ids have to be unique across all categories, because withAppOption finds an
            // option by its id alone, without naming the category.
            EXPECT_FALSE(optionIds.contains(o.id)) << o.id.toStdString();
            optionIds.insert(o.id);
        }
    }
    QStringList known;
    for (const auto_bill::AutoBillKnownPackage& p : auto_bill::autoBillKnownPackages())
        known << p.package;
    // The list size and the set size together rule out duplicates. The set comparison after them
    // then fails both for a table package that is not known and for a known one the table lacks.
    EXPECT_EQ(tablePackages.size(), 40);
    EXPECT_EQ(setOf(tablePackages).size(), 40) << "a package listed twice";
    EXPECT_EQ(setOf(tablePackages), setOf(known));
    // The default list is the default-on categories' packages in table order.
    EXPECT_EQ(defaultOn, auto_bill::defaultAutoBillMonitoredPackages());
    // 32 of the 40 packages are on by default, leaving the eight of the shopping category.
    EXPECT_EQ(defaultOn.size(), 32);
    // There are fewer options than packages because one option can cover several: SMS has ten, JD
    // two.
    EXPECT_EQ(optionIds.size(), 28);
}

TEST(MonitoredAppTableTest, EnabledCountNeedsEveryPackageOfAnOption)
{
    const QStringList defaults = auto_bill::defaultAutoBillMonitoredPackages();
    // Nine of the ten SMS packages remain, yet the option no longer counts, so 23 becomes 22.
    QStringList smsOne = defaults;
    smsOne.removeAll(QStringLiteral("com.miui.mms"));
    // One JD package makes the list longer but adds no enabled app; the count moves from 23 to 24
    // only when the second joins it.
    QStringList withJdHalf = defaults;
    withJdHalf << QStringLiteral("com.jingdong.app.mall");
    QStringList withJd = withJdHalf;
    withJd << QStringLiteral("com.jd.jrapp");
    const std::pair<const char*, std::pair<QStringList, int>> cases[] = {
        {"the defaults", {defaults, 23}},
        {"nothing", {QStringList(), 0}},
        {"SMS missing one of its ten packages", {smsOne, 22}},
        {"JD with one of its two packages", {withJdHalf, 23}},
        {"JD with both", {withJd, 24}},
        {"unknown packages count for nothing", {{QStringLiteral("org.example")}, 0}},
    };
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(auto_bill::countEnabledApps(c.first), c.second);
    }
    const auto_bill::AutoBillAppCategory* sms = auto_bill::autoBillAppCategoryById(QStringLiteral("sms"));
    // The lookup returns a pointer that is dereferenced below, so the test has to stop here if the
    // id is not found.
    ASSERT_TRUE(sms);
    // Two measures that can disagree: a single package makes the category count as monitored,
    // while the SMS option is not enabled until all ten are listed.
    const QSet<QString> justOne{QStringLiteral("com.huawei.message")};
    EXPECT_TRUE(sms->anyMonitored(justOne));
    EXPECT_EQ(sms->enabledOptionCount(justOne), 0);
}

TEST(MonitoredAppTableTest, ChangesRebuildTheListInTableOrder)
{
    const QStringList defaults = auto_bill::defaultAutoBillMonitoredPackages();
    // One chip off: the rest in table order.
    QStringList noWechat = defaults;
    noWechat.removeAll(QStringLiteral("com.tencent.mm"));
    EXPECT_EQ(auto_bill::withAppOption(defaults, QStringLiteral("com.tencent.mm"), false), noWechat);
    // Shopping on: its packages after the SMS ones, as the table has them.
    const QStringList shopping = auto_bill::withAppCategory(defaults, QStringLiteral("ecommerce"), true);
    // 32 defaults plus eight shopping packages. The first 32 stay equal to the defaults because
    // the new ones follow them in the table.
    EXPECT_EQ(shopping.size(), 40);
    EXPECT_EQ(shopping.mid(0, 32), defaults);
    EXPECT_EQ(shopping.at(32), QStringLiteral("com.jingdong.app.mall"));
    EXPECT_EQ(shopping.last(), QStringLiteral("com.ss.android.ugc.aweme.lite"));
    // Every category off: an empty list.
    QStringList none = defaults;
    // Each pass works on the previous result, so the categories are removed one after another
    // until nothing is left.
    for (const auto_bill::AutoBillAppCategory& c : auto_bill::autoBillAppCategories())
        none = auto_bill::withAppCategory(none, c.id, false);
    EXPECT_TRUE(none.isEmpty());
    // Out of order and unknown: reordered, the unknown one gone.
    const QSet<QString> mixed{QStringLiteral("com.miui.mms"), QStringLiteral("org.example"),
                              QStringLiteral("com.tencent.mm")};
    // A set has no order of its own, so the sequence can only come from the table: the WeChat
    // package precedes the SMS one there, and org.example, which the table lacks, is dropped.
    EXPECT_EQ(auto_bill::orderedMonitoredPackages(mixed),
              (QStringList{QStringLiteral("com.tencent.mm"), QStringLiteral("com.miui.mms")}));
}

TEST(StrategyChoicesTest, LabelsDescriptionsAndKeysOfTheThreeLists)
{
    const QList<StrategyChoice> prompts = promptModeChoices();
    // The indexing below needs three entries, so a wrong size ends the test instead of reading
    // past the list.
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts[0].title, QStringLiteral("顶部通知"));
    EXPECT_EQ(prompts[0].subtitle, QStringLiteral("捕获支付后在系统顶部弹出快捷入账通知"));
    EXPECT_EQ(prompts[1].title, QStringLiteral("底部悬浮窗"));
    EXPECT_EQ(prompts[1].subtitle, QStringLiteral("在当前应用底部弹出确认卡片，需授予悬浮窗权限"));
    EXPECT_EQ(prompts[2].title, QStringLiteral("静默收集"));
    EXPECT_EQ(prompts[2].subtitle, QStringLiteral("不打扰操作，静默归入待确认账单供稍后统一核对"));
    // `value` is the string handed back when a choice is picked; withPromptModeChoice and its
    // siblings take such strings.
    EXPECT_EQ(prompts[1].value, QStringLiteral("overlay"));

    const QList<StrategyChoice> strict = strictnessChoices();
    ASSERT_EQ(strict.size(), 3);
    EXPECT_EQ(strict[0].title, QStringLiteral("严格防扰"));
    EXPECT_EQ(strict[1].title, QStringLiteral("标准均衡"));
    EXPECT_EQ(strict[1].value, QStringLiteral("balanced"));
    // The key is the choice's value behind a prefix: "balanced" gives
    // auto_bill_strictness_balanced.
    EXPECT_EQ(strict[1].key, QStringLiteral("auto_bill_strictness_balanced"));
    EXPECT_EQ(strict[1].subtitle,
              QStringLiteral("过滤优惠抽奖、满减领券、借贷广告、未成交及周期经营汇总，兼容带交易或账户线索的金额通知"));
    EXPECT_EQ(strict[2].title, QStringLiteral("宽松防漏"));

    // These three choices cover two settings: whether the long press records at all, and in which
    // mode. The first choice turns the flag off, the other two pick a mode.
    const QList<StrategyChoice> voice = voiceLongPressChoices();
    ASSERT_EQ(voice.size(), 3);
    EXPECT_EQ(voice[0].title, QStringLiteral("已关闭"));
    EXPECT_EQ(voice[0].subtitle, QStringLiteral("长按底栏或侧栏「+」不触发语音记账"));
    EXPECT_EQ(voice[1].title, QStringLiteral("按住直接录音"));
    EXPECT_EQ(voice[1].subtitle, QStringLiteral("按住底栏或侧栏「+」立即开麦录音，上滑取消，松手立即停止并解析。"));
    EXPECT_EQ(voice[2].title, QStringLiteral("弹出面板再录"));
    EXPECT_EQ(voice[2].subtitle,
              QStringLiteral("长按底栏或侧栏「+」震动反馈后弹出待机语音面板，不自动开麦，点面板内麦克风再开始录音。"));
}

TEST(StrategyChoicesTest, ChoosingChangesOnlyItsField)
{
    // Two fields are moved off their defaults, so a choice that rebuilt the settings from scratch
    // would lose them and fail the comparisons with `base`.
    AutoBillSettingsChanges seed;
    seed.autoConfirmMatchedRules = true;
    seed.excludedKeywords = QStringList{QStringLiteral("收款分析")};
    const AutoBillSettings base = AutoBillSettings().copyWith(seed);

    const AutoBillSettings balanced = withStrictnessChoice(base, QStringLiteral("balanced"));
    EXPECT_EQ(balanced.captureStrictness(), auto_bill::AutoBillCaptureStrictness::balanced);
    // Setting strictness back to its starting value and comparing whole objects proves in one step
    // that nothing else changed, including fields not named here.
    AutoBillSettingsChanges back;
    back.captureStrictness = auto_bill::AutoBillCaptureStrictness::strict;
    EXPECT_EQ(balanced.copyWith(back), base) << "another field changed";
    // An unknown value leaves the settings as they were instead of falling back to a default.
    EXPECT_EQ(withStrictnessChoice(base, QStringLiteral("bogus")), base);

    EXPECT_EQ(withPromptModeChoice(base, QStringLiteral("silent")).promptMode(), AutoBillPromptMode::silent);

    // Picking a mode also switches the flag on, so this one choice changes both voice settings.
    const AutoBillSettings sheet = withVoiceChoice(base, QStringLiteral("openSheetFirst"));
    EXPECT_TRUE(sheet.voiceLongPressQuickRecord());
    EXPECT_EQ(sheet.voiceLongPressMode(), auto_bill::VoiceLongPressMode::openSheetFirst);
    EXPECT_EQ(voiceChoiceOf(sheet), QStringLiteral("openSheetFirst"));
    EXPECT_EQ(voiceRowValue(sheet), QStringLiteral("弹出面板再录"));
    // Off keeps the mode.
    const AutoBillSettings off = withVoiceChoice(sheet, QStringLiteral("off"));
    // Only the flag is cleared. The choice and the row text look at the flag first, so they say
    // off although the mode is still openSheetFirst.
    EXPECT_FALSE(off.voiceLongPressQuickRecord());
    EXPECT_EQ(off.voiceLongPressMode(), auto_bill::VoiceLongPressMode::openSheetFirst);
    EXPECT_EQ(voiceChoiceOf(off), QStringLiteral("off"));
    EXPECT_EQ(voiceRowValue(off), QStringLiteral("已关闭"));
}

TEST(StrategyRowsTest, PermissionAndCountRows)
{
    // A granted permission shows its own label in the primary tone. A supported one that is not
    // granted shows 去开启 instead of its label, as an action to take. An unsupported one shows its
    // label and is disabled, whatever the text, as 暂不可用 demonstrates.
    const std::pair<AutoBillPermissionStatus, PermissionRowView> permissions[] = {
        {kAbsent, {QStringLiteral("当前平台不支持"), QStringLiteral("warning"), false}},
        {permission(true, true, "已开启"), {QStringLiteral("已开启"), QStringLiteral("primary"), true}},
        {permission(true, false, "未开启"), {QStringLiteral("去开启"), QStringLiteral("warning"), true}},
        {permission(false, false, "暂不可用"), {QStringLiteral("暂不可用"), QStringLiteral("warning"), false}},
    };
    for (const auto& [status, row] : permissions) {
        SCOPED_TRACE(status.statusLabel.toStdString());
        EXPECT_EQ(permissionRowOf(status), row);
    }
    // The count where the host captures notifications; what the host
    // answers where it does not.
    EXPECT_EQ(monitoredAppsRowValue(23, auto_bill::AutoBillPermissionStatus{true, true, QStringLiteral("已开启")}),
              QStringLiteral("已启用 23 款"));
    // The same count of 23 is passed, but it is not shown when the host cannot capture
    // notifications.
    EXPECT_EQ(monitoredAppsRowValue(23, auto_bill::AutoBillPermissionStatus::unsupported()),
              QStringLiteral("当前平台不支持"));
    EXPECT_TRUE(customRegexListIntro(auto_bill::AutoBillPermissionStatus{true, true, QStringLiteral("已开启")})
                    .endsWith(QStringLiteral("，并同步下发本机后台采集。")));
    EXPECT_EQ(customRegexListIntro(auto_bill::AutoBillPermissionStatus::unsupported()),
              QStringLiteral("针对小众银行短信或内部餐卡通知自定义正则提取规则，置于内置通用规则之前优先匹配。"
                             "本机不在后台采集通知（当前平台不支持），规则对智能识账中粘贴或分享的账单文本生效。"));
    EXPECT_EQ(excludedKeywordsRowValue({}), QStringLiteral("未设置"));
    // Keywords are normalised before counting: blank ones are dropped, and "a" and "A" are one
    // keyword, so the three entries below give 2.
    EXPECT_EQ(excludedKeywordsRowValue({QStringLiteral("  ")}), QStringLiteral("未设置"));
    EXPECT_EQ(excludedKeywordsRowValue({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")}),
              QStringLiteral("2 个"));
    EXPECT_EQ(customRegexRowValue(2), QStringLiteral("2 条"));
    EXPECT_EQ(customRegexRowTone(2), QStringLiteral("primary"));
    EXPECT_EQ(customRegexRowValue(0), QStringLiteral("0 条"));
    EXPECT_EQ(customRegexRowTone(0), QStringLiteral("neutral"));
}

TEST(ExcludedKeywordsTest, AddingAndRemoving)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << QStringLiteral("词%1").arg(i);
    // Five characters over the 40 that a keyword keeps. Each one is a single UTF-16 unit, so
    // length and code points agree.
    const QString longKeyword = QString(45, QChar(u'长'));
    struct Case {
        const char* name;
        QStringList stored;
        QString input;
        // `added` means the keyword is in the list afterwards, not that the list grew. `nothing`
        // is for blank input and `refused` for a new keyword beyond the limit.
        KeywordAddition::Kind kind;
        QStringList keywords;
    };
    // Presence is tested without regard to letter case and before the limit, so "ABC" leaves the
    // stored "abc" spelled as it was, and 词7 is accepted with 50 listed. The last row shows that
    // the stored list is normalised even when there is nothing to add.
    const Case cases[] = {
        {"blank input",
         {QStringLiteral("a")},
         QStringLiteral("   "),
         KeywordAddition::Kind::nothing,
         {QStringLiteral("a")}},
        {"a new keyword, trimmed",
         {QStringLiteral("a")},
         QStringLiteral(" 收款分析 "),
         KeywordAddition::Kind::added,
         {QStringLiteral("a"), QStringLiteral("收款分析")}},
        {"another letter case: the list unchanged",
         {QStringLiteral("abc")},
         QStringLiteral("ABC"),
         KeywordAddition::Kind::added,
         {QStringLiteral("abc")}},
        {"the 51st is refused", fifty, QStringLiteral("新词"), KeywordAddition::Kind::refused, fifty},
        {"a present one with 50 listed", fifty, QStringLiteral("词7"), KeywordAddition::Kind::added, fifty},
        {"a stored keyword of 45 code points shows 40",
         {longKeyword},
         QString(),
         KeywordAddition::Kind::nothing,
         {QString(40, QChar(u'长'))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeywordAddition a = addExcludedKeyword(c.stored, c.input);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.keywords, c.keywords);
    }
    // Removal trims and ignores letter case as adding does, so one call takes out both "Abc" and "
    // abc ".
    EXPECT_EQ(removeExcludedKeyword({QStringLiteral("Abc"), QStringLiteral(" abc "), QStringLiteral("x")},
                                    QStringLiteral("ABC")),
              QStringList{QStringLiteral("x")});
}

TEST(MonitoredAppTableTest, StoredListOrDefaults)
{
    // Without a stored list the defaults apply and 23 options count. An explicitly empty list is
    // respected and gives 0, so the fallback must test for a missing list, not an empty one.
    EXPECT_EQ(auto_bill::countEnabledApps(AutoBillSettings().effectiveMonitoredPackages()), 23);
    EXPECT_EQ(auto_bill::countEnabledApps(withMonitored({}).effectiveMonitoredPackages()), 0);
}

} // namespace zm::test
