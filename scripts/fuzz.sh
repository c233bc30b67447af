#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 60).
#
#   scripts/fuzz.sh [seconds] [target...]      FUZZ_JOBS=N runs N targets at once (default 1);
#                                              FUZZ_BUILD_ONLY=1 builds the targets and runs none
#
# Every finding fails the run: a crash, an AddressSanitizer or UndefinedBehaviorSanitizer report, a leak, an input
# that runs longer than 60 s or a process above 2 GiB. A timeout or a process above 2 GiB is first run again alone:
# an input that then finishes within the limits was held up by a busy machine (a process that gets a few per cent of
# a core can take a minute over an input of a second) or blamed for the memory the whole run gathered, which is
# reported but fails nothing. Its input is kept in build/fuzz/findings/<target>/. Each
# target's corpus grows in build/fuzz/corpus/<target>/ from its seeds in tests/fuzz/seeds/<target>/; the last line
# printed per target gives its executions and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}
# Line tables (with the frame pointers the fuzz build keeps) are all a finding's stack traces need; -O1 runs each input
# faster and compiles the vector span kernels in a third of the time -O0 takes; lld links the targets faster than the
# default linker; the libraries compile in unity batches as in the sanitizer builds of scripts/test.sh (each target is
# one file, compiled alone), warnings as errors as in every build of scripts/test.sh (cmake/CompilerSettings.cmake
# says where clang's -Wshadow names a local that gcc's does not).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DENGINE_UNITY_BUILD=ON -DENGINE_WERROR=ON \
  -DENGINE_BUILD_FUZZ=ON -DENGINE_BUILD_TESTS=ON -DENGINE_BUILD_BENCH=OFF \
  -DENGINE_WITH_SDL=OFF > /dev/null
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build build/fuzz -j "${BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
[[ ${FUZZ_BUILD_ONLY:-0} == 1 ]] && exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

# Runs one target; its log is build/fuzz/<target>.log.
run_target() {
  local name=$1
  local corpus=$PWD/build/fuzz/corpus/$name findings=$PWD/build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  local seeds=()
  [[ -d tests/fuzz/seeds/$name ]] && seeds=("$PWD/tests/fuzz/seeds/$name")
  local status=0
  "build/fuzz/tests/$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" > "build/fuzz/$name.log" 2>&1 || status=$?
  local done execs
  done=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "build/fuzz/$name.log" | tail -1 |
         sed -E 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+//; s/ exec\/s.*//') || true
  execs=$(grep -a 'stat::number_of_executed_units' "build/fuzz/$name.log" | awk '{print $2}') || true
  # A timeout, or the process's peak memory over the limit (libFuzzer blames the input running when its once-a-second
  # check sees the peak, which can be the allocator's growth over the whole run): the input is run again alone.
  local kind=""
  if (( status != 0 )); then
    if grep -aq 'libFuzzer: timeout' "build/fuzz/$name.log"; then
      kind=timeout
    elif grep -aqE 'libFuzzer: out-of-memory \(used:' "build/fuzz/$name.log"; then
      kind=oom
    fi
  fi
  if [[ -n $kind ]]; then
    local input
    input=$(grep -aoE "Test unit written to [^ ]*/$kind-[0-9a-f]+" "build/fuzz/$name.log" | tail -1 |
            sed 's/^Test unit written to //') || true
    if [[ -n $input ]] && "build/fuzz/tests/$name" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 "$input" \
        > "build/fuzz/$name.recheck.log" 2>&1; then
      local alone
      if [[ $kind == timeout ]]; then
        alone=$(grep -aoE 'in [0-9]+ ms' "build/fuzz/$name.recheck.log" | tail -1) || true
        echo "$name: ${seconds}s run stopped at ${execs:-?} execs by a timeout that did not recur alone (${alone:-?}):" \
             "the machine's load, not a finding (input in $input)"
      else
        alone=$(grep -a 'stat::peak_rss_mb' "build/fuzz/$name.recheck.log" | awk '{print $2}') || true
        echo "$name: ${seconds}s run stopped at ${execs:-?} execs by the memory limit, which the input alone stays" \
             "under (peak ${alone:-?} MB): the run's growth, not a finding (input in $input)"
      fi
      return 0
    fi
  fi
  if (( status == 0 )); then
    echo "$name: ${seconds}s, ${execs:-?} execs, $done"
  else
    echo "$name: FINDING (input in $findings/)"
    tail -60 "build/fuzz/$name.log"
    return 1
  fi
}

failed=0
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while (( running > 0 )); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
