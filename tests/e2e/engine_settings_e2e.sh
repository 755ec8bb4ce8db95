#!/usr/bin/env bash
# The recognition engine settings end to end (CTest e2e_engine_settings): on
# an X display of its own (1280 x 800) and a private session bus with an
# unlocked gnome-keyring (the keys
# live there), a fresh profile, three loopback engines of engine_peers.py
# (OCR through tesseract, speech kept for soxi, AI read with json), each
# started and stopped by its PID, and the host driven by xdotool. Buttons and
# fields are found by their labels in tesseract's reading of a screenshot.
#   1. 更多 → 智能记账 → 智能识账: the recognition status card; its button
#      opens "智能识别引擎设置";
#   2. HTTP OCR at the OCR peer, key k-ocr, 表单文件, "测试接口": the banner
#      says "接口连通正常（HTTP 200 · …ms）"; the posted multipart (Python's
#      email parser) holds a "file" part probe.png of a 1 x 1 PNG, with the
#      bearer k-ocr, and tesseract ran over it;
#   3. 自定义语音接口 at the speech peer, model whisper-1, key k-speech,
#      "测试连接": "语音接口连通正常（whisper-1 · …ms）"; soxi reads the
#      posted file as 16000 Hz, 1 channel, 16 bit;
#   4. AI on, OpenAI 兼容 at the AI peer, model m1, key k-ai, "测试连接":
#      "连接正常（OpenAI 兼容 · m1 · …ms）"; the body asks "请仅回复 OK" with
#      256 output tokens;
#   5. "保存配置" closes the page: the three documents are in the zm_preference
#      table, no key is in the database file or its WAL, secret-tool finds
#      each key in the keyring, and the card reads "HTTP 识图 · 已配置 · AI 增强";
#   6. "策略设置" → "识别过滤强度" → "标准均衡" and the excluded keyword
#      收款分析: both in the stored capture settings; a smartbill link whose
#      text holds 收款分析 adds no draft.
# A step whose screen cannot be reached is reported "not run" with its
# checks, never as passed. Prints one line per check and "N passed, N
# failed, N not run" at the end; fails when a check failed or did not run. Screenshots stay
# in $ENGINE_E2E_SHOTS when it is set; with $ENGINE_E2E_SCREENSHOTS (a
# folder, e.g. docs/screenshots) the page's shots are also copied there.
#   engine_settings_e2e.sh HOST_BINARY
set -u
host=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../host" && pwd)
e2e=$(cd "$(dirname "$0")" && pwd)
export TZ=Asia/Shanghai
E2E_SHOTS=${ENGINE_E2E_SHOTS:-}
publish=${ENGINE_E2E_SCREENSHOTS:-}
[ -n "$publish" ] && publish=$(mkdir -p "$publish" && cd "$publish" && pwd)
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
passed=0
failed=0
not_run=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
# Reports each named check as not run (its screen was not reached).
skip() { local why=$1 c; shift; for c in "$@"; do echo "not run: $c ($why)"; not_run=$((not_run + 1)); done; }

# The peers, each started here and stopped by its PID.
work="$profile/engines"
mkdir -p "$work"
peer_pids=()
keyring=""
stop_all() {
    local p
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    for p in "${peer_pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${peer_pids[@]}"; do wait "$p" 2>/dev/null; done
    [ -n "$keyring" ] && { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; }
    rm -rf "$profile"
}
trap stop_all EXIT
start_peer() { # kind port
    python3 "$e2e/engine_peers.py" "$1" "$2" "$work" >>"$work/peers.log" 2>&1 &
    peer_pids+=($!)
    wait_for "listens $2" || fail "the $1 peer did not start"
}
# Selects the field under the click at `$1` `$2` and types `$3` over it.
type_into() {
    # shellcheck disable=SC2086
    click $1 $2
    keys ctrl+a
    typed "$3"
}
# The recognition status card of shot `$1` (the smart tab at 1280 x 800):
# its title, then each badge, one a line. tesseract misreads the small
# badge text over the whole card, so each badge is found by its tinted fill
# along the first card row that crosses one (its top, above the letters)
# and read alone, enlarged three times (Chinese alone, then with English for
# "AI"); the title is read from the card's start to the first badge.
card_texts() {
    local boxes x0 y0 x1 y1 first=""
    boxes=$(python3 - "$shots/$1.png" 510 100 1160 200 <<'PY'
import subprocess, sys
shot, x0, y0, x1, y1 = sys.argv[1], *map(int, sys.argv[2:6])
out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "+repage", "txt:-"],
                     capture_output=True, text=True, check=True).stdout.splitlines()[1:]
