#!/usr/bin/env bash
# Bill import end to end, from outside the process: starts the desktop host
# on a private X display with a fresh profile, drives it with xdotool as a
# person would (clicks at the positions below, read off this script's own
# screenshots at 1280 x 800, keys and typed text) and reads the profile's
# database with sqlite3. For each bill file:
#   1. 更多 → 账单导入与导出, "选择账单文件", the file dialog's path field
#      (Ctrl+L) with the file's path: the preview counts its rows;
#   2. "确认导入": the batch and its records are in the database;
#   3. 导入批次 → the batch's "撤销" → "确认撤销": batch and records gone;
#   4. the same file again: a new batch with the same records.
# The files: a GBK CSV of the standard template made by iconv, with dates
# in several forms, and an XLSX made by LibreOffice from the same rows
# (skipped, saying so, when LibreOffice is not installed). Every wait is
# bounded and polls the program's settled report, the database or its
# screenshots; none is a fixed pause.
# Screenshots stay in $IMPORT_E2E_SHOTS when it is set.
#   import_e2e.sh HOST_BINARY
set -u
host=$1
here=$(cd "$(dirname "$0")" && pwd)
E2E_SHOTS=${IMPORT_E2E_SHOTS:-}
. "$here/e2e_lib.sh"

# Positions at 1280 x 800 (the sidebar, the workspace pane, the page).
MORE="69 696"                # sidebar "更多"
IMPORT_MODULE="320 509"      # workspace row "账单导入与导出"
TAB_IMPORT="600 78"          # "账单导入"
TAB_BATCHES="1124 78"        # "导入批次"
PICK_FILE="674 218"          # "选择账单文件"
CONFIRM_IMPORT="862 530"     # the preview's "确认导入 N 笔有效账单" (no banner above it)
DISMISS_SUCCESS="1211 295"   # the success banner's "知道了"
UNDO_BATCH="1186 234"        # the first batch card's "撤销批次"
UNDO_CONFIRM="775 468"       # "确认撤销"

# Waits up to `$1` tries 0.2 s apart until the command `$2` succeeds; fails
# the run with `$3` otherwise.
poll() { wait_for "$2" "$1" || fail "$3"; }
# Whether the file dialog shows (its "文件类型" line).
dialog_shown() { shot dialog; seen dialog 280 600 440 50 "文件类型"; }
# Picks `$1` through the file dialog's path field.
pick() {
    click $TAB_IMPORT
    click $PICK_FILE
    poll 50 dialog_shown "no file dialog after 选择账单文件 for $1"
    keys ctrl+l
    typed "$1"
    keys Return
}

# One file through the whole round: preview, commit, undo, again.
import_round() { # path, rows
    local path=$1 rows=$2 name batch second
    name=$(basename "$path")
    pick "$path"
    wait_seen "preview-$name" "有效账单${rows}条&失败行0条" 20 480 330 400 30 || fail "no preview of $rows rows for $name"
    click $CONFIRM_IMPORT
    expect_sql "SELECT count(*) FROM import_platform WHERE file_name = '$name'" "1"
    batch=$(sql "SELECT id FROM import_platform WHERE file_name = '$name'")
    expect_sql "SELECT count(*) FROM record WHERE platform_id = $batch AND type <> 12" "$rows"
    wait_seen "imported-$name" "成功导入${rows}笔账单" 20 480 280 400 30 || fail "no success banner for $name"
    click $DISMISS_SUCCESS

    click $TAB_BATCHES
    wait_seen "batches-$name" "$name" 20 480 165 640 30 || fail "the batch card does not name $name"
    click $UNDO_BATCH
    wait_seen "undo-$name" "确认撤销导入批次" 20 440 300 400 50 || fail "no undo confirmation for $name"
    click $UNDO_CONFIRM
    expect_sql "SELECT count(*) FROM record WHERE platform_id = $batch" "0"
    expect_sql "SELECT count(*) FROM import_platform WHERE id = $batch" "0"

    # The same file again: a new batch.
    pick "$path"
    wait_seen "again-$name" "有效账单${rows}条&失败行0条" 20 480 330 400 30 || fail "no second preview of $name"
    click $CONFIRM_IMPORT
    expect_sql "SELECT count(*) FROM import_platform WHERE file_name = '$name'" "1"
    second=$(sql "SELECT id FROM import_platform WHERE file_name = '$name'")
    [ "$second" != "$batch" ] || fail "the second import of $name reused batch $batch"
    expect_sql "SELECT count(*) FROM record WHERE platform_id = $second AND type <> 12" "$rows"
    wait_seen "again-imported-$name" "成功导入${rows}笔账单" 20 480 280 400 30 || fail "no second success banner for $name"
    click $DISMISS_SUCCESS
    expect_sql "SELECT group_concat(money_minor, ',') FROM (SELECT money_minor FROM record WHERE platform_id = $second ORDER BY record_time)" \
        "1250,300,800000,19990"
}

# The rows: four dates in three forms, an expense, an income, a refund.
cat >"$profile/bills.csv" <<'EOF'
日期,类型,分类,金额,账户,账户2,备注
2026-12-01 08:30,支出,餐饮,12.50,,,早餐
2026/12/02,支出,交通,3.00,,,地铁
2026.12.03 18:05:09,收入,工资,8000,,,十二月
12-04-2026,支出,购物,199.90,,,网购
EOF
iconv -f UTF-8 -t GBK "$profile/bills.csv" >"$profile/gbk-bills.csv" || fail "iconv made no GBK file"
files=("$profile/gbk-bills.csv")
if command -v soffice >/dev/null 2>&1; then
    cp "$profile/bills.csv" "$profile/lo-bills.csv"
    soffice --headless --convert-to xlsx --outdir "$profile" "$profile/lo-bills.csv" >/dev/null 2>&1
    [ -s "$profile/lo-bills.xlsx" ] || fail "LibreOffice made no XLSX"
    files+=("$profile/lo-bills.xlsx")
else
    echo "skipped: the LibreOffice-made XLSX (LibreOffice is not installed)"
fi

start_host
# The first click after the window appears may only focus it: 更多 until
# its pane lists the module, at most five times.
for i in 1 2 3 4 5; do
    click $MORE
    shot more
    seen more 220 490 220 40 "账单导入与导出" && break
done
click $IMPORT_MODULE
wait_seen page "账单导入与导出" 20 455 10 300 40 || fail "the import page did not open"
for f in "${files[@]}"; do
    import_round "$f" 4
done
stop_host
echo "bill import: every file previewed, imported, undone and imported again"
