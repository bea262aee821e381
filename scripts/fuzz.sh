#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz and runs each for a while (seconds, default
# 20), starting from its committed corpus; prints executions, executions per second and
# coverage per target, and fails on any finding (the crashing input is kept in
# build-fuzz/findings/). Usage: scripts/fuzz.sh [seconds] [target...]
# FUZZ_RUNS=N also ends each run after N executions, whichever comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
build_dir=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFARBIDDER_FUZZ=ON \
  -DFARBIDDER_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j 2 --target "${targets[@]/#/fuzz_}"

runs=()
[ -n "${FUZZ_RUNS:-}" ] && runs=(-runs="$FUZZ_RUNS")
mkdir -p "$build_dir/findings"
failed=0
printf '%-16s %12s %10s %8s %8s\n' target execs execs/s cov ft
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder: the committed corpus stays small and reviewed.
  work="$build_dir/corpus/$target"
  mkdir -p "$work"
  dict=()
  [ -f "tests/fuzz/dict/$target.dict" ] && dict=(-dict="tests/fuzz/dict/$target.dict")
  log="$build_dir/findings/$target.log"
  if ! "$build_dir/tests/fuzz/fuzz_$target" "${dict[@]}" "${runs[@]}" -max_total_time="$seconds" \
       -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target-" \
       "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target: FINDING, see $log" >&2
    tail -n 40 "$log" >&2
    failed=1
    continue
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  last=$(grep -E '^#[0-9]+.*cov:' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %12s %10s %8s %8s\n' "$target" "$execs" "$rate" "$cov" "$ft"
done
exit $failed
