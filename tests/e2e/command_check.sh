#!/bin/sh
# The program as a command: without a graphical session it says so in one sentence and ends
# with 1 (not Qt's abort); --version and a refused argument; and a start outside a desktop
# session prints only its library line (no note from Qt about a runtime folder).
#   command_check.sh PROGRAM
set -u
program=$1
failures=0
fail() {
    echo "command check: $*" >&2
    failures=$((failures + 1))
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$out" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "without a display: exit $code"
[ "$(wc -l <"$out")" -eq 1 ] && grep -q "needs a graphical session.*xvfb-run.*QT_QPA_PLATFORM=offscreen" "$out" ||
    fail "without a display it said: $(cat "$out")"

"$program" --version >"$out" 2>&1 || fail "--version: exit $?"
grep -qx "ZQ Control Panel, Version 1.0 (zq-control-panel [0-9.]*)" "$out" ||
    fail "--version said: $(cat "$out")"

QT_QPA_PLATFORM=offscreen "$program" --unit 7 >"$out" 2>&1
code=$?
[ "$code" -eq 2 ] && [ "$(wc -l <"$out")" -eq 1 ] || fail "--unit 7: exit $code, said: $(cat "$out")"

# Qt's own options are Qt's, the platform's among them even without a display; what Qt leaves
# is the program's and refused.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ZQ700_SIM_SOCKET=off \
    ZQ_REPORT_FIRST_PAINT="$(date +%s%N)" "$program" -platform offscreen -style Fusion \
    -session 1234abcd -reverse >"$out" 2>&1 || fail "Qt's options: exit $?, said: $(cat "$out")"
grep -q '^first paint:' "$out" || fail "Qt's options did not start the panel: $(cat "$out")"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform offscreen --unit 7 \
    >"$out" 2>&1
code=$?
[ "$code" -eq 2 ] && grep -q "unexpected argument '--unit'" "$out" ||
    fail "a Qt option then --unit 7: exit $code, said: $(cat "$out")"

env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen ZQ700_SIM_SOCKET=off \
    ZQ_REPORT_FIRST_PAINT="$(date +%s%N)" "$program" >"$out" 2>&1
grep -v '^first paint:' "$out" | grep -qv '^zq-control-panel: device library ' &&
    fail "a start printed more than its library line: $(cat "$out")"
grep -q '^zq-control-panel: device library .*, version ' "$out" || fail "no library line: $(cat "$out")"

[ "$failures" -eq 0 ] && echo "command checks passed"
exit "$failures"