px = {}
for line in out:
    at, _, rest = line.partition(":")
    x, y = map(int, at.split(","))
    hexed = rest.split()[1]
    px[x, y] = tuple(int(hexed[i:i + 2], 16) for i in (1, 3, 5))
w, h = x1 - x0, y1 - y0
def tinted(c, card):  # a light fill other than the card's, not a letter
    return sum(c) > 540 and max(abs(a - b) for a, b in zip(c, card)) > 6
def runs_at(y):  # the card's own colour at the row's start, left of the title
    runs, start = [], None
    for x in range(w + 1):
        on = x < w and tinted(px[x, y], px[0, y])
        if on and start is None:
            start = x
        elif not on and start is not None:
            if 24 <= x - start <= 240:
                runs.append((start, x - 1))
            start = None
    return runs
for y in range(h - 3):
    if runs_at(y):
        for s, e in runs_at(y + 2):
            print(x0 + s, y0 + y - 1, x0 + e, y0 + y + 21)
        break
PY
)
    [ -n "$boxes" ] || return 0
    read_area() { # x y w h
        convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -resize 300% "$work/badge.png"
        printf '%s|%s\n' "$(OMP_THREAD_LIMIT=1 tesseract "$work/badge.png" - -l chi_sim --psm 7 2>/dev/null | tr -d ' \n')" \
            "$(OMP_THREAD_LIMIT=1 tesseract "$work/badge.png" - -l chi_sim+eng --psm 7 2>/dev/null | tr -d ' \n')"
    }
    while read -r x0 y0 x1 y1; do
        if [ -z "$first" ]; then
            first=$x0
            read_area "$1" 510 "$y0" $((x0 - 514)) $((y1 - y0))
        fi
        read_area "$1" $((x0 - 4)) "$y0" $((x1 - x0 + 9)) $((y1 - y0))
    done <<<"$boxes"
}
# Whether the card of shot `$1` reads `$2` in its title (line 1) or in
# a badge (the other lines).
card_title_is() { card_texts "$1" | head -1 | grep -q -- "$2"; }
card_has_badge() { card_texts "$1" | tail -n +2 | grep -q -- "$2"; }
held_by_files() { cat "$db" "$db-wal" 2>/dev/null | grep -c -a "$1"; }
pref() { sql "SELECT value FROM zm_preference WHERE key = '$1'"; }
publish_shot() { [ -n "$publish" ] && cp "$shots/$1.png" "$publish/$2-1280x800.png"; return 0; }

start_keyring

register_link_handler

ocr_port=$(free_port); start_peer ocr "$ocr_port"
speech_port=$(free_port); start_peer speech "$speech_port"
ai_port=$(free_port); start_peer ai "$ai_port"

# Positions at 1280 x 800.
MORE="69 696"                 # sidebar "更多"
HUB_LIST="330 500"            # inside the more list, for the wheel
HUB_AUTO_BILL="300 680"       # the more list (scrolled): "智能记账"
SAVE="640 717"                # the dialog's bottom bar: "保存配置"
STRATEGY="1215 28"            # the auto-bill page's app bar: the icon button "策略设置"
PAGE="360 104 920 690"        # the engine settings dialog's content (560 x 720, centred)

start_host
expect_sql "SELECT count(*) FROM account_book" 1

# 1. 更多 → 智能记账 → 智能识账 and the status card's button.
click $MORE
wheel $HUB_LIST 5 20
click $HUB_AUTO_BILL
click_text auto-bill "智能识账" 0 40 1280 140
shot smart-tab
card_button=""
for label in 配置接口 识别设置; do
    card_button=$(find_text smart-tab "$label")
    [ -n "$card_button" ] && break
done
if [ -n "$card_button" ]; then
    check "the status card's title 识图与解析" "card_title_is smart-tab 识图与解析"
    check "its badge 未配置" "card_has_badge smart-tab 未配置"
    # shellcheck disable=SC2086
    click $card_button
fi
page_open=no
if [ -z "$card_button" ]; then
    skip "no recognition status card on the smart tab" "the status card's title 识图与解析" "its badge 未配置" \
        "the card's button opens 智能识别引擎设置"
