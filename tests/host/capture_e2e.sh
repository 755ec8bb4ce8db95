#!/usr/bin/env bash
# Bill capture end to end: runs the capture case of the data tests (two
# reports of one bank text taken from a host stand-in on the automation
# channel and ingested into a fresh profile's database), then reads the file
# it leaves with sqlite3, sha256sum and python3.
#   capture_e2e.sh TEST_DATA_BINARY
set -eu
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/capture.sqlite"
ZM_CAPTURE_E2E_OUT="$db" "$binary" --gtest_filter='CaptureEndToEndTest.*' >"$work/run.log" 2>&1 || {
    cat "$work/run.log"; exit 1; }

fail() { echo "capture_e2e: $*" >&2; exit 1; }
q() { sqlite3 -batch -noheader "$db" "$1"; }

text='【招商银行】您账户1234于12月25日10:30在星巴克消费人民币35.00元，余额1,000.00元。'
[ "$(q "SELECT count(*) FROM record")" = 0 ] || fail "a record was booked"
[ "$(q "SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'")" = 1 ] || fail "not one draft"
draft=$(q "SELECT draft FROM auto_map WHERE key = 'KEY_DRAFT'")
food=$(q "SELECT id FROM record_category WHERE name = '餐饮' AND account_book_id = 1 AND parent_cat_id = -1")
fp=$(printf '%s' '短信|0|3500|3500|星巴克|119877724' | sha256sum | cut -c1-32)
[ "$fp" = 69719faff76773dabde42f44b2c6671a ] || fail "fingerprint text hashes to $fp"
DRAFT="$draft" FOOD="$food" FP="$fp" python3 - <<'PY' || fail "draft fields"
import json, os
d = json.loads(os.environ["DRAFT"])
want = {"bt": 0, "moneyMinor": "3500", "date": 1798165800000, "app": "短信", "remark": ["星巴克"],
        "a1": "招商银行(1234)", "cate": "餐饮", "categoryId": int(os.environ["FOOD"]), "xcfp": "xc1|短信|0|3500",
        "cid": "c1", "channel": "notification", "parseSource": "payment", "sourceCurrency": "CNY",
        "fingerprint": os.environ["FP"]}
bad = {k: (d.get(k), v) for k, v in want.items() if d.get(k) != v}
if bad:
    raise SystemExit(f"draft differs: {bad}")
PY

key() { printf '%s' "com.android.mms|$1|$text|$2|strict" | sha256sum | cut -c1-40; }
id1="acc-ev:$(key 1798165861000 0)"
id2="acc-ev:$(key 1798165866000 1)"
[ "$id1" = acc-ev:ab5c005abb61ff682aeba60185db394610c4c6dc ] || fail "first command id $id1"
[ "$id2" = acc-ev:d17dc0ca1040813ac70b80ba3a66a4c4c5ce922c ] || fail "second command id $id2"
r1=$(q "SELECT result_id FROM zm_write_command WHERE command_id = '$id1'")
r2=$(q "SELECT result_id FROM zm_write_command WHERE command_id = '$id2'")
log=$(q "SELECT value FROM zm_preference WHERE key = 'auto_bill_recent_captures'")
R1="$r1" R2="$r2" LOG="$log" python3 - <<'PY' || fail "journal results or log"
import json, os
r1, r2 = json.loads(os.environ["R1"]), json.loads(os.environ["R2"])
assert r1["k"] == "draftQueued", r1
assert r2["k"] == "duplicate" and r2["d"] == r1["d"], r2
log = json.loads(os.environ["LOG"])
assert len(log) == 1 and log[0]["cid"] == "c1" and log[0]["cids"] == ["c2"], log
PY
echo "capture_e2e: ok"
