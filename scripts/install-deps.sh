#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Runs apt-get through sudo when not root; does nothing when all are present.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-translations-l10n libgl-dev
    firebird3.0-server firebird-dev
    libcurl4-openssl-dev libsodium-dev libzip-dev libmariadb-dev zlib1g-dev libxlsxwriter-dev libical-dev
    python3-aiosmtpd unrtf libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils
    python3-xlrd python3-openpyxl python3-icalendar
    mariadb-server mariadb-client
    dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Instalando pacotes: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
