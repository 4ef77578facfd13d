#!/usr/bin/env bash
# Sets up a fresh machine, builds the program (only the program: the test
# command builds the rest) and runs it on the bundled example in a new work
# folder, then says where the results are.
# With VARNOS_GDA naming a built program, set-up and build are skipped;
# CMAKE_BUILD_PARALLEL_LEVEL limits the parallel build jobs (default: one per
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
gda=${VARNOS_GDA:-}
if [ -z "$gda" ]; then
  bash scripts/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build --target gda -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  gda=$root/build/gda
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gda-example.XXXXXX")
cp examples/* "$work"/
cd "$work"
args=$(cat example.args)
before=$(ls)
echo "Work folder: $work"
# The command as run, to be run again from the work folder.
printf 'Running: %q %s\n' "$gda" "$args"
# shellcheck disable=SC2086  # the arguments are words on one line
"$gda" $args
echo
echo "Work folder: $work"
for f in $(ls); do
  grep -qxF "$f" <<<"$before" || echo "Trial file written: $work/$f"
done
