#!/usr/bin/env bash
# Runs every fuzz target for a given time with its seed corpus and dictionary,
# then prints a table per target: executions, coverage (cov: and ft:), corpus
# size, seconds run and the result. Exits non-zero when any target crashed,
# leaked, timed out or ran out of memory; the input that did it is kept in
# OUT/artifacts/<target>/.
#
#   scripts/fuzz-run.sh FUZZ_BUILD_DIR SEEDS OUT SECONDS [PARALLEL] [TARGET...]
#
# FUZZ_BUILD_DIR holds fuzz/fuzz_<name>; SEEDS/<name>/ are the seeds (see
# make-fuzz-corpus.sh). What a run finds is added to OUT/corpus/<name>/, so a
# later run starts from it. At most PARALLEL targets (default 2) run at once,
# each under nice -n 19.
set -uo pipefail

if [ $# -lt 4 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
build=$1 seeds=$2 out=$3 seconds=$4
parallel=${5:-2}
shift $(($# < 5 ? $# : 5))
dicts=$(cd "$(dirname "$0")/../fuzz" && pwd)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do
    targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
mkdir -p "$out/logs"

run_one() {
  local name=$1 build=$2 seeds=$3 out=$4 seconds=$5 dicts=$6
  local corpus=$out/corpus/$name artifacts=$out/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  local args=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -print_final_stats=1
              -artifact_prefix="$artifacts" "$corpus")
  [ -f "$dicts/$name.dict" ] && args=(-dict="$dicts/$name.dict" "${args[@]}")
  [ -d "$seeds/$name" ] && args+=("$seeds/$name")
  local start=$(date +%s)
  nice -n 19 "$build/fuzz/fuzz_$name" "${args[@]}" >"$out/logs/$name.log" 2>&1
  local rc=$?
  echo "rc=$rc seconds=$(($(date +%s) - start))" >>"$out/logs/$name.log"
  echo "$name finished (exit $rc)"
}
export -f run_one
printf '%s\n' "${targets[@]}" |
  xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seeds" "$out" "$seconds" "$dicts"

failed=0
printf '\n%-18s %12s %7s %7s %7s %6s  %s\n' target executions cov ft corpus secs result
for name in "${targets[@]}"; do
  log=$out/logs/$name.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.*corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  rc=$(sed -n 's/^rc=\([0-9]*\).*/\1/p' "$log")
  secs=$(sed -n 's/.* seconds=\([0-9]*\)/\1/p' "$log")
  result=clean
  # Slow units are reported by libFuzzer but are no failure on their own.
  if [ "${rc:-1}" != 0 ] || ls "$out/artifacts/$name/" 2>/dev/null | grep -qv '^slow-unit-'; then
    result="FAILED: $(grep -m1 -E 'ERROR: |runtime error|==ERROR|deadly signal|timeout|out-of-memory' "$log" | cut -c1-80)"
    failed=1
  fi
  printf '%-18s %12s %7s %7s %7s %6s  %s\n' "$name" "${execs:--}" "${cov:--}" "${ft:--}" \
    "${corpus:--}" "${secs:--}" "$result"
done
[ $failed -eq 0 ] || echo "Crash inputs and logs: $out/artifacts/, $out/logs/" >&2
exit $failed
