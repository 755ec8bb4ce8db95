#!/usr/bin/env bash
# Reimbursements and the calendar end to end: starts the desktop host on a
# private X display with a profile seeded by `seed_profile reimburse`
# (现金 at 1000.00, the card 招行信用卡 with bill day 25 and repayment 20
# days after it, three reimbursable expenses of today from 现金: 100.00
# "出差打车", 200.00 "客户晚餐", 30.50 "快递费"), drives it with xdotool at
# the positions below (read off this script's own screenshots at 1280 x 800)
# and reads the profile's database with sqlite3 after each step:
#   1. the sidebar's "报销管理": the dashboard of the three bills;
#   2. "报销" on "出差打车", 40, "确认报销": one receipt of 40.00 into 现金;
#   3. "批量选择", "全选", "合并报销", "确认合并报销": the rest in one command;
#   4. the sidebar's "日历": the "还" badge on the previous month's 25th + 20
#      days, that cell, "+ 补记该日账单", 8, "餐饮", "保存": an expense at
#      12:00 of that day.
# Screenshots stay in $REIMBURSE_E2E_SHOTS when it is set.
#   reimburse_calendar_e2e.sh HOST_BINARY SEED_PROFILE_BINARY
set -u
host=$1; seeder=$2
here=$(cd "$(dirname "$0")" && pwd)
E2E_SHOTS=${REIMBURSE_E2E_SHOTS:-}
. "$here/e2e_lib.sh"

# Positions at 1280 x 800.
SIDEBAR_REIMBURSE="81 362"   # sidebar pin "报销管理"
SIDEBAR_CALENDAR="153 737"   # sidebar "日历"
FIRST_BILL_ACTION="1110 337" # the first pending card's "报销" ("出差打车", the newest)
SINGLE_AMOUNT="640 285"      # single sheet: the amount field
SINGLE_CONFIRM="805 610"     # single sheet: "确认报销"
BATCH_TOGGLE="1118 279"      # "批量选择" / "退出批量"
SELECT_ALL="357 279"         # "全选"
MERGE="1098 758"             # the batch bar's "合并报销"
MERGE_CONFIRM="791 570"      # batch sheet: "确认合并报销"
SETTLED_TAB="951 231"        # "已报销 (N)"
DAY_ADD="1197 91"            # calendar: "+ 补记该日账单"
CATEGORY_FOOD="399 153"      # editor: "餐饮"
EDITOR_SAVE="864 746"        # editor: "保存 (Enter)"
# The calendar's split layout: day cells 64 wide and 58 high, the first
# row's centre at y 245, its first column's at x 47; the "还" badge sits
# 23 right of and 20 above a cell's centre.
cell_x() { echo $((47 + 64 * $1)); }
cell_y() { echo $((245 + 58 * $1)); }

"$seeder" reimburse >"$profile/seed.txt" || fail "seed_profile reimburse failed"
cash=$(sed -n 's/^cash=//p' "$profile/seed.txt")
start_host

# 1. The page with its three pending bills.
click $SIDEBAR_REIMBURSE
shot reimburse-pending
expect_sql "SELECT count(*), sum(money_minor) FROM record WHERE type = 3" "3|33050"

# 2. A single reimbursement of 40.00 on "出差打车".
click $FIRST_BILL_ACTION
shot single-sheet-full
click $SINGLE_AMOUNT; keys ctrl+a; typed "40"
shot single-sheet-40
click $SINGLE_CONFIRM
expect_sql "SELECT money_minor, asset_id FROM record WHERE type = 15" "4000|$cash"
expect_sql "SELECT balance_minor FROM asset WHERE name = '现金'" "70950"
single=$(sql "SELECT record_id FROM record WHERE type = 15")
settled
shot single-booked

# 3. The rest merged in one command.
click $BATCH_TOGGLE
click $SELECT_ALL
click $MERGE
shot batch-sheet
click $MERGE_CONFIRM
expect_sql "SELECT count(*), sum(money_minor) FROM record WHERE type = 15" "4|33050"
expect_sql "SELECT balance_minor FROM asset WHERE name = '现金'" "100000"
expect_sql "SELECT count(*) FROM zm_write_command WHERE result_id = '$single'" "1"
batch=$(sql "SELECT result_id FROM zm_write_command WHERE result_id LIKE '[%'")
[ "$(sql "SELECT count(*) FROM json_each('$batch') j JOIN record r ON r.record_id = j.value AND r.type = 15")" = 3 ] ||
    fail "the batch command's result '$batch' does not name the three receipts"
settled
shot batch-booked
click $SETTLED_TAB
shot settled-tab

# 4. The calendar: the card's repayment day of this month.
first_of_month=$(date +%Y-%m-01)
due=$(date -d "$(date -d "$first_of_month -1 month" +%Y-%m-25) +20 days" +%Y-%m-%d)
[ "${due:0:7}" = "${first_of_month:0:7}" ] || fail "the repayment day $due is not in this month"
lead=$(($(date -d "$first_of_month" +%u) - 1))
index=$((lead + 10#${due:8:2} - 1))
x=$(cell_x $((index % 7))); y=$(cell_y $((index / 7)))
click $SIDEBAR_CALENDAR
shot calendar
badge=$(pixel calendar $((x + 23)) $((y - 20)))
IFS=, read -r red green blue <<<"$badge"
[ "$red" -gt 150 ] && [ "$green" -lt 110 ] && [ "$blue" -lt 130 ] || fail "no repayment badge on $due (pixel $badge)"
click $x $y
click $DAY_ADD
keys 8
click $CATEGORY_FOOD
shot editor-for-day
click $EDITOR_SAVE
expect_sql "SELECT record_time, money_minor FROM record WHERE type = 0" "$(($(date -d "$due 12:00" +%s) * 1000))|800"
settled
shot calendar-after
stop_host
echo "reimbursements and calendar: all steps passed"
