#!/usr/bin/env bash
# Runs the project-text codec benchmark beside the shared line-feed scan (the single-pass
# yardstick) and prints each codec rate, median and best repetition, as a share of the memchr
# scan rate.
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
cmake --build "$BUILD" --target protocol_codec_bench -j 4 >/dev/null
mkdir -p "$OUT"

# The machine is shared: each benchmark is repeated, and the summary shows the median and the best
# repetition. CODEC_CPU=<n> runs the codec benchmark on one processor (taskset).
PIN=()
if [ -n "${CODEC_CPU:-}" ]; then PIN=(taskset -c "$CODEC_CPU"); fi
${PIN[@]+"${PIN[@]}"} "$BUILD/bin/protocol_codec_bench" --benchmark_repetitions="${REPETITIONS:-7}" \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$OUT/codec.json" --benchmark_out_format=json | tee "$OUT/codec.txt"
"$SHARED/bench/run_scan.sh" "$OUT/scan" | tee "$OUT/scan.txt"

python3 - "$OUT/codec.json" "$OUT/scan/scan_raw.txt" <<'PY' | tee "$OUT/summary.txt"
import collections, json, re, statistics, sys
codec = json.load(open(sys.argv[1]))
scan = [float(m.group(1)) for line in open(sys.argv[2])
        for m in [re.search(r"scanner=memchr .*median_GBps=([0-9.]+)", line)] if m]
scan_mbps = statistics.median(scan) * 1000
print(f"\nline-feed scan (memchr): {scan_mbps:.0f} MB/s")
runs = collections.defaultdict(list)
for run in codec["benchmarks"]:
    if run.get("run_type") == "iteration":
        runs[run["run_name"]].append(run)
print(f"{'benchmark':34s} {'median MB/s':>11s} {'best MB/s':>9s} {'best ns/topic':>13s} "
      f"{'best ms':>8s} {'median/scan':>11s} {'best/scan':>9s}")
for name, reps in runs.items():
    rates = [r["bytes_per_second"] / 1e6 for r in reps]
    best = max(reps, key=lambda r: r["bytes_per_second"])
    ms = best["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[best["time_unit"]]
    median = statistics.median(rates)
    print(f"{name:34s} {median:11.0f} {max(rates):9.0f} {best['per_topic'] * 1e9:13.1f} "
          f"{ms:8.3f} {median / scan_mbps:11.2f} {max(rates) / scan_mbps:9.2f}")
PY
echo "results in $OUT"
