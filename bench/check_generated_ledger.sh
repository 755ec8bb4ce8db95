#!/usr/bin/env bash
# End-to-end check of a ledger generated up to today.
#
#   bench/check_generated_ledger.sh [GENERATOR] [FILE]
#
# GENERATOR defaults to build/release/bench/zm_generate_ledger, FILE to a new
# file in a temporary directory (kept, its path printed). The script
#   1. generates FILE with `--end <today>` (plans on);
#   2. checks that the home screen would list records of the current month:
#      the records of the current book (preference "current_book_id", else
#      book 1) inside the billing period that holds now (the book's start
#      day), leaving out reimbursement receipts (type 15) and, with the
#      default settings, balance adjustments (type 4), as the period-records
#      query reads them; fails when there are none;
#   3. computes the asset overview of the current book with the sqlite3
#      shell and python3, by the rules of computeAssetOverview: the accounts visible in
#      the book (bound accounts only in their books; unbound loans only in
#      book 1, other unbound accounts everywhere), open ones counted
#      (is_effective_asset 1, loans 0), balances converted to CNY half up
#      (amount x 10^scale / rate units; a currency without a rate stays
#      unconverted and is listed), credit-card instalments not yet billed as
#      liabilities, a borrowed loan's positive balance as a liability; prints
#      total assets, liabilities and net assets in minor units and as yuan.
#
# Comparing with the application: start it on FILE (copy it to
# "$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite") and read the
# net-worth figures the home banner or the sidebar shows ("净资产", "资产",
# "负债"); they must equal the yuan figures printed here. For an automatic
# comparison set ZM_APP_OVERVIEW_CMD to a command that prints the
# application's overview of FILE (passed as its one argument) as three
# integers in minor units, "assets liabilities net" (for instance a test
# binary reading assetOverviewProvider); the script then fails on any
# difference.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
generator=${1:-$here/build/release/bench/zm_generate_ledger}
file=${2:-$(mktemp -d)/zorvelmoor.sqlite}
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed (apt-get install sqlite3)" >&2; exit 2; }
[ -x "$generator" ] || { echo "no generator at $generator (ninja -C build/release zm_generate_ledger)" >&2; exit 2; }

today=$(date +%F)
"$generator" "$file" --end "$today"

q() { sqlite3 -batch -noheader "$file" "$1"; }

# ---- the current book and its billing period -------------------------------
book=$(q "SELECT COALESCE((SELECT CAST(value AS INTEGER) FROM zm_preference
                            WHERE key = 'current_book_id' AND trim(value) GLOB '[0-9]*'
                              AND trim(value) NOT GLOB '*[^0-9]*'), 1)")
