#!/usr/bin/env bash
# Runs one end-to-end script on a fresh data folder, as a new player would.
set -euo pipefail
derby="$1"; script="$2"; dir="$3"
rm -rf "$dir"; mkdir -p "$dir"
exec "$derby" script "$script" --data-dir "$dir/data"
