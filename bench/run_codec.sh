#!/usr/bin/env bash
# Runs the project-text codec benchmark beside the shared line-feed scan (the single-pass
# yardstick) and prints each codec rate as a share of the memchr scan rate.
# usage: bench/run_codec.sh [BUILD_DIR]      (default: build/codec-bench, an optimised build)
# The shared benchmark folder is $SOVEL_SHARED/bench; SOVEL_SHARED defaults to ../shared beside
# the checkout.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
SHARED=${SOVEL_SHARED:-$ROOT/../shared}
BUILD=${1:-$ROOT/build/codec-bench}
OUT=${OUT:-$PWD/bench-results/codec-$(date -u +%Y%m%dT%H%M%SZ)}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target protocol_codec_bench >/dev/null
mkdir -p "$OUT"

"$BUILD/bin/protocol_codec_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$OUT/codec.json" --benchmark_out_format=json | tee "$OUT/codec.txt"
"$SHARED/bench/run_scan.sh" "$OUT/scan" | tee "$OUT/scan.txt"

python3 - "$OUT/codec.json" "$OUT/scan/scan_raw.txt" <<'PY' | tee "$OUT/summary.txt"
import json, re, statistics, sys
codec = json.load(open(sys.argv[1]))
scan = [float(m.group(1)) for line in open(sys.argv[2])
        for m in [re.search(r"scanner=memchr .*median_GBps=([0-9.]+)", line)] if m]
scan_mbps = statistics.median(scan) * 1000
print(f"\nline-feed scan (memchr): {scan_mbps:.0f} MB/s")
print(f"{'benchmark':32s} {'MB/s':>8s} {'ns/topic':>9s} {'ms':>9s} {'of scan':>8s}")
for run in codec["benchmarks"]:
    if run.get("aggregate_name") != "median":
        continue
    mbps = run["bytes_per_second"] / 1e6
    ms = run["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[run["time_unit"]]
    print(f"{run['run_name']:32s} {mbps:8.0f} {run['per_topic'] * 1e9:9.1f} {ms:9.3f} "
          f"{mbps / scan_mbps:8.2f}")
PY
echo "results in $OUT"
