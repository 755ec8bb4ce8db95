#!/usr/bin/env bash
# The integration hub end to end, outside CTest: under xvfb-run (1280 x 800)
# and dbus-run-session with an unlocked gnome-keyring (the agent server's
# token lives there), a fresh profile, the host driven by xdotool clicks at
# the positions below (read off this script's own screenshots):
#   1. 更多 → 外部联动与组件 → MCP 服务; "监听端口" → a free port P → 保存;
#      "启用本机 MCP 服务" on: the port listens;
#   2. "一键复制客户端配置 JSON": the clipboard (xclip) is JSON with
#      http://127.0.0.1:P/mcp and "Bearer " + 64 hex digits; the protocol's
#      own client (tests/peers, Node) connects with it to "zorvelmoor-mcp"
#      1.2.2, lists 12 tools and calls get_overview;
#   3. "完整读写": the client lists 20 tools;
#   4. 访问令牌 → "重置令牌" → "确认重置": the old token gets 401, the newly
#      copied one connects; neither token is in the database or its WAL;
#   5. with a PIN set (应用安全锁), "立即锁定" makes the next call fail with
#      423 and -32002; typing the PIN unlocks;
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
if [ "${E2E_HUB_SESSION:-}" != 1 ]; then
    E2E_HUB_SESSION=1 exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi
export E2E_ON_DISPLAY=1 TZ=Asia/Shanghai
E2E_SHOTS=${HUB_E2E_SHOTS:-}
. "$here/e2e_lib.sh"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
wheel() { xdotool mousemove 860 500; for ((i = 0; i < $2; i++)); do xdotool click "$1"; sleep 0.05; done; sleep 1; }
# The HTTP status of a ping with bearer `$2` to port `$1`; 000 when refused.
status_of() {
    curl -s -o /dev/null -w '%{http_code}' -X POST -H 'content-type: application/json' \
        -H 'accept: application/json, text/event-stream' -H "authorization: Bearer $2" \
        --data '{"jsonrpc":"2.0","id":1,"method":"ping"}' "http://127.0.0.1:$1/mcp"
}
listens() { python3 -c "import socket,sys; s=socket.socket(); s.settimeout(1); sys.exit(s.connect_ex(('127.0.0.1', $1)))"; }
wait_for() { local i; for ((i = 0; i < 50; i++)); do eval "$1" && return 0; sleep 0.2; done; return 1; }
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

printf "%s" e2e-unlock | gnome-keyring-daemon --foreground --unlock --components=secrets >"$profile/keyring.log" 2>&1 &
keyring=$!
trap 'kill $keyring 2>/dev/null; rm -rf "$profile"' EXIT
sleep 1

# Positions at 1280 x 800 (the hub embedded in the more page's workspace).
MORE="69 696"                 # sidebar "更多"
HUB_ROW="320 722"             # the more list (scrolled): "外部联动与组件"
TAB_LINKS="652 78"            # "快捷链接"
TAB_MCP="1050 78"             # "MCP 服务"
ENABLE="1232 301"             # "启用本机 MCP 服务" (list at the top)
TIER="860 349"                # "智能体权限档位" (list at the top)
TIER_FULL="640 495"           # the tier picker: "完整读写"
PORT="860 573"                # "监听端口" (list at the top)
PORT_SAVE="799 484"           # the port sheet: "保存"
TOKEN="860 164"               # "访问令牌" (list at the bottom)
COPY_CONFIG="862 533"         # "一键复制客户端配置 JSON" (list at the bottom)
TOKEN_RESET="700 468"         # the token sheet: "重置令牌"
RESET_OK="775 455"            # the question: "确认重置"
EXECUTE="528 375"             # the tester: "立即执行"
LOCK_PAGE="391 28"            # the more page's lock icon: 应用安全锁
LOCK_SWITCH="1232 125"        # "启用数字密码安全锁"
LOCK_NOW="860 320"            # "立即锁定"

