#!/usr/bin/env bash
# The auto-bill inbox end to end (CTest e2e_auto_bill): on an X display of
# its own (1280 x 800) and a private session bus, a fresh profile whose XDG_DATA_HOME holds the host's
# zorvelmoor.desktop for x-scheme-handler/zorvelmoor, the host driven by
# xdotool keys and clicks at the positions below (read off this script's own
# screenshots) and the profile read with sqlite3:
#   1. 资产 → 新建资金账户: 招商银行;
#   2. three smartbill links in draft mode through `gio open`: the home's
#      banner and the "更多" badge show 3;
#   3. 更多 → 智能记账 opens on "自动记账 (3)"; the 瑞幸 card's panel: 招商银行,
#      the learn box, "确认入账": one record of 18.50 from that account, its
#      draft gone, a rule keyed 瑞幸咖啡 and the record's journal row;
#   4. "确认" on the 午饭 card books 35.00; "清空全部" → "清空" leaves no
#      draft and keeps the rule; the badges are gone.
# Prints one line per check and "N passed, N failed" at the end; screenshots
# stay in $AUTO_BILL_E2E_SHOTS when it is set.
#   auto_bill_e2e.sh HOST_BINARY
set -u
host=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../host" && pwd)
export TZ=Asia/Shanghai
E2E_SHOTS=${AUTO_BILL_E2E_SHOTS:-}
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
# Whether the pixel at `$2`,`$3` of shot `$1` is the badges' red.
red() { local c; c=$(pixel "$1" "$2" "$3"); local r=${c%%,*} g=${c#*,}; g=${g%%,*}; [ "$r" -gt 150 ] && [ "$g" -lt 90 ]; }
# Whether the text `$6` shows in the `$4` x `$5` area at `$2`,`$3` of shot `$1`
# (enlarged, and negated where `NEGATE` is set, for light text on dark).
seen() {
    convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" ${NEGATE:+-negate} -resize 200% "$profile/ocr.png"
    tesseract "$profile/ocr.png" - -l chi_sim 2>/dev/null | tr -d ' ' | grep -q "$6"
}

register_link_handler

# Positions at 1280 x 800.
ASSETS_NEW_FUND="398 330"     # 资产: "新建资金账户"
ACCOUNT_NAME="640 269"        # account editor: name
ACCOUNT_SAVE="640 709"        # account editor: "保存"
MORE="69 696"                 # sidebar "更多"
HUB_LIST="330 500"            # inside the hub's list, for the wheel
HUB_AUTO_BILL="300 680"       # the hub (scrolled): "智能记账"
CARD_3="700 369"              # the third draft card (the oldest: 瑞幸)
CARD_2_CONFIRM="1234 293"     # the second card's "确认" (午饭)
PANEL_ACCOUNT="762 394"       # panel: "资金账户"
PICKER_FIRST="640 449"        # account picker: the first account
PANEL_LEARN="416 537"         # panel: the learn box
PANEL_SUBMIT="836 633"        # panel (keyword field shown): "确认入账"
CLEAR_ALL="1229 128"          # "清空全部"
CONFIRM_OK="790 455"          # the question's "清空"

start_host
expect_sql "SELECT count(*) FROM account_book" 1

# 1. The account.
keys ctrl+3
click $ASSETS_NEW_FUND
click $ACCOUNT_NAME; typed "招商银行"
click $ACCOUNT_SAVE
check "the account 招商银行" "wait_sql \"SELECT count(*) FROM asset WHERE name = '招商银行'\" 1"
cmb=$(sql "SELECT id FROM asset WHERE name = '招商银行'")
keys ctrl+1

# 2. Three drafts through the desktop entry.
for text in '%E7%91%9E%E5%B9%B8%E5%92%96%E5%95%A118.50%E5%85%83%E5%BE%AE%E4%BF%A1' \
            '%E5%8D%88%E9%A5%AD%E8%8A%B1%E4%BA%86%E4%B8%89%E5%8D%81%E4%BA%94%E5%9D%97' \
            '%E6%89%93%E8%BD%A626%E5%85%83'; do
    drafts=$(sql "SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'")
    gio open "zorvelmoor://smartbill?mode=draft&text=$text"
    wait_sql "SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'" $((drafts + 1)) || break
done
check "three drafts" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'\" 3"
check "the home's banner says 3" "wait_seen home-banner '有3笔智能识别账单待确认' 10 305 64 880 44"
settled
check "the 更多 badge shows" "red home-banner 42 689"

# 3. 更多 → 智能记账 and the 瑞幸 panel.
click $MORE
wheel $HUB_LIST 5 20
shot hub
click $HUB_AUTO_BILL
shot drafts
check "the page opens on 自动记账 (3)" "wait_seen drafts '自动记账(3)' 5 710 64 306 38"
click $CARD_3
click $PANEL_ACCOUNT
click $PICKER_FIRST
click $PANEL_LEARN
shot panel
click $PANEL_SUBMIT
shot booked
check "one record of 18.50 from 招商银行" "wait_sql \"SELECT money_minor || '|' || type || '|' || asset_id || '|' || remark FROM record\" '1850|0|$cmb|瑞幸咖啡'"
check "the page says 账单已确认入账" "NEGATE=1 wait_seen booked '账单已确认入账' 5 480 728 320 48"
check "its draft is gone" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'\" 2"
check "a rule 瑞幸咖啡 to 招商银行" "[ \"\$(sql \"SELECT json_extract(map_info, '\$.mapAssetId') FROM auto_map WHERE key = '瑞幸咖啡'\")\" = '$cmb' ]"
confirm=$(sql "SELECT command_id FROM zm_write_command WHERE result_id = (SELECT record_id FROM record WHERE money_minor = 1850) AND command_id NOT LIKE 'draft-rec:%' AND command_id NOT LIKE '%-rec:%'")
inner="draft-rec:$(printf '%s' "$confirm" | sha256sum | cut -c1-64)"
check "the record's journal row draft-rec:sha256(id)" "[ -n '$confirm' ] && [ \"\$(sql \"SELECT count(*) FROM zm_write_command WHERE command_id = '$inner'\")\" = 1 ]"

# 4. "确认" on 午饭, then "清空全部".
click $CARD_2_CONFIRM
check "午饭 booked 35.00" "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 3500\" 1"
click $CLEAR_ALL
shot clear-question
click $CONFIRM_OK
check "no draft left" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'\" 0"
check "the rule kept" "[ \"\$(sql \"SELECT count(*) FROM auto_map WHERE key = '瑞幸咖啡'\")\" = 1 ]"
keys ctrl+1
shot home-after
check "no banner" "wait_unseen home-after '智能识别账单待确认' 5 305 64 880 44"
check "no 更多 badge" "! red home-after 42 689"
stop_host

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
