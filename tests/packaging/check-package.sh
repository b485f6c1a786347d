#!/usr/bin/env bash
# The Debian package and the installation, checked with Debian's own tools:
#   check-package.sh BUILD_DIR SOURCE_DIR
# 1. builds the package of BUILD_DIR (scripts/package.sh) and lists it
#    (dpkg-deb -c): every program, the update scripts, the commands, the
#    icons, the menu entry, the metainfo, manual pages, copyright and
#    changelog;
# 2. validates the menu entry (desktop-file-validate) and the metainfo
#    (appstreamcli validate --no-net), as the package carries them;
# 3. runs lintian on the package: no error (warnings are shown);
# 4. compares the declared Depends with the packages owning the libraries
#    the programs link (NEEDED, through dpkg -S) and looks for the key ones;
# 5. installs into a staging folder (cmake --install --prefix), looks for the
#    icon inside the window programs, makes a
#    demonstration there with the installed veltra-admin and starts the
#    installed program offscreen until it shows its login window (recorded
#    through VELTRA_DIALOG_RECORD as the modal window LOG0001), then asks it
#    to stop (SIGTERM), runs the installed nightly backup script three times
#    keeping two copies (and systemd-analyze on its units, where systemd is)
#    and reads the trace log.
# Without the tools the check is skipped (exit 77), or fails when
# VELTRA_TEST_REQUIRE_TOOLS is set.
set -uo pipefail
build="$(realpath "${1:?usage: check-package.sh BUILD_DIR SOURCE_DIR}")"
source="$(realpath "${2:?usage: check-package.sh BUILD_DIR SOURCE_DIR}")"
package=veltranosium
appid=br.com.veltranosium.Veltranosium

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

missing=()
for tool in dpkg-deb dpkg-shlibdeps dpkg-query lintian desktop-file-validate appstreamcli readelf cpack python3; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing tools: ${missing[*]}"
    if [ -n "${VELTRA_TEST_REQUIRE_TOOLS:-}" ]; then exit 1; fi
    exit 77
fi

work="$(mktemp -d /tmp/veltra-package.XXXXXX)"
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- 1. package
echo "== package"
if ! deb="$(VELTRA_PACKAGE_JOBS=1 "$source/scripts/package.sh" "$build" "$work/out" | tail -n 1)" ||
    [ ! -f "$deb" ]; then
    echo "FAIL: the package was not built"
    exit 1
fi
echo "$deb"
dpkg-deb -I "$deb" control
listing="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')"
expect=(
    /opt/veltranosium/VELTRANOSIUM /opt/veltranosium/VeltraRenovax /opt/veltranosium/veltra-admin
    /usr/bin/veltranosium /usr/bin/veltrarenovax /usr/bin/veltra-admin
    "/usr/share/applications/$appid.desktop" "/usr/share/metainfo/$appid.metainfo.xml"
    /usr/share/icons/hicolor/scalable/apps/veltranosium.svg
    "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/changelog.gz"
    /usr/share/man/man1/veltranosium.1.gz /usr/share/man/man1/veltrarenovax.1.gz
    /usr/share/man/man1/veltra-admin.1.gz
    /opt/veltranosium/veltranosium-backup
    "/usr/share/doc/$package/examples/veltranosium-backup.service"
    "/usr/share/doc/$package/examples/veltranosium-backup.timer"
    "/usr/share/doc/$package/examples/veltranosium-backup.default"
)
for size in 16 24 32 48 64 128 256; do
    expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/veltranosium.png")
