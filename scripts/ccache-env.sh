# Sourced by the build scripts (with `here` the source folder): compilations
# go through ccache when it is installed, with settings that let a fresh
# clone in another folder hit what an earlier build compiled (paths under the
# source folder hashed relative to it, the working folder left out of the
# hash, precompiled headers cached too). Sets `launcher`, the cmake options
# that use it.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$here"
    export CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
