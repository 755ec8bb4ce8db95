#!/usr/bin/env bash
# Bill templates and frequent remarks end to end: starts the desktop host on
# a private X display with a profile seeded by `seed_profile templates`
# (现金 at 0.00), drives it with xdotool at the positions below (read off
# this script's own screenshots at 1280 x 800) and reads the profile with
# sqlite3 after each step:
#   1. 更多 → "账单模板" → "新建模板": 支出, "早餐", 12.5, 餐饮, 现金, instant
#      posting on, "保存模板";
#   2. the card's "记一笔": one record of 12.50 from 现金;
#   3. Ctrl+N: the quick bar's "早餐 ¥12.50" posts a second record and closes
#      the editor; Ctrl+N again, a long press on the chip fills the form,
#      which is closed without saving;
#   4. the card's "秒记" off, on again in the editor, off on the card again
#      (each one stored);
#   5. "常用备注" → "新增备注", "公司楼下" under 餐饮, "保存".
# Screenshots stay in $TEMPLATES_E2E_SHOTS when it is set.
#   templates_e2e.sh HOST_BINARY SEED_PROFILE_BINARY
set -u
host=$1; seeder=$2
here=$(cd "$(dirname "$0")" && pwd)
E2E_SHOTS=${TEMPLATES_E2E_SHOTS:-}
. "$here/e2e_lib.sh"

# Positions at 1280 x 800 (the workspace list scrolled to its end).
MORE="69 696"                 # sidebar "更多"
WORKSPACE_LIST="330 500"      # inside the workspace list, for the wheel
TEMPLATES_MODULE="305 477"    # workspace row "账单模板"
ADD_TEMPLATE="1210 27"        # "新建模板" / "新增备注" in the page's app bar
NAME_FIELD="640 319"          # editor: name field
AMOUNT_FIELD="660 487"        # editor: amount field
EDITOR_LIST="640 500"         # inside the editor's form, for the wheel
CATEGORY_FIELD="640 188"      # editor (scrolled): "分类"
CATEGORY_FOOD="437 312"       # category sheet: "餐饮"
ACCOUNT_FIELD="640 256"       # editor (scrolled): "关联账户"
ACCOUNT_CASH="487 449"        # account picker: "现金"
AUTOSAVE_SWITCH="848 492"     # editor (scrolled): "点击模板直接生成账单（秒记）"
SAVE_TEMPLATE="640 709"       # editor: "保存模板"
CARD_APPLY="1117 230"         # the first card's "记一笔"
CARD_SWITCH="540 231"         # the first card's "秒记" switch
CARD_EDIT="1186 230"          # the first card's "编辑"
QUICK_CHIP="422 537"          # record editor: the first quick-bar chip
EDITOR_CLOSE="908 55"         # record editor: its close button
DISCARD="790 443"             # "放弃"
REMARKS_TAB="1064 77"         # "常用备注"
REMARK_CONTENT="640 362"      # remark dialog: content field
REMARK_CATEGORY="640 437"     # remark dialog: "归属分类"
REMARK_CAT_FOOD="437 312"     # its sheet: "餐饮"
REMARK_SAVE="820 504"         # remark dialog: "保存"

open_module() {
    click $MORE
    wheel $WORKSPACE_LIST 5 20
    click $1 $2
}
wheel_down() { wheel $1 $2 5 $3; }

"$seeder" templates >"$profile/seed.txt" || fail "seed_profile templates failed"
cash=$(sed -n 's/^cash=//p' "$profile/seed.txt")
start_host
food=$(sql "SELECT id FROM record_category WHERE name = '餐饮' AND account_book_id = 1")

# 1. A template through the editor.
open_module $TEMPLATES_MODULE
shot templates-empty
click $ADD_TEMPLATE
click $NAME_FIELD; typed "早餐"
click $AMOUNT_FIELD; typed "12.5"
wheel_down $EDITOR_LIST 10
shot editor-scrolled
click $CATEGORY_FIELD
click $CATEGORY_FOOD
click $ACCOUNT_FIELD
click $ACCOUNT_CASH
click $AUTOSAVE_SWITCH
shot editor-filled
click $SAVE_TEMPLATE
expect_sql "SELECT type, money_minor, record_cat_id, asset_id, auto_save, book_id, json_extract(exi, '\$.name') FROM record_template" \
    "0|1250|$food|$cash|1|1|早餐"
settled
shot templates-filled

# 2. "记一笔".
click $CARD_APPLY
expect_sql "SELECT type, money_minor, record_cat_id, asset_id, account_book_id, remark FROM record" "0|1250|$food|$cash|1|"
expect_sql "SELECT balance_minor FROM asset WHERE name = '现金'" "-1250"

# 3. The quick bar of the record editor.
before=$(($(date +%s%3N) - 60000))
keys ctrl+n
shot quick-bar
click $QUICK_CHIP
expect_sql "SELECT count(*) FROM record" "2"
expect_sql "SELECT balance_minor FROM asset WHERE name = '现金'" "-2500"
after=$(($(date +%s%3N) + 60000))
second=$(sql "SELECT max(record_time) FROM record")
[ "$second" -ge "$before" ] && [ "$second" -le "$after" ] || fail "record_time $second not within the run"
settled
keys ctrl+n
long_press $QUICK_CHIP 1.5
shot quick-bar-filled
click $EDITOR_CLOSE
click $DISCARD
expect_sql "SELECT count(*) FROM record" "2"

# 4. The instant-save switch: off, on in the editor, off again.
click $CARD_SWITCH
expect_sql "SELECT auto_save FROM record_template" "0"
click $CARD_EDIT
wheel_down $EDITOR_LIST 10
click $AUTOSAVE_SWITCH
click $SAVE_TEMPLATE
expect_sql "SELECT auto_save FROM record_template" "1"
shot switch-on-again
settled
click $CARD_SWITCH
expect_sql "SELECT auto_save FROM record_template" "0"

# 5. A frequent remark.
click $REMARKS_TAB
click $ADD_TEMPLATE
click $REMARK_CONTENT; typed "公司楼下"
click $REMARK_CATEGORY
click $REMARK_CAT_FOOD
shot remark-dialog
click $REMARK_SAVE
expect_sql "SELECT content, record_cat_id, used_times FROM remark" "公司楼下|$food|0"
shot remarks
stop_host
echo "templates end to end: all steps passed"
