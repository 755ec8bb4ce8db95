/*
 * Feeds small JSON texts to AutoBillSettings::parse and checks what the accessors return, then
 * follows the same settings back out through toJson and encode. The cases show which malformed
 * members are tolerated, what each one falls back to, and how unknown members survive a round
 * trip. They also fix the order of written members and the agreement between equality and qHash.
 * The tests share no state and can run in any order.
 */
#include "domain/auto_bill/auto_map_rules.h"
#include "domain/auto_bill/capture_settings.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::auto_bill;

namespace {

// Decodes the literal as UTF-8, so the Chinese keywords in the raw strings reach the parser intact
// on any platform.
AutoBillSettings read(const char* json) { return AutoBillSettings::parse(QString::fromUtf8(json)); }

// Collects the member names in iteration order. The list it is compared with is not alphabetical,
// so that check holds only while Json iterates members in the order they were written.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

TEST(CaptureSettingsTest, MonitoredPackagesChoice)
{
    // An empty list and an absent member are different states. The empty list is a choice to
    // monitor nothing, while the absent member below falls back to the 32 default packages.
    const auto empty = read(R"({"monitoredPackages":[]})");
    EXPECT_TRUE(empty.effectiveMonitoredPackages().isEmpty());
    EXPECT_FALSE(empty.isPackageMonitored(QStringLiteral("com.tencent.mm")));

    const auto absent = read("{}");
    EXPECT_EQ(absent.effectiveMonitoredPackages().size(), 32);
    EXPECT_EQ(absent.effectiveMonitoredPackages(), defaultAutoBillMonitoredPackages());
    // The package asked about is trimmed before the lookup, but its case must match exactly. A
    // name of blanks alone is not monitored.
    EXPECT_TRUE(absent.isPackageMonitored(QStringLiteral(" com.tencent.mm ")));
    EXPECT_FALSE(absent.isPackageMonitored(QStringLiteral("COM.TENCENT.MM")));
    EXPECT_FALSE(absent.isPackageMonitored(QStringLiteral("  ")));

    // None of the three entries survives: the first is a package that is not supported, the others
    // are not strings. The list still counts as chosen, so it stays empty instead of falling back
    // to the defaults, and it is written back as an empty array.
    const auto unknown = read(R"({"monitoredPackages":["com.example.app", null, 5]})");
    ASSERT_TRUE(unknown.monitoredPackages().has_value());
    EXPECT_TRUE(unknown.effectiveMonitoredPackages().isEmpty());
    EXPECT_EQ(unknown.toJson()["monitoredPackages"], Json::array());

    // Entries are trimmed before duplicates are dropped, so the first two become one, and the
    // order of first appearance is kept.
    const auto chosen = read(R"({"monitoredPackages":[" cmb.pb ","cmb.pb","com.taobao.taobao"]})");
    EXPECT_EQ(chosen.effectiveMonitoredPackages(),
              (QStringList{QStringLiteral("cmb.pb"), QStringLiteral("com.taobao.taobao")}));

    // The reset flag wins over a list passed in the same call. The member then disappears from the
    // output, and that is what brings the 32 defaults back when the text is parsed again.
    const auto reset =
        chosen.copyWith({.monitoredPackages = QStringList{QStringLiteral("cmb.pb")}, .resetMonitoredPackages = true});
    EXPECT_FALSE(reset.toJson().contains("monitoredPackages"));
    EXPECT_EQ(AutoBillSettings::parse(reset.encode()).effectiveMonitoredPackages().size(), 32);
}

TEST(CaptureSettingsTest, LenientMembers)
{
    // The older key promptMode is still read when androidPromptMode is missing, but writing moves
    // the value to androidPromptMode and drops the older key.
    const auto onlyOld = read(R"({"promptMode":"overlay"})");
    EXPECT_EQ(onlyOld.promptMode(), AutoBillPromptMode::overlay);
    const Json written = onlyOld.toJson();
    EXPECT_EQ(written["androidPromptMode"], "overlay");
    EXPECT_FALSE(written.contains("promptMode"));
    // An unknown text under androidPromptMode still counts as given: "popup" yields notification
    // and the older key is not consulted. A null counts as missing, so the next case reads "
    // SILENT " from the older key, trimmed and with its case ignored.
    EXPECT_EQ(read(R"({"androidPromptMode":"popup","promptMode":"overlay"})").promptMode(),
              AutoBillPromptMode::notification);
    EXPECT_EQ(read(R"({"androidPromptMode":null,"promptMode":" SILENT "})").promptMode(), AutoBillPromptMode::silent);

    struct VoiceCase {
        const char* json;
        VoiceLongPressMode mode;
    };
    // Snake case and a capitalised form both reach openSheetFirst. The empty text and the number
    // end up as holdToTalk, as does its own snake case key.
    const VoiceCase voices[] = {
        {R"({"voiceLongPressMode":"open_sheet_first"})", VoiceLongPressMode::openSheetFirst},
        {R"({"voiceLongPressMode":"OpenSheetFirst"})", VoiceLongPressMode::openSheetFirst},
        {R"({"voiceLongPressMode":"hold_to_talk"})", VoiceLongPressMode::holdToTalk},
        {R"({"voiceLongPressMode":""})", VoiceLongPressMode::holdToTalk},
        {R"({"voiceLongPressMode":7})", VoiceLongPressMode::holdToTalk},
    };
    for (const auto& c : voices)
        EXPECT_EQ(read(c.json).voiceLongPressMode(), c.mode) << c.json;
    // Whichever spelling was read, the camel case one is written.
    EXPECT_EQ(read(R"({"voiceLongPressMode":"open_sheet_first"})").toJson()["voiceLongPressMode"], "openSheetFirst");

    EXPECT_EQ(read(R"({"captureStrictness":" Balanced "})").captureStrictness(), AutoBillCaptureStrictness::balanced);
    // A text that names no level falls back to strict, not to the level nearest in meaning.
    EXPECT_EQ(read(R"({"captureStrictness":"medium"})").captureStrictness(), AutoBillCaptureStrictness::strict);

    struct FlagCase {
        const char* json;
        bool notification;
    };
    // Zero and false turn the flag off, as numbers, booleans or texts, with blanks and case
    // ignored. Values that cannot be read as a flag, such as "no" and the array, leave this one
    // on.
    const FlagCase flags[] = {
        {R"({"enableNotificationCapture":"0"})", false}, {R"({"enableNotificationCapture":2})", true},
        {R"({"enableNotificationCapture":1.0})", true},  {R"({"enableNotificationCapture":"no"})", true},
        {R"({"enableNotificationCapture":0})", false},   {R"({"enableNotificationCapture":" False "})", false},
        {R"({"enableNotificationCapture":[]})", true},   {R"({"enableNotificationCapture":false})", false},
    };
    for (const auto& c : flags)
        EXPECT_EQ(read(c.json).enableNotificationCapture(), c.notification) << c.json;
    EXPECT_TRUE(read(R"({"autoConfirmMatchedRules":"TRUE"})").autoConfirmMatchedRules());
    // Here the unreadable "yes" leaves the flag off, whereas "no" left the notification flag on.
    // The fallback therefore belongs to each flag and is not one fixed value.
    EXPECT_FALSE(read(R"({"autoConfirmMatchedRules":"yes"})").autoConfirmMatchedRules());

    // Blank text, broken JSON, and valid JSON whose root is not an object all give the default
    // settings instead of an error.
    for (const char* bad : {"", "  ", "not json", "[1,2]", "\"text\"", "42"})
        EXPECT_EQ(read(bad), AutoBillSettings()) << bad;
    EXPECT_EQ(AutoBillSettings::parse(std::nullopt), AutoBillSettings());
}

TEST(CaptureSettingsTest, ExcludedKeywordsNormalised)
{
    // Keywords are trimmed and compared without regard to case, with the first spelling kept, so
    // "taobao" gives way to "Taobao". Empty and null entries are dropped, while the number 123 is
    // turned into text.
    const auto s = read(R"({"excludedKeywords":[" 拼团 ","Taobao","taobao","",null,123]})");
    EXPECT_EQ(s.excludedKeywords(),
              (QStringList{QStringLiteral("拼团"), QStringLiteral("Taobao"), QStringLiteral("123")}));

    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty << QStringLiteral("词%1").arg(i);
    // The sixty words are all different, so the cut to fifty comes from the limit on the count and
    // not from removing duplicates. The earliest ones stay.
    const auto fifty = normalizeAutoBillExcludedKeywords(sixty);
    EXPECT_EQ(fifty, sixty.mid(0, 50));

    const QString longWord = QString(45, QChar(0x5b57));
    EXPECT_EQ(normalizeAutoBillExcludedKeywords(QStringList{longWord}), QStringList{QString(40, QChar(0x5b57))});
    // Code points, not code units: 41 emoji keep 40 whole ones.
    QString emoji;
    for (int i = 0; i < 41; ++i)
        emoji += QString::fromUtf8("😀");
    // Each emoji takes two QChars, so 40 whole ones measure 80. A cut at 40 QChars would have left
    // 20.
    EXPECT_EQ(normalizeAutoBillExcludedKeywords(QStringList{emoji}).first().size(), 80);
    // A cut keyword is trimmed again.
    EXPECT_TRUE(normalizeAutoBillExcludedKeywords(QStringList{QStringLiteral("a") + QString(39, u' ') + u'b'})
                    .first()
                    .endsWith(u'a'));
}

TEST(CaptureSettingsTest, ExtrasComeFirstAndCompareByContent)
{
    const auto s = read(R"({"customRegexRules":[{"id":"r1","pattern":"a"}],"captureStrictness":"relaxed","foo":1})");
    const Json out = s.toJson();
    // Members the settings do not model come first, in the order they were read, and the known
    // ones follow in a fixed order. captureStrictness stood between the two extras in the input,
    // yet it moves to its fixed place. monitoredPackages is missing because nothing was chosen.
    EXPECT_EQ(keysOf(out),
              (QStringList{"customRegexRules", "foo", "v", "enableNotificationCapture", "enableAccessibilityCapture",
                           "androidPromptMode", "captureStrictness", "autoConfirmMatchedRules", "showHomeDraftBanner",
                           "excludedKeywords", "voiceLongPressQuickRecord", "voiceLongPressMode",
                           "voiceAutoConfirmWhenComplete", "voiceKeepRawTranscriptRemark"}));
    EXPECT_EQ(out["customRegexRules"], Json::parse(R"([{"id":"r1","pattern":"a"}])"));
    EXPECT_EQ(out["foo"], 1);
    EXPECT_EQ(out["v"], 1);
    EXPECT_EQ(out["captureStrictness"], "relaxed");
    EXPECT_EQ(AutoBillSettings::parse(s.encode()), s);

    // The same members in another order must compare equal, and equal settings must hash alike, or
    // a QHash or QSet keyed by them would miss entries.
    const auto reordered =
        read(R"({"foo":1,"captureStrictness":"relaxed","customRegexRules":[{"id":"r1","pattern":"a"}]})");
    EXPECT_EQ(reordered, s);
    EXPECT_EQ(qHash(reordered), qHash(s));
    // A difference deep inside an unknown member, here the pattern "b" for "a", still makes the
    // settings unequal.
    const auto changedRule =
        read(R"({"customRegexRules":[{"id":"r1","pattern":"b"}],"captureStrictness":"relaxed","foo":1})");
    EXPECT_NE(changedRule, s);
    EXPECT_NE(read(R"({"monitoredPackages":[]})"), read("{}"));
    EXPECT_EQ(AutoBillSettings().canonicalExtraJson(), QString());

    // copyWith keeps the extras and the capture switches.
    const auto changed = read(R"({"enableAccessibilityCapture":false,"x":[1]})")
                             .copyWith({.captureStrictness = AutoBillCaptureStrictness::balanced,
                                        .excludedKeywords = QStringList{QStringLiteral(" a "), QStringLiteral("A")}});
    EXPECT_FALSE(changed.enableAccessibilityCapture());
    EXPECT_EQ(changed.extra()["x"], Json::parse("[1]"));
    // copyWith normalises the keywords it is given just as parsing does: " a " is trimmed to "a",
    // and "A" is then dropped as its duplicate.
    EXPECT_EQ(changed.excludedKeywords(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(changed.captureStrictness(), AutoBillCaptureStrictness::balanced);
}

TEST(CaptureSettingsTest, EnumerationTexts)
{
    EXPECT_EQ(wireKey(AutoBillPromptMode::silent), QStringLiteral("silent"));
    EXPECT_EQ(label(AutoBillPromptMode::silent), QStringLiteral("纯静默（仅明细提醒）"));
    EXPECT_EQ(label(AutoBillCaptureStrictness::relaxed), QStringLiteral("宽松防漏"));
    EXPECT_TRUE(description(AutoBillCaptureStrictness::strict).startsWith(QStringLiteral("仅识别有明确成交动作")));
    EXPECT_EQ(label(VoiceLongPressMode::openSheetFirst), QStringLiteral("弹出面板再录"));
    const Json relaxed = "RELAXED";
    // The lookup ignores case and takes a pointer, so a null pointer can stand for a missing
    // member and give the fallback level.
    EXPECT_EQ(fromWireKey<AutoBillCaptureStrictness>(&relaxed), AutoBillCaptureStrictness::relaxed);
    EXPECT_EQ(fromWireKey<AutoBillCaptureStrictness>(nullptr), AutoBillCaptureStrictness::strict);
}
