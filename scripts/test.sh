#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting check, the normal build (warnings as errors, each file compiled
# alone), the AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer build of every suite but those
# named below (both in unity batches), short fuzz runs and one run of each benchmark. Each build has its own directory
# (build/release, build/asan, build/tsan, build/fuzz); build/release is configured as scripts/run.sh configures it, so
# neither rebuilds what the other built. CTest runs each GoogleTest suite of an executable in one process
# (tests/discover_test_groups.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_flags.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# The set-up installs every tool and file the suites look for (Xvfb, ImageMagick, xdotool, the General MIDI SoundFont):
# a test that finds one missing fails here instead of skipping (tests/support/test_skips.h).
export ENGINE_TESTS_REQUIRE_TOOLS=1
# Everything below that reaches the 3D device (ENGINE_D3D=egl, or the device suites that ask for it) draws with
# Mesa's software renderer on the calling thread. Its rasteriser threads have a race in Mesa 22.3 (Debian 12): a thread
# signals a finished scene's fence and unlocks the fence's mutex after the main thread, which reads the fence without
# the lock, has already recycled the scene and freed the fence; the unlock writes into freed memory and a later malloc
# or free aborts on the corrupted heap. The device submits only a few batches a frame, which makes it rare, but a CI
# run must not depend on the scheduler. Every CTest test has it in its own properties (tests/CMakeLists.txt); this
# covers what runs outside ctest (the benchmarks, the fuzz targets).
export LP_NUM_THREADS=0

# Each step's time is printed as it ends and all of them again at the end ("-- <step>: N s"). A failure ends the
# output with one line naming the step (and the part of it) that failed and its exit status.
step_names=()
step_times=()
step_start=$SECONDS
step_name=""
step_part=""
step() {
  if [[ -n $step_name ]]; then
    step_names+=("$step_name")
    step_times+=($((SECONDS - step_start)))
    echo "-- $step_name: $((SECONDS - step_start)) s"
  fi
  step_name=$1
  step_part=""
  step_start=$SECONDS
  [[ -n $step_name ]] && echo "== $step_name"
  return 0
}

# Every command that starts processes runs as a job: in a process group of its own (job control is on while it
# starts), which holds everything it starts (nice, xargs, ninja, ctest, the tests and the games they run), so that a
# stop reaches all of it. The compilers are not in it: ninja starts each command in a process group of its own, and
# passes a SIGINT, SIGTERM or SIGHUP on to them and waits for them before it ends, so a stop ends them through ninja.
# The script waits for a job with `wait`, which a signal interrupts (a command in the foreground would hold off the
# script's traps until it ended). A job's group also holds a keeper, two processes that ignore every signal that can be
# ignored (keeper_ignores) and live until the script ends the group. Should the script be killed outright (SIGKILL), the keeper ends its
# group itself (SIGKILL) a second after it; ninja, killed so, passes nothing on, and each compiler it was running
# finishes its file (writing its object file) and exits, as a child of init.
# While any process of a group lives its id can go to no other process, so signalling a recorded group reaches only
# this script's processes, also after the job's own command has ended and the shell has reaped it, whatever reached
# the group meanwhile. A job is recorded from its start until its group is ended. The set-up and the formatting check
# run in the foreground instead: the set-up may ask for sudo's password, which a process outside the terminal's
# foreground group cannot read.
declare -A job_groups=()
# The signals the keeper ignores: all but SIGKILL and SIGSTOP, which cannot be, SIGCHLD, which its shell needs (its
# default does not end a process), and the real-time signals 32 and 33, which the C library keeps for its threads and
# lets no program ignore (nothing sends them to another process); the other real-time signals are 34 to 64.
keeper_ignores=(HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT CONT TSTP TTIN TTOU URG XCPU
                XFSZ VTALRM PROF WINCH IO PWR SYS $(seq 34 64))
