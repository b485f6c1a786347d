#!/usr/bin/env bash
# Installs what the tests need, builds the plain and the sanitizer
# configurations, starts the Firebird server on loopback for the tests that
# meet there and a private MariaDB instance for the updater's version
# database, runs every test of both builds, and stops what it started.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

started_fb=0
fbdir=""
mdbdir=""
cleanup() {
    if [ "$started_fb" = 1 ]; then $SUDO /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true; fi
    if [ -n "$fbdir" ]; then $SUDO rm -rf "$fbdir"; fi
    if [ -n "$mdbdir" ]; then
        if [ -f "$mdbdir/mysqld.pid" ]; then
            mdbpid="$($SUDO cat "$mdbdir/mysqld.pid")"
            $SUDO kill "$mdbpid" 2>/dev/null || true
            for _ in $(seq 1 100); do $SUDO kill -0 "$mdbpid" 2>/dev/null || break; sleep 0.2; done
        fi
        $SUDO rm -rf "$mdbdir"
    fi
}
trap cleanup EXIT

# Firebird server on 127.0.0.1:3050.
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    $SUDO /etc/init.d/firebird3.0 start >/dev/null
    started_fb=1
    for _ in $(seq 1 50); do
        (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
        sleep 0.2
    done
fi
fbdir="$(mktemp -d /tmp/veltra-fbtest.XXXXXX)"
$SUDO chown firebird:firebird "$fbdir"
$SUDO chmod 2777 "$fbdir"
export VELTRA_TEST_FB_HOST=localhost
export VELTRA_TEST_FB_DIR="$fbdir"
export VELTRA_TEST_FB_USER=SYSDBA
VELTRA_TEST_FB_PASSWORD="$($SUDO sed -n 's/^ISC_PASSWORD="\(.*\)"$/\1/p' /etc/firebird/3.0/SYSDBA.password)"
export VELTRA_TEST_FB_PASSWORD
export VELTRA_TEST_FB_REQUIRED=1
# Private MariaDB instance on 127.0.0.1 (first free port from 3307): the
# updater's tests keep their version table there. The tests administer it
# through its socket with an account made here, with a password of this run.
mdbdir="$(mktemp -d /tmp/veltra-mariadb.XXXXXX)"
chmod 0755 "$mdbdir"
$SUDO chown mysql:mysql "$mdbdir"
$SUDO mariadb-install-db --user=mysql --datadir="$mdbdir/data" --auth-root-authentication-method=socket \
    --skip-test-db >/dev/null
mdbport=3307
while (exec 3<>"/dev/tcp/127.0.0.1/$mdbport") 2>/dev/null; do mdbport=$((mdbport + 1)); done
$SUDO runuser -u mysql -- /usr/sbin/mariadbd --no-defaults --datadir="$mdbdir/data" \
    --socket="$mdbdir/mysqld.sock" --port="$mdbport" --bind-address=127.0.0.1 \
    --pid-file="$mdbdir/mysqld.pid" --log-error="$mdbdir/mysqld.err" >/dev/null 2>&1 &
for _ in $(seq 1 150); do
    $SUDO mariadb-admin --socket="$mdbdir/mysqld.sock" ping >/dev/null 2>&1 && break
    sleep 0.2
done
mdbpassword="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
$SUDO mariadb --socket="$mdbdir/mysqld.sock" -e "CREATE USER 'veltra_test'@'localhost' IDENTIFIED BY '$mdbpassword'; GRANT ALL ON *.* TO 'veltra_test'@'localhost' WITH GRANT OPTION;"
export VELTRA_TEST_MARIADB_SOCKET="$mdbdir/mysqld.sock"
export VELTRA_TEST_MARIADB_PORT="$mdbport"
export VELTRA_TEST_MARIADB_USER=veltra_test
export VELTRA_TEST_MARIADB_PASSWORD="$mdbpassword"
# The independent readers (LibreOffice Writer and Calc, unrtf, poppler's pdftotext, xlrd and openpyxl) are
# installed: their tests must run.
export VELTRA_TEST_REQUIRE_TOOLS=1

# Line tables only (-g1): backtraces and sanitizer reports keep their files
# and lines, and the two builds take about a third less time. The sanitizer
# build is optimised as the sanitizers advise (-O1).
"$here/scripts/build.sh" "$here/build" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
"$here/scripts/build.sh" "$here/build-asan" -DVELTRA_SANITIZE=ON -DVELTRA_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

echo "== testes (build normal)"
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)" -LE packaging)
# The Debian package of the normal build, checked with Debian's tools
# (dpkg-deb, desktop-file-validate, appstreamcli, lintian, dpkg -S) and
# installed into a staging folder where the installed program must reach its
# login window: tests/packaging/check-package.sh.
echo "== pacote Debian (build normal)"
(cd "$here/build" && ctest --output-on-failure -L packaging)
echo "== testes (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/sanitizer/ubsan.supp"
# The sanitizers look at our code's memory; the suites' server variants run the
# same code over the loopback and are left to the normal build, to keep the
# command within its half hour on two cores.
# Each suite runs through tests/sanitizer/run-suite.sh, which deals with
# LeakSanitizer's own tracer crashing at a process's exit.
(cd "$here/build-asan" && ctest --output-on-failure -j "$(nproc)" -LE server)
