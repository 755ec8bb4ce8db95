#!/usr/bin/env bash
# Smart quick entry end to end on the real desktop host, on an X display of
# its own (1280 x 800) and a private session bus, on a fresh profile whose private data
# home registers the host's zorvelmoor.desktop for zorvelmoor:// links
# (xdg-mime). Two loopback peers, each started here and stopped by its PID:
# tests/peers/ocr_peer.py (Debian's tesseract) as the HTTP OCR engine and
# npm's @dwmkerr/mock-llm (tests/peers/mock-llm.yaml) as the AI reader,
# answering one bill of 35.00 in 餐饮. Driven by xdotool; texts are read by
# tesseract from screenshots, light labels on filled buttons by their fill
# and a negated crop.
#   1. xdg-open 'zorvelmoor://smartbill?mode=confirm&text=午饭花了三十五块'
#      opens the smart-bill page on the parsed text: "已识别（口语离线识账），
#      请核对后确认" and "确认入账"; a click books one record of 3500, type 0,
#      remark 午饭, 餐饮, asset -1, under one "smart-q:" command of 56
#      characters, and the page closes;
#   2. with the OCR peer as the engine: 智能记账 → 智能识账 → "选图识账", the
#      file dialog answers tests/fixtures/recognition/ocr_bill_list.png:
#      "已接口识别图片，共提取 2 笔账单", "批量入账 (2)" books the expense of
#      2550 in 餐饮 and the income of 800000 in 工资, "已成功批量入账 2 笔账单";
#      python3's hashlib recomputes both "ocr-rec:" ids from the batch row's;
#   3. with the AI peer configured (asked on every parse): the record
#      editor's "智能识账速填", 午饭花了二十块 → the AI's bill, "填入记账单"
#      fills the editor with 35.00 and 餐饮, Enter saves it.
# Prints one line per check and "N passed, N failed" at the end; fails when
# a check failed. Screenshots stay in $SMART_QUICK_E2E_SHOTS when it is set.
#   smart_quick_e2e.sh HOST_BINARY PEERS_DIR
set -u
host=$(readlink -f "$1")
peers=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/../host" && pwd)
fixtures=$(cd "$(dirname "$0")/../fixtures/recognition" && pwd)
export TZ=Asia/Shanghai
E2E_SHOTS=${SMART_QUICK_E2E_SHOTS:-}
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_CONFIG_HOME"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }

mock_llm="$peers/node_modules/@dwmkerr/mock-llm/dist/main.js"
[ -f "$mock_llm" ] || { echo "the npm test peers are not installed (scripts/setup installs them)"; exit 77; }

# The peers, each started here and stopped by its PID.
work="$profile/peers"
mkdir -p "$work"
peer_pids=()
stop_all() {
    local p
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    for p in "${peer_pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${peer_pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$profile"
}
trap stop_all EXIT
ocr_port=$(free_port)
python3 "$peers/ocr_peer.py" "$ocr_port" "$work/ocr-echo.json" >>"$work/peers.log" 2>&1 &
peer_pids+=($!)
wait_for "listens $ocr_port" || fail "the OCR peer did not start"
ai_port=$(free_port)
HOST=127.0.0.1 PORT=$ai_port node "$mock_llm" --config "$peers/mock-llm.yaml" >>"$work/peers.log" 2>&1 &
peer_pids+=($!)
wait_for "listens $ai_port" 100 || fail "the AI peer did not start"

PRIMARY="#00677D"             # the theme's filled buttons
MORE="69 696"                 # sidebar "更多"
HUB_LIST="330 500"            # inside the more list, for the wheel
HUB_AUTO_BILL="300 680"       # the more list (scrolled): "智能记账"
EDITOR_SMART="777 56"         # the record editor's title bar: "智能识账速填"

# The filled button below `$2` in column `$3` of shot `$1` (its last run of
# the fill above `$4`): "from to" of its rows, empty when none.
button_rows() {
    colour_runs "$1" column "$3" "$PRIMARY" | awk -v top="$2" -v bottom="$4" '$1 > top && $2 < bottom { r = $0 } END { if (r != "") print r }'
}
# A preference document written while the host is stopped.
set_pref() { sqlite3 "$db" "INSERT OR REPLACE INTO zm_preference (key, value) VALUES ('$1', '$2')"; }

