#!/usr/bin/env python3
"""Runs bench/check_generated_ledger.sh over a small ledger that stands in for
the generator's file: one record today, a CNY account, a USD account whose
rate was typed in the application (stored as the reciprocal with 18
decimals, so its products overflow 64 bits), a loan taken and a credit card
with an instalment not yet billed. The script must succeed and print the
overview computed here with exact fractions.

  check_generated_ledger_test.py            run the check
  check_generated_ledger_test.py --generate FILE --end DATE   (the stand-in)
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

USD_RATE = "0.140382401662128758"
# (id, type, sub_type, balance_minor, credit_info, currency)
ACCOUNTS = [
    (1, 0, 0, 1234567, None, "CNY"),
    (2, 0, 0, 100000, None, "USD"),
    (3, 0, 0, -99999, None, "usd "),
    (4, 4, 100, 50000, None, "CNY"),
    (5, 6, 0, -2000, '{"inst":[{"b":300,"i":25}]}', "USD"),
]


def generate(path):
    c = sqlite3.connect(path)
    c.executescript("""
        CREATE TABLE zm_preference (key TEXT PRIMARY KEY, value TEXT);
        CREATE TABLE account_book (id INTEGER PRIMARY KEY, start_day INTEGER);
        CREATE TABLE record (id INTEGER PRIMARY KEY, account_book_id INTEGER, record_time INTEGER, type INTEGER);
        CREATE TABLE asset (id INTEGER PRIMARY KEY, type INTEGER, sub_type INTEGER, balance_minor INTEGER,
                            credit_info TEXT, currency TEXT, status INTEGER, is_effective_asset INTEGER);
        CREATE TABLE asset_book (asset_id INTEGER, book_id INTEGER);
        CREATE TABLE currency (code TEXT PRIMARY KEY, rate_to_anchor TEXT);
    """)
    c.execute("INSERT INTO account_book VALUES (1, 1)")
    c.execute("INSERT INTO record VALUES (1, 1, ?, 0)", (int(time.time() * 1000),))
    for (aid, kind, sub, balance, credit, code) in ACCOUNTS:
        c.execute("INSERT INTO asset VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
                  (aid, kind, sub, balance, credit, code, 0 if kind == 4 else 1))
    c.execute("INSERT INTO currency VALUES ('CNY', '1'), ('USD', ?)", (USD_RATE,))
    c.commit()
    c.close()


def half_up(value):
    magnitude = (abs(value) * 2 + 1) // 2
    return int(magnitude if value >= 0 else -magnitude)


def expected():
    rate = Fraction(USD_RATE)
    assets = liabilities = 0
    for (_, kind, sub, balance, credit, code) in ACCOUNTS:
        usd = code.strip().upper() == "USD"
        value = half_up(Fraction(balance) / rate) if usd else balance
        if kind == 4 and sub == 100:
            liabilities += max(value, 0)
            assets += max(-value, 0)
        else:
            assets += max(value, 0)
            liabilities += max(-value, 0)
        if credit:
            liabilities += half_up(Fraction(325) / rate) if usd else 325
    return assets, liabilities


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--generate":
        generate(sys.argv[2])
        return 0
    source = os.environ.get("ZM_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
    script = os.path.join(source, "bench", "check_generated_ledger.sh")
    with tempfile.TemporaryDirectory() as tmp:
        generator = os.path.join(tmp, "generator")
        with open(generator, "w") as f:
            f.write('#!/bin/sh\nexec "%s" "%s" --generate "$@"\n' % (sys.executable, os.path.abspath(__file__)))
        os.chmod(generator, 0o755)
        run = subprocess.run(["bash", script, generator, os.path.join(tmp, "ledger.sqlite")],
                             capture_output=True, text=True)
        print(run.stdout, end="")
        print(run.stderr, end="", file=sys.stderr)
        if run.returncode != 0:
            print("FAIL: the check ended with status %d" % run.returncode)
            return 1
        assets, liabilities = expected()
        line = "assets %d, liabilities %d, net %d" % (assets, liabilities, assets - liabilities)
        if line not in run.stdout:
            print("FAIL: expected '%s'" % line)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
