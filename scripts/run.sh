#!/usr/bin/env bash
# Installs what is missing, builds, and starts KOR57 on the simulated meter.
# Further arguments go to the program; with --device hid it talks to a real meter instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default

args=("$@")
device_chosen=0
for a in "${args[@]}"; do
  case "$a" in
    --device|--device=*|--simulate|--simulate=*) device_chosen=1 ;;
  esac
done
if [[ $device_chosen == 0 ]]; then
  args=(--simulate "${args[@]}")
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<'MSG'
run.sh: there is no display to show KOR57 on (DISPLAY and WAYLAND_DISPLAY are not set).
Run it under a virtual X server:
    xvfb-run -a -s "-screen 0 1600x1000x24" scripts/run.sh
or without any window system, drawing offscreen:
    QT_QPA_PLATFORM=offscreen scripts/run.sh
MSG
  exit 2
fi
exec build/default/kor57 "${args[@]}"
