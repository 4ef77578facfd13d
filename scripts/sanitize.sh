#!/usr/bin/env bash
# Builds the unit tests with the address and undefined-behaviour sanitizers in
# build-sanitize/ and runs them once in a random order.  The seed of the order
# is printed; VARNOS_TEST_SEED=<seed> runs the same order again.  Extra
# arguments go to the configuration (cmake -D...).  CMAKE_BUILD_PARALLEL_LEVEL
# limits the parallel build jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Sanitize -DVARNOS_SANITIZE=ON "${launcher[@]}" "$@"
cmake --build build-sanitize -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target varnos_tests

seed="${VARNOS_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}"
echo "Sanitized unit tests in random order, seed $seed (to repeat: VARNOS_TEST_SEED=$seed bash scripts/sanitize.sh)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export OMP_WAIT_POLICY=PASSIVE
cd build-sanitize/tests
if ! ./varnos_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1; then
  echo "Sanitized unit tests failed with seed $seed (to repeat: VARNOS_TEST_SEED=$seed bash scripts/sanitize.sh)"
  exit 1
fi
