#!/usr/bin/env python3
"""Checks that every end-to-end script (a file ending in _e2e.sh under
tests/e2e or tests/host) is named in the command of a CTest entry labelled
e2e, so `ctest -L e2e` runs them all. Lists each script with its entry and
exits 1 when one has none.

    check_registered.py CTEST BUILD_DIR TESTS_DIR
"""
import json
import pathlib
import subprocess
import sys


def e2e_commands(ctest, build):
    """Maps each argument of an e2e entry's command to the entry's name."""
    listed = subprocess.run([ctest, "--show-only=json-v1", "-L", "^e2e$"], cwd=build, check=True,
                            capture_output=True, text=True).stdout
    named = {}
    for test in json.loads(listed)["tests"]:
        for arg in test.get("command", []):
            named.setdefault(str(pathlib.Path(arg).resolve()), test["name"])
    return named


def main():
    ctest, build, tests = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]).resolve()
    named = e2e_commands(ctest, build)
    scripts = sorted(p for folder in ("e2e", "host") for p in (tests / folder).glob("*_e2e.sh"))
    if not scripts:
        print("no *_e2e.sh under %s/e2e or %s/host" % (tests, tests))
        return 1
    missing = 0
    for script in scripts:
        entry = named.get(str(script))
        print("%-45s %s" % (script.relative_to(tests), entry or "NOT REGISTERED under the label e2e"))
        missing += entry is None
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
