#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running KOR57 need.
# Only missing packages are installed, and the script says which ones.
set -euo pipefail

packages=(
  build-essential dpkg-dev cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev libgl-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  libhidapi-dev
  # The noise monitoring station keeps its readings in an SQLite database.
  libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth cmark
  # The package test checks the desktop entry with desktop-file-validate.
  desktop-file-utils
  # The tests draw text in these fonts and no others (tests/CMakeLists.txt pins fontconfig to
  # them), so that text metrics, printouts and pictures are the same on every machine.
  fonts-dejavu-core
  # The station's metrics endpoint and MQTT publisher; their tests run a real broker and a real
  # Prometheus server, and check the station's systemd unit with systemd-analyze.
  prometheus-cpp-dev libmosquitto-dev mosquitto prometheus systemd
)
# The fuzz targets (scripts/fuzz.sh, and scripts/test.sh, which runs them briefly) need clang
# with its libFuzzer and sanitizer runtimes, and llvm-symbolizer for readable crash reports;
# install them with KOR57_FUZZ_DEPS=1.
if [[ "${KOR57_FUZZ_DEPS:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "deps: every package is installed"
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# The servers the tests start themselves must not come up as system services on their default
# ports: while installing, a policy that forbids starting services (where none is in place).
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  trap '"${sudo_cmd[@]}" rm -f "$policy"' EXIT
fi
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
