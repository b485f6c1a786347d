#!/usr/bin/env bash
# Builds the program and runs it on an embedded demo installation beside the
# built program, created on first use (no database server needed).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
bin="$here/build/bin"
if [ ! -f "$bin/QUENTARO.INI" ]; then
    "$bin/veltra-admin" init-demo "$bin"
fi
cd "$bin"
exec ./VELTRANOSIUM "$@"
