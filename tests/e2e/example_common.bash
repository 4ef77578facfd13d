# Shared set-up of the scripts that run the bundled examples: arguments (the
# program and the test data folder), the examples folder, a scratch directory
# removed at exit, and the pass/fail counters.
set -u
gda="$1"; data="$2"
examples="$data/../../examples"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
