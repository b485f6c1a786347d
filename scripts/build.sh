#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# Compilations go through ccache when it is installed. Its settings here let
# a fresh clone in another folder hit what an earlier build compiled: paths
# under the source folder are hashed relative to it, the working folder is
# left out of the hash, and the precompiled headers are cached too.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$here"
    export CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
