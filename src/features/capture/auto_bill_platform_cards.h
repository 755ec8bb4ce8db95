// What the auto-bill page shows of the platform: which capture header tops
// the drafts tab (none on desktop windows, the iOS Shortcuts card, the
// HarmonyOS card or the Android status card), the flags the strategy sheet
// and the drafts tab take, the colours of a status badge, and the
// recognition status card of the smart tab. All pure.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "domain/auto_bill/capture_settings.h"
#include "ui/kit/qml_codes.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zm::capture {

namespace platformcodes {
Q_NAMESPACE
QML_NAMED_ELEMENT(AutoBillHeaderCodes)
// The card above the drafts tab.
enum class AutoBillHeaderKind : int { none = 0, iosShortcuts = 1, harmony = 2, androidStatus = 3 };
Q_ENUM_NS(AutoBillHeaderKind)
} // namespace platformcodes
using platformcodes::AutoBillHeaderKind;

// QML compares against `AutoBillHeaders` (`vm.headerKind === AutoBillHeaders.harmony`).
class AutoBillHeaders : public QObject {
    Q_OBJECT
    ZM_QML_CODES(AutoBillHeaders)
    ZM_QML_CODE(none, AutoBillHeaderKind::none)
    ZM_QML_CODE(iosShortcuts, AutoBillHeaderKind::iosShortcuts)
    ZM_QML_CODE(harmony, AutoBillHeaderKind::harmony)
    ZM_QML_CODE(androidStatus, AutoBillHeaderKind::androidStatus)
};

// What the platform flags are worked out from; a status not yet read is
// (false, false, "当前平台不支持").
struct AutoBillPlatformFacts {
    bool desktop = true;
    bool ohos = false;
    // The target platform's name ("android", "ios", "linux", …).
    QString platform;
    QString capabilityText;
    auto_bill::AccessibilityBridgeStatus accessibility = auto_bill::AutoBillPermissionStatus::unsupported();
    auto_bill::AutoBillPermissionStatus notification = auto_bill::AutoBillPermissionStatus::unsupported();
    auto_bill::AutoBillPermissionStatus overlay = auto_bill::AutoBillPermissionStatus::unsupported();
    auto_bill::AutoBillPromptMode promptMode = auto_bill::AutoBillPromptMode::notification;
};

struct AutoBillPlatformFlags {
    bool harmonyLike = false;
    bool iosCard = false;
    bool androidOptions = false;
    bool overlayWarning = false;
    // Passed to the drafts tab for its empty-state text.
    bool accessibilityHint = false;
    AutoBillHeaderKind header = AutoBillHeaderKind::none;

    bool operator==(const AutoBillPlatformFlags&) const = default;
};

// The flags and the header of `facts`. Never fails.
AutoBillPlatformFlags autoBillPlatformFlagsOf(const AutoBillPlatformFacts& facts);

// A badge's colours as the theme's role names (background, text).
class BadgeColors {
    Q_GADGET
    QML_VALUE_TYPE(badgeColors)
    Q_PROPERTY(QString background MEMBER background CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
public:
    QString background;
    QString text;
    bool operator==(const BadgeColors&) const = default;
};
// "已开启" the primary container pair, "未开启" the tertiary pair (the
// warning style), anything else the neutral pair.
BadgeColors badgeColorsForLabel(const QString& label);

// The recognition status card of the smart tab.
class OcrStatusCardView {
    Q_GADGET
    QML_VALUE_TYPE(ocrStatusCardView)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString iconName MEMBER iconName CONSTANT)
    Q_PROPERTY(bool iconPrimary MEMBER iconPrimary CONSTANT)
    Q_PROPERTY(QString badgeLabel MEMBER badgeLabel CONSTANT)
    Q_PROPERTY(QString badgeBackground MEMBER badgeBackground CONSTANT)
    Q_PROPERTY(QString badgeText MEMBER badgeText CONSTANT)
    Q_PROPERTY(bool aiBadge MEMBER aiBadge CONSTANT)
    Q_PROPERTY(QString buttonLabel MEMBER buttonLabel CONSTANT)
public:
    QString title;
    QString iconName;
    // Drawn in the primary colour, else the muted on-surface colour.
    bool iconPrimary = false;
    QString badgeLabel;
    // Theme role names of the status badge.
    QString badgeBackground;
    QString badgeText;
    // The "AI 增强" badge (secondary container).
    bool aiBadge = false;
    QString buttonLabel;
    bool operator==(const OcrStatusCardView&) const = default;
};

// The card of an engine (its id, status label and readiness) beside the AI
// reader's readiness: "AI 识图", "HTTP 识图" or "识图与解析"; the offline-bolt
// icon for the offline engine, else cloud-done or cloud-off; the badge in
// the primary container style when ready, else tertiary; "AI 增强" when the
// AI reader is ready and the engine is not the AI one; "识别设置" when ready,
// else "配置接口". Never fails.
OcrStatusCardView ocrStatusCardOf(const QString& engineId, const QString& statusLabel, bool configured,
                                  bool aiConfigured);

} // namespace zm::capture
