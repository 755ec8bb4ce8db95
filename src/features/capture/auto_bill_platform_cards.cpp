/*
 * Maps platform facts and recognition readiness to the flags, header kind, texts, icon names and
 * theme role names that the auto-bill cards show. The flags build on one another in order:
 * HarmonyOS is settled first, then the iOS card, then the Android options, and the overlay warning
 * last.
 */
#include "features/capture/auto_bill_platform_cards.h"

namespace zm::capture {

AutoBillPlatformFlags autoBillPlatformFlagsOf(const AutoBillPlatformFacts& facts)
{
    AutoBillPlatformFlags f;
    const QString platform = facts.platform.trimmed().toLower();
    f.harmonyLike = facts.ohos || facts.capabilityText.contains(QLatin1String("HarmonyOS"));
    // Either capture permission being supported rules the iOS card out. A platform "ios" with
    // notification support therefore gets the Android options below.
    f.iosCard = !facts.desktop && !f.harmonyLike && platform == QLatin1String("ios") && !facts.accessibility.supported
        && !facts.notification.supported;
    f.androidOptions = !facts.desktop && !f.harmonyLike && !f.iosCard
        && (facts.accessibility.supported || facts.notification.supported || platform == QLatin1String("android"));
    f.overlayWarning =
        f.androidOptions && facts.promptMode == auto_bill::AutoBillPromptMode::overlay && !facts.overlay.enabled;
    // Does not depend on androidOptions, so a HarmonyOS device with accessibility support gets the
    // hint too.
    f.accessibilityHint = !facts.desktop && facts.accessibility.supported;
    // Desktop comes first because harmonyLike can be true there as well. The last branch takes
    // whatever is left, so a non-desktop "linux" with nothing supported gets the Android status
    // header although androidOptions is false.
    if (facts.desktop)
        f.header = AutoBillHeaderKind::none;
    else if (f.iosCard)
        f.header = AutoBillHeaderKind::iosShortcuts;
    else if (f.harmonyLike)
        f.header = AutoBillHeaderKind::harmony;
    else
        f.header = AutoBillHeaderKind::androidStatus;
    return f;
}

BadgeColors badgeColorsForLabel(const QString& label)
{
    if (label == u"已开启")
        return {QStringLiteral("primaryContainer"), QStringLiteral("onPrimaryContainer")};
    if (label == u"未开启")
        return {QStringLiteral("tertiaryContainer"), QStringLiteral("onTertiaryContainer")};
    return {QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurfaceVariant")};
}

OcrStatusCardView ocrStatusCardOf(const QString& engineId, const QString& statusLabel, bool configured,
                                  bool aiConfigured)
{
    OcrStatusCardView v;
    if (engineId == QLatin1String("ai_vision"))
        v.title = QStringLiteral("AI 识图");
    else if (engineId == QLatin1String("configurable_http"))
        v.title = QStringLiteral("HTTP 识图");
    else
        v.title = QStringLiteral("识图与解析");
    // The offline engine keeps its bolt even when not configured; only the icon colour, badge
    // colours and button text then differ.
    if (engineId == QLatin1String("native_offline"))
        v.iconName = QStringLiteral("offline_bolt");
    else
        v.iconName = configured ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off");
    v.iconPrimary = configured;
    v.badgeLabel = statusLabel;
    v.badgeBackground = configured ? QStringLiteral("primaryContainer") : QStringLiteral("tertiaryContainer");
    v.badgeText = configured ? QStringLiteral("onPrimaryContainer") : QStringLiteral("onTertiaryContainer");
    v.aiBadge = aiConfigured && engineId != QLatin1String("ai_vision");
    v.buttonLabel = configured ? QStringLiteral("识别设置") : QStringLiteral("配置接口");
    return v;
}

} // namespace zm::capture
