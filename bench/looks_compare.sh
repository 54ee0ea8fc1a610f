#!/usr/bin/env bash
# Before and after in one sitting: runs frame_bench at quality 1 and 2 (eight vehicles,
# 1280x720) and campaign_bench from two build folders in turn, RUNS times each (default 5),
# the order swapped every run so a drift in the machine's load falls on both, and prints the
# medians side by side with new/old ratios. Under Xvfb when there is no display.
#   bench/looks_compare.sh OLD_BUILD_DIR NEW_BUILD_DIR     (e.g. /work/main/build/default build/default)
# FRAMES (default 900) sets frame_bench's frames; LOG names a folder to keep every run's output.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 OLD_BUILD_DIR NEW_BUILD_DIR" >&2
    exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
runs="${RUNS:-5}"
frames="${FRAMES:-900}"
log="${LOG:-$(mktemp -d)}"
mkdir -p "$log" "$log/tmp"
# campaign_bench keeps its data in the temporary folder: one of our own, away from other runs.
export TMPDIR="$log/tmp"
for b in "$old" "$new"; do
    for exe in frame_bench campaign_bench; do
        [ -x "$b/bench/$exe" ] || { echo "no $b/bench/$exe (build it first)" >&2; exit 1; }
    done
done
xvfb=()
if [ -z "${DISPLAY:-}" ]; then xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24"); fi

declare -A values # "side figure" -> the runs' values, one per line
add() { values["$1 $2"]+="$3"$'\n'; }

# one SIDE BUILD RUN: every figure once from that build.
one() {
    local side="$1" b="$2" i="$3" q f
    for q in 1 2; do
        f="$log/$side-frame-q$q-$i.txt"
        "${xvfb[@]}" "$b/bench/frame_bench" "$frames" "$q" > "$f"
        add "$side" "q$q" "$(awk '/^whole frame/ {print $3}' "$f")"
        # With the swap, which waits for the software rasterizer to finish the picture
        # (a frame_bench that does not print it leaves the figure out).
        local s
        s="$(awk '/^frame, swap included/ {print $4}' "$f")"
        [ -z "$s" ] || add "$side" "q${q}s" "$s"
    done
    f="$log/$side-campaign-$i.txt"
    # Its CPU time too: on a busy machine the wall time mostly measures the others' load.
    local TIMEFORMAT='%U'
    { time "$b/bench/campaign_bench" > "$f"; } 2> "$f.cpu"
    add "$side" cpu "$(tail -1 "$f.cpu")"
    add "$side" campaign "$(sed -n 's/^campaign: .* game s in \([0-9.]*\) wall s.*/\1/p' "$f")"
    add "$side" game "$(sed -n 's/^campaign: \([0-9]*\/[0-9]*\) won, \([0-9]*\) game s.*/\1 won, \2 game s/p' "$f")"
}

echo "load before: $(uptime)"
for i in $(seq "$runs"); do
    if [ $((i % 2)) = 1 ]; then
        one old "$old" "$i"
        one new "$new" "$i"
    else
        one new "$new" "$i"
        one old "$old" "$i"
    fi
    echo "run $i of $runs done, $(uptime | sed 's/.*load/load/')"
done
echo "load after: $(uptime)"

median() { grep -v '^$' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '\n%-34s %10s %10s %8s\n' "median of $runs runs" old new new/old
for key in "q1:frame_bench q1, whole frame ms" "q2:frame_bench q2, whole frame ms" "q1s:frame_bench q1, swap included ms" "q2s:frame_bench q2, swap included ms" "campaign:campaign_bench, wall s" "cpu:campaign_bench, CPU (user) s"; do
    fig="${key%%:*}"
    [ -n "${values["old $fig"]:-}" ] && [ -n "${values["new $fig"]:-}" ] || continue
    o="$(printf '%s' "${values["old $fig"]}" | median)"
    n="$(printf '%s' "${values["new $fig"]}" | median)"
    printf '%-34s %10s %10s %8s\n' "${key#*:}" "$o" "$n" "$(awk -v o="$o" -v n="$n" 'BEGIN {printf (o > 0 ? "%.2f" : "-"), n / o}')"
done
for side in old new; do
    echo "$side runs: q1 $(printf '%s' "${values["$side q1"]}" | tr '\n' ' ')| q2 $(printf '%s' "${values["$side q2"]}" | tr '\n' ' ')| campaign s $(printf '%s' "${values["$side campaign"]}" | tr '\n' ' ')| CPU s $(printf '%s' "${values["$side cpu"]}" | tr '\n' ' ')"
done
# The campaign must play the same matches in both builds for its times to compare.
og="$(printf '%s' "${values["old game"]}" | sort -u)"
ng="$(printf '%s' "${values["new game"]}" | sort -u)"
echo "campaign played: old $og; new $ng"
[ "$og" = "$ng" ] || echo "WARNING: the two builds played different campaigns: their times do not compare" >&2
echo "every run's output: $log"
