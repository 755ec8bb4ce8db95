#pragma once

// The capture settings document ("auto_bill_settings"): which capture
// channels the host may use, how it prompts, how strictly payment texts are
// filtered, whether learned rules may book without review, the excluded
// keywords, the monitored apps and four voice-entry options.
//
// Reading is lenient and never fails: a wrongly typed member falls back to
// its default, a document that cannot be read gives the defaults. Every top-
// level key the document does not recognise (notably "customRegexRules")
// is carried unchanged, in its order, through a read and a rewrite, and is
// written first. Values are immutable and always hold normalised lists.

#include "core/json_text.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zm::auto_bill {

// `capturecodes` only gives the enumerations a meta-object for QML.
namespace capturecodes {
Q_NAMESPACE
// How the host prompts after a capture.
enum class AutoBillPromptMode : int { notification = 0, overlay, silent };
Q_ENUM_NS(AutoBillPromptMode)
// How strictly payment texts and noise are filtered.
enum class AutoBillCaptureStrictness : int { strict = 0, balanced, relaxed };
Q_ENUM_NS(AutoBillCaptureStrictness)
// What a long press of voice entry does.
enum class VoiceLongPressMode : int { holdToTalk = 0, openSheetFirst };
Q_ENUM_NS(VoiceLongPressMode)
} // namespace capturecodes
using capturecodes::AutoBillCaptureStrictness;
using capturecodes::AutoBillPromptMode;
using capturecodes::VoiceLongPressMode;

// The stored key of a member ("notification", "strict", "holdToTalk", …).
QString wireKey(AutoBillPromptMode mode);
QString wireKey(AutoBillCaptureStrictness strictness);
QString wireKey(VoiceLongPressMode mode);
// The Chinese display name of a member.
QString label(AutoBillPromptMode mode);
QString label(AutoBillCaptureStrictness strictness);
QString label(VoiceLongPressMode mode);
// The text shown under a strictness's label.
QString description(AutoBillCaptureStrictness strictness);

// The member a stored value names: any JSON value turned to text, trimmed
// and lower-cased, compared with the keys in declaration order; no value or
// no match gives `notification`, `strict` and `holdToTalk` (the voice mode
// also reads "open_sheet_first"). Never fails.
template <typename E>
E fromWireKey(const Json* value);
template <>
AutoBillPromptMode fromWireKey<AutoBillPromptMode>(const Json* value);
template <>
AutoBillCaptureStrictness fromWireKey<AutoBillCaptureStrictness>(const Json* value);
template <>
VoiceLongPressMode fromWireKey<VoiceLongPressMode>(const Json* value);

// The monitored-app choice normalised: each element trimmed (null skipped,
// other non-texts turned to text), kept only when it is a known package
// (exact) and not taken before. None stays none.
std::optional<QStringList> normalizeAutoBillMonitoredPackages(const std::optional<QStringList>& packages);
// The same over a decoded JSON array (null elements skipped).
QStringList normalizeAutoBillMonitoredPackages(const Json& packages);

// The excluded keywords normalised: trimmed, blank ones skipped, cut to 40
// code points, repeats by lower-cased form skipped (the first keeps its
// case), at most 50.
QStringList normalizeAutoBillExcludedKeywords(const QStringList& keywords);
// The same over a decoded JSON array (null elements skipped, others turned
// to text).
QStringList normalizeAutoBillExcludedKeywords(const Json& keywords);

// Named changes for AutoBillSettings::copyWith; an unset member keeps its
// value. `resetMonitoredPackages` returns to the default list and wins over
// a given `monitoredPackages`.
struct AutoBillSettingsChanges {
    std::optional<bool> autoConfirmMatchedRules{};
    std::optional<AutoBillCaptureStrictness> captureStrictness{};
    std::optional<QStringList> excludedKeywords{};
    std::optional<QStringList> monitoredPackages{};
    std::optional<AutoBillPromptMode> promptMode{};
    bool resetMonitoredPackages = false;
    std::optional<bool> showHomeDraftBanner{};
    std::optional<bool> voiceAutoConfirmWhenComplete{};
    std::optional<bool> voiceKeepRawTranscriptRemark{};
    std::optional<VoiceLongPressMode> voiceLongPressMode{};
    std::optional<bool> voiceLongPressQuickRecord{};
};

