#!/usr/bin/env bash
# Builds the "asan" preset (AddressSanitizer + UndefinedBehaviorSanitizer; clang or gcc, CXX
# picks) into build-asan and runs the test suite under it; any report stops its test and fails
# it. Extra arguments go to ctest (e.g. -R messaging).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset asan "${launcher[@]}" >/dev/null
cmake --build --preset asan
# Reports from system libraries that are not built with the sanitizers are set aside by the
# files in tests/sanitizers (each entry says which library and why); the options go by the
# environment, so every child process (farbidder-lists, the browser's helpers) takes them too.
# A program may have options of its own there: asan-<program>.options.
own=$PWD/tests/sanitizers
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:include_if_exists=$own/asan-%b.options
export LSAN_OPTIONS=suppressions=$own/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j 2 "$@"