start_day=$(q "SELECT COALESCE((SELECT start_day FROM account_book WHERE id = $book), 1)")
(( start_day < 1 )) && start_day=1
(( start_day > 28 )) && start_day=28
month_start=$(date +%Y-%m-01)
if (( 10#$(date +%d) >= start_day )); then
    period_start=$(date -d "$month_start + $((start_day - 1)) days" +%F)
else
    period_start=$(date -d "$month_start - 1 month + $((start_day - 1)) days" +%F)
fi
next_start=$(date -d "$period_start + 1 month" +%F)
start_ms=$(( $(date -d "$period_start 00:00" +%s) * 1000 ))
end_ms=$(( $(date -d "$next_start 00:00" +%s) * 1000 - 1 ))

shown=$(q "SELECT COUNT(*) FROM record WHERE account_book_id = $book
             AND record_time BETWEEN $start_ms AND $end_ms AND type NOT IN (4, 15)")
echo "book $book, period $period_start .. $(date -d "$next_start - 1 day" +%F): $shown records on the home screen"
if (( shown == 0 )); then
    echo "FAIL: the home screen would show no record of the current period" >&2
    exit 1
fi

# ---- the asset overview of the book -----------------------------------------
# The balances come from SQL; the conversion runs in python3's integers: a
# rate typed in the application is stored as the exact reciprocal of what the
# user typed, with up to 18 decimals, and its products overflow 64 bits.
accounts=$(q "
WITH visible AS (
    SELECT a.* FROM asset a
    WHERE CASE WHEN EXISTS (SELECT 1 FROM asset_book b WHERE b.asset_id = a.id)
               THEN EXISTS (SELECT 1 FROM asset_book b WHERE b.asset_id = a.id AND b.book_id = $book)
               ELSE a.type <> 4 OR $book = 1 END
)
SELECT v.type, v.sub_type, v.balance_minor,
       CASE WHEN json_valid(v.credit_info) AND json_type(v.credit_info, '\$.inst') = 'array'
            THEN (SELECT COALESCE(SUM(CAST(json_extract(j.value, '\$.b') AS INTEGER)
                                      + CAST(json_extract(j.value, '\$.i') AS INTEGER)), 0)
                  FROM json_each(v.credit_info, '\$.inst') j WHERE j.type = 'object')
            WHEN json_valid(v.credit_info)
            THEN COALESCE(CAST(json_extract(v.credit_info, '\$.installment') AS INTEGER), 0)
            ELSE 0 END,
       upper(trim(COALESCE(v.currency, '')))
FROM visible v
WHERE v.status = 0 AND v.is_effective_asset = CASE WHEN v.type = 4 THEN 0 ELSE 1 END")
rates=$(q "SELECT upper(trim(code)), trim(rate_to_anchor) FROM currency
           WHERE trim(code) <> '' AND trim(rate_to_anchor) GLOB '[0-9]*'
             AND trim(rate_to_anchor) NOT GLOB '*[^0-9.]*'")
overview=$(ACCOUNTS="$accounts" RATES="$rates" python3 -c '
import os

# A rate "12.5" as the integer 125 over 10^1 (the text before the first "."
# and every digit after it, as the application reads it).
def rate_of(text):
    point = text.find(".")
    decimals = 0 if point < 0 else len(text) - point - 1
    return int(text.replace(".", "") or "0"), 10 ** decimals

# amount / rate, half up on the magnitude; 0 for an unusable rate.
def to_cny(amount, rate):
    units, power = rate
    if units <= 0:
        return 0
    magnitude = (abs(amount) * power * 2 + units) // (2 * units)
    return magnitude if amount >= 0 else -magnitude

rates = {}
for line in os.environ["RATES"].splitlines():
    code, text = line.split("|", 1)
    rates[code] = rate_of(text)

assets = liabilities = 0
missing = []
for line in os.environ["ACCOUNTS"].splitlines():
    kind, sub_kind, balance, uncredited, code = line.split("|")
    kind, sub_kind, balance, uncredited = int(kind), int(sub_kind), int(balance), int(uncredited or 0)
    if code in ("", "CNY") or code not in rates:
        value, uncredited_cny = balance, uncredited
        if code not in ("", "CNY"):
            missing.append(code)
    else:
        value, uncredited_cny = to_cny(balance, rates[code]), to_cny(uncredited, rates[code])
    if kind == 4 and code != "" and value < 0:
        value = 0
    borrowed = kind == 4 and sub_kind == 100
    if borrowed:
        assets += -value if value < 0 else 0
        liabilities += value if value > 0 else 0
    else:
        assets += value if value > 0 else 0
        liabilities += -value if value < 0 else 0
    if kind == 6:
        liabilities += uncredited_cny
print("%d|%d|%s" % (assets, liabilities, ",".join(missing)))
')
IFS='|' read -r assets liabilities missing <<<"$overview"
net=$((assets - liabilities))
yuan() { printf '%s%d.%02d' "$( (( $1 < 0 )) && echo -)" $(( ${1#-} / 100 )) $(( ${1#-} % 100 )); }
echo "asset overview of book $book (minor units of CNY): assets $assets, liabilities $liabilities, net $net"
echo "as the screens show them: 净资产 $(yuan "$net")  资产 $(yuan "$assets")  负债 $(yuan "$liabilities")"
[ -n "$missing" ] && echo "currencies without a usable rate (taken unconverted): $missing"

# ---- the application's figures, when a hook is given --------------------------
if [ -n "${ZM_APP_OVERVIEW_CMD:-}" ]; then
    read -r app_assets app_liabilities app_net < <($ZM_APP_OVERVIEW_CMD "$file")
    if [ "$app_assets $app_liabilities $app_net" != "$assets $liabilities $net" ]; then
        echo "FAIL: the application shows $app_assets $app_liabilities $app_net" >&2
        exit 1
    fi
    echo "the application's overview agrees"
fi
echo "file: $file"
