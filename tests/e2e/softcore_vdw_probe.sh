#!/bin/bash
# The free-energy set-up reaches the soft-core buffered 14-7 pair: two atoms
# 3.6 Angstrom apart (pair radius 3.8, well depth 0.25), the second mutated at
# VDW-LAMBDA 0.5, give the soft-core energy computed here by hand; its gradient
# agrees with central differences; without MUTATE the pair is the plain form;
# a MUTATE record with only two numbers stops the program at the end of its
# set-up.
set -u
gda="$1"; data="$2"; build="$3"
probe="$build/tests/energy_probe"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$data/softcore_pair.xyz" "$data/softcore_pair.prm" "$data/softcore_pair.key" .
passed=0; failed=0
fail() { echo "$1"; failed=$((failed + 1)); }

# value of the energy line, expected value
check_energy() {
  local name="$1" out="$2" expected="$3"
  local value
  value=$(awk '$1 == "VanDerWaals" {print $2}' <<<"$out")
  if ! awk -v v="$value" -v e="$expected" 'BEGIN {d = v - e; if (d < 0) d = -d; exit !(v != "" && d < 1e-9)}'; then
    fail "$name: energy '$value', expected $expected"$'\n'"$out"
  else passed=$((passed + 1)); fi
}

rho="3.6 / 3.8"
soft=$(awk "BEGIN {r = $rho; l = 0.5; a = 0.7 * (1 - l)^2; d = 0.07; g = 0.12
                   printf \"%.12f\", 0.25 * l^5 * (1 + d)^7 / ((r + d)^7 + a) * ((1 + g) / (r^7 + a + g) - 2)}")
plain=$(awk "BEGIN {r = $rho; d = 0.07; g = 0.12
                    printf \"%.12f\", 0.25 * ((1 + d) / (r + d))^7 * ((1 + g) / (r^7 + g) - 2)}")

out=$("$probe" softcore_pair.xyz --fd 2>setup.txt); rc=$?
if [ $rc != 0 ]; then fail "mutated pair: status $rc"; else
  check_energy "mutated pair" "$out" "$soft"
  dev=$(awk '$1 == "FD-max-deviation" {print $2}' <<<"$out")
  if ! awk -v d="$dev" 'BEGIN {exit !(d != "" && d + 0 < 1e-6)}'; then fail "mutated pair: FD deviation '$dev'"
  else passed=$((passed + 1)); fi
fi
report=" Free Energy Perturbation :          0.500 Lambda for van der Waals
 Free Energy Perturbation :          1.000 Lambda for Electrostatics"
if [[ "$(cat setup.txt)" != *"$report"* ]]; then fail "free-energy report missing:"$'\n'"$(cat setup.txt)"
else passed=$((passed + 1)); fi

grep -v '^mutate' softcore_pair.key > plain.key && mv plain.key softcore_pair.key
out=$("$probe" softcore_pair.xyz 2>setup.txt); rc=$?
if [ $rc != 0 ]; then fail "plain pair: status $rc"; else check_energy "plain pair" "$out" "$plain"; fi
if grep -q "Free Energy" setup.txt; then fail "report without mutated atoms"; else passed=$((passed + 1)); fi

echo "mutate 2 1" >> softcore_pair.key
out=$("$gda" softcore_pair.xyz 200 </dev/null); rc=$?
expected="
 KMUTATE  --  MUTATE 2 1 Lacks a Required Value at Keyword Line 3

 MECHANIC  --  Some Keyword or Parameter Values were Refused

 VARNOS is Unable to Continue; Terminating the Current Calculation
"
if [[ "$out"$'\n' != *"$expected" ]]; then fail "short MUTATE record:"$'\n'"$out"
elif [ $rc != 1 ]; then fail "short MUTATE record: status $rc"
else passed=$((passed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
