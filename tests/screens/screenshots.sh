#!/usr/bin/env bash
# Runs the named screen tests of the sanitizer build on an X display of their
# own (tests/support/own_display.sh) with the xcb platform, so that they write
# their screenshots, backgrounds included, to docs/screenshots (or to
# $ZM_SCREENSHOT_DIR). Builds nothing: run `make test-build` first. Exits 1
# when a test failed.
#
#   tests/screens/screenshots.sh NAME...     (e.g. notebook_screen_test)
#
# ZM_BUILD_DIR names another build folder (default build/asan). Screen tests
# named in keyring_screens.regex run on a private keyring, as under CTest.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZM_BUILD_DIR:-$here/build/asan}
program=$build/tests/screen_tests
[ -x "$program" ] || { echo "no screen-test program under $build/tests (build first)" >&2; exit 2; }
[ $# -gt 0 ] || { sed -n '2,12p' "$0"; exit 2; }
export ZM_SCREENSHOT_DIR=${ZM_SCREENSHOT_DIR:-$here/docs/screenshots}
mkdir -p "$ZM_SCREENSHOT_DIR"
export TZ=Asia/Shanghai QT_QPA_PLATFORM=xcb ZM_SOURCE_DIR=$here
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0:use_tls=0"
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
keyring_screens=$(head -n 1 "$here/tests/screens/keyring_screens.regex")
status=0
for name in "$@"; do
    if [[ $name =~ $keyring_screens ]]; then
        OWN_DISPLAY_SCREEN=1280x1000x24 "$here/tests/support/own_display.sh" \
            sh "$here/tests/screens/run_on_private_keyring.sh" "$program" "$name" || status=1
    else
        OWN_DISPLAY_SCREEN=1280x1000x24 "$here/tests/support/own_display.sh" "$program" "$name" || status=1
    fi
done
exit $status
