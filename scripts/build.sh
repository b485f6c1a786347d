#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# Compilations go through ccache when it is installed (scripts/ccache-env.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
source "$here/scripts/ccache-env.sh"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
