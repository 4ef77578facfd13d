# Shared set-up of the run-frame scripts: arguments, a scratch directory
# holding a copy of the water fixture, and the pass/fail counters.
set -u
gda="$1"; data="$2"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/frame_water.xyz" water.xyz
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }
