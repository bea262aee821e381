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
# The test preset sets the sanitizers' options in the environment, so every child process
# (farbidder-lists, the browser's helpers) takes them too. Reports from system libraries that
# are not built with the sanitizers are set aside by the files in tests/sanitizers (each says
# which library and why); a program may have options of its own there: asan-<program>.options.
ctest --preset asan "$@"
