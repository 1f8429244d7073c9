#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and UndefinedBehavior
# Sanitizer) into build/fuzz and runs one fuzz target of tests/fuzz.
#
#   scripts/fuzz.sh TARGET [SECONDS]   fuzz TARGET (e.g. receive_path) for SECONDS (600)
#   scripts/fuzz.sh --list             the targets
#   scripts/fuzz.sh --check [SECONDS]  every target: replay its seed corpus, then fuzz it
#                                      for SECONDS (5); what the test command runs
#
# The seeds (tests/fuzz/corpus/TARGET) are only read; what the fuzzer finds on the way goes
# to build/fuzz/corpus/TARGET, and an input that fails to build/fuzz/artifacts/TARGET/.
# A failure there becomes a plain regression test in the unit tests of the code it hit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VL42_FUZZ_BUILD:-$root/build/fuzz}  # another folder for a second checkout or a trial
seeds=$root/tests/fuzz/corpus

targets() {
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do
    basename "$f" _fuzz.cpp
  done
}

if [[ ${1:-} == --list ]]; then
  targets
  exit 0
fi
if [[ $# -lt 1 ]]; then
  echo "usage: $0 TARGET [SECONDS] | --list | --check [SECONDS]" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: clang is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# Warnings are not errors here: the normal build holds the code to warnings as errors with
# GCC, and a warning only clang gives must not stop the fuzzing.
configure_and_build() {
  echo "== fuzz build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVL42_FUZZ=ON -DVL42_WERROR=OFF >/dev/null
  cmake --build "$build" --target "$@"
}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0

# Options of one target. The Qt-using ones unwind every allocation fully, so that the
# suppressions of Qt's one-time caches match (see tests/lsan.supp); the update runs whole
# updates, so its images stay small.
target_options() {
  local t=$1
  local -a opts=(-close_fd_mask=1 -rss_limit_mb=3072)
  [[ -f "$root/tests/fuzz/dict/$t.dict" ]] && opts+=(-dict="$root/tests/fuzz/dict/$t.dict")
  case $t in
    upgrade_start) opts+=(-max_len=2048) ;;
    receive_path) opts+=(-max_len=4096) ;;
  esac
  printf '%s\n' "${opts[@]}"
}

target_env() {
  case $1 in
    layout_builder) echo "ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0" ;;
    *) echo "ASAN_OPTIONS=$ASAN_OPTIONS" ;;
  esac
}

# fuzz TARGET SECONDS: fuzz from the seeds and what earlier runs found.
fuzz() {
  local t=$1 seconds=$2
  local work=$build/corpus/$t artifacts=$build/artifacts/$t
  mkdir -p "$work" "$artifacts"
  local -a opts
  mapfile -t opts < <(target_options "$t")
  env "$(target_env "$t")" "$build/tests/fuzz/${t}_fuzz" "${opts[@]}" -max_total_time="$seconds" \
    -print_final_stats=0 -artifact_prefix="$artifacts/" "$work" "$seeds/$t"
}

# replay TARGET: every seed once, as it is.
replay() {
  local t=$1
  local -a files=("$seeds/$t"/*)
  [[ -e ${files[0]} ]] || { echo "fuzz: no seeds in $seeds/$t" >&2; return 1; }
  local -a opts
  mapfile -t opts < <(target_options "$t")
  env "$(target_env "$t")" "$build/tests/fuzz/${t}_fuzz" "${opts[@]}" "${files[@]}"
}

if [[ $1 == --check ]]; then
  seconds=${2:-5}
  configure_and_build vl42_fuzz
  status=0
  for t in $(targets); do
    echo "== fuzz $t: ${seconds}s"
    if ! replay "$t" >"$build/$t.replay.log" 2>&1; then
      echo "fuzz: $t fails on its seeds:" >&2
      tail -n 40 "$build/$t.replay.log" >&2
      status=1
      continue
    fi
    if ! fuzz "$t" "$seconds" >"$build/$t.fuzz.log" 2>&1; then
      echo "fuzz: $t failed; the input is in $build/artifacts/$t/:" >&2
      tail -n 60 "$build/$t.fuzz.log" >&2
      status=1
    fi
  done
  exit $status
fi

t=$1
seconds=${2:-600}
if [[ ! -f "$root/tests/fuzz/${t}_fuzz.cpp" ]]; then
  echo "fuzz: no target $t; the targets are:" >&2
  targets >&2
  exit 2
fi
configure_and_build "${t}_fuzz"
fuzz "$t" "$seconds"
