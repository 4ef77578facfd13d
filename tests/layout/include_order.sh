#!/usr/bin/env bash
# The source folders depend one way. From the ground up:
#
#   frame < system < forcefield < energy < vdw, pisystem < ewald < electrostatics
#         < polarization < solvation < guilink < anneal < main.cpp
#
# A file may include headers of its own folder and of folders below it, never
# of a folder above it (vdw and pisystem stand side by side and include
# neither one another), whether it names them in quotes or in angle brackets
# (an angle-bracket name outside the source folders is a system or library
# header). Tables that a lower folder reads live in that folder or below; the
# subsystems above the force field register their set-up steps, term routines
# and services with the code below them (register_subsystems() in anneal/).
#
# Usage: include_order.sh [source root]   (default: src beside this script)
# Prints each include that points against the order and fails if any does.
set -u
layout=$(cd "$(dirname "$0")" && pwd)
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/src"}

if [ ! -d "$root/frame" ]; then
  echo "include_order: no source tree at $root" >&2
  exit 2
fi

cd "$root" || exit 2
grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*/' . |
  awk "$(cat "$layout/folder_order.awk")"'
    {
      file = $0; sub(/:[0-9]+:.*/, "", file); sub(/^\.\//, "", file)
      line = $0; sub(/^[^:]*:[0-9]+:/, "", line)
      angle = line ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*</
      target = line; sub(/^[^"<]*["<]/, "", target); sub(/[">].*/, "", target)
      from = file; sub(/\/.*/, "", from)
      to = target; sub(/\/.*/, "", to)
      if (file == "main.cpp" || from == to) next
      if (angle && !(to in rank)) next
      if (!(to in rank)) {
        printf "src/%s: includes \"%s\" from an unknown folder\n", file, target; bad = 1
      } else if (rank[to] >= rank[from]) {
        printf "src/%s: includes \"%s\" (folder %s stands above or beside %s)\n", file, target, to, from; bad = 1
      }
    }
    END { exit bad }
  '
