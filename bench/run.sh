#!/usr/bin/env bash
# Runs every benchmark and prints one table: the micro benchmarks (median of
# five repetitions), the pacing probe of the real program and the export,
# each beside its floor (bench/floors); then the siteswap generator beside
# Juggling Lab's.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ -x "$build/bench/kivo_bench" ]; then
    (cd "$top/data" && "$build/bench/kivo_bench" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json >"$tmp/micro.json" 2>/dev/null)
fi
python3 "$top/bench/pacing" "$build" --sizes 80x24,200x60 >"$tmp/pacing.txt" 2>&1 || true
python3 "$top/bench/pacing" "$build" --seconds 10 --sizes 80x24 --paused >>"$tmp/pacing.txt" 2>&1 || true
python3 "$top/bench/export" "$build" --runs 3 >"$tmp/export.txt" 2>&1 || true

python3 - "$tmp/micro.json" "$tmp/pacing.txt" "$tmp/export.txt" <<'PY'
import json, os, sys
micro, pacing, export = sys.argv[1], sys.argv[2], sys.argv[3]
rows = []
if os.path.exists(micro) and os.path.getsize(micro):
    for b in json.load(open(micro))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        unit = b.get("time_unit", "ns")
        extra = ""
        for key in ("bytes_per_frame", "max_bytes", "frames"):
            if key in b:
                extra += f"{key}={b[key]:.0f} "
        rows.append((b["run_name"], f"{b['real_time']:.2f} {unit}", f"{b['cpu_time']:.2f} {unit}", extra))
w = max([len(r[0]) for r in rows] + [20])
print(f"{'benchmark':<{w}}  {'median real':>16}  {'median CPU':>16}  extra")
for name, real, cpu, extra in rows:
    print(f"{name:<{w}}  {real:>16}  {cpu:>16}  {extra}")
print()
print("pacing of the real program beside its floors (20 s of 531):")
print(open(pacing).read().rstrip())
print()
print("kivo-export beside giflib and libpng alone:")
print(open(export).read().rstrip())
PY

echo
echo "the siteswap generator beside Juggling Lab's (bench/generator):"
python3 "$top/bench/generator" "$build" || true
