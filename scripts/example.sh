#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and runs it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
work=$(mktemp -d)
cp examples/* "$work"/
cd "$work"
"$OLDPWD"/build/gda $(cat example.args)
