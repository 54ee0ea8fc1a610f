#!/bin/sh
# Start-up to the first match frame, headless, as wall time from process start to exit:
#   the menu_to_match script (start screen, Play, the lead-in, the match's first frame) and
#   `derby sim --limit 1` (the menu, then one game second of a Derby match).
# warm: the cache folder (where the nav meshes are kept) of a run before; cold: that folder
# emptied first. Every run starts with an empty data folder, as a new player does. Median and minimum of RUNS (default 5), in ms.
#   bench/startup.sh [RUNS] [BUILD_DIR]
set -eu
runs=${1:-5}
build=${2:-build/default}
derby=$build/derby
script=$(dirname "$0")/../tests/scripts/menu_to_match.derby
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME="$tmp/cache"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# One run of "$@" in milliseconds.
once() {
    t0=$(now_ms)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(now_ms)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", b - a }'
}

# "median min" of the numbers on stdin; the minimum is the figure least disturbed by other jobs.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f\n", m, v[1] }'; }

measure() {
    name=$1; shift
    # Each run is a new player's first start (the script expects the saved keys' defaults), so
    # each gets an empty data folder; only the cache folder carries over between warm runs.
    n=0
    fresh() { n=$((n + 1)); rm -rf "$tmp/data-$name"; mkdir -p "$tmp/data-$name"; }
    fresh
    "$@" --data-dir "$tmp/data-$name" >/dev/null 2>&1 # first run: fills the cache folder
    warm=$(for i in $(seq "$runs"); do fresh; once "$@" --data-dir "$tmp/data-$name"; done | median)
    cold=$(for i in $(seq "$runs"); do fresh; rm -rf "$XDG_CACHE_HOME"; once "$@" --data-dir "$tmp/data-$name"; done | median)
    set -- $warm $cold
    printf "%-14s warm %7.1f ms (min %6.1f)   cold %7.1f ms (min %6.1f)   median of %d, wall time from process start\n" \
        "$name" "$1" "$2" "$3" "$4" "$runs"
}

measure menu_to_match "$derby" script "$script" --quiet
measure sim_limit_1 "$derby" sim --limit 1 --quiet
