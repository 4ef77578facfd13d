#!/bin/bash
# The bundled argon example: 13 argon atoms from a compact random start anneal
# on the "GAUSSIAN" force field (the two-Gaussian fit of the Lennard-Jones
# curve) while their widths evolve, and the minimiser, preconditioned by the
# Lennard-Jones Hessian rows, ends in the icosahedral global minimum of the
# 13-atom Lennard-Jones cluster, -44.326801 epsilon (epsilon 0.2381).  The
# energy printed for the trial is the Lennard-Jones energy of the structure
# written to the trial file, as the energy probe computes it, and the probe's
# Hessian of that structure matches differences of its gradient.
set -u
gda="$1"; data="$2"; build="$3"
examples="$data/../../examples"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$examples/argon13.xyz" "$examples/argon.prm" "$examples/example.args" .
passed=0; failed=0
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then passed=$((passed + 1)); else fail "$1"; fi; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(a != "" && b != "" && d <= t)}'; }

# shellcheck disable=SC2046
"$gda" $(cat example.args) </dev/null > run.out; rc=$?
check "annealing run ends with status $rc" '[ $rc = 0 ]'
printed=$(awk '/^ Global Energy Minimum for Trial   1 :/ {print $NF}' run.out)
global=$(awk 'BEGIN {printf "%.6f", -44.326801 * 0.2381}')
check "printed minimum '$printed', the icosahedron has $global" 'near "$printed" "$global" 5e-5'

# No attempt was rejected, and none is reported.
check "rejected attempts reported" '! grep -q "Rejected Attempts" run.out'

# The widths move: the last status row's Log(M2) is not the initial log10(5).
last=$(awk '/Success *$/ {m = $5} END {print m}' run.out)
check "widths did not evolve (last Log(M2) '$last')" '[ -n "$last" ] && ! near "$last" 0.6990 1e-3'

# The trial file's Lennard-Jones energy, by the probe.
printf 'vdwtype LENNARD-JONES\n' > argon13.key
out=$("$probe" argon13.001 argon.prm --hessian --fd 2>/dev/null); rc=$?
check "energy probe ends with status $rc" '[ $rc = 0 ]'
probed=$(awk '$1 == "VanDerWaals" {print $2}' <<<"$out")
check "probe energy '$probed' differs from the printed '$printed'" 'near "$probed" "$printed" 5e-5'
dev=$(awk '$1 == "FD-Hessian-max-deviation" {print $2}' <<<"$out")
check "Hessian deviation from differenced gradients '$dev'" 'awk -v d="$dev" "BEGIN {exit !(d != \"\" && d + 0 < 1e-6)}"'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