done
for qdx in "$source"/db/QDX/*.QDX; do
    expect+=("/opt/veltranosium/QDX/$(basename "$qdx")")
done
absent=0
for path in "${expect[@]}"; do
    if ! grep -qxF "$path" <<<"$listing"; then
        fail "dpkg-deb -c does not list $path"
        absent=1
    fi
done
[ "$absent" = 0 ] && pass "dpkg-deb -c lists all ${#expect[@]} expected files"
echo "$listing" | grep -v '/$' | sed 's/^/    /'

# The maintainer scripts: the group is made, nothing is deleted.
control="$work/control"
dpkg-deb -e "$deb" "$control"
if grep -q 'addgroup --system' "$control/postinst"; then
    pass "postinst makes the system group"
else
    fail "postinst does not make the system group"
fi
if grep -Eq '\brm -r|\brm -fr|\brm -rf|deluser|delgroup' "$control/postrm"; then
    fail "postrm deletes something of the installation"
else
    pass "postrm deletes neither folders nor the group"
fi

# ------------------------------------------------------------- 2. validators
echo "== desktop-file-validate, appstreamcli"
root="$work/root"
dpkg-deb -x "$deb" "$root"
if out="$(desktop-file-validate "$root/usr/share/applications/$appid.desktop" 2>&1)"; then
    pass "desktop-file-validate${out:+ ($out)}"
else
    fail "desktop-file-validate: $out"
fi
if out="$(appstreamcli validate --no-net "$root/usr/share/metainfo/$appid.metainfo.xml" 2>&1)"; then
    pass "appstreamcli validate --no-net: $(tail -n 1 <<<"$out")"
else
    fail "appstreamcli validate --no-net: $out"
fi

# ------------------------------------------------------------------ 3. lintian
echo "== lintian"
lintian --fail-on error --display-level '>=warning' "$deb" >"$work/lintian.log" 2>&1
lintian_rc=$?
lintian_out="$(grep -v '^running with root privileges' "$work/lintian.log")"
[ -n "$lintian_out" ] && echo "$lintian_out" | sed 's/^/    /'
if [ "$lintian_rc" -eq 0 ] && ! grep -q '^E: ' <<<"$lintian_out"; then
    pass "lintian: no error ($(grep -c '^W: ' <<<"$lintian_out") warnings)"
else
    fail "lintian reports errors (exit $lintian_rc)"
fi

# ----------------------------------------------------------- 4. dependencies
echo "== Depends"
depends="$(dpkg-deb -f "$deb" Depends)"
declared="$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:any//; s/^ *//; s/ *$//' | sed '/^$/d')"
owner_of() {
    local lib="$1" path candidate
    path="$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64|x32|AArch64/ { print $NF; exit }')"
    [ -z "$path" ] && path="$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')"
    [ -z "$path" ] && return 1
    for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
        dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
    done
    return 1
}
needed="$(for exe in "$root"/opt/veltranosium/{VELTRANOSIUM,VeltraRenovax,veltra-admin}; do
    readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)"
uncovered=0
while read -r lib; do
    owner="$(owner_of "$lib")" || {
        fail "no package owns $lib"
        uncovered=1
        continue
    }
    if grep -qxF "$owner" <<<"$declared"; then
        echo "    $lib: $owner"
    else
        fail "$lib comes from $owner, which Depends does not name"
        uncovered=1
    fi
done <<<"$needed"
[ "$uncovered" = 0 ] && pass "Depends names the package of each of the $(wc -l <<<"$needed") linked libraries"
for key in libqt6widgets6 libfbclient libcurl libsodium libzip libmariadb libxlsxwriter libical; do
    grep -q "^$key" <<<"$declared" || fail "Depends lacks $key"
done

# ------------------------------------------------------------------ 5. staging
echo "== staging install"
staging="$work/staging"
if ! cmake --install "$build" --prefix "$staging" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install"
    exit 1
fi
folder="$staging/opt/veltranosium"
for exe in VELTRANOSIUM VeltraRenovax veltra-admin; do
    if [ ! -x "$folder/$exe" ]; then
        fail "$exe not installed in the program folder"
    elif ldd "$folder/$exe" | grep -q 'not found'; then
        fail "$exe: $(ldd "$folder/$exe" | grep 'not found' | tr '\n' ' ')"
    fi
done
# The window programs carry the icon's PNGs as they are (the resource keeps
# them uncompressed), for the icon their main() sets on every window.
for exe in VELTRANOSIUM VeltraRenovax; do
    if python3 - "$folder/$exe" "$source"/packaging/icons/veltranosium-*.png <<'PY'; then
import sys
program = open(sys.argv[1], "rb").read()
sys.exit(0 if all(open(p, "rb").read() in program for p in sys.argv[2:]) else 1)
PY
        pass "$exe carries the icon in every size"
    else
        fail "$exe lacks the icon's PNGs"
    fi
done
if ! (cd "$work" && QT_QPA_PLATFORM=offscreen "$folder/veltra-admin" init-demo "$folder") >"$work/demo.log" 2>&1; then
    cat "$work/demo.log"
    fail "veltra-admin init-demo in the staging folder"
    exit 1
fi
grep -v 'senha' "$work/demo.log" | sed 's/^/    /'
pass "the installed veltra-admin made a demonstration in $folder"

record="$work/dialogs.jsonl"
(cd "$work" && exec env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 VELTRA_DIALOG_RECORD="$record" \
    VELTRA_INSTANCE_SUFFIX="-package-$$" "$folder/VELTRANOSIUM") >"$work/program.log" 2>&1 &