class AutoBillSettings {
public:
    // The defaults, with no extra keys.
    AutoBillSettings() = default;

    // The settings of a stored text: none, blank, bad JSON or a non-object
    // give the defaults. Never fails.
    static AutoBillSettings parse(const std::optional<QString>& text);
    // The settings of a decoded JSON object (anything else gives the
    // defaults). Never fails.
    static AutoBillSettings fromJson(const Json& map);

    // The document: the extra keys in their order, then "v": 1 and the
    // recognised keys in their fixed order ("monitoredPackages" only when a
    // choice is made).
    Json toJson() const;
    // Compact JSON text of toJson().
    QString encode() const;
    // A copy with the given members replaced; the capture switches and the
    // extra keys are always kept.
    AutoBillSettings copyWith(const AutoBillSettingsChanges& changes) const;

    // The default list when no choice is made, else the choice (maybe empty).
    QStringList effectiveMonitoredPackages() const;
    // Whether the trimmed name is in the effective list (exact match);
    // false for a blank name.
    bool isPackageMonitored(const QString& packageName) const;

    // The extra keys sorted as JSON text, or the empty text when there are
    // none: what equality and the hash compare of the extras.
    QString canonicalExtraJson() const;

    bool enableNotificationCapture() const { return m_enableNotificationCapture; }
    bool enableAccessibilityCapture() const { return m_enableAccessibilityCapture; }
    AutoBillPromptMode promptMode() const { return m_promptMode; }
    AutoBillCaptureStrictness captureStrictness() const { return m_captureStrictness; }
    bool autoConfirmMatchedRules() const { return m_autoConfirmMatchedRules; }
    bool showHomeDraftBanner() const { return m_showHomeDraftBanner; }
    const QStringList& excludedKeywords() const { return m_excludedKeywords; }
    const std::optional<QStringList>& monitoredPackages() const { return m_monitoredPackages; }
    bool voiceLongPressQuickRecord() const { return m_voiceLongPressQuickRecord; }
    VoiceLongPressMode voiceLongPressMode() const { return m_voiceLongPressMode; }
    bool voiceAutoConfirmWhenComplete() const { return m_voiceAutoConfirmWhenComplete; }
    bool voiceKeepRawTranscriptRemark() const { return m_voiceKeepRawTranscriptRemark; }
    const Json& extra() const { return m_extra; }

    bool operator==(const AutoBillSettings& other) const;
    bool operator!=(const AutoBillSettings& other) const { return !(*this == other); }
    // Combines the 13 compared values.
    size_t hash() const;
    friend size_t qHash(const AutoBillSettings& s, size_t seed = 0) noexcept { return s.hash() ^ seed; }

private:
    bool m_enableNotificationCapture = true;
    bool m_enableAccessibilityCapture = true;
    AutoBillPromptMode m_promptMode = AutoBillPromptMode::notification;
    AutoBillCaptureStrictness m_captureStrictness = AutoBillCaptureStrictness::strict;
    bool m_autoConfirmMatchedRules = false;
    bool m_showHomeDraftBanner = true;
    QStringList m_excludedKeywords;
    std::optional<QStringList> m_monitoredPackages;
    bool m_voiceLongPressQuickRecord = false;
    VoiceLongPressMode m_voiceLongPressMode = VoiceLongPressMode::holdToTalk;
    bool m_voiceAutoConfirmWhenComplete = false;
    bool m_voiceKeepRawTranscriptRemark = false;
    Json m_extra = Json::object();
};

} // namespace zm::auto_bill
