#!/usr/bin/env python3
"""Runs the benchmarks that have a peer and prints each of our figures beside
its peer's from the same run, as a ratio (ours / peer; at most 1.0 means we
are at least as fast). Figures without a peer (the real level frame of the
demo game) are printed beside their goal.

usage: bench-report.py BENCHMARK_BINARY [--repetitions N] [--filter REGEX]
"""

import argparse
import json
import subprocess
import sys

# Our benchmark, its peer, and what the pair measures.
PAIRS = [
    ("OurFrame/FullScreenQuad", "SdlFrame/FullScreenQuad",
     "full-screen textured quad vs SDL2 software renderer"),
    ("OurFrame/SpritesAndParticles", "SdlFrame/SpritesAndParticles",
     "backdrop + 60 sprites 64x64 + 500 additive 16x16 vs SDL2 software"),
    ("OurFrame/LevelFrame", "SdlFrame/LevelFrame",
     "level frame (backdrop, 60 sprites 96x96 some turned, 500 additive) vs SDL2 software"),
    ("BM_SpriteBlitOntoOpaqueScreen", "BM_PixmanOverSameSprite",
     "128x128 sprite blit vs pixman OVER"),
]

# Our figures without a peer, the goal in ms, and what each measures.
GOALS = [
    ("BM_LevelFrameFull/Level21", 2.0,
     "real level frame of the demo (Level21), whole screen drawn"),
    ("BM_LevelFrameTypical/Level21/iterations:300", 2.0,
     "real level frame (Level21), one update + redraw of what changed"),
]


def run(binary, repetitions, name_filter):
    names = "|".join([n for pair in PAIRS for n in pair[:2]] + [g[0] for g in GOALS])
    regex = name_filter or "^(" + names + ")$"
    cmd = [binary, "--benchmark_filter=" + regex,
           "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_report_aggregates_only=true",
           "--benchmark_format=json"]
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(out)


def medians(report):
    result = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        result[b["run_name"]] = (b["real_time"] * scale, b["cpu_time"] * scale)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--filter", default=None)
    args = parser.parse_args()
    report = run(args.binary, args.repetitions, args.filter)
    m = medians(report)
    print("Medians of %d repetitions, CPU time in ms (wall time in brackets)." % args.repetitions)
    print("%-36s %16s %16s %7s  %s" % ("ours", "ours ms", "peer ms", "ratio", "what"))
    worst = 0.0
    for ours, peer, what in PAIRS:
        if ours not in m or peer not in m:
            print("%-36s %16s %16s %7s  %s" % (ours, "-", "-", "-", what + " (not run)"))
            continue
        (ow, oc), (pw, pc) = m[ours], m[peer]
        ratio = oc / pc if pc > 0 else float("inf")
        worst = max(worst, ratio)
        print("%-36s %7.4f (%6.4f) %7.4f (%6.4f) %7.2f  %s" % (ours, oc, ow, pc, pw, ratio, what))
    print("worst ratio: %.2f (goal <= 1.00)" % worst)
    print()
    print("%-44s %16s %7s  %s" % ("ours, no peer", "ours ms", "goal", "what"))
    for name, goal, what in GOALS:
        if name not in m:
            print("%-44s %16s %7s  %s" % (name, "-", "-", what + " (not run: no demo data?)"))
            continue
        wall, cpu = m[name]
        print("%-44s %7.3f (%6.3f) %4s%.1f  %s" %
              (name, cpu, wall, "<= " if cpu <= goal else "> ", goal, what))
    return 0


if __name__ == "__main__":
    sys.exit(main())
