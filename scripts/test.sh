#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target briefly from its
# seeds, and the package install. Any failure ends with a non-zero exit.
set -euo pipefail
cd "$(dirname "$0")/.."
KOR57_FUZZ_DEPS=1 scripts/deps.sh

jobs=$(nproc)
for preset in default asan; do
  echo "== $preset: build"
  scripts/build.sh "$preset"
  echo "== $preset: test"
  # Leak detection is off: LeakSanitizer stops the process with ptrace, which some containers
  # refuse, and a refusal would fail every test. Run with ASAN_OPTIONS=detect_leaks=1 by hand.
  ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
    ctest --preset "$preset" -j "$jobs"
done
# The fuzz build holds the core library and the fuzz targets only. Each target runs a fixed
# number of inputs with a fixed random seed, from a temporary copy of its seeds (about a
# minute in all); a crash fails the run and its input is kept in build/fuzz/crashes/.
echo "== fuzz: build and run every target briefly"
scripts/fuzz.sh --runs 100000
echo "== package: build and install into a scratch root"
tests/install/install_test.sh "$(scripts/package.sh)"
echo "== every test passed"
