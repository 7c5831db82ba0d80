#!/usr/bin/env bash
# What the simulated units' kept state costs a program that starts: the panel's start-up
# (launch to the end of its first paint) and `zqctl list`, each with a state file that does
# not exist yet and with one holding 67 units (65 of two scenarios and the two default
# units, each changed once), started alternately N times (default 30); medians and their ratio.
# Its state files are its own, in a scratch folder: the user's own is never read or written.
#   bench/kept_state.sh [N]        (builds what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/startup_runs.sh
runs="${1:-30}"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target zq-control-panel zqctl ZQ700Comm >/dev/null
bin=${ZQ_BENCH_BIN:-build/default/bin}  # another folder of the same programs, to compare builds
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${ZQ_STARTUP_UNDER_XVFB:-}" ]; then
    if command -v xvfb-run >/dev/null; then
        ZQ_STARTUP_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
    fi
    export QT_QPA_PLATFORM=offscreen
fi
export ZQ700_SIM_SOCKET=off
unset ZQ700_SIM_SCENARIO

# The 67-unit file, made as users make it: every unit's exposure time set once by zqctl.
{ echo "devices:"; for i in $(seq 0 63); do echo "  - {serial: $((8001 + i))}"; done; } >"$scratch/units.yaml"
printf 'devices:\n  - {serial: 8065}\n' >"$scratch/one.yaml"
for serial in $(seq 8001 8065); do
    scenario=$scratch/units.yaml
    [ "$serial" -le 8064 ] || scenario=$scratch/one.yaml
    ZQ700_SIM_SCENARIO=$scenario ZQ700_SIM_STATE=$scratch/kept.yaml \
        "$bin/zqctl" --unit "$serial" set --head 1 --time 12 >/dev/null
done
for serial in 7001 7002; do
    ZQ700_SIM_STATE=$scratch/kept.yaml "$bin/zqctl" --unit "$serial" set --head 1 --time 12 >/dev/null
done
units=$(grep -cE '^  "?[0-9]+"?:' "$scratch/kept.yaml" || true)
echo "kept state: $units units, $(wc -c <"$scratch/kept.yaml") bytes"

# `measure fresh|kept`: the panel's start with that state file ("ms kB").
measure() {
    ZQ700_SIM_STATE=$scratch/$1.yaml first_paint_of "$bin/zq-control-panel"
}
medians=$(alternate_medians "$runs" fresh kept)
read -r fresh_ms fresh_kb kept_ms kept_kb <<<"$medians"
echo "Panel start-up, median of $runs alternating runs each:"
printf '  no state file yet   %7.1f ms  %6.1f MB\n' "$fresh_ms" "$(awk "BEGIN { print $fresh_kb / 1024 }")"
printf '  %d units kept       %7.1f ms  %6.1f MB\n' "$units" "$kept_ms" "$(awk "BEGIN { print $kept_kb / 1024 }")"
awk "BEGIN { printf \"  ratio %.3f (goal <= 1.05)\n\", $kept_ms / $fresh_ms }"

# `zqctl list`, timed from outside.
list_ms() {
    local start end
    start=$(date +%s%N)
    ZQ700_SIM_STATE=$scratch/$1.yaml "$bin/zqctl" list >/dev/null
    end=$(date +%s%N)
    awk "BEGIN { print ($end - $start) / 1e6 }"
}
fresh=() kept=()
list_ms fresh >/dev/null
list_ms kept >/dev/null
for ((i = 0; i < runs; i++)); do
    fresh+=("$(list_ms fresh)")
    kept+=("$(list_ms kept)")
done
fresh_ms=$(printf '%s\n' "${fresh[@]}" | median)
kept_ms=$(printf '%s\n' "${kept[@]}" | median)
echo "zqctl list, median of $runs alternating runs each:"
printf '  no state file yet   %7.1f ms\n  %d units kept       %7.1f ms\n' "$fresh_ms" "$units" "$kept_ms"
awk "BEGIN { printf \"  ratio %.3f (goal <= 1.05)\n\", $kept_ms / $fresh_ms }"
[ ! -e "$scratch/fresh.yaml" ] || echo "note: a run without changes wrote the fresh state file" >&2
