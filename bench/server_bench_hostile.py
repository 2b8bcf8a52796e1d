#!/usr/bin/env python3
"""Summary of the hostile round in bench/server_bench.sh's raw lines: per concurrency the median
over rounds of the unchanged get's requests/s beside the hostile connections divided by the same
get's without them in the same round, and the server's peak resident memory while connections
stream endless requests, with the targets."""
import statistics as st
import sys
from collections import defaultdict

from server_bench_raw import records

RATIO_GOAL = 0.8
PEAK_GOAL_MB = 300

rates = defaultdict(dict)  # (conc, label) -> round -> requests/s
peaks = []                 # VmHWM in MB, one per round
streamed = []
for kv in records(sys.argv[1]):
    if kv.get("case") == "hostile" and "rps" in kv:
        rates[(kv["conc"], kv["label"])][kv["round"]] = float(kv["rps"])
    elif kv.get("case") == "hostile_memory" and kv.get("vmhwm_kb"):
        peaks.append(int(kv["vmhwm_kb"]) / 1024)
        streamed.append(float(kv.get("sent_mb", 0)))

if not rates and not peaks:
    sys.exit(0)
print()
print("hostile round (median of per-round ratios):")
for conc in sorted({conc for conc, _ in rates}, key=int):
    quiet, hostile = rates[(conc, "quiet")], rates[(conc, "hostile")]
    ratios = [hostile[r] / quiet[r] for r in hostile if quiet.get(r)]
    if not ratios:
        continue
    value = st.median(ratios)
    verdict = "met" if value >= RATIO_GOAL else "BELOW"
    print(f"  unchanged  c={conc:<2} beside 50 silent + 50 trickling / alone {value:5.2f}  "
          f"(goal {RATIO_GOAL}; {st.median(hostile.values()):.0f} vs {st.median(quiet.values()):.0f} req/s)  {verdict}")
if peaks:
    verdict = "met" if max(peaks) < PEAK_GOAL_MB else "ABOVE"
    print(f"  peak memory while 100 connections stream: median {st.median(peaks):.0f} MB, "
          f"highest {max(peaks):.0f} MB (goal below {PEAK_GOAL_MB} MB; "
          f"{st.median(streamed):.0f} MB streamed per round)  {verdict}")
