#!/usr/bin/env bash
# The auto-bill rules end to end (CTest e2e_auto_bill_rules): on an X
# display of its own (1280 x 800) and a private session bus, a fresh profile whose XDG_DATA_HOME holds the host's
# zorvelmoor.desktop for x-scheme-handler/zorvelmoor, the host driven by
# xdotool keys and clicks at the positions below (read off this script's own
# screenshots) and the profile read with sqlite3:
#   1. 资产 → 新建资金账户: 招商银行;
#   2. 更多 → 智能记账 → 映射规则 → "新增映射规则": 星巴克, 餐饮, 招商银行,
#      "保存规则": one rule row with that category, account, book 1, type 0
#      and automatic booking allowed;
#   3. a bank message for 星巴克 through `gio open` in draft mode: the draft
#      carries 餐饮 and 招商银行, and the inbox card reads "餐饮 · 星巴克";
#   4. "自定义正则提取规则" → the chip "地方银行消费短信": the sandbox shows
#      the match with its amount, merchant, account and time; Debian's
#      pcre2grep reads the same four groups out of the same sample with the
#      same pattern; "保存规则" stores the rule in the capture settings, and a
#      link with that sample yields a draft of 26.50 with the merchant as
#      its remark.
# Prints one line per check and "N passed, N failed" at the end; screenshots
# stay in $AUTO_BILL_RULES_E2E_SHOTS when it is set.
#   auto_bill_rules_e2e.sh HOST_BINARY
set -u
host=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../host" && pwd)
export TZ=Asia/Shanghai
E2E_SHOTS=${AUTO_BILL_RULES_E2E_SHOTS:-}
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
command -v pcre2grep >/dev/null || fail "pcre2grep is missing (Debian's pcre2-utils; scripts/setup installs it)"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
# The text tesseract reads in the `$4` x `$5` area at `$2`,`$3` of shot `$1`,
# enlarged three times first, without spaces.
read_text() {
    convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" -resize 300% "$profile/ocr.png"
    tesseract "$profile/ocr.png" - -l chi_sim 2>/dev/null | tr -d ' '
}
# Whether that text holds `$6`.
seen() { read_text "$1" "$2" "$3" "$4" "$5" | grep -q -- "$6"; }
# Percent-encodes the text `$1` for a link's query.
encoded() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

register_link_handler

# Positions at 1280 x 800.
ASSETS_NEW_FUND="398 330"     # 资产: "新建资金账户"
ACCOUNT_NAME="640 269"        # account editor: name
ACCOUNT_SAVE="640 709"        # account editor: "保存"
MORE="69 696"                 # sidebar "更多"
HUB_LIST="330 500"            # inside the hub's list, for the wheel
HUB_AUTO_BILL="300 680"       # the hub (scrolled): "智能记账"
TAB_DRAFTS="863 82"           # the page's tab "自动记账"
TAB_RULES="1134 82"           # the page's tab "映射规则"
ADD_RULE="666 193"            # "新增映射规则"
CUSTOM_RULES="1072 193"       # "自定义正则提取规则"
RULE_KEYWORD="640 259"        # rule editor: "匹配关键词"
RULE_CATEGORY="517 398"       # rule editor: "映射分类"
CATEGORY_MEALS="437 312"      # the category list: 餐饮
RULE_ACCOUNT="762 398"        # rule editor: "映射资金账户"
ACCOUNT_FIRST="502 449"       # the account picker: the first account
RULE_SAVE="836 612"           # rule editor: "保存规则"
CHIP_LOCAL_BANK="470 395"      # custom rules: the chip "地方银行消费短信"
EDITOR_BODY="640 500"         # custom rule editor: its body, for the wheel
REGEX_SAVE="836 720"          # custom rule editor (scrolled): "保存规则"

start_host
expect_sql "SELECT count(*) FROM account_book" 1

# 1. The account.
keys ctrl+3
click $ASSETS_NEW_FUND
click $ACCOUNT_NAME; typed "招商银行"
click $ACCOUNT_SAVE
check "the account 招商银行" "wait_sql \"SELECT count(*) FROM asset WHERE name = '招商银行'\" 1"
cmb=$(sql "SELECT id FROM asset WHERE name = '招商银行'")
meals=$(sql "SELECT id FROM record_category WHERE name = '餐饮' AND type = 0 AND account_book_id = 1")
keys ctrl+1