register_link_handler
# The first start makes the profile; the OCR peer becomes the image engine.
start_host
expect_sql "SELECT count(*) FROM account_book" 1
stop_host
set_pref ocr_provider_config "{\"mode\":\"custom_http\",\"endpointUrl\":\"http://127.0.0.1:$ocr_port/ocr\",\"apiKey\":\"\",\"timeoutSeconds\":60}"
start_host
food=$(sql "SELECT id FROM record_category WHERE name = '餐饮' AND account_book_id = 1 AND parent_cat_id = -1")
[ -n "$food" ] || fail "the seed has no 餐饮"

# 1. The smartbill link: the page on the parsed text, 确认入账.
xdg-open 'zorvelmoor://smartbill?mode=confirm&text=%E5%8D%88%E9%A5%AD%E8%8A%B1%E4%BA%86%E4%B8%89%E5%8D%81%E4%BA%94%E5%9D%97'
check "the link opens the page: 已识别（口语离线识账），请核对后确认" \
    "wait_seen link-page '已识别&口语离线识账&请核对后确认' 20 340 200 600 140"
check "the page's title 智能识账" "seen link-page 330 36 300 48 '智能识账'"
wheel 640 500 5 6
shot link-scrolled
confirm=$(button_rows link-scrolled 300 400 770)
check "the place of 确认入账" "[ -n '$confirm' ] && case \"\$(light_text link-scrolled 360 ${confirm% *} 560 $((${confirm#* } - ${confirm% *} + 1)))\" in *确认入账*) true ;; *) false ;; esac"
[ -n "$confirm" ] && click 640 $(((${confirm% *} + ${confirm#* }) / 2))
check "one record of 3500, type 0, 午饭, 餐饮, asset -1" \
    "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 3500 AND type = 0 AND remark = '午饭' AND record_cat_id = $food AND asset_id = -1\" 1 10"
check "no other record" "[ \"\$(sql 'SELECT count(*) FROM record')\" = 1 ]"
check "one smart-q: command of 56 characters" \
    "[ \"\$(sql \"SELECT count(*) || ':' || min(length(command_id)) FROM zm_write_command WHERE command_id LIKE 'smart-q:%'\")\" = 1:56 ]"
settled
shot link-booked
check "the page closed" "! seen link-booked 330 36 300 48 '智能识账'"

# 2. An image through the OCR peer: 选图识账 → the list → 批量入账 (2).
click $MORE
wheel $HUB_LIST 5 20
click $HUB_AUTO_BILL
click_text auto-bill "智能识账" 446 40 1280 140
if click_text smart-tab "选图识账" 446 100 1280 400; then
    settled
    shot file-dialog
    keys ctrl+l
    typed "$fixtures/ocr_bill_list.png"
    keys Return
fi
check "选图识账 → 已接口识别图片，共提取 2 笔账单" "wait_seen listed '已接口识别图片&共提取2笔账单' 60 474 300 780 120"
check "the OCR peer read the picked file" "[ \"\$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[\"file_name\"])' '$work/ocr-echo.json' 2>/dev/null)\" = ocr_bill_list.png ]"
# The batch button takes the fill once the list is ready for booking.
header=$(find_text listed "多笔账单核对" 446 300 1280 800)
batch=""
for ((i = 0; i < 20; i++)); do
    [ -n "$header" ] && batch=$(colour_runs listed row "${header#* }" "$PRIMARY" | tail -1)
    [ -n "$batch" ] && break
    settled
    shot listed
done
check "批量入账 (2)" "[ -n '$batch' ] && case \"\$(light_text listed ${batch% *} $((${header#* } - 12)) $((${batch#* } - ${batch% *} + 1)) 24)\" in *批量入账*2*) true ;; *) false ;; esac"
[ -n "$batch" ] && click $(((${batch% *} + ${batch#* }) / 2)) "${header#* }"
check "已成功批量入账 2 笔账单" "wait_seen batch-booked '已成功批量入账2笔账单' 8 474 326 780 44"
check "the expense of 2550 in 餐饮" \
    "wait_sql \"SELECT count(*) FROM record r JOIN record_category c ON c.id = r.record_cat_id WHERE r.type = 0 AND r.money_minor = 2550 AND c.name = '餐饮'\" 1 10"
check "the income of 800000 in 工资" \
    "[ \"\$(sql \"SELECT count(*) FROM record r JOIN record_category c ON c.id = r.record_cat_id WHERE r.type = 1 AND r.money_minor = 800000 AND c.name = '工资'\")\" = 1 ]"
batch_id=$(sql "SELECT command_id FROM zm_write_command WHERE result_id LIKE '[%' AND command_id NOT LIKE 'ocr-rec:%'")
expected=$(python3 -c 'import hashlib,sys
for i in (0, 1): print("ocr-rec:" + hashlib.sha256(("%s:%d" % (sys.argv[1], i)).encode()).hexdigest())' "$batch_id" | sort)
check "hashlib recomputes both ocr-rec: ids from the batch row's" \
    "[ -n '$batch_id' ] && [ \"\$(sql \"SELECT command_id FROM zm_write_command WHERE command_id LIKE 'ocr-rec:%' ORDER BY command_id\")\" = '$expected' ]"

# 3. The AI reader, asked on every parse; the record editor's smart fill.
stop_host
set_pref ai_bill_parser_config "{\"v\":1,\"enabled\":true,\"protocol\":\"openai\",\"baseUrl\":\"http://127.0.0.1:$ai_port/v1\",\"model\":\"m1\",\"useForImages\":false,\"fallbackOnly\":false,\"timeoutSeconds\":30}"
start_host
keys ctrl+n
# The editor's title bar: the sparkle icon left of the settings is the smart
# fill; its tooltip names it.
xdotool mousemove $EDITOR_SMART
# The tooltip shows after the pointer rested, and nothing reports it: polled.
editor_tip() {
    local i
    for ((i = 0; i < 6; i++)); do
        shot editor-tip
        case "$(light_text editor-tip $((${EDITOR_SMART% *} - 58)) $((${EDITOR_SMART#* } + 44)) 118 30)" in
            *智能识账速填*) return 0 ;;
        esac
        sleep 0.5 # poll step of the bounded wait above
    done
    return 1
}
check "the editor's 智能识账速填 button" editor_tip
click $EDITOR_SMART
check "the prefill dialog 智能识账速填" "wait_seen prefill '智能识账速填' 10 380 50 300 48"
field=$(find_text prefill "例" 370 80 910 300)
[ -n "$field" ] && click $field
typed "午饭花了二十块"
shot prefill-typed
smart=$(colour_runs prefill-typed row 217 "$PRIMARY" | tail -1)
check "its 智能识别" "[ -n '$smart' ] && case \"\$(light_text prefill-typed ${smart% *} 205 $((${smart#* } - ${smart% *} + 1)) 24)\" in *智能识别*) true ;; *) false ;; esac"
[ -n "$smart" ] && click $(((${smart% *} + ${smart#* }) / 2)) 217
check "the AI peer's bill under review: 已识别（AI 智能解析）" "wait_seen prefill-reviewed '已识别&AI智能解析&请核对后确认' 20 386 248 508 40"
wheel 640 450 5 8
check "the review shows the AI's 35.00, not the typed 二十" "wait_seen prefill-scrolled '35.00' 10 400 380 480 50"
fill=$(button_rows prefill-scrolled 250 420 760)
check "填入记账单" "[ -n '$fill' ] && case \"\$(light_text prefill-scrolled 402 ${fill% *} 476 $((${fill#* } - ${fill% *} + 1)))\" in *填入记账单*) true ;; *) false ;; esac"
[ -n "$fill" ] && click 640 $(((${fill% *} + ${fill#* }) / 2))
settled
check "the editor filled with 35.00" "wait_seen editor-filled '35.00' 10 760 570 170 42"
check "and 餐饮" "case \"\$(zh_line editor-filled 392 574 120 34)\" in *餐饮*) true ;; *) false ;; esac"
check "the prefill itself booked nothing" "[ \"\$(sql 'SELECT count(*) FROM record')\" = 3 ]"
keys Return
check "Enter saves it: a second 3500 in 餐饮" \
    "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 3500 AND type = 0 AND record_cat_id = $food\" 2 10"
check "one record more in all" "[ \"\$(sql 'SELECT count(*) FROM record')\" = 4 ]"
settled
shot editor-saved
stop_host

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