elif wait_seen engine-page 智能识别引擎设置 10 360 40 560 80; then
    page_open=yes
    check "the card's button opens 智能识别引擎设置" true
    publish_shot engine-page engine-settings-e2e-opened
else
    check "the card's button opens 智能识别引擎设置" false
fi

# The field under the label `$2` found in shot `$1` inside the page: its
# centre "x y" (fields sit 30 px under their labels), empty when absent.
field_under() {
    local at
    at=$(find_text "$1" "$2" $PAGE)
    [ -n "$at" ] && echo "640 $((${at#* } + 30))"
}
# Scrolls the page's content so that the label `$1` shows, then types `$2`
# into the field under it; false when the label never showed.
fill_field() {
    local at i
    for ((i = 0; i < 8; i++)); do
        shot fill
        at=$(field_under fill "$1")
        if [ -n "$at" ] && [ "${at#* }" -lt 690 ]; then
            # shellcheck disable=SC2086
            type_into $at "$2"
            return 0
        fi
        wheel 640 400 5 3
    done
    return 1
}
# Scrolls until the word `$1` shows inside the page and clicks it.
click_in_page() {
    local at i
    for ((i = 0; i < 8; i++)); do
        shot find
        at=$(find_text find "$1" $PAGE)
        if [ -n "$at" ] && [ "${at#* }" -lt 690 ]; then
            # shellcheck disable=SC2086
            click $at
            return 0
        fi
        wheel 640 400 5 3
    done
    return 1
}

# Picks the segment choice `$1` (scrolled to as click_in_page does). A
# click straight after typing may only end the field's edit, so a choice is
# clicked again (choosing it twice keeps it chosen).
choose() {
    click_in_page "$1" || return 1
    local again
    again=$(find_text find "$1" $PAGE)
    # shellcheck disable=SC2086
    [ -n "$again" ] && click $again
    return 0
}
# Scrolls the page's content down a little, where a test's banner shows
# under its button.
below() { wheel 640 400 5 4; }

# Scrolls until the switch row titled `$1` shows and clicks its switch (at
# the card's right end).
click_switch_of() {
    local at i
    for ((i = 0; i < 8; i++)); do
        shot find
        at=$(find_text find "$1" $PAGE)
        if [ -n "$at" ] && [ "${at#* }" -lt 690 ]; then
            click 860 "${at#* }"
            return 0
        fi
        wheel 640 400 5 3
    done
    return 1
}

# The posted OCR probe, read back with Python's email parser: "ok" when it
# holds a "file" part named probe.png of a 1 x 1 PNG and the bearer k-ocr.
ocr_probe_shape() {
    python3 - "$work" <<'PY'
import email.parser, email.policy, json, struct, sys
work = sys.argv[1]
headers = json.load(open(work + "/ocr-headers.json"))
body = open(work + "/ocr-body.bin", "rb").read()
head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % headers["content-type"]).encode()
message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
files = [p for p in message.iter_parts() if p.get_filename() is not None]
assert len(files) == 1, "file parts: %d" % len(files)
part = files[0]
assert part.get_param("name", header="content-disposition") == "file", part.get("content-disposition")
assert part.get_filename() == "probe.png", part.get_filename()
png = part.get_payload(decode=True)
assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR", "not a PNG"
assert struct.unpack(">II", png[16:24]) == (1, 1), "size %s" % (struct.unpack(">II", png[16:24]),)
assert headers.get("authorization") == "Bearer k-ocr", headers.get("authorization")
print("ok")
PY
}
# The AI peer's body: "ok" when it asks "请仅回复 OK" of m1 with 256 output tokens.
ai_probe_shape() {
    python3 - "$work/ai-body.json" <<'PY'
import json, sys
body = json.load(open(sys.argv[1]))
assert body.get("model") == "m1", body.get("model")
texts = [m.get("content") for m in body.get("messages", [])]
assert any(isinstance(t, str) and "请仅回复 OK" in t for t in texts), texts
assert body.get("max_tokens") == 256, body.get("max_tokens")
print("ok")
PY
}
soxi_of() { soxi "$1" "$work/speech-upload.wav" 2>/dev/null; }

engine_checks=("the OCR test's banner 接口连通正常（HTTP 200 · …ms）" "the OCR peer got file probe.png, a 1 x 1 PNG, bearer k-ocr"
    "tesseract ran over the posted image" "the speech test's banner 语音接口连通正常（whisper-1 · …ms）"
    "soxi: 16000 Hz" "soxi: 1 channel" "soxi: 16 bit" "the AI test's banner 连接正常（OpenAI 兼容 · m1 · …ms）"
    "the AI body asks 请仅回复 OK of m1 with 256 output tokens" "保存配置 closes the page"
    "the three documents stored" "no key in the database file or its WAL" "secret-tool finds k-ocr, k-speech and k-ai")
