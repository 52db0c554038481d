#!/usr/bin/env bash
# Builds the document-opening fuzzer with clang, libFuzzer, ASan and UBSan into build/fuzz and
# runs it for the given number of seconds (default 600), seeded with the sample presentation and
# the test documents. fuzz.sh <seconds> [libFuzzer options...]
# The growing corpus stays in build/fuzz/corpus; crashes are written to build/fuzz/findings.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
shift || true
"$root/scripts/bootstrap.sh"

build="$root/build/fuzz"
CC=clang CXX=clang++ TALVO_TARGETS=talvo_document_fuzz_OpenDocumentFuzzer "$root/scripts/configure.sh" "$build" \
  -DCMAKE_BUILD_TYPE=Debug -DTALVO_SANITIZE=address,undefined -DTALVO_BUILD_FUZZERS=ON \
  -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_BENCHMARKS=OFF

seeds="$build/seeds"
mkdir -p "$seeds" "$build/corpus" "$build/findings"
for f in "$root"/examples/*/contents.portable/talvo.xml "$root"/document/tests/data/*.xml "$root"/host/tests/data/*/talvo.xml; do
  cp "$f" "$seeds/$(echo "${f#"$root"/}" | tr '/' '_')"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build/findings"
exec "$build/document/talvo_document_fuzz_OpenDocumentFuzzer" "$build/corpus" "$seeds" \
  -dict="$root/document/fuzz/talvo.dict" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 "$@"
