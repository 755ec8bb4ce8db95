/*
 * Turns auto-bill settings, permission states and counts into the texts, tones and choice rows of
 * the strategy pages, and turns a picked key back into changed settings. The choice lists and the
 * functions that apply a choice walk the same enum arrays and compare the same wire keys, so a key
 * taken from a list finds its mode again. Nothing is stored here: callers pass values in and have
 * to keep the value they get back. The keyword functions that count and add work on the normalised
 * list, so the number shown and the limit agree.
 */
#include "features/capture/auto_bill_strategy_rules.h"

namespace zm::capture {

using auto_bill::AutoBillCaptureStrictness;
using auto_bill::AutoBillPromptMode;
using auto_bill::AutoBillSettings;
using auto_bill::AutoBillSettingsChanges;
using auto_bill::VoiceLongPressMode;

namespace {

// Counts normalised entries, and stops only a keyword that the list does not hold yet.
constexpr int kMaxExcludedKeywords = 50;

// Array order is row order. A mode left out of the array would be neither offered by
// promptModeChoices nor accepted by withPromptModeChoice.
const AutoBillPromptMode kPromptModes[] = {AutoBillPromptMode::notification, AutoBillPromptMode::overlay,
                                           AutoBillPromptMode::silent};
const AutoBillCaptureStrictness kStrictnesses[] = {
    AutoBillCaptureStrictness::strict, AutoBillCaptureStrictness::balanced, AutoBillCaptureStrictness::relaxed};
const VoiceLongPressMode kVoiceModes[] = {VoiceLongPressMode::holdToTalk, VoiceLongPressMode::openSheetFirst};

// No VoiceLongPressMode has this key: it stands for the separate quick-record flag, so one list
// can offer the flag and the mode together.
const QString kVoiceOff = QStringLiteral("off");

} // namespace

QString promptModeLabel(AutoBillPromptMode mode)
{
    switch (mode) {
    case AutoBillPromptMode::notification: return QStringLiteral("顶部通知");
    case AutoBillPromptMode::overlay: return QStringLiteral("底部悬浮窗");
    case AutoBillPromptMode::silent: return QStringLiteral("静默收集");
    }
    return QStringLiteral("顶部通知");
}

QString promptModeDescription(AutoBillPromptMode mode)
{
    switch (mode) {
    case AutoBillPromptMode::notification: return QStringLiteral("捕获支付后在系统顶部弹出快捷入账通知");
    case AutoBillPromptMode::overlay: return QStringLiteral("在当前应用底部弹出确认卡片，需授予悬浮窗权限");
    case AutoBillPromptMode::silent: return QStringLiteral("不打扰操作，静默归入待确认账单供稍后统一核对");
    }
    // A mode that no case names gets an empty description, while promptModeLabel falls back to the
    // notification label.
    return {};
}

QString voiceModeDescription(VoiceLongPressMode mode)
{
    if (mode == VoiceLongPressMode::openSheetFirst)
        return QStringLiteral("长按底栏或侧栏「+」震动反馈后弹出待机语音面板，不自动开麦，点面板内麦克风再开始录音。");
    return QStringLiteral("按住底栏或侧栏「+」立即开麦录音，上滑取消，松手立即停止并解析。");
}

QString voiceChoiceOf(const AutoBillSettings& settings)
{
    // The flag is asked before the mode: with the flag off and openSheetFirst stored, the answer
    // is still "off".
    return settings.voiceLongPressQuickRecord() ? auto_bill::wireKey(settings.voiceLongPressMode()) : kVoiceOff;
}

QString voiceRowValue(const AutoBillSettings& settings)
{
    return settings.voiceLongPressQuickRecord() ? auto_bill::label(settings.voiceLongPressMode())
                                                : QStringLiteral("已关闭");
}

QList<StrategyChoice> promptModeChoices()
{
    QList<StrategyChoice> out;
    for (AutoBillPromptMode m : kPromptModes) {
        const QString key = auto_bill::wireKey(m);
        // The fifth member, enabled, is not given and so keeps its default of true.
        out.append({key, promptModeLabel(m), promptModeDescription(m), QStringLiteral("auto_bill_prompt_mode_") + key});
    }
    return out;
}

QList<StrategyChoice> strictnessChoices()
{
    QList<StrategyChoice> out;
    for (AutoBillCaptureStrictness s : kStrictnesses) {
        const QString key = auto_bill::wireKey(s);
        out.append(
            {key, auto_bill::label(s), auto_bill::description(s), QStringLiteral("auto_bill_strictness_") + key});
    }
    return out;
}

QList<StrategyChoice> voiceLongPressChoices()
{
    QList<StrategyChoice> out;
    out.append({kVoiceOff, QStringLiteral("已关闭"), QStringLiteral("长按底栏或侧栏「+」不触发语音记账"),
                QStringLiteral("auto_bill_voice_mode_off")});
    for (VoiceLongPressMode m : kVoiceModes) {
        const QString key = auto_bill::wireKey(m);
        out.append({key, auto_bill::label(m), voiceModeDescription(m), QStringLiteral("auto_bill_voice_mode_") + key});
    }
    return out;
}

AutoBillSettings withPromptModeChoice(const AutoBillSettings& s, const QString& key)
{
    for (AutoBillPromptMode m : kPromptModes) {
        if (auto_bill::wireKey(m) == key) {
            AutoBillSettingsChanges c;
            c.promptMode = m;
            // Only promptMode is assigned in the change set.
            return s.copyWith(c);
        }
    }
    return s;
}

AutoBillSettings withStrictnessChoice(const AutoBillSettings& s, const QString& key)
{
    for (AutoBillCaptureStrictness v : kStrictnesses) {
        if (auto_bill::wireKey(v) == key) {
            AutoBillSettingsChanges c;
            c.captureStrictness = v;
            return s.copyWith(c);
        }
    }
    return s;
}

AutoBillSettings withVoiceChoice(const AutoBillSettings& s, const QString& key)
{
    AutoBillSettingsChanges c;
    if (key == kVoiceOff) {
        c.voiceLongPressQuickRecord = false;
        return s.copyWith(c);
    }
    for (VoiceLongPressMode m : kVoiceModes) {
        if (auto_bill::wireKey(m) == key) {
            // Both fields are set together. After "off", setting the mode alone would leave the
            // flag down and voiceChoiceOf would go on answering "off".
            c.voiceLongPressQuickRecord = true;
            c.voiceLongPressMode = m;
            return s.copyWith(c);
        }
    }
    return s;
}

PermissionRowView permissionRowOf(const auto_bill::AutoBillPermissionStatus& status)
{
    PermissionRowView v;
    if (!status.supported)
        v.value = status.statusLabel;
    else
        v.value = status.enabled ? QStringLiteral("已开启") : QStringLiteral("去开启");
    // The tone does not look at supported: an unsupported, disabled permission shows its status
    // label in "warning" on a disabled row.
    v.tone = status.enabled ? QStringLiteral("primary") : QStringLiteral("warning");
    v.enabled = status.supported;
    return v;
}

QString customRegexListIntro(const auto_bill::AutoBillPermissionStatus& listener)
{
    // Ends without a full stop because each branch below adds its own punctuation.
    const QString rules =
        QStringLiteral("针对小众银行短信或内部餐卡通知自定义正则提取规则，置于内置通用规则之前优先匹配");
    if (listener.supported)
        return rules + QStringLiteral("，并同步下发本机后台采集。");
    return rules + QStringLiteral("。本机不在后台采集通知（") + listener.statusLabel
        + QStringLiteral("），规则对智能识账中粘贴或分享的账单文本生效。");
}

QString monitoredAppsRowValue(int enabledApps, const auto_bill::AutoBillPermissionStatus& listener)
{
    if (!listener.supported)
        return listener.statusLabel;
    return QStringLiteral("已启用 %1 款").arg(enabledApps);
}

QString excludedKeywordsRowValue(const QStringList& stored)
{
    const qsizetype n = auto_bill::normalizeAutoBillExcludedKeywords(stored).size();
    return n == 0 ? QStringLiteral("未设置") : QStringLiteral("%1 个").arg(n);
}

QString customRegexRowValue(int count) { return QStringLiteral("%1 条").arg(count); }

QString customRegexRowTone(int count) { return count > 0 ? QStringLiteral("primary") : QStringLiteral("neutral"); }

KeywordAddition addExcludedKeyword(const QStringList& stored, const QString& input)
{
    KeywordAddition out;
    // Filled before the early returns, so a result of nothing or refused also carries a list the
    // caller can show.
    out.keywords = auto_bill::normalizeAutoBillExcludedKeywords(stored);
    const QString keyword = input.trimmed();
    if (keyword.isEmpty())
        return out;
    // Compared as the list keeps it: cut to 40 code points, lower-cased.
    const QString lowered = auto_bill::normalizeAutoBillExcludedKeywords(QStringList{keyword}).value(0).toLower();
    bool present = false;
    for (const QString& k : out.keywords)
        present = present || k.toLower() == lowered;
    // With 50 entries a new word is refused and a known one passes; with 49 a new word still fits.
    if (!present && out.keywords.size() >= kMaxExcludedKeywords) {
        out.kind = KeywordAddition::Kind::refused;
        return out;
    }
    QStringList next = out.keywords;
    next << keyword;
    out.keywords = auto_bill::normalizeAutoBillExcludedKeywords(next);
    out.kind = KeywordAddition::Kind::added;
    return out;
}

QStringList removeExcludedKeyword(const QStringList& stored, const QString& keyword)
{
    // The entries that stay are returned as stored, in their order, without normalising. A blank
    // keyword gives an empty target, which matches only blank entries.
    const QString target = keyword.trimmed().toLower();
    QStringList out;
    for (const QString& k : stored)
        if (k.trimmed().toLower() != target)
            out << k;
    return out;
}

} // namespace zm::capture
