// The capture strategy sheet's rules: the texts of its choices (prompt mode,
// filter strictness, voice long-press), the values and tones of its rows,
// and the excluded keywords' add and remove. All pure.
#pragma once

#include "data/auto_bill/auto_bill_bridge.h"
#include "domain/auto_bill/capture_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zm::capture {

// One row of a single-choice sub-page; `value` is the stored key of the
// choice ("notification", "strict", "off", "holdToTalk", …).
class StrategyChoice {
    Q_GADGET
    QML_VALUE_TYPE(strategyChoice)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
public:
    QString value;
    QString title;
    QString subtitle;
    QString key;
    bool enabled = true;
    bool operator==(const StrategyChoice&) const = default;
};

// "顶部通知", "底部悬浮窗", "静默收集" and their descriptions, by the mode's
// position.
QString promptModeLabel(auto_bill::AutoBillPromptMode mode);
QString promptModeDescription(auto_bill::AutoBillPromptMode mode);
// "按住直接录音", "弹出面板再录" descriptions of the sheet.
QString voiceModeDescription(auto_bill::VoiceLongPressMode mode);
// The choice key of the voice row: "off" while long-press is off, else the
// mode's stored key.
QString voiceChoiceOf(const auto_bill::AutoBillSettings& settings);
// The voice row's value: "已关闭", or the mode's label.
QString voiceRowValue(const auto_bill::AutoBillSettings& settings);

// The three lists in their order, keys "auto_bill_prompt_mode_<key>",
// "auto_bill_strictness_<key>", "auto_bill_voice_mode_<key>".
QList<StrategyChoice> promptModeChoices();
QList<StrategyChoice> strictnessChoices();
QList<StrategyChoice> voiceLongPressChoices();

// The settings with the choice of `key` applied to the field of its page;
// an unknown key changes nothing. Choosing voice "off" keeps the mode.
auto_bill::AutoBillSettings withPromptModeChoice(const auto_bill::AutoBillSettings& s, const QString& key);
auto_bill::AutoBillSettings withStrictnessChoice(const auto_bill::AutoBillSettings& s, const QString& key);
auto_bill::AutoBillSettings withVoiceChoice(const auto_bill::AutoBillSettings& s, const QString& key);

// A permission row of the root page: the status label while unsupported,
// else "已开启" or "去开启"; tone "primary" when enabled, else "warning";
// enabled only while supported.
class PermissionRowView {
    Q_GADGET
    QML_VALUE_TYPE(permissionRowView)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString tone MEMBER tone CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
public:
    QString value;
    QString tone;
    bool enabled = false;
    bool operator==(const PermissionRowView&) const = default;
};
PermissionRowView permissionRowOf(const auto_bill::AutoBillPermissionStatus& status);

// "已启用 n 款" where the host captures notifications; where it answers that
// it does not, its label ("当前平台不支持"): no count of apps it never reads.
QString monitoredAppsRowValue(int enabledApps, const auto_bill::AutoBillPermissionStatus& listener);

// The custom pattern list's introduction: the rules come before the built-in
// ones, and reach the background capture where the host captures
// notifications; where it does not, the pasted or shared texts of 智能识账.
QString customRegexListIntro(const auto_bill::AutoBillPermissionStatus& listener);
// "n 个" over the normalised list, "未设置" for none.
QString excludedKeywordsRowValue(const QStringList& stored);
// "n 条"; tone "neutral" at 0, "primary" from 1.
QString customRegexRowValue(int count);
QString customRegexRowTone(int count);

// What "添加" does with the trimmed input against the stored keywords.
struct KeywordAddition {
    enum class Kind { nothing, added, refused };
    Kind kind = Kind::nothing;
    // The normalised list with the keyword (added), else the stored list
    // normalised.
    QStringList keywords;
};
// Empty input: nothing. A keyword already present (ignoring case) or a list
// under 50: added (appended, normalised again). Else refused ("排除关键词最多
// 可添加 50 个").
KeywordAddition addExcludedKeyword(const QStringList& stored, const QString& input);
// The stored list without every entry whose trimmed, lower-cased text is the
// keyword's.
QStringList removeExcludedKeyword(const QStringList& stored, const QString& keyword);

} // namespace zm::capture
