#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/fuzz_*.cpp) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each of them.
#   scripts/fuzz.sh [seconds]      fuzz every target for that long (default 60), one after another
#   scripts/fuzz.sh --runs N       a bounded number of runs per target (what scripts/test.sh does)
#   FUZZ_TARGETS="fuzz_numeric_value" scripts/fuzz.sh 600   only the named targets
# Inputs that once crashed (fuzz/regressions/<target>/) are replayed first. The growing corpus is kept
# in build-fuzz/corpus/<target>/; a crash leaves its input in build-fuzz/crashes/<target>/ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

limit=(-max_total_time="${1:-60}")
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="${2:?--runs needs a number}")
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_FUZZ=ON \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF >/dev/null
targets="${FUZZ_TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}"
# shellcheck disable=SC2086
cmake --build build-fuzz -j"${JOBS:-2}" --target $targets

# Seed inputs: the tests' fixtures and the hand-made seeds.
seeds_of() {
  case "$1" in
    fuzz_instrument_file) echo "tests/data/instruments" ;;
    fuzz_numeric_value) echo "fuzz/seeds/numeric_value tests/data/instruments" ;;
    fuzz_update_document) echo "fuzz/seeds/update_document" ;;
    fuzz_offset_file) echo "fuzz/seeds/offset_file" ;;
    fuzz_directive_file) echo "fuzz/seeds/directive_file" ;;
    fuzz_scala_file) echo "fuzz/seeds/scala_file" ;;
    fuzz_rhythm_file) echo "fuzz/seeds/rhythm_file" ;;
    fuzz_preset_file) echo "fuzz/seeds/preset_file" ;;
    fuzz_practice_file) echo "fuzz/seeds/practice_file" ;;
    fuzz_sound_file) echo "fuzz/seeds/sound_file" ;;
    fuzz_tempo_map) echo "fuzz/seeds/tempo_map" ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in $targets; do
  program="build-fuzz/fuzz/$target"
  corpus="build-fuzz/corpus/$target"
  crashes="build-fuzz/crashes/$target"
  mkdir -p "$corpus" "$crashes"
  extra=()
  name="${target#fuzz_}"
  [ -f "fuzz/$name.dict" ] && extra+=(-dict="fuzz/$name.dict")
  if [ -d "fuzz/regressions/$target" ] && [ -n "$(ls -A "fuzz/regressions/$target")" ]; then
    if ! "$program" "fuzz/regressions/$target"/* >"$crashes/regressions.log" 2>&1; then
      echo "$target: a former crash is back"; tail -30 "$crashes/regressions.log"; status=1; continue
    fi
  fi
  dirs=()
  for d in $(seeds_of "$target"); do [ -d "$d" ] && dirs+=("$d"); done
  log="$crashes/fuzz.log"
  if "$program" "${limit[@]}" "${extra[@]}" -artifact_prefix="$root/$crashes/" -print_final_stats=1 \
      "$corpus" "${dirs[@]}" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)"
    echo "$target: ${runs:-?} runs, $cov, corpus $(ls "$corpus" | wc -l) inputs, no crash"
  else
    echo "$target: CRASH, input kept in $crashes/"; tail -40 "$log"; status=1
  fi
done
exit "$status"
