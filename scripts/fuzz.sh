#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (built with scripts/build.sh fuzz).
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#       Long runs: each target (all by default) for SECONDS (default 600). Its corpus grows in
#       build/fuzz/corpus/TARGET, started from the seeds in fuzz/corpus/TARGET and kept
#       between runs; a crashing input is saved in build/fuzz/crashes/TARGET/.
#   scripts/fuzz.sh --runs N
#       What CI runs: every target for N inputs from a temporary copy of its seeds, with a
#       fixed random seed, so that a failure repeats. Crashing inputs go to build/fuzz/crashes/.
#
# Ends with a non-zero exit when any target crashed, after saying where each input went. The
# seeds in fuzz/corpus/ are only read. Replay a crash with: build/fuzz/fuzz/TARGET CRASH-FILE
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

mode=long
target=all
seconds=600
runs=0
case "${1:-}" in
  --runs)
    [[ $# -eq 2 && "$2" =~ ^[1-9][0-9]*$ ]] || usage
    mode=runs
    runs=$2
    ;;
  -h|--help) usage ;;
  *)
    target="${1:-all}"
    seconds="${2:-600}"
    [[ $# -le 2 && "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
    ;;
esac

targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
if [[ "$target" != all ]]; then
  if [[ ! -f "fuzz/$target.cpp" ]]; then
    echo "fuzz.sh: no target \"$target\"; the targets are: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi

KOR57_FUZZ_DEPS=1 scripts/deps.sh
scripts/build.sh fuzz

# LeakSanitizer stops the process with ptrace, which some containers refuse; leaks are not what
# the fuzzers look for. Every other finding ends the run with a report and a stack.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" && -x /usr/lib/llvm-14/bin/llvm-symbolizer ]]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

build=build/fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
crashed=()
for t in "${targets[@]}"; do
  crashes="$build/crashes/$t"
  mkdir -p "$crashes"
  if [[ $mode == runs ]]; then
    corpus="$scratch/$t"
    limit=(-runs="$runs" -seed=57)
  else
    corpus="$build/corpus/$t"
    limit=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus"
  for seed in fuzz/corpus/"$t"/*; do
    if [[ -f "$seed" && ! -e "$corpus/$(basename "$seed")" ]]; then
      cp "$seed" "$corpus/"
    fi
  done
  log="$scratch/$t.log"
  echo "== fuzz: $t (${limit[*]})"
  start=$SECONDS
  status=0
  # A slow input counts as a finding too: nothing here should take a second.
  "$build/fuzz/$t" "${limit[@]}" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" >"$log" 2>&1 || status=$?
  grep -E '^(Done|#[0-9]+ *DONE)' "$log" | tail -1 || true
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    where=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    echo "fuzz.sh: $t failed (exit $status) after $((SECONDS - start)) s; the input is in ${where:-$crashes/}" >&2
    crashed+=("$t")
  fi
done

if ((${#crashed[@]} > 0)); then
  echo "fuzz.sh: crashes in ${crashed[*]}; replay one with: $build/fuzz/TARGET FILE" >&2
  exit 1
fi
echo "== fuzz: no crash in ${targets[*]}"
