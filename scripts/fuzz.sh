#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build/fuzz and runs one of them, or
# each in turn, for the given number of seconds (default 600).
#   fuzz.sh list                              names every fuzzer
#   fuzz.sh <fuzzer|all> [seconds] [libFuzzer options...]
#   fuzz.sh <fuzzer,fuzzer...> [seconds] [libFuzzer options...]
# Several names joined by commas are built once and run side by side, one process each (mind the
# cores of a shared machine); each one's output goes to build/fuzz/findings/<Name>/fuzz.log (and the
# fuzz-<job>.log files of -jobs=N) and the
# closing statistics of every run are printed at the end.
# A fuzzer is <module>/fuzz/<Name>.cpp (target talvo_<module>_fuzz_<Name>). Beside it, <Name>.dict is
# its dictionary and <Name>.seeds lists seed files as globs relative to the repository root (lines
# starting with # are comments; globs that match nothing, such as ../shared/testdata where shared/ is
# absent, are skipped). The growing corpus stays in build/fuzz/corpus/<Name>; crashes are written to
# build/fuzz/findings/<Name>.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
seconds=${2:-600}
shift 2 2>/dev/null || shift $#

mapfile -t sources < <(cd "$root" && ls -1 */fuzz/*.cpp 2>/dev/null | sort)
if [[ "$which" == list ]]; then
  for s in "${sources[@]}"; do basename "$s" .cpp; done
  exit 0
fi

selected=()
parallel=0
if [[ "$which" == *,* ]]; then
  parallel=1
  IFS=, read -ra wanted <<<"$which"
  for want in "${wanted[@]}"; do
    found=""
    for s in "${sources[@]}"; do [[ "$(basename "$s" .cpp)" == "$want" ]] && found=$s; done
    if [[ -z "$found" ]]; then
      echo "fuzz.sh: no fuzzer named '$want' (fuzz.sh list names them)" >&2
      exit 2
    fi
    selected+=("$found")
  done
else
  for s in "${sources[@]}"; do
    name=$(basename "$s" .cpp)
    [[ "$which" == all || "$which" == "$name" ]] && selected+=("$s")
  done
fi
if ((${#selected[@]} == 0)); then
  echo "fuzz.sh: no fuzzer named '$which' (fuzz.sh list names them)" >&2
  exit 2
fi

"$root/scripts/bootstrap.sh"
build="$root/build/fuzz"
targets=()
for s in "${selected[@]}"; do
  targets+=("talvo_$(dirname "$(dirname "$s")")_fuzz_$(basename "$s" .cpp)")
done
CC=clang CXX=clang++ TALVO_TARGETS="${targets[*]}" "$root/scripts/configure.sh" "$build" \
  -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=address,undefined -DTALVO_BUILD_FUZZERS=ON \
  -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCHMARKS=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
pids=()
for s in "${selected[@]}"; do
  module=$(dirname "$(dirname "$s")")
  name=$(basename "$s" .cpp)
  seeds="$build/seeds/$name"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$seeds" "$corpus" "$findings"
  if [[ -f "$root/$module/fuzz/$name.seeds" ]]; then
    while read -r pattern; do
      [[ -z "$pattern" || "$pattern" == \#* ]] && continue
      for f in "$root"/$pattern; do
        [[ -f "$f" ]] && cp "$f" "$seeds/$(echo "${f#"$root"/}" | tr '/' '_')"
      done
    done < "$root/$module/fuzz/$name.seeds"
  fi
  options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1)
  [[ -f "$root/$module/fuzz/$name.dict" ]] && options+=(-dict="$root/$module/fuzz/$name.dict")
  echo "fuzz.sh: running $name for $seconds s"
  run=(env -C "$findings" "$build/$module/talvo_${module}_fuzz_$name" "$corpus" "$seeds" "${options[@]}" "$@")
  if ((parallel)); then
    "${run[@]}" >"$findings/fuzz.log" 2>&1 &
    pids+=($!)
  else
    "${run[@]}" || status=$?
  fi
done
if ((parallel)); then
  for i in "${!pids[@]}"; do
    name=$(basename "${selected[$i]}" .cpp)
    wait "${pids[$i]}" || status=$?
    echo "fuzz.sh: $name ended ($build/findings/$name/fuzz.log):"
    # -jobs=N runs N child processes, each logging to fuzz-<job>.log; fuzz.log repeats their ends.
    logs=("$build/findings/$name"/fuzz-*.log)
    [[ -e "${logs[0]}" ]] || logs=("$build/findings/$name/fuzz.log")
    grep -hE '^(stat::|Done |==[0-9]+==|artifact_prefix|Test unit written)' "${logs[@]}" || true
  done
fi
exit $status
