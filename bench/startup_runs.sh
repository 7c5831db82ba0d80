# Shared by bench/startup.sh and bench/startup-windows.sh (sourced): the medians of two
# programs started alternately. The caller defines `measure PROGRAM`, which starts it once
# and prints "milliseconds kilobytes" from its own first-paint report (first_paint_of).

# first_paint_of COMMAND...: runs the command once, the event port off, asking for the
# first-paint report; prints "milliseconds kilobytes".
first_paint_of() {
    local report
    report=$(ZQ_REPORT_FIRST_PAINT=$(date +%s%N) ZQ700_SIM_SOCKET=off "$@" 2>&1 >/dev/null |
             tr -d '\r' | grep '^first paint:' || true)
    [ -n "$report" ] || { echo "no first paint reported by ${*: -1}" >&2; exit 1; }
    sed -E 's/first paint: ([0-9.]+) ms, VmHWM: ([0-9]+) kB.*/\1 \2/' <<<"$report"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# alternate_medians N A B: one warm start of each (the file cache), then N starts of each,
# alternating; prints the medians "msA kbA msB kbB".
alternate_medians() {
    local runs=$1 a=$2 b=$3 ms kb i out
    local a_ms=() a_kb=() b_ms=() b_kb=()
    measure "$a" >/dev/null
    measure "$b" >/dev/null
    for ((i = 0; i < runs; i++)); do
        out=$(measure "$a"); read -r ms kb <<<"$out"; a_ms+=("$ms"); a_kb+=("$kb")
        out=$(measure "$b"); read -r ms kb <<<"$out"; b_ms+=("$ms"); b_kb+=("$kb")
    done
    echo "$(printf '%s\n' "${a_ms[@]}" | median) $(printf '%s\n' "${a_kb[@]}" | median)" \
        "$(printf '%s\n' "${b_ms[@]}" | median) $(printf '%s\n' "${b_kb[@]}" | median)"
}

# report_medians TITLE NAME_A NAME_B MEMORY_WORD "msA kbA msB kbB" [GOAL_NOTE]: the table of
# both programs and their ratio.
report_medians() {
    local title=$1 a=$2 b=$3 memory=$4 note=${6:-} pm pk bm bk
    read -r pm pk bm bk <<<"$5"
    echo "$title"
    printf '  %-24s launch to first paint %7.1f ms   %s %6.1f MB\n' \
        "$a" "$pm" "$memory" "$(awk "BEGIN { print $pk / 1024 }")" \
        "$b" "$bm" "$memory" "$(awk "BEGIN { print $bk / 1024 }")"
    awk "BEGIN { printf \"  ratio %.2f (goal <= 1.2), $memory +%.1f MB$note\n\", $pm / $bm, ($pk - $bk) / 1024 }"
}
