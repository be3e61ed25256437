#!/usr/bin/env bash
# Configures (once) and builds one preset incrementally: scripts/build.sh [default|asan|fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [[ ! -f "build/$preset/build.ninja" ]]; then
  cmake --preset "$preset" >/dev/null
fi
# Moc does not notice a header that appeared after the folder was configured (the file list is
# globbed); dropping its stamp makes it look again, and it regenerates only what changed.
rm -f build/"$preset"/*_autogen/timestamp
cmake --build --preset "$preset"
