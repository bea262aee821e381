#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz and runs each for a while (seconds, default
# 20), starting from its committed corpus; prints executions, executions per second and
# coverage per target, and fails on any finding (the crashing input is kept in
# build-fuzz/findings/). Usage: scripts/fuzz.sh [seconds] [target...]
# FUZZ_RUNS=N also ends each run after N executions, whichever comes first.
set -euo pipefail
# AddressSanitizer keeps the call stack of every allocation for ever. Qt is built without frame
# pointers, so the fast unwinder reads through its frames into whatever the registers hold and
# nearly every allocation inside Qt leaves a stack never seen before: a long run grows by about
# half a kilobyte an execution until libFuzzer's memory limit stops it, though the live heap
# stays small. Fuzzing records no allocation stacks; a finding is replayed with the exact
# unwinder, so its report still says where the memory came from.
fuzz_asan_options=${ASAN_OPTIONS:-malloc_context_size=0}
replay_asan_options=${ASAN_OPTIONS:-fast_unwind_on_malloc=0}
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
  started="$build_dir/findings/.$target.started"
  touch "$started"
  if ! ASAN_OPTIONS="$fuzz_asan_options" "$build_dir/tests/fuzz/fuzz_$target" "${dict[@]}" \
       "${runs[@]}" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$build_dir/findings/$target-" \
       "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "$target: FINDING, see $log" >&2
    tail -n 40 "$log" >&2
    find "$build_dir/findings" -name "$target-*" ! -name '*.log' -newer "$started" -print0 |
      while IFS= read -r -d '' finding; do
        ASAN_OPTIONS="$replay_asan_options" "$build_dir/tests/fuzz/fuzz_$target" "$finding" \
          >"$finding.log" 2>&1 || true
        echo "$finding replayed with full allocation stacks: $finding.log" >&2
      done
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
