#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite,
# then runs the unit tests once more, built with the address and
# undefined-behaviour sanitizers, in a random order (scripts/sanitize.sh).
# CMAKE_BUILD_PARALLEL_LEVEL limits the parallel build jobs and
# CTEST_PARALLEL_LEVEL the tests run at once; each defaults to one per
# processor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}")
bash scripts/sanitize.sh
