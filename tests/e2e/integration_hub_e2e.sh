#!/usr/bin/env bash
# The integration hub end to end (CTest e2e_integration_hub): on an X display
# of its own (1280 x 800) and a private session bus with an unlocked
# gnome-keyring (the agent server's token lives there), a fresh profile, the
# host driven by xdotool clicks on the labels tesseract finds in screenshots
# (a switch on its row's right end, the lock icon by its tooltip):
#   1. 更多 → 外部联动与组件 → MCP 服务; "监听端口" → a free port P → 保存;
#      "启用本机 MCP 服务" on: the port listens;
#   2. "一键复制客户端配置 JSON": the clipboard (xclip) is JSON with
#      http://127.0.0.1:P/mcp and "Bearer " + 64 hex digits; the protocol's
#      own client (tests/peers, Node) connects with it to "zorvelmoor-mcp"
#      1.2.2, lists 12 tools and calls get_overview;
#   3. "完整读写": the client lists 20 tools;
#   4. 访问令牌 → "重置令牌" → "确认重置": the old token gets 401, the newly
#      copied one connects; neither token is in the database or its WAL;
#   5. with a PIN set (应用安全锁: the lock stored and "立即锁定" shown),
#      "立即锁定" shows the lock screen, then the next call fails with 423
#      and -32002; typing the PIN unlocks;
#   6. switched off, the port refuses connections;
#   7. 快捷链接: "立即执行" twice on the link the tester starts with (template
#      4): two records of 18.50 in 餐饮 with remark 瑞幸咖啡, two journal rows
#      of payload ["url-addbill-v1", link] with results "1:" + each record
#      id, and each record's own "url-rec:" row named by the sha256 of its
#      outer command id.
# Prints one line per check and "N passed, N failed" at the end; screenshots
# stay in $HUB_E2E_SHOTS when it is set.
#   integration_hub_e2e.sh HOST_BINARY
set -u
host=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../host" && pwd)
peers=$(cd "$(dirname "$0")/../peers" && pwd)
export TZ=Asia/Shanghai
E2E_SHOTS=${HUB_E2E_SHOTS:-}
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
[ -d "$peers/node_modules/@modelcontextprotocol/sdk" ] \
    || fail "the npm test peers are not installed (npm ci in tests/peers; scripts/setup runs it)"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
# The HTTP status of a ping with bearer `$2` to port `$1`; 000 when refused.
status_of() {
    curl -s -o /dev/null -w '%{http_code}' -X POST -H 'content-type: application/json' \
        -H 'accept: application/json, text/event-stream' -H "authorization: Bearer $2" \
        --data '{"jsonrpc":"2.0","id":1,"method":"ping"}' "http://127.0.0.1:$1/mcp"
}
# The token of the configuration on the clipboard, after checking its shape.
copied_token() {
    xclip -o -selection clipboard | python3 -c '
import json, re, sys
server = json.load(sys.stdin)["mcpServers"]["zorvelmoor"]
assert server["url"] == "http://127.0.0.1:'"$port"'/mcp", server["url"]
bearer = server["headers"]["Authorization"]
assert re.fullmatch(r"Bearer [0-9a-f]{64}", bearer), "not a bearer token"
print(bearer[7:])'
}
held_by_files() { cat "$db" "$db-wal" 2>/dev/null | grep -c -a "$1"; }
# The centre "x y" of the text `$1` inside the box `$2`..`$5` (the whole
# screen when left out) of a fresh shot, scrolling the list under the box
# (the wheel at its centre) up to 6 times while it does not show (a label,
# or a filled button's light label); empty when it never showed.
find_on_screen() {
    local want=$1 i at
    local x0=${2:-0} y0=${3:-40} x1=${4:-1280} y1=${5:-800}
    for ((i = 0; i < 7; i++)); do
        shot "find-$want"
        at=$(find_filled "find-$want" "$want" "$x0" "$y0" "$x1" "$y1")
        [ -n "$at" ] || at=$(find_text "find-$want" "$want" "$x0" "$y0" "$x1" "$y1")
        [ -n "$at" ] || at=$(find_text_in_bands "find-$want" "$want" "$x0" "$y0" "$x1" "$y1")
        [ -n "$at" ] && { echo "$at"; return 0; }
        [ $i -lt 6 ] && wheel $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) 5 4 >/dev/null
    done
}
# Clicks the text `$1` found as find_on_screen finds it; fails the run when
# it never showed.
tap() {
    local at
    at=$(find_on_screen "$@")
    [ -n "$at" ] || fail "no '$1' on the screen"
    # shellcheck disable=SC2086
    click $at
}
# Clicks the switch of the row titled `$1`: at the row's right end ($SWITCH_X).
tap_switch() {
    local at
    at=$(find_on_screen "$@")
    [ -n "$at" ] || fail "no row '$1' on the screen"
    click $SWITCH_X "${at#* }"
}

keyring=""
trap 'stop_host; [ -n "$keyring" ] && kill $keyring 2>/dev/null; rm -rf "$profile"' EXIT
start_keyring

# The workspace pane right of the more list, where the hub's pages show.
PANE="440 40 1280 800"
DIALOG="380 240 900 580"      # a centred sheet or question (tesseract misses its text on the dimmed screen)
MORE_LIST="0 40 440 800"
SWITCH_X=1232                 # the switches' column at the pane's right end
LOCK_ICONS="391,28 359,28 423,28" # the more page's header icons, tried for the tooltip 应用安全锁

start_host
expect_sql "SELECT count(*) FROM account_book" 1
port=$(free_port)

