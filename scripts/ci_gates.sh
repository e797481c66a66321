#!/bin/sh
# Quality gates run by CI after the test suite: formatting, a warnings build
# of src/ with -Werror, the core and batch tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the travel-time and elevation readers and the
# layer assignment and the SEG-2 reader fuzzed for a minute each, and
# stratovel-batch-mpi built and compared with
# stratovel-batch on 2 to 4 ranks on this machine.
# Each gate fails the script on the first problem and prints its duration.
# Expects the packages of scripts/setup.sh; installs the compiler pieces the
# fuzz gate needs and the OpenMPI and ScaLAPACK packages the mpi gate needs
# (as root on Debian 12) when they are missing.
#
#   sh scripts/ci_gates.sh            all gates
#   sh scripts/ci_gates.sh asan fuzz  only the named ones
#                                     (format, warnings, asan, fuzz, mpi)
#
# Build folders: build-warnings (also for the mpi gate), build-asan, build-fuzz
# (build/ is untouched).
# FUZZ_SECONDS overrides the fuzzing time (60).
set -eu
cd "$(dirname "$0")/.."

JOBS="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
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

gate_fuzz() {
  begin "fuzz (travel-time, SEG-2 and result table readers, layer assignment, ${FUZZ_SECONDS} s each)"
  ensure_clang
  CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DSTRATOVEL_FUZZ=ON \
    -DSTRATOVEL_GUI=OFF
  cmake --build build-fuzz -j "$JOBS" --target fuzz_reader fuzz_seg2 fuzz_result_table \
    fuzz_assignment
  # Seeds: the head of each example survey; new inputs go to a fresh corpus.
  # The assignment's seeds start with a byte of options ("0": 2 layers, the
  # first-break rule and every pass).
  rm -rf build-fuzz/corpus build-fuzz/seeds build-fuzz/corpus-assignment \
    build-fuzz/seeds-assignment
  mkdir -p build-fuzz/corpus build-fuzz/seeds build-fuzz/corpus-assignment \
    build-fuzz/seeds-assignment
  for f in examples/*/*.txt; do
    name="$(basename "$(dirname "$f")")_$(basename "$f")"
    head -n 40 "$f" >"build-fuzz/seeds/$name"
    { printf 0; head -n 200 "$f"; } >"build-fuzz/seeds-assignment/$name"
  done
  build-fuzz/fuzz/fuzz_reader -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus build-fuzz/seeds
  build-fuzz/fuzz/fuzz_assignment -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/assignment- \
    build-fuzz/corpus-assignment build-fuzz/seeds-assignment
  # The SEG-2 reader (and the picker on what it accepts), from small files
  # in both byte orders.
  rm -rf build-fuzz/corpus-seg2
  mkdir -p build-fuzz/corpus-seg2
  build-fuzz/fuzz/fuzz_seg2 -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix=build-fuzz/seg2- build-fuzz/corpus-seg2 \
    fuzz/seeds
  # The result table reader, seeded with a two-layer table (the first byte
  # picks the spacing of a single-node table).
  rm -rf build-fuzz/corpus-tables build-fuzz/seeds-tables
  mkdir -p build-fuzz/corpus-tables build-fuzz/seeds-tables
  printf '\003x\ty\tv0\tv1\tstd_v1\td0\tstd_d0\t\n0\t0\t0.5\t2\t0.1\t-1\t0\t\n5\t0\t0.52\t2.1\t0.08\t3.5\t0.5\t\n' \
    >build-fuzz/seeds-tables/two-nodes
  build-fuzz/fuzz/fuzz_result_table -max_total_time="$FUZZ_SECONDS" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
    build-fuzz/corpus-tables build-fuzz/seeds-tables
  end
}

gate_mpi() {
  begin "mpi (stratovel-batch-mpi against stratovel-batch, 2 to 4 ranks)"
  sh scripts/install_packages.sh libopenmpi-dev openmpi-bin libscalapack-openmpi-dev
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