#   start_job <name> <log file, or - for the script's output> <command...>
start_job() {
  local name=$1 log=$2; shift 2
  set -m
  {
    (trap '' "${keeper_ignores[@]}"; tail --pid=$$ -f /dev/null; kill -KILL 0) > /dev/null 2>&1 < /dev/null &
    # The command starts once the keeper's tail runs: left_in_group knows the keeper by it, and a keeper not yet
    # that far would be taken for a process the command left behind.
    keeper_shell=$!
    until pgrep -P "$keeper_shell" -x tail > /dev/null; do sleep 0.01; done
    [[ $log == - ]] || exec > "$log" 2>&1
    "$@"
    exit $?
  } < /dev/null &
  job_groups[$name]=$!
  set +m
}
# Ends a job's group: the keeper and anything the job left behind.
end_group() {
  kill -KILL -- "-${job_groups[$1]}" 2> /dev/null || true
  unset "job_groups[$1]"
}
# The processes left in a group but its keeper (the tail that watches this script, and that tail's shell), ended ones
# that wait to be reaped aside: "<pid> <command>" a line.
#   left_in_group <group id>
left_in_group() {
  ps -e -ww -o pgid=,pid=,ppid=,stat=,args= | awk -v group="$1" -v keeper="tail --pid=$$ -f /dev/null" '
    $1 == group && $4 !~ /^Z/ {
      command = $0
      sub(/^ *[0-9]+ +[0-9]+ +[0-9]+ +[^ ]+ +/, "", command)
      pids[++n] = $2; commands[n] = command
      if (command == keeper) { keepers[$2] = 1; keepers[$3] = 1 }
    }
    END { for (i = 1; i <= n; i++) if (!(pids[i] in keepers)) print pids[i], commands[i] }'
}
# Waits for a job's command and ends its group; returns the command's exit status. A process the command left running
# in the group (a test's game, X server or helper) fails the job: it is named, then ended with the group.
wait_job() {
  local status=0 left
  wait "${job_groups[$1]}" || status=$?
  left=$(left_in_group "${job_groups[$1]}")
  end_group "$1"
  if [[ -n $left ]]; then
    printf '%s left these processes running (pid and command; ended now):\n%s\n' "$1" "$left" >&2
    (( status != 0 )) || status=1
  fi
  return "$status"
}
# Runs a command as a job and waits for it; a failure names <name> in the script's last line.
#   run_job <name> <log file or -> <command...>
run_job() {
  local status=0
  step_part=$1
  start_job "$@"
  wait_job "$1" || status=$?
  (( status != 0 )) || step_part=""
  return "$status"
}
# Ends every recorded job: SIGTERM to each group, up to 10 s for them to go (their keepers stay; ended processes that
# wait to be reaped do not count), then SIGKILL.
stop_jobs() {
  local name group left deadline=$((SECONDS + 10))
  (( ${#job_groups[@]} > 0 )) || return 0
  for group in "${job_groups[@]}"; do kill -TERM -- "-$group" 2> /dev/null || true; done
  while (( SECONDS < deadline )); do
    left=0
    for group in "${job_groups[@]}"; do
      (( $(pgrep -g "$group" -r R,S,D,T,t | wc -l) <= 2 )) || left=1
    done
    (( left == 1 )) || break
    sleep 0.1
  done
  for name in "${!job_groups[@]}"; do
    group=${job_groups[$name]}
    end_group "$name"
    wait "$group" 2> /dev/null || true
  done
}
on_exit() {
  local status=$?
  trap '' INT TERM HUP QUIT  # the stop below ends with SIGKILL: a second Ctrl-C must not cut it short
  stop_jobs
  if (( status != 0 )); then
    echo "test.sh: FAILED in the step \"${step_name:-start}\"${step_part:+ (${step_part})} with exit status $status" >&2
  fi
  exit "$status"
}
trap on_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 131' QUIT
trap 'exit 143' TERM

# Configures a build directory; its output goes to <dir>.configure.log.
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${common_flags[@]}" "$@" > "$dir.configure.log" 2>&1
}

build() {
  local start=$SECONDS
  run_job "build of $1" - cmake --build "$1" -j "$jobs"
  echo "-- $1 built in $((SECONDS - start)) s"
}

# Starts a build at the lowest priority while a test step runs: a test run leaves cores idle (processes that wait on
# windows, timers and each other, the tail of a ctest run), and the build takes what they leave. It builds <dir>, or
# runs the command given instead; its output goes to <dir>.build.log; finish_build_beside waits for it, shows the log's
# end (all of it when it failed) and fails then. A failing step before that ends it with the script.
#   build_beside <dir> [command...]
build_beside() {
  local dir=$1; shift
  (( $# > 0 )) || set -- cmake --build "$dir" -j "$jobs"
  start_job "build of $dir" "$dir.build.log" nice -n 19 "$@"
}
finish_build_beside() {
  local start=$SECONDS status=0
  step_part="build of $1"
  wait_job "build of $1" || status=$?
  if (( status != 0 )); then cat "$1.build.log"; echo "the build of $1 failed (its output is above)" >&2; exit 1; fi
  tail -n 3 "$1.build.log"
  echo "-- $1 built beside the tests, then $((SECONDS - start)) s more"
}

# CTest counts a test whose GoogleTest cases skipped as passed: every ctest run here keeps its results in a JUnit file,
# with each test's output whole, and the summary at the end names each case that skipped and its reason
# (scripts/skipped_cases.py), so that a skip is seen in the script's output. ctest_results holds "<label>=<file>" for
# each run; results_args, the ctest arguments that keep a run's results (set by keep_results <label>).
ctest_results=()
results_args=()
keep_results() {
  local file
  file="$PWD/build/results.$(tr -c 'A-Za-z0-9_\n' _ <<< "$1").junit.xml"
  rm -f "$file"
  ctest_results+=("$1=$file")
  results_args=(--output-junit "$file" --test-output-size-passed 100000000)
}

# Runs a build's tests: the game-process suite in a ctest of its own beside the others, its cases (a CTest test each)
# one after another. They start real game processes and wait on them (windows shown, timers) for about a third of the
# suite's 40 to 55 s, which in one of the $jobs slots left a core idle; beside the others they take no slot. Its output follows theirs; a failure in either
# fails the step, and the script's last line names the ctest that failed. The others' ctest also leaves out the suites
# whose labels match the optional regex, and the tests whose names match the second one. (The two ctests share the
# build's Testing/ folder, whose LastTest.log then holds both runs' lines mixed.) Every ctest of the script fails when
# its labels select no test.
#   run_tests <build dir> <timeout in seconds> [label regex of suites to leave out] [name regex of tests to leave out]
run_tests() {
  local dir=$1 timeout=$2 others_out='^game_process$' others=0 game=0 names_out=()
  if [[ -n ${3:-} ]]; then others_out+="|$3"; fi
  if [[ -n ${4:-} ]]; then names_out=(-E "$4"); fi
  keep_results "$dir game_process suite"
  start_job "$dir game_process suite" "$dir.game_process.log" \
    ctest --test-dir "$dir" --no-tests=error --timeout "$timeout" "${results_args[@]}" -L '^game_process$'
  keep_results "$dir suites but game_process"
  run_job "$dir suites but game_process" - \
    ctest --test-dir "$dir" --no-tests=error -j "$jobs" --timeout "$timeout" "${results_args[@]}" -LE "$others_out" \
    "${names_out[@]}" || others=$?
  wait_job "$dir game_process suite" || game=$?
  cat "$dir.game_process.log"
  if (( others != 0 )); then
    echo "the suites of $dir but game_process failed (exit status $others; their failures are listed above the" \
         "game_process suite's log)" >&2
    step_part="$dir suites but game_process"
    return "$others"
  fi
  if (( game != 0 )); then
    step_part="$dir game_process suite"
    return "$game"
  fi
}

# The sanitized builds keep their assertions (Debug) but are optimised a little: their suites play thousands of game
# frames, which at -O0 took most of the run.
sanitized=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1"
           -DENGINE_BUILD_BENCH=OFF)
# The level-data sweeps replay every committed route (watching that no waiting hazard hurts the hero, and that each
# is woken), stand every figure on every floor of every area, climb every ladder and rest every placed enemy
# (RouteReplay, RouteWakes, RouteCover, EnemyFeet, FloorEdge, LadderClimb, PlacementRest): checks of the level data,
# the placement lists and the routes, which the release build runs. Under the sanitizers they only play again the
# single-threaded stage frames that the game suites play, and took a third of the ASan+UBSan tests' processor time (in
# the ThreadSanitizer build the ladder climbs alone took six minutes of one core), so those runs leave them out.
level_data_sweeps='(^|/)(RouteReplay|RouteWakes|RouteCover|EnemyFeet|FloorEdge|LadderClimb|PlacementRest)\.'

step "set-up"
scripts/setup.sh

step "formatting"
scripts/check_format.sh
# Every skip in the tests says its kind: a tool or file missing, or a skip that is meant (tests/support/test_skips.h).
if grep -rn --include='*.cpp' --include='*.h' 'GTEST_SKIP' tests | grep -v '^tests/support/test_skips\.h:'; then
  echo "a test skips through GTEST_SKIP (above) instead of SKIP_MISSING or SKIP_INTENDED" >&2
  exit 1
fi

# The three builds are configured at once: a configure runs on one core (mostly the compiler checks), and three of
# them on two cores took 19 s instead of 30 s one after another.
# The release build compiles each file alone (libraries, tools, every test suite, the benchmarks) and runs every suite;
# the sanitizer builds compile in unity batches and run the suites again (ThreadSanitizer all but tsan_skipped): a file
# that compiles only beside the other files of its batch fails the release build, and one that changes what a name means
# in another file of its batch without an error can show as a test that passes in one build and fails in the other
# (cmake/CompilerSettings.cmake says which cases a batch makes an error). Of the trees that run every suite the release
# one is the cheapest to compile file by file (no instrumentation).
tsan_skipped=(assets core images softrender softrender_geometry sound sound_sdl graphics_d3d graphics_d3d_xvfb
              graphics_movie game_process playthrough passability)
step "configure (release, ASan+UBSan and TSan builds at once)"
mkdir -p build
start_job "configure build/release" - configure build/release "${release_flags[@]}"
start_job "configure build/asan" - configure build/asan "${sanitized[@]}" "${unity_flags[@]}" \
  -DENGINE_SANITIZE=address,undefined
start_job "configure build/tsan" - configure build/tsan "${sanitized[@]}" "${unity_flags[@]}" -DENGINE_SANITIZE=thread \
  "-DENGINE_SKIP_TEST_SUITES=$(IFS=';'; echo "${tsan_skipped[*]}")"
configured=0
for dir in build/release build/asan build/tsan; do wait_job "configure $dir" || configured=1; done
cat build/release.configure.log build/asan.configure.log build/tsan.configure.log
(( configured == 0 )) || { echo "a configure failed (its output is above)" >&2; exit 1; }

step "release build"
build build/release
step "release tests, the ASan+UBSan build beside them"
build_beside build/asan
# 600 s a test, as in the sanitizer builds: on two cores shared with two busy loops, the longest release tests (a tile
# kind's level-data sweep, the playthrough's repeated segments, the enemies) took 200 to 264 s, and a test whose child
# processes each have 280 s of their own (tests/support/child_wait.h) must have more than that.
run_tests build/release 600
# Headless runs draw through the 2D path unless asked otherwise: one game suite through the 3D device as well.
keep_results "build/release game_shop suite on the 3D device"
run_job "the game_shop suite on the 3D device" - \
  env ENGINE_D3D=egl ctest --test-dir build/release --no-tests=error -j "$jobs" --timeout 300 "${results_args[@]}" \
  -L '^game_shop$'

step "AddressSanitizer + UndefinedBehaviorSanitizer build (the rest)"
finish_build_beside build/asan
step "AddressSanitizer + UndefinedBehaviorSanitizer tests, the ThreadSanitizer build beside them"
build_beside build/tsan
# The suites that can load Mesa's driver through the 3D device run apart, with AddressSanitizer's interception of
# __tls_get_addr off: its record of the dynamic TLS blocks of the modules Mesa loads with dlopen can keep a block
# with a bogus range (one starting near address 0), and LeakSanitizer's scan at exit then faults reading it ("Tracer
# caught signal 11" after every test passed; one run in three of a few device tests on 2 cores). Static TLS and the
# threads' stacks are still scanned.
mesa_suites='^(display|fonts|graphics|graphics_d3d|graphics_d3d_xvfb|graphics_mask|graphics_movie|graphics_transfers|platform)$'
run_tests build/asan 600 "$mesa_suites" "$level_data_sweeps"
keep_results "build/asan suites that load Mesa"
run_job "build/asan suites that load Mesa" - \
  env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" \
  ctest --test-dir build/asan --no-tests=error -j "$jobs" --timeout 600 "${results_args[@]}" -L "$mesa_suites"

step "ThreadSanitizer build (the rest)"
# Every suite except: assets, core, images, softrender and softrender_geometry (they start no threads); sound and
# sound_sdl (their MIDI tests run FluidSynth's uninstrumented OpenMP threads; sound_threads covers the mixer's and the
# synthesiser's locking with those suppressed); graphics_d3d, graphics_d3d_xvfb, graphics_movie and the runs on the 3D
# device in the mask and font suites (Mesa's and FFmpeg's uninstrumented threads); game_process (real game processes
# with time limits); and the end-to-end runs that play thousands of game frames, the playthrough's and the passability
# routes' among them (the single-threaded game over the engine threads the other tests cover), and the network floods
# (gigabytes through one engine thread; the only other thread is the test's own sender, and the sanitizer's checks of
# every byte moved took two minutes), and the level-data sweeps (above). The desktop runs draw through the 2D path
# here: the 3D device's default on the desktop would bring in Mesa's uninstrumented rasteriser threads. The suites left
# out (tsan_skipped, above) are not built either.
finish_build_beside build/tsan
step "ThreadSanitizer tests, the fuzz build beside them"
build_beside build/fuzz env FUZZ_BUILD_ONLY=1 scripts/fuzz.sh
keep_results "build/tsan suites"
run_job "build/tsan suites" - env ENGINE_D3D=off \
  ctest --test-dir build/tsan --no-tests=error -j "$jobs" --timeout 600 "${results_args[@]}" \
  -LE "^($(IFS='|'; echo "${tsan_skipped[*]}"))\$" \
  -E "^(StageOneRun|HeroWalkRun|AttacksRun|SkillRun|FallRun|StageRun|GameFrames|ScreenWalk|NetWorkFlood|FontsDevice)\.|$level_data_sweeps|/Device\$|^Device/"

step "fuzz build (the rest)"
finish_build_beside build/fuzz
step "fuzz targets (short runs, $jobs at a time), the benchmarks run once beside them"
# The benchmarks' figures are not kept here, so they may share the cores: they run at the lowest priority beside the
# fuzz runs, on the processor time that their last runs (where the targets do not divide evenly among the $jobs slots)
# leave free; while $jobs fuzz runs want every core, the benchmarks get about 1.5 % of it. A failing benchmark is named
# and the others still run; any failure fails the step. What the benchmarks print (their headers, a failure) is kept
# apart and shown after the fuzz runs' lines.
run_benchmark() {
  "$1" --benchmark_min_time=0.01 > /dev/null || { echo "benchmark failed: $1" >&2; return 1; }
}
export -f run_benchmark
# No benchmark found (a build that made none, a renamed folder) fails too.
run_benchmarks() {
  local benchmarks=()
  mapfile -d '' benchmarks < <(find build/release/bench -maxdepth 1 -name '*_bench' -type f -executable -print0)
  (( ${#benchmarks[@]} > 0 )) || { echo "no benchmark found in build/release/bench" >&2; return 1; }
  printf '%s\0' "${benchmarks[@]}" | nice -n 19 xargs -0 -P "$jobs" -I{} bash -c 'run_benchmark "$1"' bash {}
}
start_job benchmarks build/benchmarks.log run_benchmarks
fuzz_status=0
run_job "fuzz runs" - env "FUZZ_JOBS=$jobs" scripts/fuzz.sh 5 || fuzz_status=$?
benchmark_status=0
wait_job benchmarks || benchmark_status=$?
cat build/benchmarks.log
(( benchmark_status == 0 )) || { step_part=benchmarks; echo "the benchmarks failed (the reason is above)" >&2; exit 1; }
(( fuzz_status == 0 )) || { step_part="fuzz runs"; exit "$fuzz_status"; }
step ""
for i in "${!step_names[@]}"; do printf '%6d s  %s\n' "${step_times[$i]}" "${step_names[$i]}"; done
printf '%6d s  in all\n' "$SECONDS"
skipped=$(python3 scripts/skipped_cases.py "${ctest_results[@]}") \
  || { echo "the ctest results cannot be read for the list of skipped cases" >&2; exit 1; }
if [[ -n $skipped ]]; then
  mapfile -t skipped_lines <<< "$skipped"
  echo "${#skipped_lines[@]} skipped cases (ctest counts them as passed), each with its run and reason:"
  printf '  %s\n' "${skipped_lines[@]}"
else
  echo "no case skipped"
fi
echo "all tests passed"