program_pid=$!
for _ in $(seq 1 600); do
    grep -q '"text":"LOG0001"' "$record" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
if grep -q '"kind":"modal"' "$record" 2>/dev/null && grep -q '"text":"LOG0001"' "$record"; then
    pass "the installed program showed its login window (LOG0001)"
else
    fail "the installed program did not reach its login window"
fi
if grep -q '"icon":"error"' "$record" 2>/dev/null; then
    fail "the installed program showed an error: $(grep '"icon":"error"' "$record")"
fi
kill -TERM "$program_pid" 2>/dev/null
rc=""
for _ in $(seq 1 150); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        rc=$?
        break
    fi
    sleep 0.2
done
program_pid_left="$program_pid"
program_pid=""
if [ -z "$rc" ]; then
    kill -KILL "$program_pid_left" 2>/dev/null
    fail "the installed program did not end after SIGTERM"
elif [ "$rc" -ne 0 ]; then
    fail "the installed program ended with $rc"
    cat "$work/program.log"
else
    pass "the installed program ended on SIGTERM with 0"
fi
# The nightly backup script as the timer runs it, three nights keeping two
# verified copies.
copies="$work/copias"
backups_ok=1
for night in 1 2 3; do
    if ! ISC_USER=SYSDBA ISC_PASSWORD=demo "$folder/veltranosium-backup" "$folder/dados/VELTRANOSIUM.FDB" \
        "$copies" 2 >"$work/backup-$night.log" 2>&1; then
        cat "$work/backup-$night.log"
        backups_ok=0
    fi
    # A copy is named to the second: the next night starts once the clock has
    # passed the newest copy's second, so that its copy has a name of its own.
    newest="$(ls "$copies"/VELTRANOSIUM-*.fbk 2>/dev/null | sort | tail -n 1)"
    while [ -n "$newest" ] && [ ! "$copies/VELTRANOSIUM-$(date +%Y%m%d-%H%M%S).fbk" \> "$newest" ]; do
        sleep 0.05
    done
done
kept="$(ls "$copies"/VELTRANOSIUM-*.fbk 2>/dev/null | wc -l)"
if [ "$backups_ok" = 1 ] && [ "$kept" = 2 ] && grep -q 'confere' "$work/backup-3.log"; then
    pass "the installed backup script made verified copies and kept the last two"
else
    fail "the installed backup script: $kept copies kept"
fi
# The copies hold the whole database: their owner's alone.
modes="$(stat -c %a "$copies"/VELTRANOSIUM-*.fbk 2>/dev/null | sort -u | tr '\n' ' ')"
if [ "$modes" = "600 " ] && [ "$(stat -c %a "$copies")" = 700 ]; then
    pass "the nightly copies and their folder are readable by their owner only"
else
    fail "the nightly copies' modes: $modes, their folder's: $(stat -c %a "$copies")"
fi
# Old copies are removed where the script runs: a database on another
# computer (whose server would write the copies there) is refused.
ISC_USER=SYSDBA ISC_PASSWORD=demo "$folder/veltranosium-backup" "outro-servidor:/dados/VELTRANOSIUM.FDB" \
    "$work/remotas" 2 >"$work/backup-remote.log" 2>&1 && rc=0 || rc=$?
if [ "$rc" = 2 ] && [ ! -e "$work/remotas" ] && grep -q 'outro computador' "$work/backup-remote.log"; then
    pass "the backup script refuses a database on another computer"
else
    fail "the backup script with a database on another computer ended with $rc"
    cat "$work/backup-remote.log"
fi
if command -v systemd-analyze >/dev/null 2>&1; then
    units="$staging/usr/share/doc/$package/examples"
    if systemd-analyze verify --man=no "$units/veltranosium-backup.timer" "$units/veltranosium-backup.service" \
        >"$work/units.log" 2>&1 || ! grep -qi 'error' "$work/units.log"; then
        pass "systemd accepts the backup units"
    else
        cat "$work/units.log"
        fail "systemd-analyze verify on the backup units"
    fi
fi

trace="$(ls "$folder"/LOGS/VELTRANOSIUM_*.log 2>/dev/null | head -n 1)"
if [ -n "$trace" ] && grep -q 'Saindo no Splash' "$trace"; then
    pass "the trace log in the installed folder's LOGS shows the start past the splash"
else
    fail "no trace log of the start in $folder/LOGS"
fi

if [ "$failures" -gt 0 ]; then
    echo "== $failures check(s) failed"
    exit 1
fi
echo "== all package checks passed"
