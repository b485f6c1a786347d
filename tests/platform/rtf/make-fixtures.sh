#!/usr/bin/env bash
# Regenerates the RTF fixtures written by other programs (LibreOffice, pandoc,
# AbiWord, all from Debian) from source.html and source.md, and the text
# LibreOffice reads from every fixture (*.lo.txt), the reference the tests
# compare with. The rich-edit samples (richedit*.rtf, wordpad*.rtf) are kept
# as they are. Needs: libreoffice-writer-nogui pandoc abiword.
set -euo pipefail
cd "$(dirname "$0")"
out=fixtures
mkdir -p "$out"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
lo() { soffice -env:UserInstallation="file://$profile" --headless "$@" >/dev/null 2>&1; }

tmp="$(mktemp -d)"
cp source.html "$tmp/libreoffice.html"
lo --infilter='HTML (StarWriter)' --convert-to 'rtf:Rich Text Format' --outdir "$tmp" "$tmp/libreoffice.html"
mv "$tmp/libreoffice.rtf" "$out/libreoffice.rtf"
pandoc -s source.md -o "$out/pandoc.rtf"
abiword --to=rtf -o "$out/abiword.rtf" source.html
rm -rf "$tmp"

for f in "$out"/*.rtf; do
    base="${f%.rtf}"
    lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$out" "$f"
    mv "$base.txt" "$base.lo.txt"
done
