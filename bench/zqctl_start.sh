#!/usr/bin/env bash
# zqctl's own cost of starting: `zqctl --unit 7001 status --json` against plain_host, which
# makes the same device-library calls and nothing else, alternately N times each (default
# 50), the simulated units' kept state and event port as users have them (a state file of
# the script's own, the port open). Prints the medians and their ratio.
#   bench/zqctl_start.sh [N]        (builds what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/startup_runs.sh
runs="${1:-50}"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target zqctl plain_host ZQ700Comm >/dev/null
bin=${ZQ_BENCH_BIN:-build/default/bin}  # another folder of the same programs, to compare builds
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ZQ700_SIM_STATE=$scratch/units.yaml XDG_RUNTIME_DIR=$scratch
unset ZQ700_SIM_SCENARIO ZQ700_SIM_SOCKET

elapsed_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk "BEGIN { print ($end - $start) / 1e6 }"
}
zqctl_runs=() host_runs=()
elapsed_ms "$bin/zqctl" --unit 7001 status --json >/dev/null
elapsed_ms "$bin/plain_host" 7001 >/dev/null
for ((i = 0; i < runs; i++)); do
    zqctl_runs+=("$(elapsed_ms "$bin/zqctl" --unit 7001 status --json)")
    host_runs+=("$(elapsed_ms "$bin/plain_host" 7001)")
done
z=$(printf '%s\n' "${zqctl_runs[@]}" | median)
h=$(printf '%s\n' "${host_runs[@]}" | median)
echo "zqctl status --json against a plain host making the same calls, median of $runs runs each:"
printf '  zqctl --unit 7001 status --json  %6.2f ms\n  plain_host 7001                  %6.2f ms\n' "$z" "$h"
awk "BEGIN { printf \"  ratio %.2f (goal <= 1.2)\n\", $z / $h }"
echo "  zqctl's libraries at start: $(ldd "$bin/zqctl" | awk '{ print $1 }' | grep -v vdso | tr '\n' ' ')"
