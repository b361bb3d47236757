#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds and tests the optimised build, the
# sanitizer build, a short fuzzing run, the Windows build under Wine and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== architecture"
scripts/check-architecture.sh

# The default build with warnings as errors, in a folder of its own (build/ci).
echo "== default build, warnings as errors (ci)"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
scripts/check-run-paths.sh build/ci
ctest --preset ci -j "$jobs"

echo "== sanitizer build (ASan + UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== fuzzing (short run)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
scripts/run-fuzzers.sh build/fuzz "${LUMACLIP_FUZZ_SECONDS:-10}"

if [[ -x scripts/test-windows.sh ]]; then
  echo "== Windows build under Wine"
  LUMACLIP_LINUX_BUILD_DIR=build/ci scripts/test-windows.sh
fi

# The Debian package and the Windows zip, built into dist/ and checked.
echo "== packages"
scripts/package.sh
scripts/check-packages.sh
