#!/usr/bin/env bash
# Runs every benchmark and prints one table: the micro benchmarks (median of
# five repetitions) and the pacing probe of the real program; then the
# siteswap generator beside Juggling Lab's.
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
python3 "$top/bench/pacing" "$build" >"$tmp/pacing.txt" 2>&1 || true

python3 - "$tmp/micro.json" "$tmp/pacing.txt" <<'PY'
import json, os, sys
micro, pacing = sys.argv[1], sys.argv[2]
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
print("pacing of the real program (20 s of 531):")
print(open(pacing).read().rstrip())
PY

echo
echo "the siteswap generator beside Juggling Lab's (bench/generator):"
python3 "$top/bench/generator" "$build" || true
