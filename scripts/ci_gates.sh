#!/bin/sh
# Quality gates run by CI after the test suite: formatting, a warnings build
# of src/ with -Werror, the core and batch tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the file readers fuzzed (travel-time, .sgt,
# elevation, known-velocity, known-depth, solver result, SEG-2 and result
# table files) and the layer assignment, half a minute each, and
# stratovel-batch-mpi built and compared with stratovel-batch on 1 to 4
# ranks on this machine, through its dense (ScaLAPACK) and sparse (MUMPS)
# routes.
# Each gate fails the script on the first problem and prints its duration.
# Expects the packages of scripts/setup.sh; installs the compiler pieces the
# fuzz gate needs and the OpenMPI, ScaLAPACK and MUMPS packages the mpi gate needs
# (as root on Debian 12) when they are missing.
#
#   sh scripts/ci_gates.sh            all gates
#   sh scripts/ci_gates.sh asan fuzz  only the named ones
#                                     (format, warnings, asan, fuzz, mpi)
#
# Build folders: build-warnings (also for the mpi gate), build-asan, build-fuzz
# (build/ is untouched).
# FUZZ_SECONDS overrides the fuzzing time of each target (30; ten targets
# take 5 minutes on any machine, each fuzzer using one core); JOBS the
# number of parallel build jobs (all cores).
set -eu
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
# The sanitizer build runs the GoogleTest suites of the core and the batch
# tool (one executable per folder of tests/); the window is left out.
CORE_TESTS="test_common test_survey test_engine test_output test_session test_records test_batch"

step_started=0
step_name=""
begin() {
  step_name="$1"
  step_started="$(date +%s)"
  echo "=== gate: $step_name"
}
end() {
  echo "=== gate: $step_name passed in $(($(date +%s) - step_started)) s"
}

# clang and its sanitizer and libFuzzer runtimes, for the fuzz gate only.
ensure_clang() {
  sh scripts/install_packages.sh clang-14 libclang-rt-14-dev
}

gate_format() {
  begin format
  clang-format --version
  find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
  end
}

gate_warnings() {
  begin "warnings (src/ with -Wall -Wextra -Wshadow -Wconversion -Werror)"
  cmake -S . -B build-warnings -DCMAKE_BUILD_TYPE=Release -DSTRATOVEL_STRICT_WARNINGS=ON
  src_targets="stratovel_core stratovel_records stratovel_batch_lib stratovel-batch"
  if grep -q '^STRATOVEL_GUI:BOOL=ON' build-warnings/CMakeCache.txt; then
    src_targets="$src_targets stratovel_ui stratovel"
  fi
  # shellcheck disable=SC2086
  cmake --build build-warnings -j "$JOBS" --target $src_targets
  end
}

gate_asan() {
  begin "asan+ubsan (core and batch tests)"
  flags="-O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
  # Debug keeps the assertions; -g1 (line tables only) is all a stack trace needs.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DSTRATOVEL_GUI=OFF -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
  # shellcheck disable=SC2086
  cmake --build build-asan -j "$JOBS" --target $CORE_TESTS
  (
    cd build-asan
    ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1" \
      UBSAN_OPTIONS="print_stacktrace=1" \
      ctest --output-on-failure -j "$JOBS"
  )
  end
}

# The fuzz targets (fuzz/), the folder of fuzz/seeds/ each starts from and
# the largest input it is given (bytes).
FUZZ_TARGETS="fuzz_reader:reader:4096 fuzz_sgt:sgt:4096 fuzz_elevation:elevation:4096
  fuzz_known_velocities:known_velocities:4096 fuzz_known_depths:known_depths:4096
  fuzz_results:results:4096 fuzz_seg2:seg2:8192 fuzz_result_table:result_table:4096
  fuzz_assignment:assignment:16384 fuzz_project:project:16384 fuzz_segy:segy:8192"

gate_fuzz() {
  begin "fuzz (10 readers and the layer assignment, ${FUZZ_SECONDS} s each)"
  ensure_clang
  CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DSTRATOVEL_FUZZ=ON \
    -DSTRATOVEL_GUI=OFF
  targets=""
  for entry in $FUZZ_TARGETS; do targets="$targets ${entry%%:*}"; done
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j "$JOBS" --target $targets
  # Seeds: fuzz/seeds/<reader>, and for the travel-time reader and the
  # layer assignment the head of each example survey (the assignment's
  # start with a byte of options, "0": 2 layers, the first-break rule and
  # every pass); new inputs go to a fresh corpus per target.
  rm -rf build-fuzz/corpus build-fuzz/seeds
  mkdir -p build-fuzz/seeds/reader build-fuzz/seeds/assignment
  for f in examples/*/*.txt; do
    name="$(basename "$(dirname "$f")")_$(basename "$f")"
    head -n 40 "$f" >"build-fuzz/seeds/reader/$name"
    { printf 0; head -n 200 "$f"; } >"build-fuzz/seeds/assignment/$name"
  done
  for entry in $FUZZ_TARGETS; do
    target="${entry%%:*}"
    rest="${entry#*:}"
    seeds="${rest%%:*}"
    max_len="${rest##*:}"
    mkdir -p "build-fuzz/corpus/$target"
    set -- "build-fuzz/corpus/$target"
    [ -d "fuzz/seeds/$seeds" ] && set -- "$@" "fuzz/seeds/$seeds"
    [ -d "build-fuzz/seeds/$seeds" ] && set -- "$@" "build-fuzz/seeds/$seeds"
    echo "--- $target"
    "build-fuzz/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" "$@"
  done
  end
}

gate_mpi() {
  begin "mpi (stratovel-batch-mpi against stratovel-batch, 1 to 4 ranks, dense and sparse)"
  sh scripts/install_packages.sh libopenmpi-dev openmpi-bin libscalapack-openmpi-dev libmumps-dev
  # The warnings gate's folder with the MPI program added: the core is
  # compiled once, and the MPI code is held to the same warnings.
  cmake -S . -B build-warnings -DCMAKE_BUILD_TYPE=Release -DSTRATOVEL_STRICT_WARNINGS=ON \
    -DSTRATOVEL_MPI=ON
  cmake --build build-warnings -j "$JOBS" --target stratovel-batch stratovel-batch-mpi \
    test_batch_mpi
  # mpirun runs as root here only when told to (the tests pass
  # --allow-run-as-root; these cover any other call).
  (
    cd build-warnings
    OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 \
      ctest --output-on-failure -L mpi
  )
  end
}

gates="${*:-format warnings asan fuzz mpi}"
all_started="$(date +%s)"
for gate in $gates; do
  case "$gate" in
    format | warnings | asan | fuzz | mpi) "gate_$gate" ;;
    *)
      echo "unknown gate: $gate (format, warnings, asan, fuzz, mpi)" >&2
      exit 2
      ;;
  esac
done
echo "=== all gates passed in $(($(date +%s) - all_started)) s"