# 2. 更多 → 智能记账 → 映射规则 → the rule 星巴克.
click $MORE
wheel $HUB_LIST 5 20
click $HUB_AUTO_BILL
click $TAB_RULES
shot rules-empty
click $ADD_RULE
click $RULE_KEYWORD; typed "星巴克"
click $RULE_CATEGORY
click $CATEGORY_MEALS
click $RULE_ACCOUNT
click $ACCOUNT_FIRST
shot rule-editor
click $RULE_SAVE
shot rules
info="SELECT json_extract(map_info, '\$.mapCategoryId') || '|' || json_extract(map_info, '\$.mapAssetId') || '|' ||
      json_extract(map_info, '\$.bookId') || '|' || json_extract(map_info, '\$.recordType') || '|' ||
      coalesce(json_extract(map_info, '\$.allowAutoConfirm'), 1) FROM auto_map WHERE key = '星巴克'"
check "one rule row keyed 星巴克" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = '星巴克'\" 1"
check "the rule holds 餐饮, 招商银行, book 1, type 0, automatic booking" "[ \"\$(sql \"$info\")\" = '$meals|$cmb|1|0|1' ]"
check "the rules tab's card: 餐饮 and 招商银行" "wait_seen rules '餐饮' 5 466 268 300 22 && seen rules 466 268 300 22 '招商银行'"
check "its badge reads 自动入账" "wait_seen rules '自动入账' 5 1100 248 80 24"

# 3. A bank message for 星巴克 through the link, in draft mode.
message="【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元"
gio open "zorvelmoor://smartbill?text=$(encoded "$message")&mode=draft&app=com.android.mms"
check "one draft" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'\" 1"
draft="SELECT json_extract(draft, '\$.categoryId') || '|' || json_extract(draft, '\$.assetId')
       FROM auto_map WHERE key = 'KEY_DRAFT'"
check "the draft carries 餐饮 and 招商银行" "[ \"\$(sql \"$draft\")\" = '$meals|$cmb' ]"
settled
click $TAB_DRAFTS
check "the inbox card reads 餐饮 · 星巴克" "wait_seen inbox '餐饮.星巴克' 5 510 176 300 24"
click $TAB_RULES

# 4. The custom pattern rules: the local bank's template in the sandbox.
click $CUSTOM_RULES
shot custom-rules
click $CHIP_LOCAL_BANK
shot custom-editor
wheel $EDITOR_BODY 5 15
for ((i = 0; i < 5; i++)); do
    shot sandbox
    box=$(read_text sandbox 412 582 456 96)
    grep -q '试跑匹配成功' <<<"$box" && break
    sleep 1 # poll step of the bounded wait above
done
echo "   the sandbox reads: $(printf '%s' "$box" | tr '\n' ' ')"
year=$(date +%Y)
check "the sandbox matches" "grep -q '试跑匹配成功' <<<\"\$box\""
check "the sandbox's first line: 支出, 26.50, no discount" "grep -q '支出' <<<\"\$box\" && grep -q '26.50' <<<\"\$box\" && grep -q '优惠.无' <<<\"\$box\""
check "the sandbox's merchant 老乡鸡快餐店 and account 8821" "grep -q '老乡鸡快餐店' <<<\"\$box\" && grep -q '8821' <<<\"\$box\""
check "the sandbox's time $year-12-04 12:30" "grep -q '$year-12-0412:30' <<<\"\$box\""
pattern='账户(?<account>\d{4})于(?<time>\d{1,2}月\d{1,2}日\d{1,2}:\d{2})在(?<merchant>[^，,。]+)(?:消费|支出)(?:人民币)?(?<amount>\d+(?:\.\d{1,2})?)元'
sample='【村镇银行】您的账户8821于12月04日12:30在老乡鸡快餐店消费人民币26.50元，余额1200.00元。'
groups=$(printf '%s\n' "$sample" | pcre2grep -u -o1 -o2 -o3 -o4 --om-separator='|' "$pattern")
check "pcre2grep reads 8821, 12月04日12:30, 老乡鸡快餐店 and 26.50" "[ '$groups' = '8821|12月04日12:30|老乡鸡快餐店|26.50' ]"
click $REGEX_SAVE
shot custom-saved
names="SELECT json_extract(value, '\$.customRegexRules[0].name') FROM zm_preference WHERE key = 'auto_bill_settings'"
check "the settings hold the rule 地方银行消费短信" "wait_sql \"$names\" '地方银行消费短信'"
gio open "zorvelmoor://smartbill?text=$(encoded "$sample")&mode=draft&app=com.android.mms"
local_draft="SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT' AND json_extract(draft, '\$.moneyMinor') = '2650'
             AND json_extract(draft, '\$.remark') LIKE '%老乡鸡快餐店%'"
check "the link's draft of 26.50 with the remark 老乡鸡快餐店" "wait_sql \"$local_draft\" 1"
remark=$(sql "SELECT json_extract(draft, '\$.remark') FROM auto_map WHERE json_extract(draft, '\$.moneyMinor') = '2650'")
echo "   its remark: $remark"
stop_host

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
