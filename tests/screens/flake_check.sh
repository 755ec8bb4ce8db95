#!/usr/bin/env bash
# Runs every screen test of the sanitizer build (screen_tests) COPIES times side
# by side, pinned to two cores, for N rounds, and prints per screen test the
# runs, the failures and the names of the failing cases. Builds nothing: run
# `make test-build` first. Not part of CI (it is long); run it before every
# stop that touches screens or the test support.
#
#   tests/screens/flake_check.sh [N] [COPIES]     (defaults: 5 rounds, 4 copies)
#   tests/screens/flake_check.sh --repeat [R]     (default: 3 repeats)
#
# The repeat mode runs instead every CTest entry whose program is a
# GoogleTest one (test_<area>, also behind a wrapper script) with
# GTEST_REPEAT=R, so each test case runs R times in one process: a case that
# leans on process-wide state an earlier run left (a cache, a counter) fails
# there. It goes through CTest, whose fixtures start the peers, two entries
# at a time on the two cores (ZM_FLAKE_JOBS sets how many), and exits with
# CTest's status.
#
# ZM_BUILD_DIR names another build folder (default build/asan), ZM_FLAKE_CORES
# the two cores (a taskset list, default 0,1: free them or name two others
# when the machine is shared), ZM_FLAKE_ONLY an extended regular expression
# the screen tests' names must match (default: all). Exits 1 when any run
# failed.
set -u

rounds=${1:-5}
copies=${2:-4}
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZM_BUILD_DIR:-$here/build/asan}
cores=${ZM_FLAKE_CORES:-0,1}

if [ "${1:-}" = --repeat ]; then
    repeats=${2:-3}
    [ -f "$build/CTestTestfile.cmake" ] || { echo "no CTest tree under $build (build first)" >&2; exit 2; }
    # The entries whose command runs a GoogleTest program: test_<area>, not
    # the Qt Quick programs test_qml and test_ui_screens.
    entries=$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, os, re, sys
names = []
for test in json.load(sys.stdin)["tests"]:
    programs = [os.path.basename(a) for a in test.get("command", [])]
    if any(re.fullmatch(r"test_[a-z]+", p) and p not in ("test_qml", "test_ui_screens") for p in programs):
        names.append(re.escape(test["name"]))
print("^(" + "|".join(names) + ")$")')
    echo "GTEST_REPEAT=$repeats over: $entries"
    cd "$build" && GTEST_REPEAT=$repeats taskset -c "$cores" ctest --output-on-failure -j "${ZM_FLAKE_JOBS:-2}" -R "$entries"
    exit $?
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

program=$build/tests/screen_tests
if [ ! -x "$program" ]; then
    echo "no screen-test program under $build/tests (build first)" >&2
    exit 2
fi
mapfile -t names < <("$program" --list | grep -E "^(${ZM_FLAKE_ONLY:-.*})\$")
if [ ${#names[@]} -eq 0 ]; then
    echo "no screen test matches ${ZM_FLAKE_ONLY:-.*}" >&2
    exit 2
fi

# The environment CTest gives the screen tests (tests/CMakeLists.txt). The
# backup screens also need WebDAV peers (started here for the check, in its
# own folder, and stopped at its end, as CTest's fixture does) and run on a
# private keyring, as under CTest (those named in keyring_screens.regex).
export TZ=Asia/Shanghai QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0:use_tls=0"
export ZM_SOURCE_DIR=$here
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export ZM_PEERS_DIR=$out/peers
if ! python3 "$here/tests/peers/webdav_peers.py" start "$ZM_PEERS_DIR" >"$out/peers.log" 2>&1; then
    echo "the WebDAV peers did not start:" >&2
    cat "$out/peers.log" >&2
    exit 2
fi
trap 'python3 "$here/tests/peers/webdav_peers.py" stop "$ZM_PEERS_DIR" >/dev/null 2>&1; rm -rf "$out"' EXIT

# The screen tests CTest runs on a private keyring (tests/CMakeLists.txt reads
# the same expression).
keyring_screens=$(head -n 1 "$here/tests/screens/keyring_screens.regex")

# Runs one copy of the screen test `name`; its log goes to `log`, its exit status to
# `log`.rc. Each copy runs in its own working directory with a home, XDG
# folders, a runtime folder and a temporary folder of its own: the programs
# move to a private home themselves (test::IsolatedEnvironment), but what
# starts before them (the private keyring's bus and daemon) and what they
# place under TMPDIR or XDG_RUNTIME_DIR would otherwise be shared by copies.
run_copy() {
    local name=$1 log=$2 dir
    dir=$(mktemp -d "$out/run.XXXXXX")
    mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.cache" "$dir/runtime" "$dir/tmp"
    chmod 700 "$dir/runtime"
    (
        cd "$dir" || exit 2
        export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share \
            XDG_CACHE_HOME=$dir/home/.cache XDG_RUNTIME_DIR=$dir/runtime TMPDIR=$dir/tmp
        if [[ $name =~ $keyring_screens ]]; then
            taskset -c "$cores" sh "$here/tests/screens/run_on_private_keyring.sh" "$program" "$name" >"$log" 2>&1
        else
            taskset -c "$cores" "$program" "$name" >"$log" 2>&1
        fi
    )
    echo $? >"$log.rc"
    rm -rf "$dir"
}

for name in "${names[@]}"; do
    runs=0
    failures=0
    cases=()
    for ((round = 1; round <= rounds; round++)); do
        for ((copy = 1; copy <= copies; copy++)); do
            run_copy "$name" "$out/$name.$round.$copy.log" &
        done
        wait
        for ((copy = 1; copy <= copies; copy++)); do
            log="$out/$name.$round.$copy.log"
            runs=$((runs + 1))
            if [ "$(cat "$log.rc")" != 0 ]; then
                failures=$((failures + 1))
                while read -r line; do
                    cases+=("$line")
                done < <(grep -oE '^FAIL!  : [^ ]+' "$log" | sed 's/^FAIL!  : //')
                grep -q 'ERROR: \(Address\|Leak\)Sanitizer\|runtime error:' "$log" && cases+=("(sanitizer report)")
            fi
        done
    done
    if [ ${#cases[@]} -gt 0 ]; then
        failed=$(printf '%s\n' "${cases[@]}" | sort | uniq -c | awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')
    else
        failed=""
    fi
    printf '%-40s runs %3d  failures %3d  %s\n' "$name" "$runs" "$failures" "$failed"
    [ "$failures" -gt 0 ] && status=1
done
exit ${status:-0}
