#!/usr/bin/env bash
# The source folders depend one way. From the ground up:
#
#   frame < system < forcefield < energy < vdw, pisystem < ewald < electrostatics
#         < polarization < solvation < guilink < anneal < main.cpp
#
# A file may include headers of its own folder and of folders below it, never
# of a folder above it (vdw and pisystem stand side by side and include
# neither one another). Tables that a lower folder reads live in that folder
# or below; the subsystems above the force field register their set-up steps
# with mechanic(), and the term table reaches the terms through the entry
# points declared in energy/terms.h.
#
# Usage: include_order.sh [source root]   (default: src beside this script)
# Prints each include that points against the order and fails if any does.
set -u
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/src"}

if [ ! -d "$root/frame" ]; then
  echo "include_order: no source tree at $root" >&2
  exit 2
fi

cd "$root" || exit 2
grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' . |
  awk '
    BEGIN {
      split("frame system forcefield energy vdw pisystem ewald electrostatics polarization solvation guilink anneal",
            names, " ")
      split("0 1 2 3 4 4 5 6 7 8 9 10", ranks, " ")
      for (k in names) rank[names[k]] = ranks[k]
      bad = 0
    }
    {
      file = $0; sub(/:[0-9]+:.*/, "", file); sub(/^\.\//, "", file)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      from = file; sub(/\/.*/, "", from)
      to = target; sub(/\/.*/, "", to)
      if (file == "main.cpp" || from == to) next
      if (!(to in rank)) {
        printf "src/%s: includes \"%s\" from an unknown folder\n", file, target; bad = 1
      } else if (rank[to] >= rank[from]) {
        printf "src/%s: includes \"%s\" (folder %s stands above or beside %s)\n", file, target, to, from; bad = 1
      }
    }
    END { exit bad }
  '