if [ "$page_open" != yes ]; then
    skip "the engine settings page was not reached" "${engine_checks[@]}"
else
    # 2. The image engine: HTTP OCR at the peer, multipart, tested.
    choose "HTTPOCR" || fail "no HTTP OCR choice"
    fill_field "OCR接口地址" "http://127.0.0.1:$ocr_port/ocr" || fail "no OCR address field"
    fill_field "Bearer" "k-ocr" || fail "no OCR key field"
    FIND_LAST=1 choose "表单文件" || fail "no 表单文件 choice"
    shot multipart-chosen
    click_in_page "测试接口" || fail "no 测试接口 button"
    wait_for "[ -f '$work/ocr-tesseract.json' ]" 150
    settled
    below
    check "${engine_checks[0]}" "wait_seen ocr-tested '接口连通正常&HTTP200&ms' 10 360 104 560 586"
    publish_shot ocr-tested engine-settings-e2e-ocr-tested
    check "${engine_checks[1]}" "[ \"\$(ocr_probe_shape)\" = ok ]"
    check "${engine_checks[2]}" "python3 -c 'import json,sys; sys.exit(json.load(open(\"$work/ocr-tesseract.json\"))[\"status\"])'"

    # 3. The speech engine: custom at the peer, whisper-1, tested.
    choose "自定义语音接口" || fail "no 自定义语音接口 choice"
    fill_field "语音接口地址" "http://127.0.0.1:$speech_port/v1" || fail "no speech address field"
    fill_field "语音模型名称" "whisper-1" || fail "no speech model field"
    fill_field "APIKey" "k-speech" || fail "no speech key field"
    click_in_page "测试连接" || fail "no speech 测试连接 button"
    wait_for "[ -f '$work/speech-upload.wav' ]" 100
    settled
    below
    check "${engine_checks[3]}" "wait_seen speech-tested '语音接口连通正常&whisper-1&ms' 10 360 104 560 586"
    publish_shot speech-tested engine-settings-e2e-speech-tested
    check "${engine_checks[4]}" "[ \"\$(soxi_of -r)\" = 16000 ]"
    check "${engine_checks[5]}" "[ \"\$(soxi_of -c)\" = 1 ]"
    check "${engine_checks[6]}" "[ \"\$(soxi_of -b)\" = 16 ]"

    # 4. AI parsing: on, OpenAI 兼容 at the peer, m1, tested.
    click_switch_of "启用" || fail "no AI switch"
    # The section's fields unfold under the switch.
    settled
    shot ai-on
    fill_field "BaseURL地址" "http://127.0.0.1:$ai_port/v1" || fail "no AI base address field"
    fill_field "模型名称" "m1" || fail "no AI model field"
    fill_field "APIKey" "k-ai" || fail "no AI key field"
    click_in_page "测试连接" || fail "no AI 测试连接 button"
    wait_for "[ -f '$work/ai-body.json' ]" 100
    settled
    below
    check "${engine_checks[7]}" "wait_seen ai-tested '连接正常&OpenAI兼容&m1&ms' 10 360 104 560 586"
    publish_shot ai-tested engine-settings-e2e-ai-tested
    check "${engine_checks[8]}" "[ \"\$(ai_probe_shape)\" = ok ]"

    # 5. Save: the page closes, the documents are stored, the keys are in
    #    the keyring only.
    # Light text on the filled button: tesseract misses it, so its place.
    click $SAVE
    settled
    check "${engine_checks[9]}" "! wait_seen saved 智能识别引擎设置 3 360 40 560 80"
    check "${engine_checks[10]}" "wait_sql \"SELECT count(*) FROM zm_preference WHERE key IN ('ocr_provider_config', 'speech_engine_config', 'ai_bill_parser_config')\" 3"
    check "${engine_checks[11]}" "[ \"\$(held_by_files k-ocr)\" = 0 ] && [ \"\$(held_by_files k-speech)\" = 0 ] && [ \"\$(held_by_files k-ai)\" = 0 ]"
    check "${engine_checks[12]}" "secret-tool search --all server Zorvelmoor 2>&1 | grep -q '^secret = k-ocr$' && secret-tool search --all server Zorvelmoor 2>&1 | grep -q '^secret = k-speech$' && secret-tool search --all server Zorvelmoor 2>&1 | grep -q '^secret = k-ai$'"