start_host
expect_sql "SELECT count(*) FROM account_book" 1
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# 1. The port and the switch.
click $MORE; sleep 1.5
xdotool mousemove 330 500; for i in $(seq 1 20); do xdotool click 5; sleep 0.05; done; sleep 1
click $HUB_ROW; sleep 2
click $TAB_MCP; sleep 2
click $PORT; sleep 1.5
keys ctrl+a; typed "$port"
click $PORT_SAVE; sleep 1.5
click $ENABLE; sleep 2
shot mcp-on
check "the server listens on the chosen port" "wait_for 'listens $port'"

# 2. The copied configuration and a client with it.
wheel 5 30
click $COPY_CONFIG; sleep 1
token=$(copied_token)
check "the copied configuration names the port and carries a token" "[ -n '$token' ]"
check "the client lists 12 tools and reads the overview" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$token' 12"

# 3. Full access.
wheel 4 30
click $TIER; sleep 1.5
click $TIER_FULL; sleep 2
shot mcp-full-access
check "full access lists 20 tools" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$token' 20"

# 4. The token reset.
wheel 5 30
click $TOKEN; sleep 1.5
click $TOKEN_RESET; sleep 1.5
shot token-question
click $RESET_OK; sleep 2
shot token-reset
keys Escape; sleep 1
click $COPY_CONFIG; sleep 1
fresh=$(copied_token)
check "the reset gave a new token" "[ -n '$fresh' ] && [ '$fresh' != '$token' ]"
check "the old token is refused" "[ \"\$(status_of $port '$token')\" = 401 ]"
check "the new token connects" "node '$peers/mcp_hub_client.mjs' http://127.0.0.1:$port/mcp '$fresh' 20"
check "neither token is in the database files" "[ \"\$(held_by_files '$token')\" = 0 ] && [ \"\$(held_by_files '$fresh')\" = 0 ]"

# 5. The app lock.
click $LOCK_PAGE; sleep 2
click $LOCK_SWITCH; sleep 1.5
typed 1234; keys Return; typed 1234; keys Return; sleep 2
click $LOCK_NOW; sleep 1.5
shot locked
locked=$(curl -s -w ' %{http_code}' -X POST -H 'content-type: application/json' \
    -H 'accept: application/json, text/event-stream' -H "authorization: Bearer $fresh" \
    --data '{"jsonrpc":"2.0","id":1,"method":"ping"}' "http://127.0.0.1:$port/mcp")
check "while locked a call gets 423 and -32002" "[ '${locked##* }' = 423 ] && grep -q -- -32002 <<< '$locked'"
keys 1 2 3 4; sleep 2
check "after unlocking the new token connects again" "[ \"\$(status_of $port '$fresh')\" = 200 ]"
xdotool mousemove 330 500; for i in $(seq 1 20); do xdotool click 5; sleep 0.05; done; sleep 1
click $HUB_ROW; sleep 2
click $TAB_MCP; sleep 2

# 6. Off.
click $ENABLE; sleep 2
check "switched off, the port refuses connections" "wait_for '! listens $port'"

# 7. The link tester, twice.
click $TAB_LINKS; sleep 2
click $EXECUTE; sleep 2
shot link-booked
click $EXECUTE; sleep 2
link='zorvelmoor://addbill?type=0&money=18.50&category=餐饮&remark=瑞幸咖啡'
hash=$(python3 -c 'import hashlib, json, sys; print(hashlib.sha256(json.dumps(["url-addbill-v1", sys.argv[1]], separators=(",", ":"), ensure_ascii=False).encode()).hexdigest())' "$link")
check "the payload hash is the link command's" "[ '$hash' = 679d9d56551754ced2eaf1753210c8f74046cee3996f4f93793c0e4e42be06ed ]"
check "two records of 18.50 in 餐饮 with the remark" "[ \"\$(sql \"SELECT count(*) FROM record r JOIN record_category c ON c.id = r.record_cat_id WHERE r.money_minor = 1850 AND r.type = 0 AND c.name = '餐饮' AND r.remark = '瑞幸咖啡'\")\" = 2 ]"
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
