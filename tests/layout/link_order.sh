#!/usr/bin/env bash
# The source folders call one way, also as the linker sees them. From the
# ground up:
#
#   frame < system < forcefield < energy < vdw, pisystem < ewald < electrostatics
#         < polarization < solvation < guilink < anneal
#
# No object of the library may refer to a symbol that an object of a folder
# above it (or beside it: vdw and pisystem) defines. Lower code reaches higher
# code only through what the higher folder registers (register_subsystems()).
# Symbols defined weakly (inline functions and templates of the headers) are
# defined wherever they are used and are left out.
#
# Usage: link_order.sh OBJECTS   (the library's object files, separated by ';'
# or given as separate arguments; each path holds /src/<folder>/)
# Prints each reference that points against the order and fails if any does.
set -u
layout=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  echo "link_order: no object files given" >&2
  exit 2
fi
IFS=';' read -r -a objects <<<"$*"
listing=$(mktemp); trap 'rm -f "$listing"' EXIT

files=()
for object in "${objects[@]}"; do
  object=${object# }
  [ -n "$object" ] || continue
  case "$object" in
    */src/*) ;;
    *) echo "link_order: $object is not an object of a source folder" >&2; exit 2 ;;
  esac
  [ -f "$object" ] || { echo "link_order: missing object $object" >&2; exit 2; }
  files+=("$object")
done
[ "${#files[@]}" -gt 0 ] || { echo "link_order: no object files given" >&2; exit 2; }

# One line per symbol: D or U, the object's folder, the object, the symbol.
# Strong definitions only: D (data), B (zero-filled data), R (read-only data),
# T (code).
split_name='{ o = $1; sub(/:[^:\/]*$/, "", o); sub(/.*\/src\//, "", o); f = o; sub(/\/.*/, "", f) }'
{
  nm -A --defined-only "${files[@]}" | awk "$split_name"' $2 ~ /^[DBRT]$/ { print "D\t" f "\t" o "\t" $3 }'
  nm -A --undefined-only "${files[@]}" | awk "$split_name"' { print "U\t" f "\t" o "\t" $3 }'
} >"$listing"

awk -F'\t' "$(cat "$layout/folder_order.awk")"'
  $1 == "D" {
    if (!($2 in rank)) { printf "src/%s: object of an unknown folder %s\n", $3, $2; bad = 1 }
    home[$4] = $2
    next
  }
  $1 == "U" { use[++n] = $0 }
  END {
    for (k = 1; k <= n; ++k) {
      split(use[k], u, "\t")
      if (!(u[4] in home)) continue
      to = home[u[4]]; from = u[2]
      if (to == from) continue
      if (rank[to] >= rank[from]) {
        demangle = "c++filt " u[4]; demangle | getline name; close(demangle)
        printf "src/%s: refers to %s, defined in folder %s above or beside %s\n", u[3], name, to, from
        bad = 1
      }
    }
    exit bad
  }
' "$listing"
