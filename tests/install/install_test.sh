#!/usr/bin/env bash
# The Debian package installs a working program: unpacked into a scratch root, its kor57-cli
# tells its version and lists the data sets of a collection file, and every installed file the
# desktop needs is in place.
set -euo pipefail
deb=${1:?usage: install_test.sh PACKAGE.deb}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
fail() { echo "install test: $*" >&2; exit 1; }

for f in usr/bin/kor57 usr/bin/kor57-cli usr/share/kor57/KOR57Help.htm \
         usr/lib/udev/rules.d/60-kor57-meter.rules usr/share/applications/kor57.desktop \
         "usr/lib/systemd/system/kor57-station@.service" usr/share/doc/kor57/monitoring.md \
         usr/share/metainfo/io.github.kor57.KOR57.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/kor57.svg \
         usr/share/icons/hicolor/48x48/apps/kor57.png; do
  [ -e "$root/$f" ] || fail "missing $f"
done
# The desktop entry is valid, and its Meter Set-up action opens the program with the set-up
# menu shown, the way to the meter's clock.
desktop="$root/usr/share/applications/kor57.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=kor57 --setup-menu' "$desktop" || fail "the desktop entry has no Meter Set-up action"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libhidapi-hidraw0 libqcustomplot2.1-qt6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

"$root/usr/bin/kor57-cli" --version | grep -q '^kor57-cli [0-9]' || fail "no version"

# A collection file with one data set of three samples, made byte by byte: the header (4 at 0,
# one set, last address 256 + 18 + 6 - 1 = 279, 5 at 31), then the record.
rec="$root/one.REC"
{
  printf '\x04'; head -c 8 /dev/zero; printf '\x00\x01\x00\x01\x17'; head -c 17 /dev/zero
  printf '\x05'; head -c 224 /dev/zero
  printf '\xA5\x5A\x00\x09\x03\x07\x14\x05\x09\x00\x02\x00\x00\x03\x03\x00'
  printf '\x02\x8A\x02\x94\x02\x9E\x5A\xA5'
  head -c 256 /dev/zero
} >"$rec"
[ "$(stat -c %s "$rec")" -eq 536 ] || fail "the crafted collection file is $(stat -c %s "$rec") bytes"
out=$(LC_ALL=C.UTF-8 "$root/usr/bin/kor57-cli" sets "$rec")
echo "$out" | head -1 | grep -q $'^result\t0$' || fail "sets: $out"
echo "$out" | sed -n 3p | grep -q $'^1\t.*\t14:05:09\t00:02\t3\tdBA\tFAST\t30-90$' || fail "sets row: $out"
echo "install test: the package installs and runs"
