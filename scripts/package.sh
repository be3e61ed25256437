#!/usr/bin/env bash
# Builds the Debian package of KOR57 from the default build: build/default/package/kor57_*.deb.
# Its dependencies are the Debian packages of the libraries the programs link (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >/dev/null
scripts/build.sh default >/dev/null
rm -f build/default/package/kor57_*.deb
(cd build/default && cpack -G DEB >/dev/null)
ls build/default/package/kor57_*.deb
