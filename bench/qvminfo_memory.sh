#!/usr/bin/env bash
# qvminfo's peak memory on a long stream (a benchmark, not a test): a
# realistic file of 50M pictures (film cadence and plain runs, group headers
# every 12 to 15 pictures, identifier changes every few hundred groups)
# reported with its cadence summary and timeline, in text and in JSON, and
# the same file on standard input. Prints the peak resident memory, the time
# and the timeline's size for each; the bound for both is 64 MB of memory
# and 200 KB of SVG.
#
#   bench/qvminfo_memory.sh [PICTURES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
pictures="${1:-50000000}"
cmake --preset linux >/dev/null
cmake --build --preset linux --target qvminfo generate_frame_map >/dev/null
tool=build/linux/src/qvminfo
data=build/bench-data
mkdir -p "$data"
file="$data/qvminfo-$pictures.qvm"
[ -f "$file" ] || build/linux/bench/generate_frame_map "$file" "$pictures"
svg="$data/qvminfo-$pictures.svg"

printf '%-28s %12s %9s %10s\n' run "peak KiB" seconds "SVG bytes"
measure() {
  local name="$1"
  shift
  rm -f "$svg"
  /usr/bin/time -o "$data/qvminfo-time" -f '%M %e' "$@" >/dev/null 2>&1 || true
  local figures
  figures="$(tail -n 1 "$data/qvminfo-time")"
  printf '%-28s %12s %9s %10s\n' "$name" ${figures} "$(stat -c %s "$svg")"
}
measure "text, named file" "$tool" --svg "$svg" "$file"
measure "json, named file" "$tool" --json --svg "$svg" "$file"
measure "text, standard input" sh -c "exec $tool --svg $svg - < $file"
"$tool" --json "$file" | python3 -c '
import json, sys
cadence = json.load(sys.stdin)["cadence"]
print("stretches %d (listed %d), breaks %d, kinds %s" % (
    cadence["stretch_count"], len(cadence["stretches"]),
    cadence["break_count"],
    {kind: round(value["share"], 3) for kind, value in cadence["kinds"].items()}))'