fi

# The card after saving: HTTP 识图 · 已配置 · AI 增强.
card_checks=("the card reads HTTP 识图" "the card reads 已配置" "the card reads AI 增强")
if [ "$page_open" != yes ]; then
    skip "the engine settings page was not reached" "${card_checks[@]}"
else
    settled
    shot card-after
    publish_shot card-after engine-settings-e2e-card-configured
    check "${card_checks[0]}" "card_title_is card-after HTTP识图"
    check "${card_checks[1]}" "card_has_badge card-after 已配置"
    check "${card_checks[2]}" "card_has_badge card-after AI增强"
fi

# 6. The strategy sheet: 标准均衡 and the excluded keyword 收款分析, then a
#    smartbill link holding it adds no draft (a link without it adds one).
strategy_checks=("the stored captureStrictness is balanced" "收款分析 among the stored excluded keywords"
    "a smartbill link holding 收款分析 adds no draft" "a smartbill link without it adds one")
settings_json="SELECT value FROM zm_preference WHERE key = 'auto_bill_settings'"
# "策略设置" is the sliders icon of the page's app bar: its tooltip names it.
xdotool mousemove $STRATEGY
strategy_found=no
for ((i = 0; i < 6; i++)); do
    shot strategy-tip
    strategy_tip=$(tip_text strategy-tip $STRATEGY 90)
    case "$strategy_tip" in *策略设置*) strategy_found=yes; break ;; esac
    sleep 0.5 # poll step: the tooltip shows after the pointer rested, and nothing reports it
done
check "the app bar's icon button at ($STRATEGY) is 策略设置 (its tooltip)" "[ $strategy_found = yes ]"
if [ $strategy_found != yes ]; then
    skip "no 策略设置 button on the auto-bill page" "${strategy_checks[@]}"
else
    # shellcheck disable=SC2086
    click $STRATEGY
    settled
    shot strategy-sheet
    publish_shot strategy-sheet engine-settings-e2e-strategy-sheet
    click_text strategy "识别过滤强度" || fail "no 识别过滤强度 row"
    settled
    click_text strictness "标准均衡" || fail "no 标准均衡 option"
    settled
    check "${strategy_checks[0]}" "wait_sql \"SELECT json_extract(value, '\$.captureStrictness') FROM zm_preference WHERE key = 'auto_bill_settings'\" balanced"
    # Back on the sheet's root page (a pick may already have gone back).
    if ! click_text strategy-root "排除关键词"; then
        keys Escape
        click_text strategy-root "排除关键词" || fail "no 排除关键词 row"
    fi
    settled
    shot keywords
    at=$(find_text keywords "添加")
    [ -n "$at" ] || fail "no 添加 button for the keywords"
    # The field sits left of its 添加 button.
    type_into $((${at% *} - 200)) "${at#* }" "收款分析"
    # shellcheck disable=SC2086
    click $at
    shot keyword-added
    publish_shot keyword-added engine-settings-e2e-keyword
    check "${strategy_checks[1]}" "wait_sql \"SELECT count(*) FROM zm_preference, json_each(json_extract(zm_preference.value, '\$.excludedKeywords')) WHERE zm_preference.key = 'auto_bill_settings' AND json_each.value = '收款分析'\" 1"
    keys Escape
    keys Escape
    drafts="SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'"
    # 收款分析 微信收款 18.50 元, then 午饭 35 元: once the second link's draft
    # is in and the program settled, the first link had its turn.
    gio open "zorvelmoor://smartbill?mode=draft&text=%E6%94%B6%E6%AC%BE%E5%88%86%E6%9E%90%E5%BE%AE%E4%BF%A1%E6%94%B6%E6%AC%BE18.50%E5%85%83"
    gio open "zorvelmoor://smartbill?mode=draft&text=%E5%8D%88%E9%A5%AD35%E5%85%83"
    check "${strategy_checks[3]}" "wait_sql \"$drafts AND json_extract(draft, '\$.moneyMinor') = '3500'\" 1"
    settled
    check "${strategy_checks[2]}" "[ \"\$(sql \"$drafts\")\" = 1 ]"
fi
stop_host

echo "$passed passed, $failed failed, $not_run not run"
[ "$failed" = 0 ] && [ "$not_run" = 0 ]
