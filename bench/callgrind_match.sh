#!/bin/sh
# Instructions per game second of the match benchmark, under callgrind.
#   bench/callgrind_match.sh [vs|sandbox] [BUILD_DIR]
# Leaves the profile in $TMPDIR (callgrind_annotate reads it).
set -eu
which=${1:-vs}
build=${2:-build/default}
out=${TMPDIR:-/tmp}/callgrind.match-$which.out
log=$(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$build/bench/match_bench" callgrind "$which" 2>/dev/null)
echo "$log"
ir=$(sed -n "s/^totals: //p" "$out")
game=$(echo "$log" | sed -n "s/^callgrind $which: \([0-9.]*\) game seconds.*/\1/p")
awk -v ir="$ir" -v g="$game" -v w="$which" \
    'BEGIN { printf "%s: %.0f instructions in %.2f game s: %.1f M instructions per game second\n", w, ir, g, ir / g / 1e6 }'
echo "profile: $out"
