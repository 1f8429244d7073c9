#!/usr/bin/env bash
# Installs what is missing, checks that no library includes a header it may not use, then
# builds and runs every test three times:
#   normal     warnings as errors
#   sanitize   AddressSanitizer and UndefinedBehaviorSanitizer, halting on the first error
#   threads    the threading tests again under ThreadSanitizer
# and finally builds (without running) what scripts/run.sh (and so scripts/install.sh) and
# scripts/bench.sh build, into the same folders, so a break in any of them fails here too.
# Tests that need a display run on Qt's offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
status=0

echo "== include check"
"$root/scripts/check-includes.sh" || status=1

run() {
  local name=$1
  shift
  echo "== $name build"
  "$root/scripts/build.sh" "$name" "$@"
  echo "== $name tests"
  # Each test carries its own limit (cmake/Vl42.cmake: two minutes unless it says why it
  # needs more); --timeout is the limit of a test that carries none.
  (cd "$root/build/$name" && ctest --output-on-failure -j"$jobs" --timeout 120) || status=1
}

run normal -DCMAKE_BUILD_TYPE=Debug -DVL42_WERROR=ON

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
run sanitize -DCMAKE_BUILD_TYPE=Debug -DVL42_SANITIZE=ON -DVL42_BENCH=OFF
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run threads -DCMAKE_BUILD_TYPE=Debug -DVL42_TSAN=ON -DVL42_BENCH=OFF

unset TSAN_OPTIONS

echo "== release build (scripts/run.sh's and scripts/install.sh's, not run)"
"$root/scripts/build.sh" release "${release_options[@]}" || status=1
echo "== bench build (scripts/bench.sh's, not run)"
"$root/scripts/build.sh" bench "${bench_options[@]}" || status=1

# The fuzz targets (tests/fuzz), when clang is installed: every seed corpus replayed, then
# each target fuzzed for a few seconds (scripts/fuzz.sh TARGET SECONDS fuzzes one longer).
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  echo "== fuzz targets"
  "$root/scripts/fuzz.sh" --check 5 || status=1
else
  echo "== fuzz targets skipped: clang is not installed"
fi

exit $status
