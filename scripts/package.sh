#!/usr/bin/env bash
# Builds the Debian package of a build folder:
#   package.sh BUILD_DIR [OUTPUT_DIR]
# Compiles the three programs there (configuring the folder first when it is
# new) and runs CPack; the .deb goes to OUTPUT_DIR
# (default BUILD_DIR/pacote), and its path is the last line printed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "${1:?uso: package.sh PASTA_DE_BUILD [PASTA_DE_SAIDA]}")"
out="$(realpath -m "${2:-$dir/pacote}")"
# Compilations go through ccache as in build.sh. A new folder is configured
# without tests and benchmarks, with the flags of the test command's normal
# build (the package's programs are stripped: the line tables cost nothing
# there, and the compiler cache serves both).
source "$here/scripts/ccache-env.sh"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELTRA_BUILD_TESTS=OFF -DVELTRA_BUILD_BENCH=OFF "${launcher[@]}" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        >/dev/null
fi
jobs="${VELTRA_PACKAGE_JOBS:-$(nproc)}"
cmake --build "$dir" --parallel "$jobs" --target VELTRANOSIUM VeltraRenovax veltra-admin
mkdir -p "$out"
rm -f "$out"/veltranosium_*.deb
# CPack's own staging folder stays inside the build folder.
(cd "$dir" && cpack -G DEB -B "$dir/_CPack_Packages_out" >"$dir/cpack.log" 2>&1) || {
    cat "$dir/cpack.log" >&2
    exit 1
}
mv "$dir"/_CPack_Packages_out/veltranosium_*.deb "$out"/
ls "$out"/veltranosium_*.deb