# Opens 更多 → 外部联动与组件, on the tab named `$1`.
open_hub() {
    tap 更多 0 600 140 800
    tap 外部联动与组件 $MORE_LIST
    tap "$1" $PANE
    after_page_move
}

# 1. The port and the switch.
open_hub MCP服务
tap 监听端口 $PANE
keys ctrl+a; typed "$port"; keys Return
check "the port is stored" "wait_sql \"SELECT json_extract(value, '\$.port') FROM zm_preference WHERE key = 'mcp_server_config'\" $port 10"
tap_switch 启用本机MCP服务 $PANE
shot mcp-on
check "the server listens on the chosen port" "wait_for 'listens $port' 50"

# 2. The copied configuration and a client with it.
tap 一键复制客户端配置JSON $PANE
token=$(copied_token)
check "the copied configuration names the port and carries a token" "[ -n '$token' ]"
check "the client lists 12 tools and reads the overview" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$token' 12"

# 3. Full access.
wheel 860 420 4 30
tap 智能体权限档位 $PANE
tap 完整读写 $DIALOG
shot mcp-full-access
check "full access lists 20 tools" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$token' 20"

# 4. The token reset.
FIND_START=1 tap 访问令牌 $PANE
tap 重置令牌 $DIALOG
shot token-question
tap 确认重置 $DIALOG
shot token-reset
keys Escape
tap 一键复制客户端配置JSON $PANE
fresh=$(copied_token)
check "the reset gave a new token" "[ -n '$fresh' ] && [ '$fresh' != '$token' ]"
check "the old token is refused" "[ \"\$(status_of $port '$token')\" = 401 ]"
check "the new token connects" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$fresh' 20"
check "neither token is in the database files" "[ \"\$(held_by_files '$token')\" = 0 ] && [ \"\$(held_by_files '$fresh')\" = 0 ]"

# 5. The app lock: its page is the lock icon of the more page's header,
#    named by its tooltip.
lock_icon=""
for at in $LOCK_ICONS; do
    xdotool mousemove ${at/,/ }
    for ((i = 0; i < 6; i++)); do
        shot lock-tip
        case "$(tip_text lock-tip ${at/,/ } 100)" in *应用安全锁*) lock_icon=${at/,/ }; break 2 ;; esac
        sleep 0.5 # poll step: the tooltip shows after the pointer rested, and nothing reports it
    done
done
[ -n "$lock_icon" ] || fail "no icon with the tooltip 应用安全锁 in the more page's header"
click $lock_icon
tap_switch 启用数字密码安全锁 $PANE
typed 1234; keys Return; typed 1234; keys Return
check "the PIN lock is stored" "wait_sql \"SELECT count(*) FROM zm_preference WHERE key = 'app_lock_config'\" 1 10"
lock_now=$(FIND_START=1 find_on_screen 立即锁定 $PANE)
check "the lock is on: 立即锁定 shows" "[ -n '$lock_now' ]"
[ -n "$lock_now" ] && click $lock_now
check "the lock screen shows" "wait_seen locked 'Brisaleth已锁定' 10 0 0 1280 800"
locked=$(curl -s -w ' %{http_code}' -X POST -H 'content-type: application/json' \
    -H 'accept: application/json, text/event-stream' -H "authorization: Bearer $fresh" \
    --data '{"jsonrpc":"2.0","id":1,"method":"ping"}' "http://127.0.0.1:$port/mcp")
check "while locked a call gets 423 and -32002" "[ '${locked##* }' = 423 ] && grep -q -- -32002 <<< '$locked'"
keys 1 2 3 4
check "after unlocking the new token connects again" "wait_for '[ \"\$(status_of $port '$fresh')\" = 200 ]' 50"
wait_unseen unlocked 'Brisaleth已锁定' 10 0 0 1280 800 || fail "the lock screen stayed after the PIN"
open_hub MCP服务

# 6. Off.
tap_switch 启用本机MCP服务 $PANE
check "switched off, the port refuses connections" "wait_for '! listens $port' 50"

# 7. The link tester, twice.
tap 快捷链接 $PANE
after_page_move
tap 立即执行 $PANE
shot link-booked
check "the first run booked its record" "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 1850\" 1 10"
tap 立即执行 $PANE
link='zorvelmoor://addbill?type=0&money=18.50&category=餐饮&remark=瑞幸咖啡'
hash=$(python3 -c 'import hashlib, json, sys; print(hashlib.sha256(json.dumps(["url-addbill-v1", sys.argv[1]], separators=(",", ":"), ensure_ascii=False).encode()).hexdigest())' "$link")
check "the payload hash is the link command's" "[ '$hash' = 679d9d56551754ced2eaf1753210c8f74046cee3996f4f93793c0e4e42be06ed ]"
check "two records of 18.50 in 餐饮 with the remark" "wait_sql \"SELECT count(*) FROM record r JOIN record_category c ON c.id = r.record_cat_id WHERE r.money_minor = 1850 AND r.type = 0 AND c.name = '餐饮' AND r.remark = '瑞幸咖啡'\" 2 10"
check "two journal rows of the link with their records" "[ \"\$(sql \"SELECT count(*) FROM zm_write_command w JOIN record r ON w.result_id = '1:' || r.record_id WHERE w.payload_hash = '$hash'\")\" = 2 ]"
own=0
for outer in $(sql "SELECT command_id FROM zm_write_command WHERE payload_hash = '$hash'"); do
    digest=$(printf '%s' "$outer" | sha256sum | cut -d' ' -f1)
    [ "$(sql "SELECT count(*) FROM zm_write_command WHERE command_id = 'url-rec:$digest'")" = 1 ] && own=$((own + 1))
done
check "each record's own row is named by its outer id's digest" "[ $own = 2 ]"

stop_host
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
